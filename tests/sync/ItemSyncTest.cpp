// The item skeleton with a real item kind (groups stored through the schema's views, triggers and
// trash): pairing under paired parents, copies with translated parents and access masks, the
// trash, the read-only destination rule and private items.

#include "SyncTestDatabases.h"
#include "SyncTestGroupKind.h"
#include "db/DatabaseError.h"
#include "db/GrantScript.h"
#include "db/WriteFaults.h"
#include "sync/MergeSkeleton.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"
#include "sync/UserSync.h"

#include <algorithm>

using namespace kivo;
using namespace kivo::test;

namespace {

int64_t addGroup(TDB& db, const TUserRights& rights, const QString& subject, int64_t parent = 0,
                 TAccessMask read = kAllAccess, TAccessMask write = kAllAccess) {
    TSyncTestGroupList list(db, rights);
    TSyncTestGroup* group = list.AddNew();
    group->SetSubject(subject);
    group->SetParentPlain(parent);
    group->SetMasksPlain(read, write);
    group->SetLastChanged(40000);
    list.Store(false);
    return group->idItem();
}

// "subject<parent subject>@read mask" of every group outside the trash, sorted.
QStringList groups(TDB& db) {
    QStringList out;
    TSQL* q = db.ExecReadSQL(
        "select G.Subject,P.Subject,G.ReadAccess from Groups G left join Groups P on P.idContact=G.idParent "
        "where G.Status=0 and G.CollAdr=0");
    TSQLCloser closer(q);
    for (; !q->Eof(); q->Next())
        out << QStringLiteral("%1<%2>@%3").arg(q->AsUTF8String(0), q->AsUTF8String(1)).arg(q->AsInt64(2));
    out.sort();
    return out;
}

}  // namespace

class ItemSyncTest : public SyncTest {
public:
    TStepResult runGroupsForFixture() { return runGroups(); }

protected:
    TStepResult runGroups(TSyncDirection direction = dirBoth, TSyncOptions options = defaultOptions(),
                          TMergeTransactions mode = TMergeTransactions::Merge) {
        summary = TSyncSummary();
        TSyncRun run(db1(), side1.rights, db2(), side2.rights, direction, options, summary);
        EXPECT_EQ(AutoSyncUsers(run), TStepResult::Done);
        TSyncInfoList& records = run.records(SyncCode::ContGroups);
        TSyncTestGroupKind kind(run, records);
        kind.mode = mode;
        const TStepResult result = RunItemSync<TSyncTestGroup>(run, TSyncKindId::Contacts, kind, records);
        listsMade = kind.listsMade;
        copied1 = run.copiedIDs(TSyncSide::DB1);
        copied2 = run.copiedIDs(TSyncSide::DB2);
        return result;
    }
    const TSyncKindSummary& counts() const { return summary.kind(TSyncKindId::Contacts); }

    std::vector<int64_t> copied1, copied2;
    int listsMade = 0;
};

// New items on a server start private until their masks are given: copies there are the case
// to see.
class ItemMaskSyncTest : public ItemSyncTest {};

TEST_P(ItemMaskSyncTest, CopiesTranslateParentsAndAccessMasks) {
    AddUser(db1(), "ANNA", 2);
    AddUser(db2(), "BEN", 2);
    AddUser(db2(), "ANNA", 4);
    const int64_t family = addGroup(db1(), side1.rights, "Family", 0, 1 | 2, 1 | 2);
    // (A child's mask widens its parent's in the database, so both keep the same one.)
    const int64_t cousins = addGroup(db1(), side1.rights, "Cousins", family, 1 | 2, 1 | 2);
    addGroup(db2(), side2.rights, "Family");
    addGroup(db2(), side2.rights, "Work", 0, 1 | 2, 1 | 2);  // SYSDBA/KIVOTEST and BEN
    Exec(db2(), "update Groups set LastChanged='2005-01-01' where Subject='Family'");

    ASSERT_EQ(runGroups(), TStepResult::Done);
    const int64_t anna2 = UserBit(db2(), "ANNA");
    const int64_t ben1 = UserBit(db1(), "BEN");
    EXPECT_EQ(groups(db2()),
              (QStringList{QStringLiteral("Cousins<Family>@%1").arg(1 | anna2),
                           QStringLiteral("Family<>@%1").arg(1 | anna2), QStringLiteral("Work<>@%1").arg(1 | 2)}));
    EXPECT_EQ(groups(db1()),
              (QStringList{QStringLiteral("Cousins<Family>@%1").arg(1 | 2), QStringLiteral("Family<>@%1").arg(1 | 2),
                           QStringLiteral("Work<>@%1").arg(1 | ben1)}));
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::ContGroups), 3);
    std::sort(copied1.begin(), copied1.end());
    std::vector<int64_t> expected{family, cousins};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(copied1, expected);
    EXPECT_EQ(copied2.size(), 1u);
    EXPECT_EQ(counts().side(TSyncSide::DB2).updated, 1);
    EXPECT_EQ(counts().side(TSyncSide::DB2).copied, 1);
    EXPECT_EQ(counts().side(TSyncSide::DB1).copied, 1);

    // Nothing to do the second time.
    ASSERT_EQ(runGroups(), TStepResult::Done);
    EXPECT_TRUE(counts().side(TSyncSide::DB1).empty());
    EXPECT_TRUE(counts().side(TSyncSide::DB2).empty());
}

