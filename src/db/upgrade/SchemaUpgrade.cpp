/*
 * Decides whether an opened database can be used and, when it is older than the program, upgrades
 * it behind a backup. UpgradeSchema reads the version, goes through a series of checks that can
 * refuse without writing, and asks for consent last. Then one of two routes follows: a local file
 * is upgraded on a copy that publish swaps in by a rename, a server database where it is, after a
 * backup on the server. Both routes keep the login lines in a SavedConnection before they close
 * the caller's connection, run the chain on a connection of their own, and reopen the caller's at
 * the end.
 */
#include "db/upgrade/SchemaUpgrade.h"

#include "db/AttachedLogins.h"
#include "db/BackupRestore.h"
#include "db/DatabaseError.h"
#include "db/TDatabase.h"
#include "db/upgrade/ReferenceSchema.h"
#include "db/upgrade/UpgradeChain.h"
#include "db/upgrade/UpgradeConversions.h"
#include "db/upgrade/UpgradeEnvironment.h"
#include "db/upgrade/UpgradeVersions.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/ProgramVersion.h"
#include "shell/SecretWipe.h"
#include "shell/Status.h"
#include "shell/UserInterface.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace kivo::upgrade {

namespace {

// The chain hands out one access bit per active user up to this version.
constexpr int kLastVersionWithUserBits = 0x31;
// The user move applies to databases older than this.
constexpr int kFirstVersionWithAdministrator = 0x41;

void showError(const QString& text) {
    userInterface().showMessage(GetLangStr(LangText::ErrorCaption), text, MessageIcon::Error, MessageButtons::Ok);
}

// Takes the number as an argument, because a close or another call in between may change errno.
QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// A new or replaced name lives in its folder, so the folder needs an fsync of its own for the name
// to outlast a power loss. This is best effort: a folder that cannot be opened is passed over
// without an error.
void syncFolder(const QString& folder) {
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies `from` to the new private file `to`, byte for byte, and makes it lasting (fsync).
void copyLasting(const QString& from, const QString& to) {
    const int in = ::open(encoded(from).constData(), O_RDONLY);
    if (in < 0)
        throw EKivoError(QString("The database %1 cannot be read for its copy: %2").arg(from, systemError(errno)));
    // O_EXCL makes the call fail when the name is taken, so an existing file is not overwritten,
    // and mode 0600 keeps the copy to its owner.
    const int out = ::open(encoded(to).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (out < 0) {
        // Saved at once, since the close below may set errno anew.
        const int error = errno;
        ::close(in);
        throw EKivoError(QString("The copy %1 cannot be made: %2").arg(to, systemError(error)));
    }
    int error = 0;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        // A signal broke off the read before a byte came, so it is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        // write may accept fewer bytes than offered. With 1000 bytes read and 600 taken, the next
        // turn offers the 400 from offset 600; after an EINTR the count stays and the same bytes
        // are offered again.
        for (ssize_t written = 0; written < got && error == 0;) {
            const ssize_t put = ::write(out, buffer.data() + written, size_t(got - written));
            if (put < 0 && errno != EINTR)
                error = errno;
            else if (put > 0)
                written += put;
        }
        if (error)
            break;
    }
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    ::close(in);
    // Some file systems report a failed write only at close, so its result counts too, but it does
    // not cover up an earlier error.
    if (::close(out) != 0 && error == 0)
        error = errno;
    // An incomplete copy must not stay behind under the target name.
    if (error) {
        ::unlink(encoded(to).constData());
        throw EKivoError(QString("The copy %1 of %2 could not be written: %3").arg(to, from, systemError(error)));
    }
}

// Keeps the untouched original under `backup`, then puts the upgraded copy in its place.
void publish(const QString& original, const QString& copy, const QDateTime& now) {
    QString backup = UpgradeBackupName(original, now);
    // The link gives the original's file a second name without copying data. The rename below only
    // takes the first name away from it, so the old content lives on under the backup name, and
    // the original's name leads to a complete file at every moment.
    if (::link(encoded(original).constData(), encoded(backup).constData()) != 0) {
        const int error = errno;
        if (error == EEXIST)
            backup = UpgradeBackupName(original, now);  // appeared meanwhile: the next free name
        // A file system without hard links gets a byte copy (which never replaces a file either).
        copyLasting(original, backup);
    }
    const QString folder = QFileInfo(original).absolutePath();
    // The backup name should be lasting before the rename; otherwise a crash could keep the rename
    // and lose the only name of the old content.
    syncFolder(folder);
    if (::rename(encoded(copy).constData(), encoded(original).constData()) != 0)
        throw EKivoError(QString("The upgraded copy %1 could not replace %2: %3 (the original is unchanged).")
                             .arg(copy, original, systemError(errno)));
    syncFolder(folder);
}

// The connection's login lines, kept while it is closed for the upgrade (closing forgets the
// password).
class SavedConnection {
public:
    // Both upgrade routes build this before Close, as the values are read from the live
    // connection.
    explicit SavedConnection(TDB& db)
        : name_(db.DatabaseName()),
          parameters_(db.DBParams()),
          key_(db.Password()),
          algorithm_(db.CryptoAlg()),
          enciphered_(db.Enciphered()) {}
    ~SavedConnection() {
        wipe(parameters_);
        wipe(key_);
    }
    SavedConnection(const SavedConnection&) = delete;
    SavedConnection& operator=(const SavedConnection&) = delete;

    // The login lines go in before Open, the password of an enciphered database after it. This
    // serves the chain's own connection as well as the reopening of the caller's.
    void open(TDB& db, const QString& name) const {
        db.DBParams() = parameters_;
        db.Open(name);
        if (enciphered_)
            db.SetPassword(key_, algorithm_);
    }
    const QString& name() const { return name_; }

private:
    QString name_;
    QStringList parameters_;
    QByteArray key_;
    TABSCryptoAlgorithm algorithm_;
    bool enciphered_;
};

bool consented(const QString& database, int version, const QString& backupPlace) {
    const TUpgradeEnvironment& environment = upgradeEnvironment();
    const QString text =
        GetLangStr(LangText::UpgradeNeeded).arg(database, VersionText(version), QString(ProgramVersion), backupPlace);
    // Given and Refused settle the matter without a question. With Ask only a Yes counts; any
    // other answer refuses.
    switch (environment.consent) {
        case TUpgradeConsent::Given:
            return true;
        case TUpgradeConsent::Refused:
            showError(environment.refusalHint.isEmpty() ? text : text + " " + environment.refusalHint);
            return false;
        case TUpgradeConsent::Ask:
            break;
    }
    return userInterface().showMessage(GetLangStr(LangText::WarningCaption),
                                       text + " " + GetLangStr(LangText::UpgradeQuestion), MessageIcon::Question,
                                       MessageButtons::YesNo) == MessageResult::Yes;
}

// Has to be called from a catch block, because the bare throw needs an exception in flight and
// ends the program without one. The text arrives with one open %1 that takes the error's message:
// "x failed: %1" becomes "x failed: disk full". An exception outside the three types passes on
// unchanged.
void rethrowNamed(const QString& text) {
    try {
        throw;
    } catch (const EDatabaseError& e) {
        throw e.withMessage(text.arg(e.message()));
    } catch (const EKivoError& e) {
        throw EKivoError(text.arg(e.message()));
    } catch (const std::exception& e) {
        throw EKivoError(text.arg(QString::fromLocal8Bit(e.what())));
    }
}

void upgradeLocal(TDatabase& database, const TUpgradeStart& start) {
    const SavedConnection saved(database);
    const QString original = QFileInfo(saved.name()).absoluteFilePath();
    // Fetched while the database is still open, so a failure here leaves the caller's connection
    // as it was.
    const SchemaMetadata& reference = ReferenceMetadata();
    const QString copy = UpgradeCopyName(original);
    // Closed before the copy is taken, so that this connection does not write to the file while it
    // is being read.
    database.Close();
    // A copy left by an upgrade that was killed is of no use.
    QFile::remove(copy);
    try {
        copyLasting(original, copy);
        TDB db;
        saved.open(db, copy);
        RunUpgradeChain(db, start, reference);
        // The upgrade's connection is closed before the copy takes the original's name, so publish
        // moves a file this function no longer has open.
        db.Close();
        publish(original, copy, upgradeEnvironment().now());
    } catch (...) {
        QFile::remove(copy);
        // Both arguments are filled in one pass, so the literal %1 put in for the second
        // placeholder stays open for rethrowNamed. The caller's connection remains closed when
        // this throws.
        rethrowNamed(GetLangStr(LangText::UpgradeFailed).arg(original, "%1"));
    }
    // The same name now leads to the upgraded file.
    saved.open(database, saved.name());
}

void upgradeOnServer(TDatabase& database, const TUpgradeStart& start, const QString& backup) {
    const SavedConnection saved(database);
    const SchemaMetadata& reference = ReferenceMetadata();
    const TLoginState& login = loginState();
    // The backup comes first: if it throws, the chain has not started and the connection is still
    // open.
    BackupDatabase(saved.name(), backup, login.CurrentLogin, login.CurrentPassword);
    database.Close();
    try {
        TDB db;
        saved.open(db, saved.name());
        RunUpgradeChain(db, start, reference);
        db.Close();
    } catch (...) {
        rethrowNamed(
            GetLangStr(LangText::UpgradeFailedOnServer).arg(saved.name(), "%1", DatabaseDescriptor(backup).path()));
    }
    saved.open(database, saved.name());
}

// The random part, padded to 8 hexadecimal digits (0x1a2b gives 00001a2b), tells apart two backups
// made within the same minute.
QString serverBackupName(const QString& descriptor, const QDateTime& now) {
    return QString("%1.backup_convert_%2_%3.fbk")
        .arg(descriptor, now.toString("yyyyMMdd_HHmm"))
        .arg(uint32_t(upgradeEnvironment().random()), 8, 16, QChar('0'));
}

}  // namespace

QString UpgradeCopyName(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Only the last extension is replaced: a.b.kivo gives a.b.upgrading.kivo. A dot in first place
    // does not start an extension, so .kivo gives .kivo.upgrading.kivo.
    const int dot = name.lastIndexOf('.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    return info.absoluteDir().filePath(stem + ".upgrading.kivo");
}

QString UpgradeBackupName(const QString& path, const QDateTime& now) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Here the name is cut at the first dot, so a.b.kivo keeps just "a." in front of the backup
    // part; a name without a dot gets one.
    const int dot = name.indexOf('.');
    const QString head = dot >= 0 ? name.left(dot + 1) : name + ".";
    const QString stem = info.absoluteDir().filePath(head + "backup_convert_" + now.toString("yyyyMMdd_HHmm"));
    const QString extension = ".kivo.bak";
    QString candidate = stem + extension;
    // exists follows links and says no for a link whose target is gone, although the name is
    // taken; hence the separate test for symbolic links.
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = QString("%1-%2%3").arg(stem).arg(n).arg(extension);
    return candidate;
}

// Makes no backup and asks no question; both are up to the caller.
void UpgradeInPlace(TDB& db, const TUpgradeStart& start) {
    RunUpgradeChain(db, start, ReferenceMetadata());
}

TSchemaCheck UpgradeSchema(TDatabase& database, int& version) {
    TUpgradeStart start = ReadSchemaVersion(database);
    // Set before the first verdict, so the caller has the version whatever is returned.
    version = start.version;
    TUserRights& rights = database.rights();
    if (version == kCurrentDBVersion) {
        // The administrator always has full access; an open of a current database writes nothing else.
        if (rights.isAdministrator() &&
            database.ReadFieldAsInteger("select FullAccess from Users where idUser=1 /*$NoCr*/") != 1)
            database.ExecWriteSQL(1, "update Users set FullAccess=1 where idUser=1 /*$NoCr*/", /*inTransaction=*/false);
        return TSchemaCheck::Usable;
    }
    if (version > kCurrentDBVersion)
        return TSchemaCheck::Newer;

    // Before 4.1 the embedded administrator may own the database under another ID; it becomes
    // user 1, but only where no user 1 exists.
    const TLoginState& login = loginState();
    if (version < kFirstVersionWithAdministrator && !rights.isAdministrator() &&
        login.CurrentLogin.compare("SYSDBA", Qt::CaseInsensitive) == 0 &&
        database.ReadFieldAsInteger("select count(*) from Users where idUser=1 /*$NoCr*/") == 0)
        start.moveUser = rights.CurrentUserID;
    // A user other than the administrator gets through only when the chain will turn that user's
    // row into user 1.
    if (!rights.isAdministrator() && start.moveUser == 0)
        return TSchemaCheck::NeedsAdministrator;

    const QString name = database.DatabaseName();
    if (!IsKnownVersion(version)) {
        showError(GetLangStr(LangText::UnknownSchemaVersion).arg(name, VersionText(version)));
        return TSchemaCheck::Refused;
    }
    // Tested before the upgrade starts, because AssignUserBits has just 64 bits to give and would
    // otherwise throw in the middle of the chain.
    if (version <= kLastVersionWithUserBits) {
        const int active = ActiveUserCount(database);
        if (active > 64) {
            showError(GetLangStr(LangText::UpgradeTooManyUsers).arg(name).arg(active).arg(VersionText(version)));
            return TSchemaCheck::Refused;
        }
    }

    const bool server = database.Descriptor().isServer();
    const QDateTime now = upgradeEnvironment().now();
    QString backupPlace;
    QString serverBackup;
    if (server) {
        // The connection in hand counts as one, so more than one means that somebody else is
        // attached.
        if (AttachedLoginCount(name, login.CurrentLogin.toUtf8(), login.CurrentPassword.toUtf8()) > 1) {
            showError(GetLangStr(LangText::UpgradeOthersAttached).arg(name));
            return TSchemaCheck::Refused;
        }
        // Made once and passed on, so the place named in the question is the one the backup is
        // written to.
        serverBackup = serverBackupName(name, now);
        backupPlace = GetLangStr(LangText::UpgradeBackupOnServer).arg(DatabaseDescriptor(serverBackup).path());
    } else {
        const QFileInfo file(name);
        // The copy, and room for what the upgrade adds to it (the message index).
        const int64_t needed = 2 * file.size();
        const int64_t free = upgradeEnvironment().freeBytes(file.absolutePath());
        // A negative free space is not compared and so does not refuse the upgrade.
        if (free >= 0 && free < needed) {
            // The need is shown in MiB, rounded up: a file of 3,000,000 bytes needs 6,000,000,
            // which is about 5.7 MiB and shows as 6.
            showError(GetLangStr(LangText::UpgradeNoSpace)
                          .arg(file.absolutePath(), name)
                          .arg((needed + (1 << 20) - 1) >> 20));
            return TSchemaCheck::Refused;
        }
        backupPlace = GetLangStr(LangText::UpgradeBackupBeside).arg(file.absolutePath());
    }
    // The question comes after the other checks, so nobody agrees to an upgrade that is then
    // refused by one of them.
    if (!consented(name, version, backupPlace))
        return TSchemaCheck::Refused;

    ShowStatus(GetLangStr(LangText::Upgrading).arg(name), 0, /*canCancel=*/false);
    StatusHider hider;
    if (server)
        upgradeOnServer(database, start, serverBackup);
    else
        upgradeLocal(database, start);
    // The chain renumbered the row in the database, but the rights held in memory still carry the
    // old ID, so both copies are set to 1.
    if (start.moveUser > 0) {
        rights.CurrentUserID = 1;
        currentRights().CurrentUserID = 1;
    }
    return TSchemaCheck::Usable;
}

}  // namespace kivo::upgrade
