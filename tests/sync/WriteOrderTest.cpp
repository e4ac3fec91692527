// A failure or a kill between any two writes of a step: every write statement and every commit of
// a run is made to fail in turn (a process killed there leaves the same committed state), and the
// next run must finish the job in the same direction: nothing the user deleted comes back,
// nothing is lost, and the run after that has nothing left to do.

#include "SyncTestDatabases.h"
#include "SyncTestGroupKind.h"
#include "SyncTestOptions.h"
#include "db/DatabaseError.h"
#include "db/WriteFaults.h"
#include "sync/MergeSkeleton.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"
#include "sync/UserSync.h"

using namespace kivo;
using namespace kivo::test;

namespace {

QStringList userCategories(TDB& db) {
    QStringList names;
    TSQL* q = db.ExecReadSQL("select Name,Color from Categories where idCategory>=100");
    TSQLCloser closer(q);
    for (; !q->Eof(); q->Next())
        names << QStringLiteral("%1:%2").arg(q->AsUTF8String(0)).arg(q->AsInteger(1));
    names.sort();
    return names;
}

// "subject<parent subject>" of every group outside the trash, sorted.
QStringList groups(TDB& db) {
    QStringList out;
    TSQL* q = db.ExecReadSQL(
        "select G.Subject,P.Subject from Groups G left join Groups P on P.idContact=G.idParent "
        "where G.Status=0 and G.CollAdr=0");
    TSQLCloser closer(q);
    for (; !q->Eof(); q->Next())
        out << QStringLiteral("%1<%2>").arg(q->AsUTF8String(0), q->AsUTF8String(1));
    out.sort();
    return out;
}

int64_t addGroup(TDB& db, const TUserRights& rights, const QString& subject, int64_t parent = 0) {
    TSyncTestGroupList list(db, rights);
    TSyncTestGroup* group = list.AddNew();
    group->SetSubject(subject);
    group->SetParentPlain(parent);
    group->SetLastChanged(36000);
    list.Store(false);
    return group->idItem();
}

}  // namespace

class WriteOrderTest : public SyncTest {
protected:
    // Two new databases for one attempt.
    void freshDatabases(int attempt) {
        side1.close();
        side2.close();
        side1.descriptor = location().newDatabase(QStringLiteral("one-%1.kivo").arg(attempt));
        side2.descriptor = location().newDatabase(QStringLiteral("two-%1.kivo").arg(attempt));
        reopen();
    }

    TStepResult runGroups() {
        summary = TSyncSummary();
        TSyncRun run(db1(), side1.rights, db2(), side2.rights, dirBoth, defaultOptions(), summary);
        TSyncInfoList& records = run.records(SyncCode::ContGroups);
        TSyncTestGroupKind kind(run, records);
        return RunItemSync<TSyncTestGroup>(run, TSyncKindId::Contacts, kind, records);
    }

    // Runs `attempt` with the n-th write failing, for n = 1, 2, … until a run passes without
    // reaching its n-th write; after each failure `check` verifies the state a further run leaves.
    template <class Prepare, class Attempt, class Check>
    void failEveryWrite(Prepare prepare, Attempt attempt, Check check) {
        int failures = 0;
        for (int failAt = 1; failAt < 500; ++failAt) {
            SCOPED_TRACE(testing::Message() << "write " << failAt << " fails");
            freshDatabases(failAt);
            prepare();
            if (HasFatalFailure())
                return;
            TCountingWriteFault fault(failAt);
            bool threw = false;
            {
                TInstalledWriteFault installed(fault);
                try {
                    attempt();
                } catch (const EDatabaseError& error) {
                    threw = true;
                    EXPECT_TRUE(error.message().contains("Injected write fault")) << error.message().toStdString();
                }
            }
            EXPECT_EQ(threw, fault.fired());
            EXPECT_FALSE(db1().InTransaction(1));
            EXPECT_FALSE(db2().InTransaction(1));
            check();
            if (!fault.fired())
                break;
            ++failures;
        }
        EXPECT_GT(failures, 5);
    }
};

