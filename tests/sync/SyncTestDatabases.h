#pragma once
// Two databases of the current schema for a sync test, on the embedded engine or the loopback
// server, opened the way a run opens them (connection plus the connected user's rights), and the
// helpers the sync tests share: running a synchronisation, writing and reading rows directly.
//
// Each side is a copy of the build's template database with a database ID of its own
// (support/TestDatabase.h).

#include "BackendTest.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "sync/SyncOptions.h"
#include "sync/SyncSummary.h"

#include <gtest/gtest.h>
#include <QString>
#include <QVariant>
#include <memory>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kivo::test {

// One side of a test: a database, its connection and the connected user's rights there.
struct SyncTestSide {
    QString descriptor;
    QString login;  // empty: the location's login
    QString password;
    std::unique_ptr<TDB> db;
    TUserRights rights;

    // (Re)opens the connection and reads the rights of the connected user.
    void open(const DatabaseLocation& location);
    void close();
};

// Runs one statement in its own write transaction.
void Exec(TDB& db, const QString& sql);
// Column 0 of the first row of a query, as text ("" when there is no row).
QString Scalar(TDB& db, const QString& sql);
int Count(TDB& db, const QString& sql);

// A Users row with its own bit, read and write mask (0 makes a read-only user).
void AddUser(TDB& db, const QString& name, int64_t mask, bool writing = true, const QString& fullName = {});
// A user category with an explicit change time (a day count).
void AddCategory(TDB& db, int32_t id, const QString& name, int32_t color, double lastChanged);
// Sorted "name" lists of users and categories, for comparing two sides.
QStringList UserNames(TDB& db);
QStringList CategoryNames(TDB& db);          // "id:name:color" for every category
int SyncRecordCount(TDB& db, int code = 0);  // 0: every kind (the meeting tokens are no records)
// The access bit of the user `name`.
int64_t UserBit(TDB& db, const QString& name);

class SyncTest : public BackendTest {
public:
    // Runs Synchronization(db1, db2) and keeps the summary; errors are left to the test.
    TSyncOutcome sync(TSyncDirection direction, TSyncOptions options = defaultOptions());
    TDB& db1() { return *side1.db; }
    TDB& db2() { return *side2.db; }

protected:
    void SetUp() override;
    void TearDown() override;

    // The same with the two databases named the other way round.
    TSyncOutcome syncSwapped(TSyncDirection direction, TSyncOptions options = defaultOptions());
    static TSyncOptions defaultOptions();
    void reopen() {
        side1.open(location());
        side2.open(location());
    }

    SyncTestSide side1;
    SyncTestSide side2;
    TSyncSummary summary;
};

}  // namespace kivo::test