TEST_P(ItemSyncTest, DeletionGoesToTheTrash) {
    addGroup(db1(), side1.rights, "Keep");
    addGroup(db1(), side1.rights, "Work");
    ASSERT_EQ(runGroups(), TStepResult::Done);
    TSyncTestGroupList list(db1(), side1.rights);
    list.LoadAll();
    list.DeleteItem(list.FindItem(QString("Work")), true, false);

    ASSERT_EQ(runGroups(), TStepResult::Done);
    EXPECT_EQ(groups(db2()), (QStringList{"Keep<>@-1"}));
    EXPECT_EQ(Count(db2(), "select count(*) from Groups where Subject='Work' and Status=1"), 1);
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::ContGroups), 1);
    EXPECT_EQ(counts().side(TSyncSide::DB2).deleted, 1);
}

TEST_P(ItemSyncTest, PrivateGroupsStayWithoutIncludePrivate) {
    addGroup(db1(), side1.rights, "Secret", 0, 0, 1);
    addGroup(db1(), side1.rights, "Open");
    TSyncOptions options;
    options.IncludePrivate = false;
    ASSERT_EQ(runGroups(dirBoth, options), TStepResult::Done);
    EXPECT_EQ(groups(db2()), (QStringList{"Open<>@-1"}));
    EXPECT_EQ(counts().side(TSyncSide::DB2).skipped[int(TSkipReason::Private)], 1);
    ASSERT_EQ(runGroups(), TStepResult::Done);
    EXPECT_EQ(groups(db2()), (QStringList{"Open<>@-1", "Secret<>@0"}));
}

// The groups of a database, loaded as the run loads them.
struct LoadedGroups {
    LoadedGroups(TDB& db, const TUserRights& rights) : list(db, rights) { list.LoadAll(); }
    TSyncTestGroup* find(const QString& subject) { return static_cast<TSyncTestGroup*>(list.FindItem(subject)); }
    TSyncTestGroupList list;
};

// Family > Cousins in both databases, paired, the records dated back so that later changes count.
void familyWithCousins(ItemSyncTest& test, TDB& db1, const TUserRights& rights1, TDB& db2) {
    const int64_t family = addGroup(db1, rights1, "Family");
    addGroup(db1, rights1, "Cousins", family);
    ASSERT_EQ(test.runGroupsForFixture(), TStepResult::Done);
    Exec(db2, "update SyncInfo set LastChanged='2001-01-01',Hash=0");
    Exec(db1, "update Groups set LastChanged='2000-01-01'");
    Exec(db2, "update Groups set LastChanged='2000-01-01'");
}