TEST_P(WriteOrderTest, CategoriesFinishEveryRunThatFailedInTheMiddle) {
    const QStringList expected{"C:7", "D:4", "E:5", "Keep:1"};
    auto prepare = [&] {
        AddCategory(db1(), 301, "Keep", 1, 36000);
        AddCategory(db1(), 302, "Deleted in two", 2, 36000);
        AddCategory(db1(), 303, "C", 3, 36000);
        AddCategory(db1(), 305, "Deleted in one", 6, 36000);
        ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
        Exec(db2(), "update SyncInfo set LastChanged='2001-01-01',Hash=0");
        Exec(db2(), "delete from Categories where Name='Deleted in two'");
        Exec(db1(), "delete from Categories where Name='Deleted in one'");
        Exec(db2(), "update Categories set Color=7,LastChanged='2010-01-01' where Name='C'");
        AddCategory(db1(), 304, "D", 4, 36000);
        AddCategory(db2(), 306, "E", 5, 36000);
    };
    auto attempt = [&] { sync(dirBoth, OptionsFor({itToDo})); };
    auto check = [&] {
        ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
        EXPECT_EQ(userCategories(db1()), expected);
        EXPECT_EQ(userCategories(db2()), expected);
        ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
        EXPECT_TRUE(summary.total(TSyncSide::DB1).empty()) << summary.toText().join("\n").toStdString();
        EXPECT_TRUE(summary.total(TSyncSide::DB2).empty()) << summary.toText().join("\n").toStdString();
    };
    failEveryWrite(prepare, attempt, check);
}

TEST_P(WriteOrderTest, GroupsFinishEveryRunThatFailedInTheMiddle) {
    const QStringList expected{"Cousins<>", "New in one<Family>", "New in two<>", "Family<>"};
    auto prepare = [&] {
        const int64_t family = addGroup(db1(), side1.rights, "Family");
        addGroup(db1(), side1.rights, "Cousins", family);
        addGroup(db1(), side1.rights, "Work");
        addGroup(db1(), side1.rights, "Old");
        ASSERT_EQ(runGroups(), TStepResult::Done);
        Exec(db2(), "update SyncInfo set LastChanged='2001-01-01',Hash=0");
        // DB2: the cousins move to the top level, "Work" goes to the trash, a group is added;
        // DB1: "Old" goes for good, a group is added under the family.
        Exec(db2(), "update Groups set idParent=0,LastChanged='2010-01-01' where Subject='Cousins'");
        Exec(db2(), "update Groups set Status=1 where Subject='Work'");
        Exec(db1(), "delete from Groups where Subject='Old'");
        addGroup(db2(), side2.rights, "New in two");
        addGroup(db1(), side1.rights, "New in one", family);
    };
    auto attempt = [&] { runGroups(); };
    auto check = [&] {
        ASSERT_EQ(runGroups(), TStepResult::Done);
        QStringList sorted = expected;
        sorted.sort();
        EXPECT_EQ(groups(db1()), sorted);
        EXPECT_EQ(groups(db2()), sorted);
        ASSERT_EQ(runGroups(), TStepResult::Done);
        const auto& c = summary.kind(TSyncKindId::Contacts);
        EXPECT_TRUE(c.side(TSyncSide::DB1).empty() && c.side(TSyncSide::DB2).empty())
            << summary.toText().join("\n").toStdString();
    };
    failEveryWrite(prepare, attempt, check);
}

TEST_P(WriteOrderTest, AFailedStoreCountsNothingItDidNotCommit) {
    AddCategory(db1(), 401, "One", 1, 36000);
    AddCategory(db1(), 402, "Two", 2, 36000);
    AddCategory(db1(), 403, "Three", 3, 36000);
    // The commit of the categories written into DB2 fails.
    struct FailDB2Commit : TWriteFaultHook {
        TDB* target = nullptr;
        bool categoriesWritten = false;
        void beforeWrite(TDB& db, int, TWriteStep step, const QString& sql) override {
            if (&db != target)
                return;
            if (step == TWriteStep::Statement)
                categoriesWritten = categoriesWritten || sql.contains("Categories");
            else if (categoriesWritten)
                throw EDatabaseError("Injected write fault at the commit");
        }
    } fault;
    fault.target = &db2();
    {
        TInstalledWriteFault installed(fault);
        EXPECT_THROW(sync(dirBoth, OptionsFor({itToDo})), EDatabaseError);
    }
    const auto& c = summary.kind(TSyncKindId::Categories);
    EXPECT_EQ(c.state, TSyncKindState::Failed);
    EXPECT_EQ(c.side(TSyncSide::DB2).copied, 0);
    EXPECT_EQ(userCategories(db2()), QStringList());
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_EQ(summary.kind(TSyncKindId::Categories).side(TSyncSide::DB2).copied, 3);
}

KIVO_INSTANTIATE_EMBEDDED(WriteOrderTest);
