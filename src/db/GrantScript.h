#pragma once
// The rights a server login needs on a database of the current schema, and the GRANT statements
// that give them. A login reaches the data only through views and procedures; the tables behind
// them are reached with the rights of the views and triggers themselves (granted once by the
// schema script), so the list names no item table.
//
// The login goes into the statement as a delimited identifier: every '"' is doubled, so no name
// can end the identifier early; names holding control characters are refused. The grant list is
// never given to PUBLIC for LINKS (every login on the server would gain the right to rewrite
// any item's links).
//
// Errors: EKivoError for a refused login; EDatabaseError from the server when a grant fails.
// Thread: free functions without state; a TDB is used on its own thread only.

#include <QString>
#include <QStringList>

namespace kivo {

class TDB;

// One right per line, as "ALL ON ASSIGNEES", "SELECT ON DBPARAMS", "EXECUTE ON PROCEDURE EDITCHECK".
const QStringList& GrantScript();

// `login` as a delimited SQL identifier: enclosed in '"', every '"' inside doubled. Refuses an
// empty or blank name and a name with a control character (code below 32, or 127).
QString QuoteLoginIdentifier(const QString& login);

// "GRANT <line> TO <quoted login>" for every line of GrantScript(), then ALL on CATEGORIES,
// CONTACTFIELDS and NOTEICONS for each flag that is set. For the login PUBLIC the LINKS line is
// left out.
QStringList GrantStatements(const QString& login, bool editCategory, bool editContField, bool editNoteIcon);

// Runs GrantStatements on write transaction 1 of `db`, in a transaction of its own unless
// `inTransaction` (then the caller commits or rolls back).
void ExecuteGrants(TDB& db, const QString& login, bool editCategory, bool editContField, bool editNoteIcon,
                   bool inTransaction);

}  // namespace kivo
