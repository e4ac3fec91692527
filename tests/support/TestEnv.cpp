/*
 * Gives tests their surroundings and takes them away again: changed environment variables and
 * folders for the test server last as long as the objects that stand for them. The server's
 * settings come from environment variables, read afresh at each testServer() call.
 */
#include "TestEnv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace kivo::test {

TempFolder::TempFolder() : dir_(QDir::tempPath() + "/kivotest-XXXXXX") {
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The mask drops the file type and keeps the permission, set-ID and sticky bits, so 0100600 gives
// 0600; the failure value 0xFFFF lies above the largest possible mode, 07777.
unsigned fileMode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0xFFFFu;
}

// The old value is read before the new one is set. wasSet_ tells a variable that was empty from
// one that was absent, as qgetenv returns an empty array for both.
ScopedVariable::ScopedVariable(const char* name, const QByteArray& value)
    : name_(name), previous_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
}

// Objects for the same variable must end in the reverse order of their making, or an outdated
// value comes back.
ScopedVariable::~ScopedVariable() {
    if (wasSet_)
        qputenv(name_, previous_);
    else
        qunsetenv(name_);
}

ScopedStateHome::ScopedStateHome(const QString& path) : variable_("XDG_STATE_HOME", QFile::encodeName(path)) {}

TestServer::Folder::Folder(const QString& base) {
    path_ = base + "/t-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkpath(path_))
        throw std::runtime_error("cannot create the server test folder " + path_.toStdString());
    // The server runs as its own user and must be able to create files here.
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                     QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

TestServer::Folder::~Folder() {
    QDir(path_).removeRecursively();
}

std::unique_ptr<TestServer::Folder> TestServer::newFolder() const {
    return std::make_unique<Folder>(baseFolder);
}

QString TestServer::descriptor(const Folder& folder, const QString& name) const {
    return host + ":" + folder.path() + "/" + name;
}

// An empty KIVO_TEST_SERVER counts as no server; a missing login or password is left empty without
// an error.
std::optional<TestServer> testServer() {
    const QString host = qEnvironmentVariable("KIVO_TEST_SERVER");
    if (host.isEmpty())
        return std::nullopt;
    TestServer server;
    server.host = host;
    server.login = qEnvironmentVariable("KIVO_TEST_LOGIN");
    server.password = qEnvironmentVariable("KIVO_TEST_PASSWORD");
    server.baseFolder = qEnvironmentVariable("KIVO_TEST_SERVER_DIR", "/tmp/kivosync-fbtest");
    return server;
}

}  // namespace kivo::test
