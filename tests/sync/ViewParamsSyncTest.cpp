// View parameters after one-way runs: columns and sort settings of a view copied with their
// container, field and selected-item IDs translated through the records.

#include "SyncTestDatabases.h"
#include "items/ItemID.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"
#include "sync/ViewParamsSync.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// IDs of the layout the item model gives them: to-do lists carry their kind in bits 24-31, to-dos
// in the top byte.
constexpr int64_t listId(int n) {
    return (int64_t(itToDoList) << 24) | n;
}
constexpr int64_t toDoId(int n) {
    return (int64_t(itToDo) << 56) | n;
}

void addColumn(TDB& db, int view, int32_t field, int64_t parent, int width) {
    Exec(db, QStringLiteral("insert into FieldEditView (idField,idParent,Visible,Width,FieldIndex,idTable) "
                            "values(%1,%2,1,%3,0,%4)")
                 .arg(field)
                 .arg(parent)
                 .arg(width)
                 .arg(view));
}

void addParams(TDB& db, int view, int64_t parent, const QString& sort, int64_t selected) {
    Exec(db, QStringLiteral("insert into ViewParamView (idParent,SortFields,SelectedItem,idView) values(%1,'%2',%3,%4)")
                 .arg(parent)
                 .arg(sort)
                 .arg(selected)
                 .arg(view));
}

// Every column and parameter row of one view, "field@parent:width" and "parent:sort>selected".
QStringList viewRows(TDB& db, int view) {
    QStringList out;
    {
        TSQL* q = db.ExecReadSQL(
            QStringLiteral("select idField,idParent,Width from FieldEditView where idTable=%1").arg(view));
        TSQLCloser closer(q);
        for (; !q->Eof(); q->Next())
            out << QStringLiteral("%1@%2:%3").arg(q->AsInteger(0)).arg(q->AsInt64(1)).arg(q->AsInteger(2));
    }
    TSQL* q = db.ExecReadSQL(
        QStringLiteral("select idParent,SortFields,SelectedItem from ViewParamView where idView=%1").arg(view));
    TSQLCloser closer(q);
    for (; !q->Eof(); q->Next())
        out << QStringLiteral("%1:%2>%3").arg(q->AsInt64(0)).arg(q->AsString(1)).arg(q->AsInt64(2));
    out.sort();
    return out;
}

// Every row of the tables a to-dos run may write, as text.
QStringList dumpToDoTables(TDB& db) {
    QStringList out;
    for (const char* table : {"ToDoLists", "TaskFields", "Fields", "ViewParams", "SyncInfo", "Categories", "Users"}) {
        TSQL* q = db.ExecReadSQL(QStringLiteral("select * from %1").arg(QLatin1String(table)));
        TSQLCloser closer(q);
        for (; !q->Eof(); q->Next()) {
            QStringList row{QLatin1String(table)};
            for (int c = 0; c < q->FieldCount(); ++c)
                row << (q->IsNull(c) ? QStringLiteral("<null>") : q->AsString(c));
            out << row.join(QLatin1Char('|'));
        }
    }
    out.sort();
    return out;
}

}  // namespace

class ViewParamsSyncTest : public SyncTest {
protected:
    // Records in memory, oriented as a run sees them: Add(DB2 item, DB1 item).
    void SetUp() override {
        SyncTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        lists_ = std::make_unique<TSyncInfoList>(db2(), stKivo, TSyncSide::DB2);
        toDos_ = std::make_unique<TSyncInfoList>(db2(), stKivo, TSyncSide::DB2);
        fields_ = std::make_unique<TSyncInfoList>(db2(), stKivo, TSyncSide::DB2);
        lists_->Add(listId(21), listId(11));
        toDos_->Add(toDoId(22), toDoId(12));
        fields_->Add(2105, 2005);
        fields_->Add(2500, 1500);
        fields_->Add(2000000000, 1999);
    }
    TViewRecords toDoRecords() const { return {toDos_.get(), lists_.get(), itToDoList, fields_.get()}; }
    void copy(TSyncDirection direction, int view, const TViewRecords& records) {
        summary = TSyncSummary();
        TSyncRun run(db1(), side1.rights, db2(), side2.rights, direction, defaultOptions(), summary);
        SyncViewParams(run, view, records);
    }

    std::unique_ptr<TSyncInfoList> lists_, toDos_, fields_;
};

