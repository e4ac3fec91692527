// Categories sync end to end (categories take part with tasks or to-dos: the runs here choose
// to-dos, and have none).

#include "SyncTestDatabases.h"
#include "SyncTestOptions.h"
#include "db/GrantScript.h"
#include "items/TCategoryList.h"
#include "shell/LangStr.h"

#include <set>
#include "sync/SyncTypes.h"

using namespace kivo;
using namespace kivo::test;

namespace {

void renameCategory(TDB& db, int32_t id, const QString& name, const QString& time) {
    db.StartTransaction(1);
    StatementHold q =
        db.PrepareWriteSQL(1, "update Categories set Name=:P0,LastChanged=cast(:P1 as timestamp) where idCategory=:P2");
    q->SetUTF8String(0, name);
    q->SetString(1, time);
    q->SetInteger(2, id);
    q->ExecQuery();
    db.CommitTransaction(1);
}

QString categoryName(TDB& db, int32_t id) {
    return Scalar(db, QStringLiteral("select Name from Categories where idCategory=%1").arg(id));
}

int userCategories(TDB& db, const QString& name) {
    TSQL* q = db.PrepareReadSQL("select count(*) from Categories where idCategory>=100 and Name=:P0");
    TSQLCloser closer(q);
    q->SetUTF8String(0, name);
    q->ExecQuery();
    return q->AsInteger(0);
}

}  // namespace

class CategoriesSyncTest : public SyncTest {};

TEST_P(CategoriesSyncTest, BuiltInsPairByIdAndUserCategoriesByName) {
    renameCategory(db2(), 3, "Renamed in two", "2012-01-01");
    renameCategory(db1(), 2, "Shared", "2010-01-01");
    renameCategory(db2(), 2, "Shared", "2010-01-01");
    AddCategory(db2(), 900, "Shared", 5, 40000);  // a user category named like built-in 2
    AddCategory(db1(), 301, "Errands", 1, 40000);
    AddCategory(db2(), 302, "Errands", 1, 40000);
    AddCategory(db1(), 303, "Only one", 9, 40000);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);

    EXPECT_EQ(categoryName(db1(), 3), "Renamed in two");
    EXPECT_EQ(userCategories(db1(), "Shared"), 1);
    EXPECT_EQ(categoryName(db1(), 2), "Shared");
    EXPECT_EQ(userCategories(db1(), "Errands"), 1);
    EXPECT_EQ(userCategories(db2(), "Errands"), 1);
    EXPECT_EQ(userCategories(db2(), "Only one"), 1);
    EXPECT_EQ(CategoryNames(db1()), CategoryNames(db2()));
    // Ten built-ins, Errands, Shared, Only one: each pair recorded once, in DB2.
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Categories), 13);
    const auto& c = summary.kind(TSyncKindId::Categories);
    EXPECT_EQ(c.state, TSyncKindState::Done);
    EXPECT_EQ(c.side(TSyncSide::DB1).updated, 1);
    EXPECT_EQ(c.side(TSyncSide::DB1).copied, 1);
    EXPECT_EQ(c.side(TSyncSide::DB2).copied, 1);
}

TEST_P(CategoriesSyncTest, TwoOfOneNameInTheFirstDatabase) {
    db1().StartTransaction(1);
    for (auto [id, color, index] : {std::tuple{401, 1, 20}, {402, 2, 21}}) {
        StatementHold q =
            db1().PrepareWriteSQL(1,
                                  "insert into Categories (idCategory,LastChanged,Name,Color,CategoryIndex) "
                                  "values(:P0,'2010-01-01','Dup',:P1,:P2)");
        q->SetInteger(0, id);
        q->SetInteger(1, color);
        q->SetInteger(2, index);
        q->ExecQuery();
    }
    db1().CommitTransaction(1);
    Exec(
        db2(),
        "insert into Categories (idCategory,LastChanged,Name,Color,CategoryIndex) values(403,'2009-01-01','Dup',3,20)");
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    // Which of DB1's two DB2's one stands for, the name cannot tell: none of them is overwritten by
    // chance, each is copied (three of the name on each side, which a person can merge).
    EXPECT_EQ(Scalar(db2(), "select Color from Categories where idCategory=403"), "3");
    EXPECT_EQ(userCategories(db2(), "Dup"), 3);
    EXPECT_EQ(userCategories(db1(), "Dup"), 3);
}

