#pragma once
// A summary of an open database for the command line's "info": schema version (and whether it is
// current, older and waiting for an upgrade, of a version this program cannot upgrade, or newer),
// database ID, whether the contents are enciphered and with which algorithm, the users and the
// number of rows of every item table. It reads only numbers, user names (always plain) and counts,
// so it works without the data password of an enciphered database, and on older databases: what
// their schema lacks (a table, the database ID) is left out. Nothing is written.
//
// Errors: EDatabaseError from the server (for example a login without rights on a table).
// Thread: uses the given TDB on the caller's thread.

#include "db/FieldCipher.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kivo {

class TDB;

struct SchemaUserInfo {
    int idUser = 0;
    QString name;
    bool fullAccess = false;
    bool active = false;
};

struct SchemaTableCount {
    QString table;
    int64_t rows = 0;
};

// Where a schema version stands for this program.
enum class TSchemaState { Current, Older, Unknown, Newer };

struct SchemaInfo {
    int version = 0;  // DBParams.DBVERSION, 0x72 for 7.2
    int subVersion = 0;
    int32_t databaseId = 0;
    int64_t passwordHash = 0;
    int cryptoAlg = 0;  // ordinal of TABSCryptoAlgorithm
    QList<SchemaUserInfo> users;
    QList<SchemaTableCount> tables;

    bool enciphered() const { return passwordHash != 0; }
    TSchemaState state() const;
    // "7.2" from the version code (high four bits major, low four bits minor).
    QString versionText() const;
    // The algorithm's short name as --cipher takes it ("aes128"); "unknown (n)" for an ordinal
    // outside the eight.
    QString cryptoAlgName() const;
};

// The tables counted by ReadSchemaInfo, in the order shown.
const QStringList& SchemaInfoItemTables();

SchemaInfo ReadSchemaInfo(TDB& db);

}  // namespace kivo
