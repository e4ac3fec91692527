/*
 * Opens a database by a fixed chain of steps, each of which may refuse it: restore a backup if one
 * was named, choose the login, connect, check attachments, user and data password, upgrade the
 * schema, read the rights. The steps hand data on through loginState(), which holds the chosen
 * login, and through rights_, which is mirrored in currentRights(). A step that refuses after the
 * connection was made closes the database itself before it shows a message, and Open turns
 * failures thrown by those steps into a closed database plus an exception. Later steps rely on
 * earlier ones, so their order matters: the user ID found by the user check selects the rights,
 * and the ciphers must be in place before the upgrade touches rows.
 */
#include "db/TDatabase.h"

#include "db/AnsiCodec.h"
#include "db/AttachedLogins.h"
#include "db/BackupRestore.h"
#include "db/ConnectedUser.h"
#include "db/DatabaseError.h"
#include "db/OpenFailure.h"
#include "db/OwnTransaction.h"
#include "db/PasswordHash.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/SecretWipe.h"
#include "shell/Status.h"
#include "shell/UserInterface.h"

#include <ibase.h>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>
#include <optional>

namespace kivo {

namespace {

void showError(const QString& text) {
    userInterface().showMessage(GetLangStr(LangText::ErrorCaption), text, MessageIcon::Error, MessageButtons::Ok);
}

QString notADatabaseOfThisProgram(const QString& fileName, const QString& detail) {
    return OpenFailureMessage(TOpenFailure::NotOfThisProgram, fileName, detail);
}

// True when there is room for the restored database, asking the user to make room while there
// is not; false when the user gives up.
bool enoughSpaceForRestore(const QString& backup, const QString& target) {
    // The size of the backup file stands in for the size of the restored database. A backup that
    // does not exist has size 0, so the loop below is never entered for it.
    const qint64 needed = QFileInfo(backup).size();
    QStorageInfo storage(QFileInfo(target).absolutePath());
    // A volume that Qt cannot identify counts as having room; the restore itself then has to
    // report any failure.
    while (storage.isValid() && storage.bytesAvailable() < needed) {
        const MessageResult answer =
            userInterface().showMessage(GetLangStr(LangText::WarningCaption),
                                        GetLangStr(LangText::TooLittleSpaceForRestore).arg(storage.rootPath()),
                                        MessageIcon::Warning, MessageButtons::OkCancel);
        if (answer != MessageResult::Ok)
            return false;
        // QStorageInfo keeps the figures it read earlier. Without the refresh the loop would
        // compare the old free space again and ask forever, even after the user made room.
        storage.refresh();
    }
    return true;
}

// The function-local static is built on first use, so another step can be installed at any time,
// even during static initialisation. It starts empty, which selects the upgrade module.
TSchemaUpgrader& installedUpgrader() {
    static TSchemaUpgrader upgrader;
    return upgrader;
}

}  // namespace

// --- login choice --------------------------------------------------------------------------------

bool TDatabase::SetUserName(const DatabaseDescriptor& fileName) {
    TLoginState& login = loginState();
    if (fileName.forClient().isLocal()) {
        // The embedded engine takes the user name from the connection and checks no password.
        login.CurrentLogin = "SYSDBA";
        login.CurrentPassword.clear();
        return true;
    }
    // From here on the Current pair is what this connection uses, while the DB pair is what is
    // remembered between opens. They differ after a prompt whose password is not to be remembered.
    login.CurrentLogin = login.DBLogin;
    login.CurrentPassword = login.DBPassword;
    // A server needs a login: without one (or without its password) the user is asked; an empty
    // login is never replaced by another one behind the user's back.
    if (login.CurrentPassword.isEmpty() || login.CurrentLogin.trimmed().isEmpty()) {
        QString enteredLogin = login.CurrentLogin;
        QString enteredPassword;
        bool remember = false;
        if (!userInterface().inputLogin(QString(), GetLangStr(LangText::LoginData), enteredLogin, enteredPassword,
                                        remember))
            return false;
        if (enteredLogin.trimmed().isEmpty()) {
            showError(GetLangStr(LangText::LoginNeeded));
            return false;
        }
        // Only a typed name is put into upper case; a name already in the login state is used as
        // it stands when a password is known too.
        login.CurrentLogin = enteredLogin.toUpper();
        login.CurrentPassword = enteredPassword;
        login.DBLogin = login.CurrentLogin;
        // The name is remembered in either case, the password only on request. An empty DBPassword
        // makes the next call for a server database ask again, with the name filled in.
        login.DBPassword = remember ? enteredPassword : QString();
    }
    return true;
}

// --- open ------------------------------------------------------------------------------------------

bool TDatabase::Open(QString& fileName) {
    // Reopening starts from nothing: the old connection goes first and this object's rights are
    // reset, so a refused open does not leave the rights of the previous database behind.
    Close();
    rights_ = TUserRights();

    // This must come first because it may replace fileName; the login choice and the connection
    // then apply to the restored database and not to the backup.
    if (!restoreBackupFirst(fileName))
        return false;
    if (!SetUserName(fileName))
        return false;

    if (!connect(fileName))
        return false;

    try {
        // The conditions run from left to right and stop at the first refusal, and each has closed
        // the database when it returns false. The data password comes last here but before
        // checkSchema, since upgrade steps may read and write enciphered columns.
        if (!checkAttachedLogins() || !checkActiveUser() || !installDataPassword(fileName))
            return false;
        // The upgrade chain may touch every row; it runs with all write rights.
        rights_.CurrentWriteAccessMask = -1;
        // A mask of -1 has every bit set. Both copies are raised because code may consult either
        // one; readRights replaces both with the user's real rights once the schema is current.
        currentRights().CurrentWriteAccessMask = -1;
        if (!checkSchema(fileName))
            return false;
        readRights();
        ensureParamViewRow();
        if (rights_.isAdministrator())
            StoreDBVersions();
    } catch (const EDatabaseError& error) {
        // The connection is closed before the error is classified and passed on, so a caller that
        // catches it finds the database closed. The plain rethrow for an unclassified error keeps
        // the original exception object.
        CloseQuietly();
        // A file whose tables cannot be read is named and explained like a file that cannot be
        // attached; the engine's text stays in the message and every code stays in the error.
        const TOpenFailure failure = ClassifyOpenFailure(error);
        if (failure == TOpenFailure::Other)
            throw;
        throw error.withMessage(OpenFailureMessage(failure, fileName, error.message()));
    } catch (...) {
        CloseQuietly();
        throw;
    }
    return true;
}

// Returns true without doing anything when fileName does not name a backup. After a restore,
// fileName is changed only as the last step, so a cancelled or failed restore leaves the caller's
// name as it was.
bool TDatabase::restoreBackupFirst(QString& fileName) {
    const DatabaseDescriptor target = BackupRestoreTarget(fileName);
    if (target.isEmpty())
        return true;
    DatabaseDescriptor restored = target;
    // The free space check and the search for an unused name apply to local targets only, because
    // the check looks at volumes of this computer.
    if (target.isLocal()) {
        if (!enoughSpaceForRestore(fileName, target.text()))
            return false;
        restored = UniqueRestoreTarget(target);
    }
    ShowStatusText(QString(), GetLangStr(LangText::Restoring), /*canCancel=*/true);
    StatusHider hider;
    if (!SetUserName(restored))
        return false;
    const TLoginState& login = loginState();
    if (RestoreBackup(restored, fileName, login.CurrentLogin, login.CurrentPassword) != TRestoreOutcome::Restored)
        return false;
    fileName = restored.text();
    return true;
}

// Makes one attempt and reports a database or program error through the error argument instead of
// throwing. Whenever it returns false, error holds the reason of this attempt, which is what lets
// connect dereference it without a check.
bool TDatabase::tryConnect(const QString& fileName, std::optional<EDatabaseError>& error) {
    // Every attempt gets the login again: a failed attempt closes, and closing forgets the password.
    const TLoginState& login = loginState();
    wipe(DBParams());
    DBParams() << "User_Name=" + login.CurrentLogin;
    if (!login.CurrentPassword.isEmpty())
        DBParams() << "Password=" + login.CurrentPassword;
    try {
        TDB::Open(fileName);
        return true;
    } catch (const EDatabaseError& e) {
        error = e;
    } catch (const EKivoError& e) {
        error = EDatabaseError(e.message());
    }
    CloseQuietly();
    return false;
}

// Makes at most three attempts: the first, a second one after an on-disk structure error, and one
// more if the user agrees to it after an input/output error. The switch judges the error of the
// latest attempt, not of the first.
bool TDatabase::connect(const QString& fileName) {
    std::optional<EDatabaseError> error;
    bool connected = tryConnect(fileName, error);
    if (!connected && (error->has(isc_wrong_ods) || error->has(isc_badodsver))) {
        // Here one client library serves every on-disk structure it can: the switch to a second
        // library is one more attempt with the same one.
        connected = tryConnect(fileName, error);
    }
    if (connected)
        return true;

    const TOpenFailure failure = ClassifyOpenFailure(*error);
    switch (failure) {
        case TOpenFailure::Missing:
        case TOpenFailure::Unreadable:
        case TOpenFailure::NotADatabase:
        case TOpenFailure::Damaged:
        case TOpenFailure::OlderStructure:
        case TOpenFailure::NewerStructure:
        case TOpenFailure::NotOfThisProgram:
            // Trying again cannot help; the user needs to know which file and why.
            showError(OpenFailureMessage(failure, fileName, error->message()));
            return false;
        case TOpenFailure::LoginRefused:
            if (userInterface().mainWindowVisible())
                showError(GetLangStr(LangText::LoginNotDefined));
            return false;
        case TOpenFailure::Other:
            break;
    }
    // The user is offered a single retry. If that fails as well, the new error is described and
    // the open ends, so there is no endless dialogue over a file that stays locked.
    if (error->has(isc_io_error)) {
        // The file could not be opened for a passing reason (in use, locked): offer another try.
        if (userInterface().showMessage(GetLangStr(LangText::ErrorCaption), GetLangStr(LangText::RetryOpen),
                                        MessageIcon::Error, MessageButtons::OkCancel) != MessageResult::Ok)
            return false;
        if (tryConnect(fileName, error))
            return true;
        showError(DescribeOpenFailure(*error, fileName));
        return false;
    }
    if (userInterface().mainWindowVisible())
        showError(error->message());
    return false;
}

// A count equal to the limit still passes: with a limit of 100, the open is refused from 101 on.
// The database is closed before the message appears, so this attachment is not held while the
// dialogue waits.
bool TDatabase::checkAttachedLogins() {
    if (Descriptor().isLocal())
        return true;
    const TLoginState& login = loginState();
    if (AttachedLoginCount(DatabaseName(), login.CurrentLogin.toUtf8(), login.CurrentPassword.toUtf8()) <=
        kMaxAttachedLogins)
        return true;
    Close();
    showError(GetLangStr(LangText::TooManyLogins));
    return false;
}

// Distinguishes a table the query needs but the database lacks, reported as a database of another
// program, from other errors, which pass through unchanged. The user ID is stored before the check
// because readRights needs it later.
bool TDatabase::checkActiveUser() {
    TConnectedUser user;
    try {
        user = ReadConnectedUser(*this);
    } catch (const EDatabaseError& e) {
        if (e.has(isc_dsql_relation_err))
            throw e.withMessage(notADatabaseOfThisProgram(DatabaseName(), e.message()));
        throw;
    }
    rights_.CurrentUserID = user.idUser;
    currentRights().CurrentUserID = rights_.CurrentUserID;
    if (user.Found && user.Active)
        return true;
    Close();
    showError(GetLangStr(LangText::LoginNotDefined));
    return false;
}

// Finds the password whose hash equals the stored one and installs the ciphers with it. The braces
// end the query before any prompt, so no statement stays open while the user types.
bool TDatabase::installDataPassword(const QString& fileName) {
    int64_t storedHash = 0;
    int algorithm = 0;
    {
        TSQL* sql = ExecReadSQL("select PasswordHash,CryptoAlg from DBParams");
        TSQLCloser closer(sql);
        if (sql->Eof())
            throw EKivoError(notADatabaseOfThisProgram(fileName, "its parameters row DBParams is missing"));
        storedHash = sql->AsInt64(0);
        algorithm = sql->AsInteger(1);
    }
    // A stored hash of 0 marks a database without a data password; it is opened without installing
    // ciphers.
    if (storedHash == 0)
        return true;
    // The number comes from the database, so it is tested against both ends of the enumeration
    // before it is cast further down.
    if (algorithm < int(TABSCryptoAlgorithm::craRijndael_128) || algorithm > int(TABSCryptoAlgorithm::craSquare))
        throw EKivoError(
            QString("The database %1 is enciphered with an unknown algorithm (%2).").arg(fileName).arg(algorithm));

    QString password = loginState().DBDataPassword;
    bool entered = false;
    QByteArray key;
    // The first pass tries the password from the login state in silence; the wrong-password
    // message appears only after the user has entered one. With no match the order is therefore
    // prompt, message, prompt, until the hash matches or the user cancels.
    for (;;) {
        if (isAnsiRepresentable(password)) {
            key = dataPasswordBytes(password);
            if (dataPasswordHash(key) == storedHash)
                break;
            if (entered)
                showError(GetLangStr(LangText::WrongDataPassword));
        } else {
            // Such a password could not key the cipher with the bytes its hash covers.
            showError(
                "The data password contains characters that cannot be used in a data password. "
                "Data passwords are made of the letters, digits and signs of Western European "
                "languages.");
        }
        if (!userInterface().inputPassword(password, fileName)) {
            Close();
            return false;
        }
        entered = true;
    }
    SetPassword(key, TABSCryptoAlgorithm(algorithm));
    return true;
}

bool TDatabase::checkSchema(const QString& fileName) {
    int version = 0;
    const upgrade::TSchemaCheck check = UpgradeDatabase(*this, version);
    if (check == upgrade::TSchemaCheck::Usable)
        return true;
    Close();
    // The version code is split into its two halves for the message: 0x81 gives 8 from the shift
    // and 1 from the mask. A result that is neither of the two tested here closes the database
    // without a message.
    if (check == upgrade::TSchemaCheck::Newer)
        showError(
            GetLangStr(LangText::DatabaseNewer)
                .arg(QString(ProgramVersion), fileName, QString::number(version >> 4), QString::number(version & 0xF)));
    else if (check == upgrade::TSchemaCheck::NeedsAdministrator)
        showError(GetLangStr(LangText::NeedsUpgrade));
    return false;
}

// Needs the user ID set by checkActiveUser. Assigning the whole structure also ends the
// unrestricted write mask that Open set for the upgrade.
void TDatabase::readRights() {
    const std::optional<TUserRights> rights = ReadUserRights(*this, rights_.CurrentUserID);
    if (!rights)
        throw EKivoError(
            QString("The user %1 vanished from the database while it was opened.").arg(loginState().CurrentLogin));
    rights_ = *rights;
    currentRights() = rights_;
}

// Guarantees that the table has at least one row. The read is closed before the insert, and an
// existing row is left alone whatever it contains.
void TDatabase::ensureParamViewRow() {
    bool present = false;
    {
        TSQL* sql = ExecReadSQL("select ViewMode from ParamView");
        TSQLCloser closer(sql);
        present = !sql->Eof();
    }
    if (!present)
        ExecWriteSQL(1, "insert into ParamView (ViewMode,ToDosViewMode) values(0,1)", /*inTransaction=*/false);
}

void TDatabase::StoreDBVersions() {
    const QString stored = ReadFieldAsString("select DBVersions from DBParams /*$NoCr*/");
    QStringList versions;
    // The list is compared entry by entry and not as one string, so 7.1 is not taken as present
    // because 7.10 is. Blank entries, such as the one after a trailing comma, are dropped.
    for (const QString& entry : stored.split(',')) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            versions << trimmed;
    }
    if (versions.contains(ProgramVersion))
        return;
    versions << ProgramVersion;
    TOwnTransaction transaction(*this, /*inCallerTransaction=*/false);
    // The marker in the text has to match the one in the query above: the list is read as stored,
    // so it must also be written without enciphering.
    StatementHold sql = PrepareWriteSQL(1, "update DBParams set DBVersions=:P0 /*$NoCr*/");
    sql->SetString(0, versions.join(", "));
    sql->ExecQuery();
    transaction.commit();
}

// --- schema version --------------------------------------------------------------------------------

void SetSchemaUpgrader(TSchemaUpgrader upgrader) {
    installedUpgrader() = std::move(upgrader);
}

upgrade::TSchemaCheck UpgradeDatabase(TDatabase& database, int& version) {
    // An empty std::function tests as false; calling it would throw, so the test has to come
    // before the call.
    const TSchemaUpgrader& upgrader = installedUpgrader();
    return upgrader ? upgrader(database, version) : upgrade::UpgradeSchema(database, version);
}

}  // namespace kivo