TEST_P(ItemSyncTest, ATrashedParentKeepsTheChildThatMovedOut) {
    familyWithCousins(*this, db1(), side1.rights, db2());
    // In DB2 the cousins move to the top level, then the family goes to the trash.
    {
        LoadedGroups two(db2(), side2.rights);
        two.find("Cousins")->SetidParent(0);
        two.list.Store(false);
        two.list.DeleteItem(two.find("Family"), true, false);
    }
    const QStringList expected{"Cousins<>@-1"};
    ASSERT_EQ(groups(db2()), expected);

    ASSERT_EQ(runGroups(), TStepResult::Done);
    EXPECT_EQ(groups(db1()), expected);
    EXPECT_EQ(groups(db2()), expected);
    EXPECT_EQ(Count(db1(), "select count(*) from Groups where Subject='Family' and Status=1"), 1);
    EXPECT_EQ(counts().side(TSyncSide::DB1).deleted, 1);
    EXPECT_EQ(counts().side(TSyncSide::DB1).updated, 1);  // the cousins' move
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::ContGroups), 1);

    // The runs after it change nothing and trash nothing.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(runGroups(), TStepResult::Done);
        EXPECT_TRUE(counts().side(TSyncSide::DB1).empty() && counts().side(TSyncSide::DB2).empty()) << run;
        EXPECT_EQ(groups(db1()), expected) << run;
        EXPECT_EQ(groups(db2()), expected) << run;
    }
}

TEST_P(ItemSyncTest, ATrashedParentTakesItsSubtreeButNotWhatIsNewInIt) {
    familyWithCousins(*this, db1(), side1.rights, db2());
    // DB1 adds a group under the cousins that DB2 never saw; DB2 trashes the family with its subtree.
    {
        LoadedGroups one(db1(), side1.rights);
        addGroup(db1(), side1.rights, "Second cousins", one.find("Cousins")->idItem());
        LoadedGroups two(db2(), side2.rights);
        two.list.DeleteItem(two.find("Family"), true, false);
    }
    addGroup(db1(), side1.rights, "Work");
    ASSERT_EQ(runGroups(), TStepResult::Done);
    // The two paired groups go; the new one, which nobody deleted, moves to the top level and is
    // copied like any new group.
    EXPECT_EQ(groups(db1()), (QStringList{"Second cousins<>@-1", "Work<>@-1"}));
    EXPECT_EQ(groups(db2()), (QStringList{"Second cousins<>@-1", "Work<>@-1"}));
    EXPECT_EQ(Count(db1(), "select count(*) from Groups where Status=1"), 2);
    EXPECT_EQ(counts().side(TSyncSide::DB1).deleted, 2);
    EXPECT_EQ(counts().side(TSyncSide::DB2).copied, 2);
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::ContGroups), 2);
    ASSERT_EQ(runGroups(), TStepResult::Done);
    EXPECT_TRUE(counts().side(TSyncSide::DB1).empty() && counts().side(TSyncSide::DB2).empty());
}

TEST_P(ItemSyncTest, AOneWayRunKeepsAPairedChildOfAGroupItDeletes) {
    familyWithCousins(*this, db1(), side1.rights, db2());
    // DB2 makes a group of its own and moves the cousins into it; a ">>" run mirrors DB1, so the
    // new group goes, but the cousins, paired with DB1's, stay.
    {
        LoadedGroups two(db2(), side2.rights);
        TSyncTestGroup* own = two.list.AddNew();
        own->SetSubject("Only in two");
        own->SetMasksPlain(kAllAccess, kAllAccess);  // a new item on a server starts private
        two.list.Store(false);
        two.find("Cousins")->SetidParent(own->idItem());
        two.list.Store(false);
    }
    TSyncOptions confirmed = defaultOptions();
    ASSERT_EQ(runGroups(dirTo2, confirmed), TStepResult::Done);
    EXPECT_EQ(groups(db2()), (QStringList{"Cousins<>@-1", "Family<>@-1"}));
    EXPECT_EQ(groups(db1()), (QStringList{"Cousins<Family>@-1", "Family<>@-1"}));
    EXPECT_EQ(counts().side(TSyncSide::DB2).deleted, 1);
}

