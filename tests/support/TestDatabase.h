#pragma once
// Empty databases for tests, on either backend: a local file opened through the embedded engine,
// or a database on the loopback test server.

#include "TestEnv.h"
#include "db/TDB.h"

#include <QString>
#include <memory>

namespace kivo::test {

enum class Backend { Embedded, Server };

inline const char* backendName(Backend backend) {
    return backend == Backend::Embedded ? "Embedded" : "Server";
}

// A place for database files on one backend; skips the test (or fails it under
// KIVO_REQUIRE_SERVER=1) when the server backend is asked for and none is configured.
class DatabaseLocation {
public:
    explicit DatabaseLocation(Backend backend);
    bool available() const { return available_; }
    // The descriptor of a (not yet existing) database file with this name.
    QString descriptor(const QString& name) const;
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
