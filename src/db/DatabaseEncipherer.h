#pragma once
// Turns a plain database into an encrypted one: every value of the enciphered columns is
// rewritten enciphered under a data password, and DBParams records the password's hash and the
// algorithm. Meant for a database that was just created (its rows are few and nobody else works
// in it); the update triggers of the rewritten rows run as for any update.
//
// Which columns are enciphered is part of the database format: every text and blob column except
// the Users table and DBParams.DBVERSIONS, which stay plain.
//
// Errors: EKivoError when the database is already encrypted, the password is empty or has
// characters without a Windows-1252 byte, or the schema lacks a listed column; EDatabaseError
// from the server. Everything happens in one transaction: on failure the database is unchanged.
// Thread: the TDB's thread.

#include "db/FieldCipher.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace kivo {

class TDB;

struct TEncipheredTable {
    QString table;
    QStringList columns;
};

// The enciphered columns of an encrypted database of the current schema.
const QVector<TEncipheredTable>& EncipheredColumns();

// Enciphers the contents of the open, plain database `db`. Afterwards `db` reads and writes
// through the new ciphers.
void EncipherDatabase(TDB& db, const QString& dataPassword, TABSCryptoAlgorithm algorithm);

}  // namespace kivo
