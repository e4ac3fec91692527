// The item skeleton with a real item kind (groups stored through the schema's views, triggers and
// trash): pairing under paired parents, copies with translated parents and access masks, the
// trash, the read-only destination rule and private items.

#include "SyncTestDatabases.h"
#include "SyncTestGroupKind.h"
#include "db/GrantScript.h"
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

int64_t userBit(TDB& db, const QString& name) {
    return db.ReadFieldAsInt64(QStringLiteral("select UserMask from Users where Name='%1'").arg(name));
}

}  // namespace

class ItemSyncTest : public SyncTest {
protected:
    TStepResult runGroups(TSyncDirection direction = dirBoth, TSyncOptions options = defaultOptions()) {
        summary = TSyncSummary();
        TSyncRun run(db1(), side1.rights, db2(), side2.rights, direction, options, summary);
        EXPECT_EQ(AutoSyncUsers(run), TStepResult::Done);
        TSyncInfoList& records = run.records(SyncCode::ContGroups);
        TSyncTestGroupKind kind(run, records);
        const TStepResult result = RunItemSync<TSyncTestGroup>(run, TSyncKindId::Contacts, kind, records);
        copied1 = run.copiedIDs(TSyncSide::DB1);
        copied2 = run.copiedIDs(TSyncSide::DB2);
        return result;
    }
    const TSyncKindSummary& counts() const { return summary.kind(TSyncKindId::Contacts); }

    std::vector<int64_t> copied1, copied2;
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
    const int64_t anna2 = userBit(db2(), "ANNA");
    const int64_t ben1 = userBit(db1(), "BEN");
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
    Exec(db2(), "update SyncInfo set LastChanged='2001-01-01'");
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

KIVO_INSTANTIATE_EMBEDDED(ItemRightsTest);
