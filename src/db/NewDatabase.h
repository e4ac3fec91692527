#pragma once
// Creating a new, empty database of the current schema (7.2): a local ".kivo" file through the
// embedded engine, or "host:/path" on a Firebird server with a login and password.
//
// The schema comes from the script files of schemaFolder() (see NewDatabaseScripts), run in order
// through TDB::ExecSQLStrings. The creating login becomes user 1, the administrator; for a local
// file that is SYSDBA, the name every local connection uses.
//
// Nothing is left half-made: a local path that exists or whose folder does not exist is refused
// before anything is written, and when a later step fails the new file is removed (local) or the
// new database dropped (server) before the error is passed on.
//
// Errors: EKivoError (refused path, missing script) or EDatabaseError (the server's message).
// Thread: any thread; the work uses its own connection.

#include <QString>
#include <QStringList>

namespace kivo {

class TDB;

// The script files of a new database, in the order they run.
const QStringList& NewDatabaseScripts();

// Reads the scripts from `folder`; refuses a missing or unreadable file.
QStringList ReadNewDatabaseScripts(const QString& folder);

// Runs the scripts on the empty database `db` is connected to; the connection's login becomes
// user 1. Removes nothing on failure (CreateNewDatabase does that).
void FillNewDatabase(TDB& db, const QStringList& scripts);

// Creates the database named by `descriptor` and fills it with the schema and the default rows.
// `login` and `password` are used for a server database only (the login must not be empty there).
void CreateNewDatabase(const QString& descriptor, const QString& login, const QString& password);
// The same with the scripts of another folder (tools and tests).
void CreateNewDatabase(const QString& descriptor, const QString& login, const QString& password,
                       const QString& scriptsFolder);

}  // namespace kivo
