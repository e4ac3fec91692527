/*
 * Rewrites the listed columns of a plain database with enciphered values and records the
 * password's hash and the algorithm. EncipherDatabase checks the password, the algorithm, the
 * state of the database and the column types before it opens a transaction. Inside that
 * transaction encipherColumn handles one column at a time with one shared cipher, and the DBParams
 * update comes last, so values and hash are committed together. The type check and the rewriting
 * walk the same list from EncipheredColumns. The TDB is told the password only after the commit,
 * because the rewriting relies on a connection without a cipher.
 */
#include "db/DatabaseEncipherer.h"

#include "db/OwnTransaction.h"
#include "db/PasswordHash.h"
#include "db/TDB.h"
#include "shell/KivoError.h"

#include <memory>
#include <utility>
#include <vector>

namespace kivo {

namespace {

// Firebird's field type codes (RDB$FIELDS.RDB$FIELD_TYPE).
constexpr int kTypeChar = 14;
constexpr int kTypeVarchar = 37;
constexpr int kTypeBlob = 261;

// Table and column names come from the fixed list above, never from outside input, so they may be
// written into the statements.
void encipherColumn(TDB& db, FieldCipher& cipher, const QString& table, const QString& column) {
    // Read as stored: the marker keeps text as it is, and the database has no cipher yet, so blobs
    // pass unchanged too.
    std::vector<std::pair<QByteArray, QByteArray>> rows;  // db key, value
    {
        TSQL* sql =
            db.ExecReadSQL(QString("select RDB$DB_KEY, %2 from %1 where %2 is not null /*$NoCr*/").arg(table, column));
        // The closer ends the read when this block is left, before the update is prepared, so the
        // rows are written from collected copies and not while the same table is being walked.
        TSQLCloser closer(sql);
        for (; !sql->Eof(); sql->Next()) {
            // The value is column 1 and the row's key column 0, as in the select list. An empty
            // value is dropped: it has no bytes to encipher, so its row needs no update.
            QByteArray value = sql->AsRawBytes(1);
            if (!value.isEmpty())
                rows.emplace_back(sql->AsRawBytes(0), std::move(value));
        }
    }
    if (rows.empty())
        return;
    StatementHold update =
        db.PrepareWriteSQL(1, QString("update %1 set %2=:P0 where RDB$DB_KEY=:P1 /*$NoCr*/").arg(table, column));
    for (auto& [key, value] : rows) {
        // Works in place and keeps the length: a value of 10 bytes is written back as 10 bytes.
        // The cipher resets itself for each value, so the order of rows and columns does not
        // affect the result.
        cipher.encode(reinterpret_cast<uint8_t*>(value.data()), value.size());
        update->SetRawBytes(0, value);
        update->SetRawBytes(1, key);
        update->ExecQuery();
    }
}

// Refuses a schema that lacks a listed column or holds it with a type that cannot be enciphered.
void checkColumnTypes(TDB& db) {
    TSQL* sql = db.PrepareReadSQL(
        "select f.RDB$FIELD_TYPE from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = "
        "rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = :P0 and rf.RDB$FIELD_NAME = :P1");
    for (const TEncipheredTable& t : EncipheredColumns()) {
        for (const QString& column : t.columns) {
            sql->SetString(0, t.table);
            sql->SetString(1, column);
            // The statement is prepared once and run for each column; the closer ends one run
            // before the next binds its names.
            TSQLCloser closer(sql);
            sql->ExecQuery();
            // A column missing from the schema gives no row and so type 0, which matches none of
            // the three codes and is refused like a wrong type.
            const int type = sql->Eof() ? 0 : sql->AsInteger(0);
            if (type != kTypeChar && type != kTypeVarchar && type != kTypeBlob)
                throw EKivoError(
                    QString("The database has no text or blob column %1.%2 to encipher.").arg(t.table, column));
        }
    }
}

}  // namespace

const QVector<TEncipheredTable>& EncipheredColumns() {
    // Built on the first call and shared afterwards. A column added here must exist as text or
    // blob, or EncipherDatabase refuses the database.
    static const QVector<TEncipheredTable> columns = {
        {"ATTACHMENTS", {"FILENAME", "DATA"}},
        {"CATEGORIES", {"NAME"}},
        {"CONTACTFIELDS", {"NAME", "FIELDVALUES"}},
        {"CONTACTS", {"SUBJECT", "FIELDSDATA", "FIELDSDATA2", "TAGS", "PICTURE", "PATH"}},
        {"GROUPS", {"SUBJECT", "FIELDSDATA", "FIELDSDATA2", "TAGS", "PICTURE", "PATH"}},
        {"LINKS", {"LINK"}},
        {"MAILACCOUNTS", {"NAME", "INSERVER", "INLOGIN"}},
        {"MAILFOLDERS", {"NAME"}},
        {"MAILIDENTITIES", {"USERNAME", "ORGANIZATION", "EMAIL", "REPLY", "SIGNATUREHTML"}},
        {"MAILSMTPSERVERS", {"SERVER", "LOGIN"}},
        {"MESSAGES", {"IDMESSAGESTR", "IDTHREAD", "SUBJECT", "HEADERS", "BODY", "BODYTEXT", "CHARSET", "TAGS"}},
        {"MESSAGEEMAILS", {"EMAIL"}},
        {"MAILRULES", {"NAME"}},
        {"MAILRULECONDITIONS", {"TEXT"}},
        {"NOTES", {"TITLE", "TAGS", "PATH"}},
        {"NOTETABS", {"NAME", "TEXT", "TEXT2", "FORMATEDTEXT", "PATH"}},
        {"NOTETREES", {"NAME"}},
        {"NOTEICONS", {"ICON"}},
        {"PARAMS",
         {"TASKSHIDECAT", "TODOSHIDECAT", "CONTPRINTFIELDS", "TODAYHIDECAT", "DROPBOXNAME", "DROPBOXREVISION",
          "DROPBOXTOKEN", "DROPBOXTOKENSECRET"}},
        {"PARAMS2", {"NAME", "TEXT", "TEXT2"}},
        {"PASSENTRYFIELDS", {"NAME"}},
        {"PASSENTRIES", {"SUBJECT", "FIELDSDATA", "FIELDSDATA2", "TAGS", "PATH"}},
        {"PASSGROUPS", {"SUBJECT", "PATH"}},
        {"PGPKEYS", {"PUBLICDATA", "PRIVATEDATA", "EMAILS"}},
        {"REMINDERS", {"SOUNDFILE", "MESSAGETEXT", "RUNPROGRAM"}},
        {"RECEIVEDMESSAGES", {"IDMESSAGE"}},
        {"SYNCINFO", {"IDSTR"}},
        {"TASKFIELDS", {"NAME", "FIELDVALUES"}},
        {"TASKS", {"TITLE", "TEXT", "TEXT2", "LOCATION", "TAGS", "FIELDSDATA", "FIELDSDATA2", "PATH"}},
        {"TODOS", {"TITLE", "TEXT", "TEXT2", "LOCATION", "TAGS", "FIELDSDATA", "FIELDSDATA2", "PATH"}},
        {"TEMPLATES", {"NAME", "TEXT"}},
        {"THREADS", {"NAME", "URL", "LOGIN", "PARAMS"}},
        {"TODOLISTS", {"NAME"}},
        {"VIEWPARAMS", {"SORTFIELDS"}},
    };
    return columns;
}

void EncipherDatabase(TDB& db, const QString& dataPassword, TABSCryptoAlgorithm algorithm) {
    if (dataPassword.isEmpty())
        throw EKivoError("An empty data password cannot encipher a database.");
    // These are the password's bytes, not yet the cipher key: InitCryptoAlg hashes them, and the
    // stored hash and SetPassword below start from the same bytes.
    const QByteArray key = dataPasswordBytes(dataPassword);
    std::unique_ptr<FieldCipher> cipher = InitCryptoAlg(algorithm, key);
    if (!cipher)
        throw EKivoError(QString("There is no cipher algorithm %1.").arg(int(algorithm)));
    if (db.Enciphered() || db.ReadFieldAsInt64("select PasswordHash from DBParams") != 0)
        throw EKivoError("The database is enciphered already.");
    checkColumnTypes(db);

    TOwnTransaction transaction(db, /*inCallerTransaction=*/false);
    for (const TEncipheredTable& t : EncipheredColumns()) {
        for (const QString& column : t.columns)
            encipherColumn(db, *cipher, t.table, column);
    }
    StatementHold params = db.PrepareWriteSQL(1, "update DBParams set PasswordHash=:P0, CryptoAlg=:P1");
    params->SetInt64(0, dataPasswordHash(key));
    params->SetInteger(1, int(algorithm));
    params->ExecQuery();
    transaction.commit();
    // Comes after the commit, so a failure further up leaves the connection working without a
    // cipher, which matches the unchanged rows.
    db.SetPassword(key, algorithm);
}

}  // namespace kivo
