#pragma once
// A new database of the current schema per test (a copy of the build's template), opened the way
// the program opens it for items: the connected user's rights read from the "Users" table.

#include "BackendTest.h"
#include "db/ConnectedUser.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "db/TSQL.h"

namespace kivo::test {

class ItemsDatabaseTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        name_ = location().newDatabase("items.kivo");
        location().setLogin(db_);
        db_.Open(name_);
        rights_ = ReadConnectedUserRights(db_);
    }

    // Runs statements in a write transaction of their own.
    void exec(const QString& sql) { db_.ExecWriteSQL(1, sql, false); }
    int64_t readInt64(const QString& sql) { return db_.ReadFieldAsInt64(sql); }
    int readInt(const QString& sql) { return db_.ReadFieldAsInteger(sql); }

    TDB db_;
    TUserRights rights_;
    QString name_;
};

}  // namespace kivo::test
