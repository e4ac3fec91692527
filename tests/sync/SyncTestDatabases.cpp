/*
 * Gives each sync test two new databases, and small SQL helpers to set up and inspect rows without
 * going through the sync code under test. SetUp names the databases and reopen() connects both
 * sides; sync() and syncSwapped() then hand the two connections, with the rights read at opening,
 * to Synchronization. The fixture's one summary receives the result, so it describes the latest
 * run made through these two methods. The helpers take a bare TDB and therefore serve either side.
 */
#include "SyncTestDatabases.h"

#include "db/ConnectedUser.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "sync/Synchronization.h"

namespace kivo::test {

// Closing first makes this usable on an open side, which is how tests drop connection state and
// read the stored values again.
void SyncTestSide::open(const DatabaseLocation& location) {
    close();
    db = std::make_unique<TDB>();
    // The login alone decides where both values come from: a password set without a login is
    // ignored in favour of the location's.
    const QString user = login.isEmpty() ? location.login() : login;
    const QString pass = login.isEmpty() ? location.password() : password;
    db->DBParams() = QStringList{"User_Name=" + user, "Password=" + pass};
    db->Open(descriptor);
    rights = ReadConnectedUserRights(*db);
}

void SyncTestSide::close() {
    if (db)
        db->Close();
    // Destroys the connection, so a TDB reference taken earlier dangles, and db1() or db2() may
    // not be called until the next open().
    db.reset();
}

void Exec(TDB& db, const QString& sql) {
    db.ExecWriteSQL(1, sql, false);
}

QString Scalar(TDB& db, const QString& sql) {
    TSQL* q = db.ExecReadSQL(sql);
    TSQLCloser closer(q);
    // Eof is tested first, so column 0 is read only when there is a row. A null value gives the
    // same empty text as no row.
    return q->Eof() || q->IsNull(0) ? QString() : q->AsString(0);
}

int Count(TDB& db, const QString& sql) {
    return db.ReadFieldAsInteger(sql);
}

// The mask serves as the user's bit and as both access masks: mask 2 stores 2, 2, 2, or 2, 2, 0
// with writing false.
void AddUser(TDB& db, const QString& name, int64_t mask, bool writing, const QString& fullName) {
    db.StartTransaction(1);
    StatementHold q = db.PrepareWriteSQL(
        1,
        "insert into Users (LastChanged,Name,UserMask,ReadAccessMask,WriteAccessMask,FullAccess,EditCategory,"
        "EditContField,EditNoteIcon,UserActive,FullName) values(:P0,:P1,:P2,:P3,:P4,0,1,0,0,1,:P5)");
    q->SetDateTime(0, NowDayCount());
    q->SetString(1, name);
    q->SetInt64(2, mask);
    q->SetInt64(3, mask);
    q->SetInt64(4, writing ? mask : 0);
    q->SetUTF8String(5, fullName);
    q->ExecQuery();
    db.CommitTransaction(1);
}

void AddCategory(TDB& db, int32_t id, const QString& name, int32_t color, double lastChanged) {
    db.StartTransaction(1);
    StatementHold q = db.PrepareWriteSQL(
        1, "insert into Categories (idCategory,LastChanged,Name,Color,CategoryIndex) values(:P0,:P1,:P2,:P3,20)");
    q->SetInteger(0, id);
    q->SetDateTime(1, lastChanged);
    q->SetUTF8String(2, name);
    q->SetInteger(3, color);
    q->ExecQuery();
    db.CommitTransaction(1);
}

QStringList UserNames(TDB& db) {
    QStringList names;
    TSQL* q = db.ExecReadSQL("select Name from Users");
    TSQLCloser closer(q);
    for (; !q->Eof(); q->Next())
        names << q->AsString(0);
    names.sort();
    return names;
}

QStringList CategoryNames(TDB& db) {
    QStringList names;
    TSQL* q = db.ExecReadSQL("select idCategory,Name,Color from Categories");
    TSQLCloser closer(q);
    for (; !q->Eof(); q->Next()) {
        // User categories have random IDs; they are compared by name.
        const int32_t id = q->AsInteger(0);
        // IDs from 100 up are replaced by a fixed word, so category 900 "Both" in colour 1 reads
        // "user:Both:1" on either side.
        names << QStringLiteral("%1:%2:%3")
                     .arg(id < 100 ? QString::number(id) : QStringLiteral("user"))
                     .arg(q->AsUTF8String(1))
                     .arg(q->AsInteger(2));
    }
    names.sort();
    return names;
}

int SyncRecordCount(TDB& db, int code) {
    // Kind 0 holds no records: the tokens of the databases' meetings.
    return code == 0
               ? db.ReadFieldAsInteger("select count(*) from SyncInfo where idDatabase<>0")
               : db.ReadFieldAsInteger(QStringLiteral("select count(*) from SyncInfo where idDatabase=%1").arg(code));
}

int64_t UserBit(TDB& db, const QString& name) {
    return db.ReadFieldAsInt64(QStringLiteral("select UserMask from Users where Name='%1'").arg(name));
}

void SyncTest::SetUp() {
    BackendTest::SetUp();
    // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
    // checked here before databases are made.
    if (IsSkipped() || HasFatalFailure())
        return;
    side1.descriptor = location().newDatabase("one.kivo");
    side2.descriptor = location().newDatabase("two.kivo");
    reopen();
}

void SyncTest::TearDown() {
    side1.close();
    side2.close();
}

TSyncOptions SyncTest::defaultOptions() {
    return TSyncOptions{};
}

TSyncOutcome SyncTest::sync(TSyncDirection direction, TSyncOptions options) {
    return Synchronization(db1(), side1.rights, db2(), side2.rights, direction, options, summary);
}

// The summary's sides follow the argument order, so after this call its DB1 means side2.
TSyncOutcome SyncTest::syncSwapped(TSyncDirection direction, TSyncOptions options) {
    return Synchronization(db2(), side2.rights, db1(), side1.rights, direction, options, summary);
}

}  // namespace kivo::test