TEST_P(ItemMaskSyncTest, ACopyCarriesTheReadOnlyFlagAndTheCreationTime) {
    addGroup(db1(), side1.rights, "Fixed", 0, kAllAccess, 0);  // status read-only
    addGroup(db1(), side1.rights, "Loose");
    Exec(db1(), "update Groups set Created='2003-04-05 06:07:08'");
    ASSERT_EQ(runGroups(), TStepResult::Done);
    EXPECT_EQ(listsMade, 2);  // one list per side, made through the kind's factory
    EXPECT_EQ(Scalar(db2(), "select WriteAccess from Groups where Subject='Fixed'"), "0");
    EXPECT_EQ(Scalar(db2(), "select WriteAccess from Groups where Subject='Loose'"), "-1");
    EXPECT_EQ(Count(db2(), "select count(*) from Groups where Created='2003-04-05 06:07:08'"), 2);

    // The flag travels both ways on an existing pair, and the content with it.
    Exec(db2(), "update SyncInfo set LastChanged='2001-01-01',Hash=0");
    Exec(db1(),
         "update Groups set WriteAccess=ReadAccess,Tags='open now',LastChanged='2010-01-01' where Subject='Fixed'");
    Exec(db1(), "update Groups set WriteAccess=0,Tags='fixed now',LastChanged='2010-01-01' where Subject='Loose'");
    ASSERT_EQ(runGroups(), TStepResult::Done);
    EXPECT_EQ(Scalar(db2(), "select WriteAccess||':'||Tags from Groups where Subject='Fixed'"), "-1:open now");
    EXPECT_EQ(Scalar(db2(), "select WriteAccess||':'||Tags from Groups where Subject='Loose'"), "0:fixed now");
    EXPECT_EQ(Scalar(db2(), "select LastChanged from Groups where Subject='Loose'"),
              Scalar(db1(), "select LastChanged from Groups where Subject='Loose'"));
}

// A write mask narrower than the read mask stays narrower on the copy (it used to become the
// copy's read mask: everyone who could read the copy could edit it), translated by user name as
// the read mask is, and never wider than the copy's read mask; where nobody of it is a user on
// the other side, the copy is written by those who may read it.
TEST_P(ItemMaskSyncTest, ACopyKeepsTheUsersWhoMayWriteIt) {
    AddUser(db1(), "ANNA", 2);
    AddUser(db1(), "BEN", 4);
    AddUser(db1(), "CAROL", 8);
    AddUser(db2(), "BEN", 2);
    AddUser(db2(), "ANNA", 4);
    const TAccessMask anna2 = UserBit(db2(), "ANNA"), ben2 = UserBit(db2(), "BEN");
    struct Case {
        const char* subject;
        TAccessMask read1, write1;  // in DB1
        TAccessMask read2, write2;  // the copy's in DB2
    };
    const Case cases[] = {
        {"Anna writes", 1 | 2 | 4, 2, 1 | anna2 | ben2, anna2},
        {"everyone reads, Ben writes", kAllAccess, 4, kAllAccess, ben2},
        {"write wider than read", 1 | 2, kAllAccess, 1 | anna2, 1 | anna2},
        {"writer unknown there", 1 | 2, 8, 1 | anna2, 1 | anna2},
        {"read-only", 1 | 2, 0, 1 | anna2, 0},
    };
    for (const Case& c : cases)
        addGroup(db1(), side1.rights, c.subject, 0, c.read1, c.write1);
    ASSERT_EQ(runGroups(), TStepResult::Done);
    for (const Case& c : cases)
        EXPECT_EQ(Scalar(db2(), QStringLiteral("select ReadAccess||':'||WriteAccess from Groups where Subject='%1'")
                                    .arg(c.subject)),
                  QStringLiteral("%1:%2").arg(int64_t(c.read2)).arg(int64_t(c.write2)))
            << c.subject;
    // Both sides agree: nothing travels back.
    ASSERT_EQ(runGroups(), TStepResult::Done);
    EXPECT_TRUE(counts().side(TSyncSide::DB1).empty());
    EXPECT_TRUE(counts().side(TSyncSide::DB2).empty());
}

TEST_P(ItemSyncTest, CopiesAndDeletionsOfAOneWayRunCanBeCommittedTogether) {
    addGroup(db1(), side1.rights, "Common");
    addGroup(db2(), side2.rights, "Common");
    addGroup(db2(), side2.rights, "Surplus");
    addGroup(db1(), side1.rights, "New");
    const QStringList before = groups(db2());
    // The commit of DB2 fails: with the merge, the deletions and the store in one transaction,
    // neither the copy nor the deletion reaches DB2.
    struct FailDB2Commit : TWriteFaultHook {
        TDB* target = nullptr;
        void beforeWrite(TDB& db, int, TWriteStep step, const QString&) override {
            if (&db == target && step == TWriteStep::Commit)
                throw EDatabaseError("Injected write fault at the commit");
        }
    } fault;
    fault.target = &db2();
    {
        TInstalledWriteFault installed(fault);
        EXPECT_THROW(runGroups(dirTo2, defaultOptions(), TMergeTransactions::Together), EDatabaseError);
    }
    EXPECT_EQ(groups(db2()), before);
    EXPECT_EQ(counts().side(TSyncSide::DB2).deleted + counts().side(TSyncSide::DB2).copied, 0);
    ASSERT_EQ(runGroups(dirTo2, defaultOptions(), TMergeTransactions::Together), TStepResult::Done);
    EXPECT_EQ(groups(db2()), (QStringList{"Common<>@-1", "New<>@-1"}));
    EXPECT_EQ(counts().side(TSyncSide::DB2).deleted, 1);
    EXPECT_EQ(counts().side(TSyncSide::DB2).copied, 1);
}

