#pragma once
// A new database of the current schema for one test, on either backend, with two connections:
// `admin`, the database's administrator (user 1, full access), and `user`, the acting user whose
// rights a test sets. Embedded, the acting user is ALICE, a second login that reaches the data only
// through the grant list (so these tests also prove that the list suffices). On the server, where
// the tests have one login, the acting user is that login itself (user 1): a test first prepares
// its rows as administrator and then takes the rights away with setActingRights.
//
// A third user, BOB, exists as a Users row only; rows are made "his" by giving them his id as
// editor while the administrator still has full access.
//
// Each test gets a copy of the build's template database (support/TestDatabase.h).

#include "BackendTest.h"
#include "db/DatabaseError.h"
#include "db/GrantScript.h"
#include "db/TDB.h"

#include <gtest/gtest.h>
#include <memory>

namespace kivo::test {

class SchemaTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        descriptor_ = location().newDatabase("schema.kivo");
        location().setLogin(admin);
        admin.Open(descriptor_);
        exec(admin,
             "insert into Users (Name,UserMask,ReadAccessMask,WriteAccessMask,FullAccess,EditCategory,"
             "EditContField,EditNoteIcon,UserActive) values ('BOB',4,4,4,0,0,0,0,1)");
        if (location().backend() == Backend::Embedded) {
            exec(admin,
                 "insert into Users (Name,UserMask,ReadAccessMask,WriteAccessMask,FullAccess,EditCategory,"
                 "EditContField,EditNoteIcon,UserActive) values ('ALICE',2,2,2,1,0,0,0,1)");
            ExecuteGrants(admin, "ALICE", false, false, false, false);
            user.DBParams() << "User_Name=ALICE";
            actingName_ = "ALICE";
        } else {
            location().setLogin(user);
            actingName_ = location().login().toUpper();
        }
        user.Open(descriptor_);
        actingId_ = admin.ReadFieldAsInteger(QString("select idUser from Users where Name='%1'").arg(actingName_));
        bobId_ = admin.ReadFieldAsInteger("select idUser from Users where Name='BOB'");
        actingMask_ = admin.ReadFieldAsInt64(QString("select UserMask from Users where Name='%1'").arg(actingName_));
    }

    void TearDown() override {
        user.Close();
        admin.Close();
    }

    // One statement in a transaction of its own.
    static void exec(TDB& db, const QString& sql) { db.ExecWriteSQL(1, sql, false)->Close(); }
    static int64_t value(TDB& db, const QString& sql) { return db.ReadFieldAsInt64(sql); }
    // The acting user's masks and full-access flag (run last in a test's preparation: on the
    // server it also takes the administrator's full access away).
    void setActingRights(int64_t readMask, int64_t writeMask, bool fullAccess) {
        exec(admin, QString("update Users set ReadAccessMask=%1,WriteAccessMask=%2,FullAccess=%3 where idUser=%4")
                        .arg(readMask)
                        .arg(writeMask)
                        .arg(fullAccess ? 1 : 0)
                        .arg(actingId_));
    }

    // Makes a row BOB's: he created and last edited it (needs the administrator's full access).
    void giveToBob(const QString& table, const QString& idColumn, int64_t id) {
        exec(admin, QString("update %1 set idEditor=%2 where %3=%4").arg(table).arg(bobId_).arg(idColumn).arg(id));
    }

    // Expects `sql`, run by the acting user, to be refused by the rights check.
    void expectNoRights(const QString& sql) {
        try {
            exec(user, sql);
            ADD_FAILURE() << "not refused: " << sql.toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains("No rights to perform operation")) << e.message().toStdString();
        }
        user.RollbackTransaction(1);
    }

    TDB admin;
    TDB user;
    QString descriptor_;
    QString actingName_;
    int actingId_ = 0;
    int bobId_ = 0;
    int64_t actingMask_ = 0;
};

}  // namespace kivo::test
