#pragma once
// The schema step of opening a database (TDatabase::Open): the decision whether a database may be
// used as it is, must be upgraded first, or is refused, and the upgrade itself with its safety
// net.
//
// The decision, without writing anything: the current version is used (the administrator's
// full access is made sure of); a newer one is refused; a version the chain does not know is
// refused; an older one is upgraded only by its administrator (user 1, or before version 4.1 the
// embedded administrator's row when no user 1 exists, which becomes user 1), only when at most 64
// users are active where the chain hands out access bits, when the person agreed (the environment's
// consent, db/upgrade/UpgradeEnvironment.h), and when there is room for it.
//
// A local file is upgraded on a copy beside it, which replaces it (by a rename) only once the
// upgrade has completed and the result was checked against a new database; the original is
// kept under a backup name that never replaces another file ("x.backup_convert_yyyymmdd_hhnn
// .kivo.bak", "-1", "-2", ... before ".kivo.bak"). An upgrade that fails or is killed leaves
// the original as it was; a copy left by a killed one is removed by the next attempt. A server
// database is upgraded in place, only when no other connection is attached to it and after a
// backup on the server ("<path>.backup_convert_yyyymmdd_hhnn_xxxxxxxx.fbk"); a failure leaves it at
// the last version the chain wrote, from where the next open goes on.
//
// Errors: EKivoError / EDatabaseError when the upgrade fails (with the database named); refusals
// return a verdict, with a message shown through userInterface() where the verdict says so.
// Thread: main thread (the question is modal).

#include <QDateTime>
#include <QString>

namespace kivo {
class TDatabase;
class TDB;
}  // namespace kivo

namespace kivo::upgrade {

struct TUpgradeStart;

enum class TSchemaCheck {
    Usable,              // current, possibly after the upgrade
    Newer,               // made by a newer program
    NeedsAdministrator,  // older, and the connected user may not upgrade it
    Refused,             // refused, and the user was told why (nothing was written)
};

TSchemaCheck UpgradeSchema(TDatabase& database, int& version);

// The chain run on `db` where it is (as for a server database), checked against a new database.
void UpgradeInPlace(TDB& db, const TUpgradeStart& start);

// The name the original of the local database `path` keeps after an upgrade at `now`: no file of
// that name exists.
QString UpgradeBackupName(const QString& path, const QDateTime& now);

// The temporary copy a local database `path` is upgraded on.
QString UpgradeCopyName(const QString& path);

}  // namespace kivo::upgrade
