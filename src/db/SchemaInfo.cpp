/*
 * Gathers the summary in one pass over an open database: the parameter row, then the users, then a
 * row count for each listed table that exists. The schema is asked before a column or table that
 * may be absent is named in a query. The SchemaInfo methods then interpret the stored numbers
 * without touching the database again.
 */
#include "db/SchemaInfo.h"

#include "db/CryptoAlgorithmNames.h"
#include "db/TDB.h"
#include "db/TDatabase.h"
#include "db/upgrade/SchemaLookup.h"
#include "db/upgrade/UpgradeVersions.h"

namespace kivo {

QString SchemaInfo::versionText() const {
    return QString("%1.%2").arg(version >> 4).arg(version & 0x0F);
}

TSchemaState SchemaInfo::state() const {
    if (version == kCurrentDBVersion)
        return TSchemaState::Current;
    // Tested before the lookup, so IsKnownVersion decides only for versions below the current one.
    if (version > kCurrentDBVersion)
        return TSchemaState::Newer;
    return upgrade::IsKnownVersion(version) ? TSchemaState::Older : TSchemaState::Unknown;
}

QString SchemaInfo::cryptoAlgName() const {
    const QString name = cryptoAlgorithmShortName(static_cast<TABSCryptoAlgorithm>(cryptoAlg));
    // An empty name marks an ordinal without a known algorithm; the number is shown instead, so 12
    // would give "unknown (12)".
    return name.isEmpty() ? QString("unknown (%1)").arg(cryptoAlg) : name;
}

// Built once, on the first call. A listed table that the database lacks gets no entry in the
// result, which differs from an entry with 0 rows.
const QStringList& SchemaInfoItemTables() {
    static const QStringList tables = {"CATEGORIES",  "CONTACTS",  "GROUPS",      "NOTETREES", "NOTES",
                                       "NOTETABS",    "TASKS",     "TODOLISTS",   "TODOS",     "PASSGROUPS",
                                       "PASSENTRIES", "REMINDERS", "ATTACHMENTS", "LINKS",     "MAILACCOUNTS",
                                       "MAILFOLDERS", "MESSAGES",  "PGPKEYS",     "TEMPLATES", "THREADS"};
    return tables;
}

SchemaInfo ReadSchemaInfo(TDB& db) {
    SchemaInfo info;
    // Databases before 2.0 at sub-version 4 have no ID; one row may lack a version.
    const bool hasId = upgrade::Column(db, "DBPARAMS", "ID").has_value();
    {
        // Without an ID column the literal 0 takes its place, so the select list keeps five
        // columns and position 4 stays valid.
        TSQL* sql = db.ExecReadSQL(
            QString("select DBVersion,DBSubVersion,PasswordHash,CryptoAlg,%1 from DBParams where DBVersion is not null")
                .arg(hasId ? "ID" : "0"));
        TSQLCloser closer(sql);
        // Only the first row is used. With no row, the fields keep their zeros and enciphered() is
        // false, as it is for a NULL PasswordHash.
        if (!sql->Eof()) {
            info.version = sql->AsInteger(0);
            info.subVersion = sql->IsNull(1) ? 0 : sql->AsInteger(1);
            info.passwordHash = sql->IsNull(2) ? 0 : sql->AsInt64(2);
            info.cryptoAlg = sql->IsNull(3) ? 0 : sql->AsInteger(3);
            info.databaseId = sql->IsNull(4) ? 0 : sql->AsInteger(4);
        }
    }
    {
        // User names are never enciphered; the marker keeps the read cipher off them.
        TSQL* sql = db.ExecReadSQL("select idUser,Name,FullAccess,UserActive from Users order by idUser /*$NoCr*/");
        TSQLCloser closer(sql);
        // A flag counts as set only when it is exactly 1.
        for (; !sql->Eof(); sql->Next())
            info.users << SchemaUserInfo{sql->AsInteger(0), sql->AsString(1).trimmed(), sql->AsInteger(2) == 1,
                                         sql->AsInteger(3) == 1};
    }
    // The table names come from the fixed list above, never from outside input.
    for (const QString& table : SchemaInfoItemTables())
        if (upgrade::RelationExists(db, table))
            info.tables << SchemaTableCount{table, db.ReadFieldAsInt64(QString("select count(*) from %1").arg(table))};
    return info;
}

}  // namespace kivo
