#include "db/BackupRestore.h"

#include "db/FirebirdClient.h"
#include "db/ServiceManager.h"
#include "db/TDB.h"
#include "shell/Status.h"

#include <errno.h>
#include <ibase.h>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <memory>

namespace kivo {

namespace {

const char kKivoExtension[] = ".kivo";
const char kRestoredSuffix[] = "_restored";

bool isErrorLine(const QString& line) {
    return line.startsWith("gbak: ERROR:");
}

// Removes what a failed or cancelled restore made of the target.
void removeRestored(const DatabaseDescriptor& target, const QByteArray& login, const QByteArray& password) {
    if (target.isLocal()) {
        if (QFileInfo::exists(target.text()))
            QFile::remove(target.text());
        return;
    }
    try {
        // The restoring login owns the new database and may drop it.
        TDB::DropDatabase(target, QString::fromUtf8(login), QString::fromUtf8(password));
    } catch (const EKivoError&) {
        // Nothing was created; there is nothing to remove.
    }
}

// A backup written by a newer engine ("expected backup version 1..n"): the one case where the
// restore is run a second time (there is no second client library here; the retry uses the
// same one).
bool isBackupVersionError(const EDatabaseError& error) {
    return error.has(isc_gbak_inv_bkup_ver) || error.has(isc_gbak_inv_bkup_ver2);
}

enum class TargetState { Absent, Present, Unknown };

// Whether a database file already exists at a server target, found by trying to attach to it.
TargetState serverTargetState(const QString& target, const QByteArray& login, const QByteArray& password) {
    try {
        FirebirdConnection connection;
        connection.attach(target, login, password, /*embedded=*/false);
        connection.detach();
        return TargetState::Present;
    } catch (const EDatabaseError& e) {
        // The server cannot open a file there. It is either absent or one the server cannot use; the
        // restore, which only ever creates, then makes nothing there that is not its own, and
        // its clean-up can only ever drop a database it can attach to.
        if (e.has(isc_io_error) && e.has(isc_io_open_err))
            return TargetState::Absent;
        // Some file is there that is no database of ours, or the login was refused: either way
        // nothing of the restore may ever be removed there.
        return e.iscCode() == isc_login ? TargetState::Unknown : TargetState::Present;
    }
}

// Runs the started service to its end; the error lines, or nothing when it succeeded. After a
// cancel the service is still read to its end: detaching would not stop it, and what it makes
// must be removed only once it is done.
QStringList runToEnd(FirebirdService& service, bool pollCancel, bool& cancelled) {
    QStringList errors;
    QString line;
    cancelled = false;
    while (service.nextLine(line)) {
        if (isErrorLine(line) || (!errors.isEmpty() && line.startsWith("gbak:")))
            errors << line.trimmed();
        if (pollCancel && !cancelled) {
            // Lets the progress window see its cancel button.
            StatusProgress(0, 1);
            cancelled = StatusCancel();
        }
    }
    return errors;
}

QString restoreFailure(const QString& backup, const QStringList& errors) {
    return QString("The backup %1 could not be restored:\n%2").arg(backup, errors.join('\n'));
}

}  // namespace

DatabaseDescriptor BackupRestoreTarget(const DatabaseDescriptor& fileName) {
    const QString name = fileName.fileName();
    qsizetype marker = name.indexOf(".backup_20");
    if (marker < 0)
        marker = name.indexOf(".backup_optimization");
    if (marker < 0 && name.size() > 4 && name.endsWith(".fbk", Qt::CaseInsensitive))
        marker = name.size() - 4;
    if (marker < 0)
        return {};
    return fileName.withFileName(name.left(marker) + kRestoredSuffix + kKivoExtension);
}

DatabaseDescriptor UniqueRestoreTarget(const DatabaseDescriptor& target) {
    if (!QFileInfo::exists(target.text()))
        return target;
    const QString name = target.fileName();
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype extensionStart = dot >= 0 ? dot : name.size();
    const QString stem = name.left(extensionStart);
    const QString extension = name.mid(extensionStart);
    for (int n = 1;; ++n) {
        const DatabaseDescriptor candidate = target.withFileName(stem + "-" + QString::number(n) + extension);
        if (!QFileInfo::exists(candidate.text()))
            return candidate;
    }
}

TRestoreOutcome RestoreBackup(const DatabaseDescriptor& target, const DatabaseDescriptor& backup, const QString& login,
                              const QString& password) {
    if (!target.sameMachine(backup))
        throw EKivoError("The backup file and the restored database must be on the same computer.");
    const fb::Login connectAs = fb::LoginFor(target, login, password);
    const QByteArray& user = connectAs.name;
    const QByteArray& secret = connectAs.password;
    const TargetState state = target.isLocal()
                                  ? (QFileInfo::exists(target.text()) ? TargetState::Present : TargetState::Absent)
                                  : serverTargetState(target.text(), user, secret);
    if (state == TargetState::Present)
        throw EKivoError(
            QString("The database %1 already exists; a backup is never restored over it.").arg(target.text()));
    // Only what this restore created may be removed again.
    const auto cleanUp = [&] {
        if (state == TargetState::Absent)
            removeRestored(target, user, secret);
    };

    bool cancelled = false;
    QStringList errors;
    for (int attempt = 1;; ++attempt) {
        errors.clear();
        try {
            // A restored database holds personal data: its file is private to its owner.
            std::unique_ptr<fb::PrivateFileMode> privateMode =
                target.isLocal() ? std::make_unique<fb::PrivateFileMode>() : nullptr;
            FirebirdService service(target.server(), user, secret);
            service.startRestore(backup.path(), target.path());
            errors = runToEnd(service, /*pollCancel=*/true, cancelled);
            service.detach();
            break;
        } catch (const EDatabaseError& e) {
            cleanUp();
            if (attempt == 1 && !cancelled && isBackupVersionError(e))
                continue;
            errors << e.message();
            throw e.withMessage(restoreFailure(backup.text(), errors));
        }
    }
    if (cancelled || !errors.isEmpty()) {
        cleanUp();
        if (cancelled)
            return TRestoreOutcome::Cancelled;
        throw EDatabaseError(restoreFailure(backup.text(), errors));
    }
    if (target.isLocal())
        QFile::setPermissions(target.text(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return TRestoreOutcome::Restored;
}

void BackupDatabase(const DatabaseDescriptor& database, const DatabaseDescriptor& backup, const QString& login,
                    const QString& password) {
    if (!database.sameMachine(backup))
        throw EKivoError("The database and its backup file must be on the same computer.");
    const fb::Login user = fb::LoginFor(database, login, password);
    FirebirdService service(database.server(), user.name, user.password);
    service.startBackup(database.path(), backup.path());
    bool cancelled = false;
    const QStringList errors = runToEnd(service, /*pollCancel=*/false, cancelled);
    service.detach();
    if (!errors.isEmpty())
        throw EDatabaseError(QString("The backup of %1 failed:\n%2").arg(database.text(), errors.join('\n')));
}

}  // namespace kivo
