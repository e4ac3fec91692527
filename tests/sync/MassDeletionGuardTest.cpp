// The mass-deletion guard with the real users and categories: a step that would delete every
// element of one side that a run may delete (by vanished pairs or by one-way mirroring, with or
// without records) asks first, before it writes anything; without a yes it is refused.

#include "ScriptedUserInterface.h"
#include "SyncTestDatabases.h"
#include "sync/SyncTypes.h"

using namespace kivo;
using namespace kivo::test;

namespace {

int userCategoryCount(TDB& db) {
    return Count(db, "select count(*) from Categories where idCategory>=100");
}

}  // namespace

class MassDeletionGuardTest : public SyncTest {
protected:
    // Everything both databases hold, to prove a refused step wrote nothing.
    QStringList state() {
        return UserNames(db1()) + QStringList{"|"} + UserNames(db2()) + QStringList{"|"} + CategoryNames(db1()) +
               QStringList{"|"} + CategoryNames(db2()) +
               QStringList{QString::number(SyncRecordCount(db1())), QString::number(SyncRecordCount(db2()))};
    }
};

TEST_P(MassDeletionGuardTest, AFirstOneWayRunThatWouldEmptyASideAsksFirst) {
    // Nothing was ever synchronised: DB2's own users and category would all go in a ">>" run.
    AddUser(db2(), "BEN", 2);
    AddUser(db2(), "CARL", 4);
    AddCategory(db2(), 500, "Only in two", 3, 40000);
    AddUser(db1(), "ANNA", 2);
    const int usersBefore = UserNames(db2()).size();
    {
        ScriptedUserInterface ui;  // answers No
        ASSERT_EQ(sync(dirTo2), TSyncOutcome::Finished);
        ASSERT_EQ(ui.messages().size(), 2);
        EXPECT_TRUE(ui.messageTexts()[0].contains("Users: this synchronization would delete all 2 items of database 2"))
            << ui.messageTexts()[0].toStdString();
        const auto& users = summary.kind(TSyncKindId::Users);
        const auto& categories = summary.kind(TSyncKindId::Categories);
        EXPECT_EQ(users.state, TSyncKindState::Refused);
        EXPECT_EQ(categories.state, TSyncKindState::Refused);
        EXPECT_EQ(users.note, "would delete all 2 deletable items of DB2; not confirmed");
        EXPECT_EQ(categories.note, "would delete all 1 deletable items of DB2; not confirmed");
        EXPECT_TRUE(summary.anyRefused());
        // Refused before anything was written: not even ANNA was copied.
        EXPECT_EQ(UserNames(db2()).size(), usersBefore);
        EXPECT_EQ(userCategoryCount(db2()), 1);
        EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Users) + SyncRecordCount(db2(), SyncCode::Categories), 0);
    }
    // Confirmed, the mirror is made.
    ScriptedUserInterface ui;
    ui.answerMessage(MessageResult::Yes);
    ui.answerMessage(MessageResult::Yes);
    ASSERT_EQ(sync(dirTo2), TSyncOutcome::Finished);
    EXPECT_EQ(UserNames(db2()), UserNames(db1()));
    EXPECT_EQ(userCategoryCount(db2()), 0);
    EXPECT_EQ(summary.kind(TSyncKindId::Users).side(TSyncSide::DB2).deleted, 2);
    EXPECT_FALSE(summary.anyRefused());
}

TEST_P(MassDeletionGuardTest, UsersARunMayNotDeleteDoNotHideAMassDeletion) {
    // User 1 and the connected user are never deleted; every other user vanishing from DB2 is all
    // there is to delete in DB1.
    AddUser(db1(), "ANNA", 2);
    AddUser(db1(), "BEN", 4);
    ASSERT_EQ(sync(dirBoth), TSyncOutcome::Finished);
    Exec(db2(), "delete from Users where idUser<>1");
    const QStringList before = state();
    ScriptedUserInterface ui;
    ASSERT_EQ(sync(dirBoth), TSyncOutcome::Finished);
    EXPECT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(summary.kind(TSyncKindId::Users).state, TSyncKindState::Refused);
    EXPECT_EQ(summary.kind(TSyncKindId::Users).note, "would delete all 2 deletable items of DB1; not confirmed");
    EXPECT_EQ(state(), before);
}

TEST_P(MassDeletionGuardTest, WhatDoesNotEmptyASideIsNotAsked) {
    struct Case {
        const char* what;
        TSyncDirection direction;
        std::function<void(MassDeletionGuardTest&)> prepare;
    };
    const Case cases[] = {
        {"one of two user categories deleted in DB2", dirBoth,
         [](MassDeletionGuardTest& t) {
             AddCategory(t.db1(), 601, "A", 1, 40000);
             AddCategory(t.db1(), 602, "B", 2, 40000);
             ASSERT_EQ(t.sync(dirBoth), TSyncOutcome::Finished);
             Exec(t.db2(), "delete from Categories where Name='A'");
         }},
        {"a one-way run that deletes one of DB2's two own categories", dirTo2,
         [](MassDeletionGuardTest& t) {
             AddCategory(t.db1(), 603, "Shared", 1, 40000);
             AddCategory(t.db2(), 603, "Shared", 1, 40000);
             AddCategory(t.db2(), 604, "Own", 2, 40000);
         }},
        {"DB2 holds nothing a run may delete", dirTo2, [](MassDeletionGuardTest&) {}},
        {"built-in categories gone from DB2 are put back, not deleted", dirBoth,
         [](MassDeletionGuardTest& t) {
             ASSERT_EQ(t.sync(dirBoth), TSyncOutcome::Finished);
             Exec(t.db2(), "delete from Categories");
         }},
    };
    int attempt = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        side1.close();
        side2.close();
        side1.descriptor = location().newDatabase(QStringLiteral("g1-%1.kivo").arg(attempt));
        side2.descriptor = location().newDatabase(QStringLiteral("g2-%1.kivo").arg(attempt++));
        reopen();
        c.prepare(*this);
        ScriptedUserInterface ui;
        ASSERT_EQ(sync(c.direction), TSyncOutcome::Finished);
        EXPECT_TRUE(ui.messages().isEmpty());
        EXPECT_FALSE(summary.anyRefused());
        EXPECT_EQ(CategoryNames(db1()), CategoryNames(db2()));
    }
}

KIVO_INSTANTIATE_EMBEDDED(MassDeletionGuardTest);
