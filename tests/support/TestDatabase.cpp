#include "TestDatabase.h"

#include "ServerShutdown.h"

#include "db/FirebirdClient.h"
#include "db/NewDatabase.h"
#include "db/TSQL.h"
#include "items/ItemID.h"
#include "shell/DataPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <stdexcept>

namespace kivo::test {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The server opens server copies as its own user.
constexpr QFileDevice::Permissions kEveryone =
    kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;

QString localTemplate() {
    return QStringLiteral(KIVO_TEST_TEMPLATE_DATABASE);
}

void copyFile(const QString& from, const QString& to, QFileDevice::Permissions permissions) {
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy " + from.toStdString() + " to " + to.toStdString());
    QFile::setPermissions(to, permissions);
}

// Gives the database a new random ID, as creating it would have.
void giveOwnIdentity(TDB& db, const QString& descriptor) {
    db.Open(descriptor);
    db.ExecWriteSQL(1, QStringLiteral("update DBParams set ID=%1").arg(CreateID(1)), false);
    db.Close();
}

// Test databases need no protection against power loss: like the local template (see
// tests/CMakeLists.txt), the server template writes without waiting for the disk. Without gfix
// the copies are only slower.
void writeWithoutWaiting(const QString& file, const QString& owner) {
    if (!HaveServerTool())
        return;
    // The child runs the embedded engine with this process's lock folder (FIREBIRD_LOCK).
    RunServerTool({QStringLiteral("-user"), owner, QStringLiteral("-write"), QStringLiteral("async"), file});
}

// The template of server copies for `login`, made when missing or older than the local template.
// Several test programs may ask at once: one makes it, the others wait for it.
QString serverTemplate(const QString& login) {
    const QFileInfo local(localTemplate());
    if (!local.exists())
        throw std::runtime_error("the template database " + local.filePath().toStdString() +
                                 " is missing: build the target kivo_test_template");
    QString safeLogin = login.toUpper();
    safeLogin.replace(QRegularExpression(QStringLiteral("[^A-Z0-9_]")), QStringLiteral("_"));
    const QString file = local.absolutePath() + QStringLiteral("/template-") + safeLogin + QStringLiteral(".kivo");
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.setStaleLockTime(5 * 60 * 1000);  // making it under a sanitizer takes a while
    if (!lock.lock())
        throw std::runtime_error("cannot lock " + file.toStdString());
    const QFileInfo made(file);
    if (made.exists() && made.lastModified() >= local.lastModified())
        return file;
    const QString partial = file + QStringLiteral(".partial");
    QFile::remove(partial);
    // The embedded engine takes the user name from the connection: `login` becomes the owner and,
    // through the scripts, user 1.
    FirebirdConnection::create(partial, login.toUtf8(), {}, /*embedded=*/true);
    {
        TDB db;
        db.DBParams() << QStringLiteral("User_Name=") + login;
        db.Open(partial);
        FillNewDatabase(db, ReadNewDatabaseScripts(schemaFolder()));
        db.Close();
    }
    writeWithoutWaiting(partial, login);
    QFile::remove(file);
    if (!QFile::rename(partial, file))
        throw std::runtime_error("cannot rename " + partial.toStdString());
    return file;
}

}  // namespace

void NewLocalDatabase(const QString& path) {
    copyFile(localTemplate(), path, kOwnerOnly);
    TDB db;
    giveOwnIdentity(db, path);
}

void NewLocalDatabaseOwnedBy(const QString& path, const QString& login) {
    copyFile(serverTemplate(login), path, kOwnerOnly);
    TDB db;
    db.DBParams() = QStringList{"User_Name=" + login};
    giveOwnIdentity(db, path);
}

LocalConnection::LocalConnection(const QString& file) {
    db.DBParams() << "User_Name=SYSDBA";
    db.Open(file);
    rights = ReadConnectedUserRights(db);
}

QString NewServerDatabase(const TestServer& server, const TestServer::Folder& folder, const QString& name) {
    copyFile(serverTemplate(server.login), folder.path() + QLatin1Char('/') + name, kEveryone);
    const QString descriptor = server.descriptor(folder, name);
    TDB db;
    db.DBParams() = QStringList{"User_Name=" + server.login, "Password=" + server.password};
    giveOwnIdentity(db, descriptor);
    return descriptor;
}

DatabaseLocation::DatabaseLocation(Backend backend) : backend_(backend) {
    if (backend == Backend::Server) {
        server_ = testServer();
        available_ = server_.has_value();
        if (available_)
            serverFolder_ = server_->newFolder();
    }
}

QString DatabaseLocation::descriptor(const QString& name) const {
    if (backend_ == Backend::Server)
        return server_->descriptor(*serverFolder_, name);
    return local_.file(name);
}

QString DatabaseLocation::newDatabase(const QString& name) const {
    if (backend_ == Backend::Server)
        return NewServerDatabase(*server_, *serverFolder_, name);
    const QString path = local_.file(name);
    NewLocalDatabase(path);
    return path;
}

QString DatabaseLocation::login() const {
    return backend_ == Backend::Server ? server_->login : "SYSDBA";
}
QString DatabaseLocation::password() const {
    return backend_ == Backend::Server ? server_->password : QString();
}

void DatabaseLocation::setLogin(TDB& db) const {
    db.DBParams() = QStringList{"User_Name=" + login(), "Password=" + password()};
}

QStringList StoredTables(TDB& db) {
    QStringList tables;
    {
        TSQL* q = db.ExecReadSQL(
            "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG,0)=0 and "
            "RDB$VIEW_BLR is null /*$NoCr*/");
        TSQLCloser closer(q);
        for (; !q->Eof(); q->Next())
            tables << q->AsString(0);
    }
    QStringList rows;
    for (const QString& table : tables) {
        // The names come from the database's own catalogue.
        TSQL* q = db.ExecReadSQL(QStringLiteral("select * from %1 /*$Stored*/").arg(table));
        TSQLCloser closer(q);
        for (; !q->Eof(); q->Next()) {
            QStringList values;
            for (int c = 0; c < q->FieldCount(); ++c)
                values << (q->IsNull(c) ? QStringLiteral("<null>") : QString::fromLatin1(q->AsRawBytes(c).toHex()));
            rows << table + QStringLiteral(": ") + values.join(QLatin1Char('|'));
        }
    }
    rows.sort();
    return rows;
}

QString RowDifference(const QStringList& before, const QStringList& after) {
    QStringList gone, added;
    for (const QString& row : before)
        if (after.count(row) < before.count(row))
            gone << row;
    for (const QString& row : after)
        if (before.count(row) < after.count(row))
            added << row;
    gone.removeDuplicates();
    added.removeDuplicates();
    if (gone.isEmpty() && added.isEmpty())
        return {};
    return QStringLiteral("rows gone:\n  %1\nrows added:\n  %2")
        .arg(gone.join(QStringLiteral("\n  ")), added.join(QStringLiteral("\n  ")));
}

}  // namespace kivo::test
