#include "db/NewDatabase.h"

#include "db/FirebirdClient.h"
#include "db/TDB.h"
#include "shell/DataPaths.h"
#include "shell/KivoError.h"

#include <QDir>
#include <QFile>

namespace kivo {

namespace {

// Removes what a failed create left behind. Errors here are swallowed: the caller passes on the
// error that made the create fail, which is the one the user needs to see.
void removePartialDatabase(const QString& descriptor, const QString& login, const QString& password) {
    if (!TDB::IsServerDescriptor(descriptor)) {
        QFile::remove(descriptor);
        return;
    }
    try {
        FirebirdConnection connection;
        connection.attach(descriptor, login.toUtf8(), password.toUtf8(), false);
        connection.dropDatabase();
    } catch (const std::exception&) {
    }
}

void fillDatabase(const QString& descriptor, const QString& login, const QString& password,
                  const QStringList& scripts) {
    TDB db;
    if (TDB::IsServerDescriptor(descriptor))
        db.DBParams() << "User_Name=" + login << "Password=" + password;
    db.Open(descriptor);
    FillNewDatabase(db, scripts);
    db.Close();
}

}  // namespace

void FillNewDatabase(TDB& db, const QStringList& scripts) {
    for (const QString& script : scripts)
        db.ExecSQLStrings(1, script, false, false);
}

const QStringList& NewDatabaseScripts() {
    static const QStringList names = {"NewDB-1-Tables.sql",   "NewDB-2-Views.sql",  "NewDB-3-Procedures.sql",
                                      "NewDB-4-Triggers.sql", "NewDB-5-Rights.sql", "NewDB-6-Rows.sql"};
    return names;
}

QStringList ReadNewDatabaseScripts(const QString& folder) {
    QStringList scripts;
    for (const QString& name : NewDatabaseScripts()) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw EKivoError(QString("The schema script %1 cannot be read.").arg(file.fileName()));
        scripts << QString::fromUtf8(file.readAll());
    }
    return scripts;
}

void CreateNewDatabase(const QString& descriptor, const QString& login, const QString& password) {
    CreateNewDatabase(descriptor, login, password, schemaFolder());
}

void CreateNewDatabase(const QString& descriptor, const QString& login, const QString& password,
                       const QString& scriptsFolder) {
    const bool server = TDB::IsServerDescriptor(descriptor);
    if (server && login.trimmed().isEmpty())
        throw EKivoError("A database on a server needs a login.");
    // Read the scripts first, so that a broken installation creates nothing.
    const QStringList scripts = ReadNewDatabaseScripts(scriptsFolder);
    TDB::CreateDatabase(descriptor, login, password);
    try {
        fillDatabase(descriptor, login, password, scripts);
    } catch (...) {
        removePartialDatabase(descriptor, login, password);
        throw;
    }
}

}  // namespace kivo