TEST_P(CategoriesSyncTest, DeletionsWithAndWithoutAllowDelete) {
    AddCategory(db1(), 501, "Keep", 1, 40000);
    AddCategory(db1(), 502, "Drop", 2, 40000);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    ASSERT_EQ(userCategories(db2(), "Drop"), 1);

    Exec(db2(), "delete from Categories where Name='Drop'");
    TSyncOptions keep = OptionsFor({itToDo});
    keep.AllowDelete = false;
    ASSERT_EQ(sync(dirBoth, keep), TSyncOutcome::Finished);
    EXPECT_EQ(userCategories(db1(), "Drop"), 1);
    EXPECT_EQ(userCategories(db2(), "Drop"), 1);  // copied back in the same run

    Exec(db2(), "delete from Categories where Name='Drop'");
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_EQ(userCategories(db1(), "Drop"), 0);
    EXPECT_EQ(userCategories(db1(), "Keep"), 1);
    EXPECT_EQ(summary.kind(TSyncKindId::Categories).side(TSyncSide::DB1).deleted, 1);
}

TEST_P(CategoriesSyncTest, OneWayRunsMirrorTheSource) {
    AddCategory(db1(), 601, "From one", 1, 40000);
    AddCategory(db2(), 602, "From two", 2, 40000);
    // Mirroring deletes the only user category of DB2: the user confirms it.
    TSyncOptions confirmed = OptionsFor({itToDo});
    confirmed.ForceDelete = true;
    ASSERT_EQ(sync(dirTo2, confirmed), TSyncOutcome::Finished);
    EXPECT_EQ(CategoryNames(db1()), CategoryNames(db2()));
    EXPECT_EQ(userCategories(db2(), "From two"), 0);

    AddCategory(db2(), 603, "Later in two", 3, 40000);
    ASSERT_EQ(sync(dirTo1, confirmed), TSyncOutcome::Finished);
    EXPECT_EQ(userCategories(db1(), "Later in two"), 1);
    EXPECT_EQ(CategoryNames(db1()), CategoryNames(db2()));
}

TEST_P(CategoriesSyncTest, WithoutTheEditRightNothingIsWrittenOrRecorded) {
    AddUser(db2(), "ALICE", 2);  // EditCategory is on for users AddUser makes …
    Exec(db2(), "update Users set EditCategory=0 where Name='ALICE'");  // … so take it away
    ExecuteGrants(db2(), "ALICE", false, false, false, false);
    AddCategory(db1(), 701, "Only in one", 1, 40000);
    AddCategory(db2(), 702, "Only in two", 2, 40000);
    renameCategory(db1(), 4, "Newer in one", "2012-01-01");
    side2.login = "ALICE";
    side2.open(location());
    ASSERT_TRUE(side2.rights.NoEditCategory);

    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_EQ(userCategories(db2(), "Only in one"), 0);
    EXPECT_EQ(categoryName(db2(), 4), "");
    EXPECT_EQ(userCategories(db1(), "Only in two"), 1);  // DB1's user may edit
    const auto& c = summary.kind(TSyncKindId::Categories);
    EXPECT_EQ(c.side(TSyncSide::DB2).skipped[int(TSkipReason::NoRight)], 2);

    // As administrator the next run brings both over.
    side2.login.clear();
    side2.open(location());
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_EQ(userCategories(db2(), "Only in one"), 1);
    EXPECT_EQ(categoryName(db2(), 4), "Newer in one");
    EXPECT_EQ(CategoryNames(db1()), CategoryNames(db2()));
}

TEST_P(CategoriesSyncTest, MissingBuiltInComesBackUnderItsOwnId) {
    Exec(db2(), "delete from Categories where idCategory=5");
    TSyncOptions keep = OptionsFor({itToDo});
    ASSERT_EQ(sync(dirBoth, keep), TSyncOutcome::Finished);
    EXPECT_EQ(Count(db2(), "select count(*) from Categories where idCategory=5"), 1);
    EXPECT_EQ(CategoryNames(db1()), CategoryNames(db2()));
}