TEST_P(ViewParamsSyncTest, OneWayCopyTranslatesContainersFieldsAndSelection) {
    const int v = ViewId::ToDos;
    addColumn(db1(), v, 302, 0, 80);                // built-in field, whole list
    addColumn(db1(), v, 1500, listId(11), 90);      // user field in a paired list
    addColumn(db1(), v, 1600, 0, 100);              // user field without a partner: dropped
    addColumn(db1(), v, 304, listId(19), 110);      // a list only DB1 has: dropped
    addColumn(db1(), v, 305, -2, 120);              // a special view: kept as it is
    addParams(db1(), v, 0, "-1500,3", listId(11));  // the selected list goes through the list records
    addParams(db1(), v, listId(11), "-2005,3", toDoId(12));
    addParams(db1(), v, listId(19), "3", 0);
    // DB2's own: the rows of the whole list and of the paired list go, those of its own list stay.
    addColumn(db2(), v, 306, 0, 10);
    addColumn(db2(), v, 306, listId(21), 10);
    addColumn(db2(), v, 307, listId(29), 10);
    addParams(db2(), v, 0, "9", 0);
    addParams(db2(), v, listId(29), "8", toDoId(99));
    const QStringList source = viewRows(db1(), v);

    copy(dirTo2, v, toDoRecords());
    const QStringList expected{
        QStringLiteral("302@0:80"),
        QStringLiteral("2500@%1:90").arg(listId(21)),
        QStringLiteral("305@-2:120"),
        QStringLiteral("307@%1:10").arg(listId(29)),
        QStringLiteral("0:-2500,3>%1").arg(listId(21)),
        QStringLiteral("%1:-2105,3>%2").arg(listId(21)).arg(toDoId(22)),
        QStringLiteral("%1:8>%2").arg(listId(29)).arg(toDoId(99)),
    };
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(viewRows(db2(), v), sortedExpected);
    // The source of a one-way run is never written.
    EXPECT_EQ(viewRows(db1(), v), source);
}

TEST_P(ViewParamsSyncTest, SortEntriesKeepTheirSignAndUntranslatableOnesGo) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"-2005,3", "-2105,3"},    // a user field from 2000 up
        {"-1500,3", "-2500,3"},    // user fields start at 1000
        {"3,-9999", "3"},          // no record for 9999: the entry goes, not written as 0
        {"", ""},                  //
        {"0,1500", ""},            // a first entry that is no field means no sort
        {"1500,x,-3", "2500,-3"},  // garbage after the first entry is left out
        {"-1500,-2005", "-2500,-2105"},
        // Longer IDs in the destination: the last entries give way to the 60 characters of the column.
        {"1999,1999,1999,1999,1999,1999,1999,1999,1999,1999,1999,1999",
         "2000000000,2000000000,2000000000,2000000000,2000000000"},
    };
    // Each case under a special view of its own (negative parents are copied as they are).
    int64_t parent = -1;
    for (const Case& c : cases)
        addParams(db1(), ViewId::ToDos, parent--, c.source, 0);
    copy(dirTo2, ViewId::ToDos, toDoRecords());
    parent = -1;
    for (const Case& c : cases) {
        EXPECT_EQ(
            Scalar(db2(),
                   QStringLiteral("select SortFields from ViewParamView where idView=3 and idParent=%1").arg(parent--)),
            QString::fromLatin1(c.expected))
            << c.source;
    }
}

TEST_P(ViewParamsSyncTest, ViewsWithoutFieldRecordsDropUserFields) {
    // Tasks: no containers, no field records (task fields pair by name, not through records).
    addColumn(db1(), ViewId::Tasks, 202, 0, 50);
    addColumn(db1(), ViewId::Tasks, 1500, 0, 60);
    addParams(db1(), ViewId::Tasks, 0, "1500,-202", 0);
    copy(dirTo2, ViewId::Tasks, TViewRecords{nullptr, nullptr, itTask, nullptr});
    EXPECT_EQ(viewRows(db2(), ViewId::Tasks), (QStringList{"0:-202>0", "202@0:50"}));
}

TEST_P(ViewParamsSyncTest, NullValuesArriveAsNull) {
    Exec(db1(), "insert into FieldEditView (idField,idParent,idTable) values(302,0,3)");
    Exec(db1(), "insert into ViewParamView (idParent,idView) values(0,3)");
    copy(dirTo2, ViewId::ToDos, toDoRecords());
    EXPECT_EQ(Count(db2(), "select count(*) from FieldEditView where idTable=3 and idField=302 and Visible is null and "
                           "Width is null and FieldIndex is null"),
              1);
    EXPECT_EQ(Count(db2(), "select count(*) from ViewParamView where idView=3 and idParent=0 and SortFields is null and "
                           "SelectedItem is null"),
              1);
}

TEST_P(ViewParamsSyncTest, TheOtherDirectionAndTwoWayRuns) {
    addColumn(db1(), ViewId::ToDos, 302, 0, 80);
    addColumn(db2(), ViewId::ToDos, 2500, listId(21), 70);
    addParams(db2(), ViewId::ToDos, listId(21), "2105", toDoId(22));
    const QStringList before1 = viewRows(db1(), ViewId::ToDos);
    const QStringList before2 = viewRows(db2(), ViewId::ToDos);

    copy(dirBoth, ViewId::ToDos, toDoRecords());
    EXPECT_EQ(viewRows(db1(), ViewId::ToDos), before1);
    EXPECT_EQ(viewRows(db2(), ViewId::ToDos), before2);

    // "<<": DB2's settings replace DB1's, translated the other way.
    copy(dirTo1, ViewId::ToDos, toDoRecords());
    EXPECT_EQ(viewRows(db1(), ViewId::ToDos),
              (QStringList{QStringLiteral("1500@%1:70").arg(listId(11)),
                           QStringLiteral("%1:2005>%2").arg(listId(11)).arg(toDoId(12))}));
    EXPECT_EQ(viewRows(db2(), ViewId::ToDos), before2);
}

