/*
 * Turns a fixed list of rights into GRANT statements for one login and runs them in one
 * transaction. The list is built once and shared; GrantStatements quotes the login, wraps the list
 * lines into full statements, drops LINKS for PUBLIC and appends the optional editing rights.
 * ExecuteGrants takes the finished statements and runs them in that order, so a refused login
 * raises its error while no transaction is open yet.
 */
#include "db/GrantScript.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "shell/KivoError.h"

namespace kivo {

namespace {

// An entry is the middle of a GRANT statement, without the verb and the grantee, so one list
// serves any login. GrantStatements compares entries by their text, so the exact wording and
// spacing made here matter.
QStringList buildGrantScript() {
    QStringList lines;
    // Tables written directly by the item model.
    for (const char* table : {"ASSIGNEES", "CONTACTFIELDS", "LINKS", "PASSENTRYFIELDS", "REPEATINFO", "TASKFIELDS"})
        lines << QString("ALL ON %1").arg(table);
    // Edit views of the shared items.
    for (const char* view :
         {"CONTACTEDITVIEW", "GROUPEDITVIEW", "NOTEEDITVIEW", "NOTETABEDITVIEW", "NOTETREEEDITVIEW", "TASKEDITVIEW",
          "TODOEDITVIEW", "TODOLISTEDITVIEW", "PASSENTRYEDITVIEW", "PASSGROUPEDITVIEW"})
        lines << QString("ALL ON %1").arg(view);
    // User-data views: each user's own rows.
    for (const char* view :
         {"CONTACTUSERDATAVIEW", "GROUPUSERDATAVIEW", "NOTEUSERDATAVIEW", "NOTETABUSERDATAVIEW", "NOTETREEUSERDATAVIEW",
          "PASSENTRYUSERDATAVIEW", "PASSGROUPUSERDATAVIEW", "REMINDERUSERDATAVIEW", "TODOUSERDATAVIEW",
          "TODOLISTUSERDATAVIEW", "CONTACTFIELDUSERDATAVIEW", "TASKFIELDUSERDATAVIEW", "PASSENTRYFIELDUSERDATAVIEW",
          "FIELDEDITVIEW"})
        lines << QString("ALL ON %1").arg(view);
    for (const char* view : {"REMINDERACTIVEVIEW", "REMINDEREDITVIEW", "RECEIVEDMESSAGEVIEW", "SYNCINFOVIEW",
                             "TEMPLATEVIEW", "THREADVIEW", "TRASHVIEW", "VIEWPARAMVIEW", "ATTACHMENTEDITVIEW"})
        lines << QString("ALL ON %1").arg(view);
    // Mail and the other per-user settings.
    for (const char* view : {"MAILACCOUNTVIEW", "MAILFOLDERVIEW", "MAILIDENTITYVIEW", "MAILSMTPSERVERVIEW",
                             "MESSAGEVIEW", "MESSAGEEMAILVIEW", "MAILRULEVIEW", "MAILRULECONDITIONVIEW",
                             "MAILRULEACTIONVIEW", "PGPKEYVIEW", "PARAMVIEW", "PARAM2VIEW"})
        lines << QString("ALL ON %1").arg(view);
    // Read-only objects.
    for (const char* object : {"DBPARAMS",
                               "CATEGORIES",
                               "NOTEICONS",
                               "USERVIEW",
                               "ATTACHMENTNAMEVIEW",
                               "ATTACHMENTFULLVIEW",
                               "CONTACTFULLVIEW",
                               "GROUPFULLVIEW",
                               "NOTEFULLVIEW",
                               "NOTETABFULLVIEW",
                               "NOTETREEFULLVIEW",
                               "TASKFULLVIEW",
                               "TODOFULLVIEW",
                               "TODOLISTFULLVIEW",
                               "PASSENTRYFULLVIEW",
                               "PASSGROUPFULLVIEW",
                               "TASKFIELDFULLVIEW",
                               "CONTACTFIELDFULLVIEW",
                               "PASSENTRYFIELDFULLVIEW",
                               "FIELDFULLVIEW",
                               "REMINDERFULLVIEW"})
        lines << QString("SELECT ON %1").arg(object);
    // Procedures take their own wording: the first entry ends up as GRANT EXECUTE ON PROCEDURE
    // EDITCHECK TO "ANNA" for the login ANNA.
    for (const char* procedure : {"EDITCHECK", "CATEGORYITEMCOUNT", "GROUPHASPARENT", "NOTEHASPARENT", "TODOHASPARENT",
                                  "PASSGROUPHASPARENT", "MAILFOLDERHASPARENT", "SELECTSUBGROUPS", "SELECTSUBNOTES",
                                  "SELECTSUBTODOS", "SELECTSUBPASSGROUPS", "NEXTREMINDER"})
        lines << QString("EXECUTE ON PROCEDURE %1").arg(procedure);
    return lines;
}

// Case and surrounding blanks are ignored, so "public" and " Public " both count as PUBLIC and go
// without the LINKS right.
bool isPublic(const QString& login) {
    return login.trimmed().compare("PUBLIC", Qt::CaseInsensitive) == 0;
}

}  // namespace

const QStringList& GrantScript() {
    // Filled on the first call, once even if several threads arrive together; the returned
    // reference stays valid until the program ends.
    static const QStringList lines = buildGrantScript();
    return lines;
}

// Only the blank test trims. The name itself is quoted as given, with its case and blanks kept:
// ab"c becomes "ab""c".
QString QuoteLoginIdentifier(const QString& login) {
    if (login.trimmed().isEmpty())
        throw EKivoError("A login name is needed to grant rights.");
    for (const QChar c : login) {
        if (c.unicode() < 32 || c.unicode() == 127)
            throw EKivoError("The login name contains a control character; rights are not granted.");
    }
    QString quoted = login;
    // Doubling comes before the enclosing quotes are added; the other way round would double those
    // as well.
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

QStringList GrantStatements(const QString& login, bool editCategory, bool editContField, bool editNoteIcon) {
    const QString grantee = QuoteLoginIdentifier(login);
    const bool toPublic = isPublic(login);
    QStringList statements;
    for (const QString& line : GrantScript()) {
        // An exact text match with the entry from buildGrantScript. If that entry is reworded,
        // this test must change with it, or PUBLIC would receive the right.
        if (toPublic && line == "ALL ON LINKS")
            continue;
        statements << "GRANT " + line + " TO " + grantee;
    }
    // The base list gives only SELECT on CATEGORIES. This statement adds the writing rights to it,
    // as the one for NOTEICONS does below.
    if (editCategory)
        statements << "GRANT ALL ON CATEGORIES TO " + grantee;
    if (editContField)
        statements << "GRANT ALL ON CONTACTFIELDS TO " + grantee;
    if (editNoteIcon)
        statements << "GRANT ALL ON NOTEICONS TO " + grantee;
    return statements;
}

void ExecuteGrants(TDB& db, const QString& login, bool editCategory, bool editContField, bool editNoteIcon,
                   bool inTransaction) {
    // Build (and so validate) every statement before anything reaches the server.
    const QStringList statements = GrantStatements(login, editCategory, editContField, editNoteIcon);
    TOwnTransaction transaction(db, inTransaction);
    // The flag is passed as true in both cases, because either the transaction above or the
    // caller's already covers the statement.
    for (const QString& statement : statements)
        db.ExecWriteSQL(1, statement, /*inTransaction=*/true)->Close();
    // Reached only after the last grant has succeeded; an exception from a grant leaves the
    // function before the commit.
    transaction.commit();
}

}  // namespace kivo