KIVO_INSTANTIATE_BACKENDS(ItemMaskSyncTest);
KIVO_INSTANTIATE_EMBEDDED(ItemSyncTest);

// An ordinary user (embedded only: the server tests have one login).
class ItemRightsTest : public ItemSyncTest {};

TEST_P(ItemRightsTest, ReadOnlyDestinationIsLeftAloneAndNotRecordedAsSynchronised) {
    AddUser(db2(), "ALICE", 2);
    Exec(db2(), "update Users set FullAccess=0 where Name='ALICE'");
    ExecuteGrants(db2(), "ALICE", false, false, false, false);
    addGroup(db1(), side1.rights, "Locked");
    addGroup(db2(), side2.rights, "Locked", 0, kAllAccess, 0);  // status read-only, editor: the administrator
    ASSERT_EQ(runGroups(), TStepResult::Done);
    Exec(db2(), "update SyncInfo set LastChanged='2001-01-01',Hash=0");
    Exec(db2(), "update Groups set LastChanged='2002-01-01'");
    Exec(db1(), "update Groups set Tags='new',LastChanged='2010-01-01'");
    const QString recordTime = Scalar(db2(), "select LastChanged from SyncInfo where idDatabase=4");

    side2.login = "ALICE";
    side2.open(location());
    ASSERT_EQ(runGroups(), TStepResult::Done);
    EXPECT_EQ(counts().side(TSyncSide::DB2).skipped[int(TSkipReason::ReadOnly)], 1);
    side2.login.clear();  // the checks read the tables as administrator
    side2.open(location());
    EXPECT_EQ(Scalar(db2(), "select Tags from Groups where Subject='Locked'"), "");
    EXPECT_EQ(Scalar(db2(), "select LastChanged from SyncInfo where idDatabase=4"), recordTime);
}

TEST_P(ItemRightsTest, ARefusedDeletionKeepsTheRecordUntilARunMayDelete) {
    AddUser(db1(), "ALICE", 2);
    Exec(db1(), "update Users set FullAccess=0 where Name='ALICE'");
    ExecuteGrants(db1(), "ALICE", false, false, false, false);
    addGroup(db1(), side1.rights, "Locked", 0, kAllAccess, 0);  // status read-only
    addGroup(db1(), side1.rights, "Open");
    ASSERT_EQ(runGroups(), TStepResult::Done);
    {
        LoadedGroups two(db2(), side2.rights);
        two.list.DeleteItem(two.find("Locked"), true, false);
    }
    // DB1 is opened by ALICE, for whom "Locked" is read-only (the records are in DB2).
    side1.login = "ALICE";
    side1.open(location());
    ASSERT_EQ(runGroups(), TStepResult::Done);
    EXPECT_EQ(counts().side(TSyncSide::DB1).skipped[int(TSkipReason::ReadOnly)], 1);
    EXPECT_EQ(counts().side(TSyncSide::DB1).deleted, 0);
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::ContGroups), 2);
    EXPECT_EQ(groups(db2()), (QStringList{"Open<>@-1"}));  // not copied back

    side1.login.clear();
    side1.open(location());
    ASSERT_EQ(runGroups(), TStepResult::Done);
    EXPECT_EQ(counts().side(TSyncSide::DB1).deleted, 1);
    EXPECT_EQ(groups(db1()), (QStringList{"Open<>@-1"}));
    EXPECT_EQ(groups(db2()), (QStringList{"Open<>@-1"}));
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::ContGroups), 1);
}

KIVO_INSTANTIATE_EMBEDDED(ItemRightsTest);
