#pragma once
// Creating a new, empty database of the current schema (7.2): a local ".kivo" file through the
// embedded engine, or "host:/path" on a Firebird server with a login and password.
//
// The schema comes from the script files of schemaFolder() (see NewDatabaseScripts), run in order
// through TDB::ExecSQLStrings. The creating login becomes user 1, the administrator; for a local
// file that is SYSDBA, the name every local connection uses.
//
// Nothing is left half-made. A local database is built under a hidden temporary name in the same
// folder and renamed into place only when it is complete (never over a file that appeared
// meanwhile), so a create that fails, is cancelled or is killed never leaves a file under the
// name asked for; on a failure or a cancel the temporary file is removed. A server database is
// built under its own name and dropped again on a failure or a cancel. A local path that exists
// or whose folder does not exist is refused before anything is written. The new file is private
// to its owner (mode 0600).
//
// Progress: between the scripts the calling thread's status is advanced (StatusProgress) and its
// cancel flag polled; a cancel ends the create with EKivoCancelled.
//
// Errors: EKivoError (refused path, missing script), EKivoCancelled, or EDatabaseError (the
// server's message). Thread: any thread; the work uses its own connection.

#include "db/DatabaseDescriptor.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kivo {

class TDB;

// The script files of a new database, in the order they run.
const QStringList& NewDatabaseScripts();

// Reads the scripts from `folder`; refuses a missing or unreadable file.
QStringList ReadNewDatabaseScripts(const QString& folder);

// Runs the scripts on the empty database `db` is connected to; the connection's login becomes
// user 1. Removes nothing on failure (CreateNewDatabase does that).
void FillNewDatabase(TDB& db, const QStringList& scripts);

// A last step run on the open, complete database before it is put in place (for example to
// encipher it). Whatever it throws makes the create fail, and the new database is removed.
using NewDatabaseFinisher = std::function<void(TDB& db)>;

// Creates the database named by `descriptor` and fills it with the schema and the default rows.
// `login` and `password` are used for a server database only (the login must not be empty there).
void CreateNewDatabase(const DatabaseDescriptor& descriptor, const QString& login, const QString& password,
                       const NewDatabaseFinisher& finish = {});
// The same with the scripts of another folder (tools and tests).
void CreateNewDatabase(const DatabaseDescriptor& descriptor, const QString& login, const QString& password,
                       const QString& scriptsFolder, const NewDatabaseFinisher& finish = {});

}  // namespace kivo
