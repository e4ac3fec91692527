#pragma once
// Test fixtures shared by every test program: a fresh temporary folder per test and the
// connection facts of the loopback Firebird server that scripts/test starts.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace kivo::test {

// A fresh folder, removed with everything in it when the object dies.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// A file's bytes (empty when it cannot be read); the file written whole, its folder made first
// (false when it could not be); its permission bits as the system has them (0xFFFF when there is
// no such file).
QByteArray readFileBytes(const QString& path);
bool writeFileBytes(const QString& path, const QByteArray& bytes);
unsigned fileMode(const QString& path);

// The loopback test server, as scripts/test describes it in the environment:
// KIVO_TEST_SERVER (host), KIVO_TEST_SERVER_DIR (a folder the server may write to),
// KIVO_TEST_LOGIN and KIVO_TEST_PASSWORD (a login that may create databases).
struct TestServer {
    QString host;
    QString login;
    QString password;

    // A new folder on the server side, writable by the server; removed when the object dies.
    class Folder {
    public:
        explicit Folder(const QString& base);
        ~Folder();
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;
        QString path() const { return path_; }

    private:
        QString path_;
    };

    std::unique_ptr<Folder> newFolder() const;
    // "host:/folder/name" for a file in the given folder.
    QString descriptor(const Folder& folder, const QString& name) const;

    QString baseFolder;
};

// An environment variable set to `value` for the scope of the object; as it was afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    QByteArray previous_;
    bool wasSet_;
};

// XDG_STATE_HOME (where the run logs go) pointed at `path` for the scope of the object.
class ScopedStateHome {
public:
    explicit ScopedStateHome(const QString& path);

private:
    ScopedVariable variable_;
};

// The configured server, or nothing when the environment names none. With
// KIVO_REQUIRE_SERVER=1 a missing server is a test failure instead of a skip.
std::optional<TestServer> testServer();

}  // namespace kivo::test

// Skips (or fails under KIVO_REQUIRE_SERVER=1) the current test when no server is configured;
// otherwise declares `server` of type TestServer.
#define KIVO_REQUIRE_TEST_SERVER(server)                                       \
    auto server##Optional = ::kivo::test::testServer();                        \
    if (!server##Optional) {                                                   \
        if (qEnvironmentVariableIntValue("KIVO_REQUIRE_SERVER") == 1)          \
            FAIL() << "KIVO_REQUIRE_SERVER=1 but KIVO_TEST_SERVER is not set"; \
        GTEST_SKIP() << "no test server configured (KIVO_TEST_SERVER)";        \
    }                                                                          \
    const ::kivo::test::TestServer& server = *server##Optional
