#pragma once
// TDatabase: a TDB opened the way a synchronisation opens it. Open restores a backup file given
// instead of a database, chooses the login (local files: SYSDBA without a password; server
// databases: the login state, asking when no password is known), connects, refuses users that are
// not defined or not active, checks the data password against the stored hash and installs the
// field ciphers, upgrades an older schema (asking first), and reads the connected user's
// rights into this database's own TUserRights and into the process-wide copy.
//
// Messages and prompts go through userInterface(), with language texts (caption: text 80).
// Passwords are never logged or shown; the data password is kept only as cipher key bytes.
//
// Errors: a refusal closes the database and returns false (a message has been shown where the
// user can act on it). Other failures after the connection close the database and propagate as
// EKivoError / EDatabaseError. Thread: main thread (prompts are modal).

#include "db/DatabaseError.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "db/upgrade/SchemaUpgrade.h"
#include "shell/ProgramVersion.h"

#include <QString>
#include <functional>
#include <optional>

namespace kivo {

// The schema version code this program works with (high four bits major, low four bits minor);
// the program's own version text is ProgramVersion.
inline constexpr int kCurrentDBVersion = 0x72;
// More logins attached to one server database than this refuse a new open.
inline constexpr int kMaxAttachedLogins = 100;

class TDatabase : public TDB {
public:
    TDatabase() = default;
    ~TDatabase() override = default;

    // Opens the database named by `fileName` (a descriptor); replaces it with the restored
    // database's name when a backup file was restored. True when the database is open, current
    // and usable; false when refused (the database is then closed).
    [[nodiscard]] bool Open(QString& fileName);

    // The connected user's rights in this database (valid after a successful Open).
    const TUserRights& rights() const { return rights_; }
    TUserRights& rights() { return rights_; }

    // Records this program's version in DBParams.DBVERSIONS (plain text) unless it is there.
    void StoreDBVersions();

    // Chooses CurrentLogin / CurrentPassword of the login state for a descriptor: SYSDBA without a
    // password for a local file; for a server the login state's login and password, asking for
    // them (text 3303) when no password is known. False when the prompt was cancelled.
    static bool SetUserName(const DatabaseDescriptor& fileName);

private:
    [[nodiscard]] bool restoreBackupFirst(QString& fileName);
    bool connect(const QString& fileName);
    [[nodiscard]] bool tryConnect(const QString& fileName, std::optional<EDatabaseError>& error);
    bool checkAttachedLogins();
    bool checkActiveUser();
    bool installDataPassword(const QString& fileName);
    bool checkSchema(const QString& fileName);
    void readRights();
    void ensureParamViewRow();

    TUserRights rights_;
};

// The schema step of Open (db/upgrade/SchemaUpgrade.h): whether the database may be used, after
// an upgrade where it needs one; `version` receives the version code found. Tests may install
// another step with SetSchemaUpgrader.
using TSchemaUpgrader = std::function<upgrade::TSchemaCheck(TDatabase& database, int& version)>;
void SetSchemaUpgrader(TSchemaUpgrader upgrader);  // empty: back to the upgrade module
upgrade::TSchemaCheck UpgradeDatabase(TDatabase& database, int& version);

}  // namespace kivo