TEST_P(CategoriesSyncTest, ARefusedDeletionKeepsItsRecordAndIsCarriedByTheNextRun) {
    AddCategory(db1(), 710, "Going", 1, 40000);
    AddCategory(db1(), 711, "Staying", 2, 40000);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    const int records = SyncRecordCount(db2(), SyncCode::Categories);
    // Deleted in DB2; DB1 is opened by a user who may not edit categories (the records, which are
    // kept per user, are in DB2).
    Exec(db2(), "delete from Categories where Name='Going'");
    AddUser(db1(), "ALICE", 2);
    Exec(db1(), "update Users set EditCategory=0 where Name='ALICE'");
    ExecuteGrants(db1(), "ALICE", false, false, false, false);
    side1.login = "ALICE";
    side1.open(location());

    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    const auto& c = summary.kind(TSyncKindId::Categories);
    EXPECT_EQ(c.side(TSyncSide::DB1).skipped[int(TSkipReason::NoRight)], 1);
    EXPECT_EQ(c.side(TSyncSide::DB1).deleted, 0);
    // Not copied back into DB2 where the user deleted it, and the record stays for the next run.
    EXPECT_EQ(userCategories(db2(), "Going"), 0);
    EXPECT_EQ(userCategories(db1(), "Going"), 1);
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Categories), records);

    // With the right in place the deletion is carried.
    side1.login.clear();
    side1.open(location());
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_EQ(userCategories(db1(), "Going"), 0);
    EXPECT_EQ(userCategories(db2(), "Going"), 0);
    EXPECT_EQ(userCategories(db1(), "Staying"), 1);
    EXPECT_EQ(summary.kind(TSyncKindId::Categories).side(TSyncSide::DB1).deleted, 1);
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Categories), records - 1);
}

TEST_P(CategoriesSyncTest, BuiltInsAreNeverDeletedButComeBack) {
    // Every database has the built-in categories; a run puts a missing one back instead of deleting
    // it from the other side, whatever the direction.
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    const QStringList before = CategoryNames(db1());
    for (TSyncDirection direction : {dirBoth, dirTo1, dirTo2}) {
        Exec(db2(), "delete from Categories where idCategory in (2,3)");
        ASSERT_EQ(sync(direction, OptionsFor({itToDo})), TSyncOutcome::Finished) << int(direction);
        EXPECT_EQ(CategoryNames(db1()), before) << int(direction);
        EXPECT_EQ(summary.kind(TSyncKindId::Categories).side(TSyncSide::DB1).deleted, 0) << int(direction);
        EXPECT_EQ(summary.kind(TSyncKindId::Categories).state, TSyncKindState::Done) << int(direction);
        if (direction != dirTo1) {
            EXPECT_EQ(CategoryNames(db2()), before) << int(direction);
        }
        Exec(db2(), "delete from Categories where idCategory in (2,3)");
        ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
        EXPECT_EQ(CategoryNames(db2()), before);
    }
}

TEST_P(CategoriesSyncTest, ABuiltInWithoutANameOfItsOwnIsCopiedWithout) {
    // With a language loaded, a built-in category without a stored name shows its language text;
    // that text must not become its stored name in the other database.
    InitLang();
    ASSERT_FALSE(GetLangSubStr(875, 4).isEmpty());
    Exec(db2(), "delete from Categories where idCategory=4");
    ASSERT_EQ(Scalar(db1(), "select Name from Categories where idCategory=4"), "");
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_EQ(Count(db2(), "select count(*) from Categories where idCategory=4 and (Name is null or Name='')"), 1);

    // A name given in one database travels; taken away again, the empty name travels too.
    Exec(db2(), "update SyncInfo set LastChanged='2001-01-01',Hash=0");
    renameCategory(db1(), 4, "Our own", "2012-01-01");
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_EQ(categoryName(db2(), 4), "Our own");
    Exec(db2(), "update SyncInfo set LastChanged='2001-01-01',Hash=0");
    renameCategory(db1(), 4, "", "2013-01-01");
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_EQ(categoryName(db2(), 4), "");
}

TEST_P(CategoriesSyncTest, ACopyThatChangesNothingIsNotAnUpdate) {
    AddCategory(db1(), 720, "Same", 3, 40000);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    // Both sides touched the category after the run, to the same name and colour.
    Exec(db2(), "update SyncInfo set LastChanged='2001-01-01',Hash=0");
    Exec(db1(), "update Categories set LastChanged='2011-01-01' where Name='Same'");
    Exec(db2(), "update Categories set LastChanged='2012-01-01' where Name='Same'");
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    const auto& c = summary.kind(TSyncKindId::Categories);
    EXPECT_EQ(c.side(TSyncSide::DB1).updated + c.side(TSyncSide::DB2).updated, 0);
    // The pair is recorded as in agreement: the next run has nothing to compare.
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_TRUE(summary.total(TSyncSide::DB1).empty() && summary.total(TSyncSide::DB2).empty());
}

TEST(CategoryListTest, ANewCategoryNeverTakesAnIdOfTheList) {
    // Thousands of new categories in one list: each ID is its own, so no store overwrites another.
    TDB db;
    TUserRights rights;
    TCategoryList list(db, rights);
    std::set<int32_t> ids;
    for (int i = 0; i < 20000; ++i)
        ids.insert(list.AddNew()->idCategory());
    EXPECT_EQ(ids.size(), 20000u);
}

KIVO_INSTANTIATE_EMBEDDED(CategoriesSyncTest);
