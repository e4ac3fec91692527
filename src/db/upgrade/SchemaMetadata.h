#pragma once
// The metadata of a database, read from its system tables, in a form two databases can be
// compared in: domains, tables and their columns (position, type, domain, nullability,
// default), views with their text and columns, procedures with their text and parameters,
// triggers (table, kind, position, active or not, text), indexes (columns, unique, active or
// not), key constraints, exceptions, sequences, and the rights granted to views, triggers,
// procedures and PUBLIC (rights of logins differ from database to database and are left out).
//
// Each object is one entry: a key naming it ("column CONTACTS.FIELDSDATA") and a description of
// what matters about it. Sequence values and the owner of objects are not part of it.
//
// Errors: EDatabaseError from the server. Thread: the given TDB's thread.

#include <QMap>
#include <QString>

namespace kivo {
class TDB;
}

namespace kivo::upgrade {

class SchemaMetadata {
public:
    static SchemaMetadata Read(TDB& db);

    const QMap<QString, QString>& entries() const { return entries_; }
    bool contains(const QString& key) const { return entries_.contains(key); }
    QString value(const QString& key) const { return entries_.value(key); }

    // Empty when `actual` equals `expected`; otherwise one sentence naming the first difference
    // (in the order of the keys): what is missing, what is there in addition, or what differs.
    static QString FirstDifference(const SchemaMetadata& expected, const SchemaMetadata& actual);

private:
    QMap<QString, QString> entries_;
};

}  // namespace kivo::upgrade
