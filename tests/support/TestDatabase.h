#pragma once
// Databases for tests, on either backend: a local file opened through the embedded engine, or a
// database on the loopback test server.
//
// New databases of the current schema are copies of the template database the build makes with
// "kivosync-cli create" (building the schema takes seconds, a copy milliseconds). Each copy gets a
// database ID of its own, as a newly created database would, so that two copies are two
// databases to a synchronisation. Tests of creating a database create one instead.
//
// Server copies: the server writes its files as its own user, so a test cannot copy one of them.
// The loopback server shares this machine's folders, though: the copy is made on this side into a
// server folder and opened by the server from there. Its source is a template owned by the test
// login (made once per build and login through the embedded engine under that name), so the copy
// is what that login gets by creating a database on the server: the login owns it and is user 1.
//
// Errors: a failed copy or connection throws (std::runtime_error or the database error), which
// fails the test that asked. Thread: the test's thread.

#include "TestEnv.h"
#include "db/ConnectedUser.h"
#include "db/TDB.h"

#include <QString>
#include <memory>
#include <ostream>

namespace kivo::test {

enum class Backend { Embedded, Server };

inline const char* backendName(Backend backend) {
    return backend == Backend::Embedded ? "Embedded" : "Server";
}
// Test names and failure messages show the backend by name ("…/Server").
inline void PrintTo(Backend backend, std::ostream* out) {
    *out << backendName(backend);
}

// A new local database of the current schema at `path` (which must not exist yet).
void NewLocalDatabase(const QString& path);
// The same owned by `login` (its user 1), as a database that login creates on a server is; a
// copy of it in a server folder opens on the server as that login.
void NewLocalDatabaseOwnedBy(const QString& path, const QString& login);
// A new database of the current schema named `name` in `folder` of the test server, owned by the
// server's test login; its descriptor.
QString NewServerDatabase(const TestServer& server, const TestServer::Folder& folder, const QString& name);

// A local database opened as the tests write into it (SYSDBA), with its connected user's rights.
struct LocalConnection {
    explicit LocalConnection(const QString& file);
    TDB db;
    TUserRights rights;
};

// Every row of every table of `db` as stored (enciphered values as they are), one text per row
// ("TABLE: v1|v2|…"), sorted: two dumps are equal exactly when no table was written in between.
QStringList StoredTables(TDB& db);
// What differs between two such dumps, for a failure message: the rows `after` lacks and the rows
// it has more; empty when they are equal.
QString RowDifference(const QStringList& before, const QStringList& after);

// A place for database files on one backend; skips the test (or fails it under
// KIVO_REQUIRE_SERVER=1) when the server backend is asked for and none is configured.
class DatabaseLocation {
public:
    explicit DatabaseLocation(Backend backend);
    bool available() const { return available_; }
    // The descriptor of a (not yet existing) database file with this name.
    QString descriptor(const QString& name) const;
    // A new database of the current schema with this name; its descriptor.
    QString newDatabase(const QString& name) const;
    // Logs the connection in: the test login for the server, SYSDBA (no password) for a local file.
    void setLogin(TDB& db) const;
    QString login() const;
    QString password() const;
    Backend backend() const { return backend_; }

private:
    Backend backend_;
    bool available_ = true;
    TempFolder local_;
    std::optional<TestServer> server_;
    std::unique_ptr<TestServer::Folder> serverFolder_;
};

}  // namespace kivo::test