TEST_P(ViewParamsSyncTest, AColumnKeyTakenByAnotherViewIsLeftOut) {
    // Columns are keyed by field and container only: DB2 uses (302, 0) in the contacts view.
    addColumn(db2(), ViewId::Contacts, 302, 0, 33);
    addColumn(db1(), ViewId::ToDos, 302, 0, 80);
    addColumn(db1(), ViewId::ToDos, 303, 0, 81);
    copy(dirTo2, ViewId::ToDos, toDoRecords());
    EXPECT_EQ(viewRows(db2(), ViewId::ToDos), QStringList{"303@0:81"});
    EXPECT_EQ(viewRows(db2(), ViewId::Contacts), QStringList{"302@0:33"});
}

TEST_P(ViewParamsSyncTest, AOneWayRunLeavesTheSourceUntouched) {
    // Lists, fields and view settings on both sides; a whole ">>" run of the to-dos step.
    const QString list =
        "insert into ToDoLists (idToDoList,ReadAccess,WriteAccess,LastChanged,Name,Color) "
        "values(%1,-1,-1,'%2','%3',%4)";
    Exec(db1(), list.arg(listId(11)).arg("2010-01-01", "Home").arg(1));
    Exec(db1(), list.arg(listId(12)).arg("2010-01-01", "Work").arg(3));
    Exec(db2(), list.arg(listId(21)).arg("2012-01-01", "Home").arg(2));
    Exec(db2(), list.arg(listId(22)).arg("2010-01-01", "Shop").arg(4));
    const QString field =
        "insert into TaskFields (idField,ItemType,LastChanged,Name,FieldType) "
        "values(%1,4,'2010-01-01','%2',%3)";
    Exec(db1(), field.arg(1500).arg("Budget").arg(0));
    Exec(db1(), field.arg(1501).arg("Due").arg(1));
    Exec(db2(), field.arg(2600).arg("Budget").arg(0));
    addColumn(db1(), ViewId::ToDos, 1500, listId(11), 90);
    addParams(db1(), ViewId::ToDos, 0, "-1500,3", listId(11));
    addParams(db1(), ViewId::ToDos, listId(11), "-1501,305", 0);
    addParams(db2(), ViewId::ToDos, 0, "306", 0);
    const QStringList before = dumpToDoTables(db1());

    TSyncOptions options;
    options.SyncItems = TItemTypes{itToDo};
    ASSERT_EQ(sync(dirTo2, options), TSyncOutcome::Finished);
    EXPECT_EQ(dumpToDoTables(db1()), before);

    // DB2 follows DB1: "Shop" goes, "Work" and "Due" arrive, "Home" keeps its newer colour (a
    // one-way run carries only what is newer in the source), and the view settings name DB2's
    // list and fields.
    const QString due2 = Scalar(db2(), "select idField from TaskFields where Name='Due'");
    const QString home2 = QString::number(listId(21));
    EXPECT_EQ(Scalar(db2(), "select Color from ToDoLists where Name='Home'"), "2");
    EXPECT_EQ(Count(db2(), "select count(*) from ToDoLists where Name in ('Work','Shop')"), 1);
    QStringList expected{"0:-2600,3>" + home2, "2600@" + home2 + ":90", home2 + ":-" + due2 + ",305>0"};
    expected.sort();
    EXPECT_EQ(viewRows(db2(), ViewId::ToDos), expected);
}

TEST(GetIdTest, LooksOnlyAtTheSideTheIdComesFrom) {
    TDB db;
    TSyncInfoList records(db, stKivo, TSyncSide::DB2);
    records.Add(/*DB2*/ 7, /*DB1*/ 5);
    records.Add(/*DB2*/ 5, /*DB1*/ 9);
    struct Case {
        const TSyncInfoList* records;
        TSyncSide from;
        int64_t id;
        int64_t expected;
    };
    const Case cases[] = {
        {&records, TSyncSide::DB1, 5, 7},  // DB1's 5 is paired with DB2's 7 …
        {&records, TSyncSide::DB2, 5, 9},  // … and DB2's 5 with DB1's 9: never mixed up
        {&records, TSyncSide::DB1, 7, 0},  // 7 is a DB2 ID only
        {&records, TSyncSide::DB1, 0, 0}, {nullptr, TSyncSide::DB1, 42, 42},  // no records: unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetID(c.records, c.from, c.id), c.expected) << c.id;
}

KIVO_INSTANTIATE_EMBEDDED(ViewParamsSyncTest);
