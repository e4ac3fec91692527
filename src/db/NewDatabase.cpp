/*
 * Makes a database by running an ordered set of SQL scripts on a fresh connection.
 * CreateNewDatabase first refuses bad input, then reads the scripts into memory, creates the
 * database and hands it to fillDatabase, which runs the scripts and the caller's last step. A
 * local file then gets its final name from moveIntoPlace, while a server database has its own name
 * from the start. From the moment the database is created, an exception in a later step leads to
 * its removal and is then passed on.
 */
#include "db/NewDatabase.h"

#include "db/TDB.h"
#include "shell/DataPaths.h"
#include "shell/KivoError.h"
#include "shell/Status.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstring>

namespace kivo {

namespace {

// A name for building a local database beside `target` that no file has yet: hidden, and
// recognisably not a database of its own.
QString temporaryName(const QString& target) {
    // The name stays in the target's folder, so the later rename does not cross file systems. For
    // /data/my.kivo and the random number 0x1a2b it is /data/.my.kivo.00001a2b.making; a name
    // already in use leads to another draw.
    const QFileInfo info(target);
    for (;;) {
        const QString name =
            info.absoluteDir().filePath(QString(".%1.%2.making")
                                            .arg(info.fileName())
                                            .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0')));
        if (!QFileInfo::exists(name))
            return name;
    }
}

// Moves the finished file to its name; never replaces a file that appeared there meanwhile.
void moveIntoPlace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The kernel tests for the target and renames in one step, so a file created between an
    // exists() test and the rename cannot be overwritten.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    int error = errno;
    // ENOSYS means the kernel lacks the call, EINVAL that the file system does not support the
    // flag. link() also fails with EEXIST when the target exists, so the rule against replacing
    // holds on this path too.
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the no-replace rename: a hard link does the same.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return;
        }
        // The link's error replaces the rename's, so that an existing target is reported the same
        // way on both paths.
        error = errno;
    }
    if (error == EEXIST)
        throw EKivoError(QString("The file %1 already exists.").arg(to));
    throw EKivoError(QString("The new database could not be given the name %1: %2")
                         .arg(to, QString::fromLocal8Bit(std::strerror(error))));
}

void fillDatabase(const DatabaseDescriptor& descriptor, const QString& login, const QString& password,
                  const QStringList& scripts, const NewDatabaseFinisher& finish) {
    TDB db;
    if (descriptor.isServer())
        db.DBParams() << "User_Name=" + login << "Password=" + password;
    db.Open(descriptor);
    // A finisher counts as one more step: six scripts and a finisher make 7, with the scripts
    // reported as 0 to 5, the finisher as 6 and the end as 7.
    const int steps = int(scripts.size()) + (finish ? 1 : 0);
    for (int i = 0; i < int(scripts.size()); ++i) {
        StatusProgress(i, steps);
        // A cancel is noticed before a script starts or after the last step, not while a script
        // runs. Throwing is what makes CreateNewDatabase remove the database.
        if (StatusCancel())
            throw EKivoCancelled(QString("The making of %1 was cancelled.").arg(descriptor.text()));
        db.ExecSQLStrings(1, scripts[i], /*inTransaction=*/false, /*noShowError=*/false);
    }
    if (finish) {
        StatusProgress(steps - 1, steps);
        finish(db);
    }
    StatusProgress(steps, steps);
    if (StatusCancel())
        throw EKivoCancelled(QString("The making of %1 was cancelled.").arg(descriptor.text()));
    // Closed before returning, because the caller renames a local file next.
    db.Close();
}

}  // namespace

void FillNewDatabase(TDB& db, const QStringList& scripts) {
    for (const QString& script : scripts)
        db.ExecSQLStrings(1, script, /*inTransaction=*/false, /*noShowError=*/false);
}

const QStringList& NewDatabaseScripts() {
    // The order matters: later scripts build on the objects of earlier ones, and fillDatabase runs
    // them by position in this list.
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

void CreateNewDatabase(const DatabaseDescriptor& descriptor, const QString& login, const QString& password,
                       const NewDatabaseFinisher& finish) {
    CreateNewDatabase(descriptor, login, password, schemaFolder(), finish);
}

void CreateNewDatabase(const DatabaseDescriptor& descriptor, const QString& login, const QString& password,
                       const QString& scriptsFolder, const NewDatabaseFinisher& finish) {
    const bool server = descriptor.isServer();
    if (server && login.trimmed().isEmpty())
        throw EKivoError("A database on a server needs a login.");
    if (!server) {
        // exists() follows a symbolic link and is false when the link's target is missing, so
        // isSymLink() is needed to see that the name is taken.
        const QFileInfo info(descriptor.text());
        if (info.exists() || info.isSymLink())
            throw EKivoError(QString("The file %1 already exists.").arg(descriptor.text()));
        if (!info.absoluteDir().exists())
            throw EKivoError(QString("The folder %1 does not exist.").arg(info.absolutePath()));
    }
    // Read the scripts first, so that a broken installation creates nothing.
    const QStringList scripts = ReadNewDatabaseScripts(scriptsFolder);
    const DatabaseDescriptor building = server ? descriptor : DatabaseDescriptor(temporaryName(descriptor.text()));
    // Stands before the try: if creating fails, the handler's DropDatabase is not reached, so a
    // server database that this call did not make is not dropped.
    TDB::CreateDatabase(building, login, password);
    try {
        fillDatabase(building, login, password, scripts, finish);
        if (!server)
            moveIntoPlace(building.text(), descriptor.text());
    } catch (...) {
        // Whatever was made goes again; the error that stopped the making is the one to report.
        try {
            // Removal works on the building name, so a local file that took the final name
            // meanwhile is not touched. An error of the removal is swallowed here, and the throw
            // below passes on the first one.
            if (server)
                TDB::DropDatabase(building, login, password);
            else
                QFile::remove(building.text());
        } catch (const std::exception&) {
        }
        throw;
    }
}

}  // namespace kivo
