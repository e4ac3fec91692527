/*
 * Makes databases of earlier schema versions by starting from a new one of the current schema and
 * walking the upgrade chain backwards. The code objects are dropped first, then undo scripts run
 * from the newest step down to the wanted version, with seed rows added after each step so that
 * the older undo scripts act on them too. The version stamp, the code that still fits and, for
 * databases without a named owner, a backup and restore follow. A cache keeps one finished file
 * per version and sub-version, and callers get copies of it.
 */
#include "OldDatabase.h"

#include "TestDatabase.h"
#include "TestEnv.h"

#include "db/BackupRestore.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/upgrade/CodeLayer.h"
#include "db/upgrade/SchemaCatalogue.h"
#include "db/upgrade/UpgradeScript.h"
#include "db/upgrade/UpgradeVersions.h"

#include <zlib.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace kivo::test {

namespace {

using upgrade::SchemaCatalogue;
using upgrade::UpgradeScriptRunner;

QString fixtureFolder() {
    return QStringLiteral(KIVO_OLD_DATABASE_SCRIPTS);
}

// One undo script of a step: undone when the database goes below the step's version, and at the
// step's own version when the chain would run it at the sub-version asked for (sub-version at most
// `upToSubVersion`).
struct Undo {
    const char* script;
    int upToSubVersion;
};
// Used as the limit for scripts that run for any sub-version up to 255.
constexpr int kAlways = 255;

struct Step {
    int version;  // the step runs for databases of this version and older
    std::vector<Undo> undos;
};

// The steps of the chain, newest first, with the undo scripts in the order they run.
const std::vector<Step>& steps() {
    // The newest-first order matters: MakeOldDatabase stops at the first step below the wanted
    // version. For 0x42 it runs the steps 0x65, 0x58, 0x55, 0x50, 0x45 and 0x42 and stops at 0x40.
    static const std::vector<Step> list = {
        {0x65, {{"Undo-To72Script", kAlways}, {"Undo-0x65-Fields", kAlways}}},
        {0x58, {{"Undo-To65Script", kAlways}, {"Undo-0x58-Rest", kAlways}}},
        {0x55, {{"Undo-To58Script", kAlways}}},
        {0x50, {{"Undo-To55Script", kAlways}}},
        {0x45, {{"Undo-To50Script", kAlways}}},
        {0x42, {{"Undo-To45Script", kAlways}}},
        {0x40, {{"Undo-To42Script", kAlways}}},
        {0x37, {{"Undo-To40Script", kAlways}}},
        {0x35, {{"Undo-To37Script", kAlways}}},
        {0x32, {{"Undo-To352Script", kAlways}, {"Undo-To325Script", 4}}},
        {0x31, {{"Undo-To32Script", kAlways}}},
        {0x30, {{"Undo-To31Script", kAlways}, {"Undo-Fix30", 0}}},
        {0x27, {{"Undo-To30Script", kAlways}, {"Undo-To272Script", 1}}},
        {0x25, {{"Undo-To27Script", kAlways}, {"Undo-To251Script", 0}}},
        {0x22, {{"Undo-To25Script", kAlways}}},
        {0x20, {{"Undo-To22Script", kAlways}, {"Undo-0x20-IdZero", 5}, {"Undo-0x20-Id", 3}}},
    };
    return list;
}

QString readScript(const QString& name) {
    QFile file(QDir(fixtureFolder()).filePath(name + ".sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the fixture script " + file.fileName().toStdString());
    return QString::fromUtf8(file.readAll());
}

void runScript(UpgradeScriptRunner& runner, const QString& name) {
    runner.RunText(name, readScript(name));
}

// Runs right after a step's undo scripts, when the tables have the shape of that version. The
// script name holds the version as two hex digits, such as "Seed-0x58", and a step without such a
// file is skipped, whereas a missing undo script throws. The messages are inserted from code
// because their headers have to be compressed.
void seed(TDB& db, UpgradeScriptRunner& runner, int version) {
    const QString name = QString("Seed-0x%1").arg(version, 2, 16, QChar('0'));
    if (QFile::exists(QDir(fixtureFolder()).filePath(name + ".sql")))
        runScript(runner, name);
    if (version == 0x58)
        InsertSeedMessages(db);
}

// The views, procedures and triggers of the current schema that the old tables allow, each in a
// transaction of its own (one that cannot be made is left out).
void addCodeThatFits(TDB& db) {
    for (const QStringList& script : SchemaCatalogue::Current().codeScripts()) {
        for (const QString& statement : script) {
            if (statement.startsWith("GRANT", Qt::CaseInsensitive))
                continue;
            try {
                // Each statement is committed alone, so a failure undoes only that statement and
                // keeps the objects made before it. The rollback is made only if a transaction is
                // still open after the failure.
                db.ExecScriptStatement(1, statement);
                db.CommitTransaction(1);
            } catch (const std::exception&) {
                if (db.InTransaction(1))
                    db.RollbackTransaction(1);
            }
        }
    }
}

// Through a backup and restore, as a database that was copied around for years: no old record
// versions are left for a later read to clean up. (The embedded service manager does this for
// SYSDBA's databases only.)
void restoreFromBackup(const QString& path) {
    const QString backup = path + ".fbk";
    const QString restored = path + ".restored";
    BackupDatabase(path, backup, QString(), QString());
    const TRestoreOutcome outcome = RestoreBackup(restored, backup, QString(), QString());
    // Removed before the outcome is checked, so the backup goes either way. The original is
    // deleted before the rename because QFile::rename does not overwrite an existing file.
    QFile::remove(backup);
    if (outcome != TRestoreOutcome::Restored || !QFile::remove(path) || !QFile::rename(restored, path))
        throw std::runtime_error("cannot restore " + path.toStdString());
    // The first reader of restored records marks them as the restore's; once that is done,
    // reading the database writes nothing but the engine's transaction bookkeeping.
    TDB settled;
    settled.Open(path);
    StoredTables(settled);
    settled.Close();
}

// Days since 30 December 1899 with the time as a fraction: 1 May 2023, 10:01 UTC, gives about
// 45047.417.
double dayCount(const QDateTime& utc) {
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return double(epoch.msecsTo(utc)) / 86400000.0;
}

}  // namespace

QByteArray Compressed(const QByteArray& bytes) {
    // compressBound gives the largest size the result can need; compress2 then sets size to the
    // length really used, and the buffer is cut to it. The result is a plain zlib stream, without
    // the length prefix that qCompress puts in front.
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(int(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
                  uLong(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(int(size));
    return out;
}

// Stores the headers exactly as given, so the caller compresses them, and MsgSize is the length of
// those stored bytes. The one time in `created` fills Created, LastChanged, Sent and Received, and
// idParent starts at 0.
void InsertMessage(TDB& db, int64_t id, int32_t folder, int32_t user, const QByteArray& headers, double created) {
    TOwnTransaction transaction(db, /*inCallerTransaction=*/false);
    StatementHold sql = db.PrepareWriteSQL(
        1,
        "insert into Messages (idMessage,idParent,idFolder,idAccount,idUser,Created,LastChanged,Subject,Headers,"
        "Sent,Received,MsgSize) values (:P0,0,:P1,101,:P2,:P3,:P3,'seed',:P4,:P3,:P3,:P5)");
    sql->SetInt64(0, id);
    sql->SetInteger(1, folder);
    sql->SetInteger(2, user);
    sql->SetDateTime(3, created);
    sql->SetRawBytes(4, headers);
    sql->SetInteger(5, int(headers.size()));
    sql->ExecQuery();
    transaction.commit();
}

void InsertSeedMessages(TDB& db) {
    struct Seed {
        int64_t id;
        int32_t folder;
        const char* headers;
    };
    // The rows cover different reply cases: 5802 answers 5801, 5803 names an unknown message and
    // has folded References, 5804 and 5805 share the unknown <p@x>, 5806 answers itself, and 5807
    // separates its references with a comma and a space. 5808 repeats addresses in different case
    // and uses a group address. 5809 has no headers and gets bytes that do not decompress.
    const Seed seeds[] = {
        {5801, 401, "Message-ID: <a@x>\r\nSubject: one\r\n"},
        {5802, 401, "Message-ID: <b@x>\r\nIn-Reply-To: <a@x>\r\n"},
        {5803, 401, "Message-ID: <c@x>\r\nIn-Reply-To: <zz@x>\r\nReferences: <a@x> <b@x>\r\n <zz@x>\r\n"},
        {5804, 401, "Message-ID: <d@x>\r\nIn-Reply-To: <q@x>\r\nReferences: <p@x> <q@x>\r\n"},
        {5805, 401, "Message-ID: <e@x>\r\nIn-Reply-To: <r@x>\r\nReferences: <p@x> <r@x>\r\n"},
        {5806, 401, "Message-ID: <f@x>\r\nIn-Reply-To: <f@x>\r\n"},
        {5807, 401, "Message-ID: <g@x>\r\nReferences: <a@x>,<b@x> <c@x>\r\n"},
        {5808, 402,
         "Message-ID: <m@x>\r\nFrom: Ann <ANN@x.org>\r\nTo: bob@y.org\r\nCc: ann@x.org, bob@y.org\r\nBcc: Team: "
         "carl@z.org, dora@z.org;\r\n"},
        {5809, 402, nullptr},
        {5810, 999, "Message-ID: <h@x>\r\n"},
        {5811, 999, "Message-ID: <i@x>\r\nIn-Reply-To: <h@x>\r\n"},
    };
    QDateTime created(QDate(2023, 5, 1), QTime(10, 0), Qt::UTC);
    for (const Seed& s : seeds) {
        // Advancing before the insert gives each message its own minute, from 10:01 for 5801 to
        // 10:11 for 5811.
        created = created.addSecs(60);
        const QByteArray headers = s.headers ? Compressed(s.headers) : QByteArray("not a compressed block");
        InsertMessage(db, s.id, s.folder, 1, headers, dayCount(created));
    }
}

// Versions above 0x65 only get a new stamp on the current schema; lower ones and 0x65 itself go
// through the undo steps and have to be known versions.
void MakeOldDatabase(int version, int subVersion, const QString& path, const QString& owner) {
    if (owner.isEmpty())
        NewLocalDatabase(path);
    else
        NewLocalDatabaseOwnedBy(path, owner);
    try {
        TDB db;
        if (!owner.isEmpty())
            db.DBParams() << "User_Name=" + owner;
        db.Open(path);
        if (version <= 0x65) {
            if (!upgrade::IsKnownVersion(version))
                throw std::runtime_error("no database of version " + std::to_string(version) + " can be made");
            // The views, procedures and triggers go first because the engine refuses to drop
            // columns that they still use.
            upgrade::DropCode(db);
            UpgradeScriptRunner runner(db, SchemaCatalogue::Current());
            for (const Step& step : steps()) {
                if (step.version < version)
                    break;
                // Steps newer than the wanted version are undone completely; only the step of that
                // very version looks at the sub-version. For 0x20 with sub-version 4,
                // "Undo-0x20-IdZero" runs (4 <= 5) but "Undo-0x20-Id" does not (4 > 3).
                for (const Undo& undo : step.undos)
                    if (step.version > version || subVersion <= undo.upToSubVersion)
                        runScript(runner, undo.script);
                seed(db, runner, step.version);
            }
        }
        db.ReleaseStatements();
        {
            TOwnTransaction transaction(db, /*inCallerTransaction=*/false);
            StatementHold stamp =
                db.PrepareWriteSQL(1, "update DBParams set DBVersion=:P0,DBSubVersion=:P1 where DBVersion is not null");
            stamp->SetInteger(0, version);
            stamp->SetInteger(1, subVersion);
            stamp->ExecQuery();
            transaction.commit();
        }
        if (version <= 0x65)
            addCodeThatFits(db);
        // Closed before the restore, which deletes this file and puts another in its place.
        db.Close();
        if (owner.isEmpty())
            restoreFromBackup(path);
    } catch (...) {
        // The TDB lives inside the try block, so it is already destroyed when the files are
        // removed. The two side files exist only if the failure came during the backup and
        // restore.
        QFile::remove(path);
        QFile::remove(path + ".fbk");
        QFile::remove(path + ".restored");
        throw;
    }
}

void CopyOldDatabase(int version, int subVersion, const QString& path) {
    static std::mutex mutex;
    static TempFolder folder;
    static QMap<QPair<int, int>, QString> made;
    // Held until the copy is done, so two threads asking for the same version do not build it
    // twice.
    const std::lock_guard<std::mutex> lock(mutex);
    QString& file = made[qMakePair(version, subVersion)];
    if (file.isEmpty()) {
        const QString name = folder.file(QString("v%1-%2.kivo").arg(version, 2, 16, QChar('0')).arg(subVersion));
        MakeOldDatabase(version, subVersion, name);
        // Entered only after the build succeeded. If it throws, the entry stays empty and the next
        // call tries again.
        file = name;
    }
    // QFile::copy does not overwrite, so an existing file at `path` makes this throw.
    if (!QFile::copy(file, path))
        throw std::runtime_error("cannot copy " + file.toStdString() + " to " + path.toStdString());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace kivo::test
