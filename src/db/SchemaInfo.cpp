/*
 * Collects a database's version, cipher settings, users and row counts into one SchemaInfo by
 * running a few read queries in sequence. The two text methods then format the raw numbers for
 * display.
 */
#include "db/SchemaInfo.h"

#include "db/CryptoAlgorithmNames.h"
#include "db/TDB.h"

namespace kivo {

QString SchemaInfo::versionText() const {
    // The code 0x72 gives 0x72 >> 4 = 7 and 0x72 & 0x0F = 2, hence "7.2".
    return QString("%1.%2").arg(version >> 4).arg(version & 0x0F);
}

QString SchemaInfo::cryptoAlgName() const {
    const QString name = cryptoAlgorithmShortName(static_cast<TABSCryptoAlgorithm>(cryptoAlg));
    return name.isEmpty() ? QString("unknown (%1)").arg(cryptoAlg) : name;
}

// ReadSchemaInfo puts these names unquoted into its SQL, so an entry must be a plain identifier of
// an existing table, or the whole read fails.
const QStringList& SchemaInfoItemTables() {
    static const QStringList tables = {"CATEGORIES",  "CONTACTS",  "GROUPS",      "NOTETREES", "NOTES",
                                       "NOTETABS",    "TASKS",     "TODOLISTS",   "TODOS",     "PASSGROUPS",
                                       "PASSENTRIES", "REMINDERS", "ATTACHMENTS", "LINKS",     "MAILACCOUNTS",
                                       "MAILFOLDERS", "MESSAGES",  "PGPKEYS",     "TEMPLATES", "THREADS"};
    return tables;
}

SchemaInfo ReadSchemaInfo(TDB& db) {
    SchemaInfo info;
    {
        TSQL* sql = db.ExecReadSQL("select DBVersion,DBSubVersion,PasswordHash,CryptoAlg,ID from DBParams");
        TSQLCloser closer(sql);
        // Without a DBParams row the fields keep their zero defaults, and enciphered() is then
        // false.
        if (!sql->Eof()) {
            info.version = sql->AsInteger(0);
            info.subVersion = sql->AsInteger(1);
            // A NULL hash counts as 0, the value that enciphered() takes as not enciphered.
            info.passwordHash = sql->IsNull(2) ? 0 : sql->AsInt64(2);
            info.cryptoAlg = sql->AsInteger(3);
            info.databaseId = sql->AsInteger(4);
        }
    }
    {
        // User names are never enciphered; the marker keeps the read cipher off them.
        TSQL* sql = db.ExecReadSQL("select idUser,Name,FullAccess,UserActive from Users order by idUser /*$NoCr*/");
        TSQLCloser closer(sql);
        // Only the value 1 sets the two flags; another number reads as false.
        for (; !sql->Eof(); sql->Next())
            info.users << SchemaUserInfo{sql->AsInteger(0), sql->AsString(1).trimmed(), sql->AsInteger(2) == 1,
                                         sql->AsInteger(3) == 1};
    }
    // The table names come from the fixed list above, never from outside input.
    for (const QString& table : SchemaInfoItemTables())
        info.tables << SchemaTableCount{table, db.ReadFieldAsInt64(QString("select count(*) from %1").arg(table))};
    return info;
}

}  // namespace kivo
