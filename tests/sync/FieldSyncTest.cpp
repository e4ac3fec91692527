// Field definitions sync: to-do, password-entry and contact field definitions between two real
// databases, through the list variant of the merge.

#include "SyncTestDatabases.h"
#include "db/GrantScript.h"
#include "items/TContactField.h"
#include "items/TPassEntryField.h"
#include "items/TTaskField.h"
#include "sync/FieldSync.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"

using namespace kivo;
using namespace kivo::test;

namespace {

void addToDoField(TDB& db, int32_t id, const QString& name, TFieldType type, const QString& time,
                  const QString& values = {}) {
    db.StartTransaction(1);
    StatementHold q =
        db.PrepareWriteSQL(1,
                           "insert into TaskFields (idField,ItemType,LastChanged,Name,FieldType,FieldValues) "
                           "values(:P0,4,cast(:P1 as timestamp),:P2,:P3,:P4)");
    q->SetInteger(0, id);
    q->SetString(1, time);
    q->SetUTF8String(2, name);
    q->SetInteger(3, type);
    q->SetUTF8String(4, values);
    q->ExecQuery();
    db.CommitTransaction(1);
}

// "name:type" of every to-do field, sorted.
QStringList toDoFields(TDB& db) {
    QStringList out;
    TSQL* q = db.ExecReadSQL("select Name,FieldType from TaskFields where ItemType=4");
    TSQLCloser closer(q);
    for (; !q->Eof(); q->Next())
        out << QStringLiteral("%1:%2").arg(q->AsUTF8String(0)).arg(q->AsInteger(1));
    // The query has no order of its own, and the two databases hold the same fields under
    // different IDs; sorting makes both lists comparable with one expected list.
    out.sort();
    return out;
}

// Looks a field up by name, because a copy's ID is not known beforehand. The default type of -1
// leaves the type condition out; pass a type where two fields share the name, as with "Due".
int32_t fieldId(TDB& db, const QString& table, const QString& name, int type = -1) {
    QString sql = QStringLiteral("select idField from %1 where Name='%2'").arg(table, name);
    if (type >= 0)
        sql += QStringLiteral(" and FieldType=%1").arg(type);
    return db.ReadFieldAsInteger(sql);
}

// The DB1 partner of a DB2 item in the records of `code` (held by DB2 after a first run).
int64_t partnerInDB1(TDB& db2, int code, int64_t id2) {
    // In the records DB2 holds, idRecord is DB2's own ID and idLocalRecord the one in DB1, while
    // idDatabase carries the code of the item kind, not of a database. For the "Budget" pair,
    // asking for 2600 gives 1500.
    return db2.ReadFieldAsInt64(
        QStringLiteral("select idLocalRecord from SyncInfo where idDatabase=%1 and idRecord=%2").arg(code).arg(id2));
}

}  // namespace

class FieldSyncTest : public SyncTest {
protected:
    // One complete run of the to-do field step. The summary is reset first, so the counts a test
    // reads belong to the latest run alone, and both lists are made anew, so none outlives the
    // direct SQL changes made between two runs.
    TStepResult runToDoFields(TSyncDirection direction = dirBoth, TSyncOptions options = defaultOptions()) {
        summary = TSyncSummary();
        TSyncRun run(db1(), side1.rights, db2(), side2.rights, direction, options, summary);
        TTaskFieldList list1(db1(), side1.rights, itToDo);
        TTaskFieldList list2(db2(), side2.rights, itToDo);
        return AutoSyncToDoFields(run, list1, list2);
    }
    // Dereferences the part without a check, so call it after runToDoFields has filled the
    // summary.
    const TSyncPartSummary& part() const { return *summary.kind(TSyncKindId::ToDos).findPart("todoFields"); }
};

// DB1 starts with two fields and DB2 with three. "Budget" pairs; the text "Due" goes to DB2, the
// date "Due" and "Colour" go to DB1. That makes 2 copies into DB1, 1 into DB2 and four fields on
// both sides.
TEST_P(FieldSyncTest, UserFieldsPairByNameAndTypeAndTheRestIsCreatedUnderNewIds) {
    addToDoField(db1(), 1500, "Budget", ftText, "2010-01-01");
    addToDoField(db2(), 2600, "Budget", ftText, "2010-01-01");
    addToDoField(db1(), 1800, "Due", ftText, "2010-01-01");
    addToDoField(db2(), 2700, "Due", ftDate, "2010-01-01");
    addToDoField(db2(), 2800, "Colour", ftComboBox, "2011-01-01", "red\r\ngreen\r\n");

    ASSERT_EQ(runToDoFields(), TStepResult::Done);
    // Same name and type: one pair. Same name, other type: two fields on each side.
    EXPECT_EQ(partnerInDB1(db2(), SyncCode::ToDoFields, 2600), 1500);
    // The numbers are the stored field types: 0 for text, 1 for date, 2 for a combo box.
    const QStringList expected{"Budget:0", "Colour:2", "Due:0", "Due:1"};
    EXPECT_EQ(toDoFields(db1()), expected);
    EXPECT_EQ(toDoFields(db2()), expected);
    // A DB2-only field arrives in DB1 under a new user ID, with its choices and change time.
    const int32_t colour1 = fieldId(db1(), "TaskFields", "Colour");
    EXPECT_GE(colour1, kFirstUserFieldID);
    // 2800 would be a possible user field ID as well, so the range check above does not show that
    // DB1 gave out a number of its own.
    EXPECT_NE(colour1, 2800);
    EXPECT_EQ(Scalar(db1(), QStringLiteral("select FieldValues from TaskFields where idField=%1").arg(colour1)),
              "red\r\ngreen\r\n");
    // The inner cast drops the time of day, which leaves a plain date text to compare.
    EXPECT_EQ(Scalar(db1(), QStringLiteral("select cast(cast(LastChanged as date) as varchar(10)) from TaskFields "
                                           "where idField=%1")
                                .arg(colour1)),
              "2011-01-01");
    EXPECT_EQ(partnerInDB1(db2(), SyncCode::ToDoFields, 2800), colour1);
    // By now DB1 has two fields named "Due"; without the type the lookup could return 1800, the
    // text field, which is paired with another row.
    EXPECT_EQ(partnerInDB1(db2(), SyncCode::ToDoFields, 2700), fieldId(db1(), "TaskFields", "Due", ftDate));
    EXPECT_EQ(part().side(TSyncSide::DB1).copied, 2);
    EXPECT_EQ(part().side(TSyncSide::DB2).copied, 1);

    // A second run has nothing to do.
    ASSERT_EQ(runToDoFields(), TStepResult::Done);
    EXPECT_TRUE(part().side(TSyncSide::DB1).empty());
    EXPECT_TRUE(part().side(TSyncSide::DB2).empty());
}

// Both fields have the same name and type, so they pair although their choices differ. The record
// takes 2010, the older of 2010 and 2012: DB2's definition still counts as changed after it and
// DB1's does not. With 2012 in the record, DB2's change would look already synchronised and the
// difference would stay.
TEST_P(FieldSyncTest, AFirstPairingTheDirectionCannotSettleIsRecordedWithTheOlderTime) {
    addToDoField(db1(), 1500, "Size", ftComboBox, "2010-01-01", "S\r\n");
    addToDoField(db2(), 2600, "Size", ftComboBox, "2012-01-01", "S\r\nM\r\nL\r\n");

    // ">>": DB2 is newer but may not be written from; the pair is recorded anyway …
    ASSERT_EQ(runToDoFields(dirTo2), TStepResult::Done);
    EXPECT_EQ(partnerInDB1(db2(), SyncCode::ToDoFields, 2600), 1500);
    EXPECT_EQ(Scalar(db2(), "select cast(cast(LastChanged as date) as varchar(10)) from SyncInfo where idDatabase=24"),
              "2010-01-01");
    EXPECT_EQ(Scalar(db1(), "select FieldValues from TaskFields where idField=1500"), "S\r\n");
    EXPECT_EQ(Scalar(db2(), "select FieldValues from TaskFields where idField=2600"), "S\r\nM\r\nL\r\n");

    // … so a later two-way run still carries DB2's newer definition.
    ASSERT_EQ(runToDoFields(dirBoth), TStepResult::Done);
    EXPECT_EQ(Scalar(db1(), "select FieldValues from TaskFields where idField=1500"), "S\r\nM\r\nL\r\n");
    // Counted as an update, not a copy: row 1500 keeps its ID and takes over the choices.
    EXPECT_EQ(part().side(TSyncSide::DB1).updated, 1);
}

// The first run copies both fields to DB2 and records the pairs. The record is what tells a
// deletion from a new field: without it, "Drop" would look like a field DB2 has never seen and be
// copied there again.
TEST_P(FieldSyncTest, AFieldDeletedOnOneSideGoesOnTheOther) {
    addToDoField(db1(), 1500, "Keep", ftText, "2010-01-01");
    addToDoField(db1(), 1600, "Drop", ftText, "2010-01-01");
    ASSERT_EQ(runToDoFields(), TStepResult::Done);
    // Deleted by name, since DB2 need not have stored the copy under 1600.
    Exec(db2(), "delete from TaskFields where Name='Drop'");

    ASSERT_EQ(runToDoFields(), TStepResult::Done);
    EXPECT_EQ(toDoFields(db1()), QStringList{"Keep:0"});
    EXPECT_EQ(part().side(TSyncSide::DB1).deleted, 1);
    // The record of "Drop" goes with the pair; the one left belongs to "Keep".
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::ToDoFields), 1);
}

KIVO_INSTANTIATE_EMBEDDED(FieldSyncTest);

// An ordinary user without the right to edit field definitions (embedded only: the server tests
// have one login, and the right is this program's own check, not the server's).
class FieldRightsSyncTest : public FieldSyncTest {};

// A refused copy must leave no record behind. If one were written, the next run would find a
// recorded field missing in DB2, take it for deleted there and remove it from DB1 instead of
// creating it.
TEST_P(FieldRightsSyncTest, WithoutTheEditRightNoDefinitionAndNoRecord) {
    AddUser(db2(), "ALICE", 2);  // AddUser gives no EditContField
    ExecuteGrants(db2(), "ALICE", false, false, false, false);
    addToDoField(db1(), 1500, "Only in one", ftText, "2010-01-01");
    side2.login = "ALICE";
    // The new login takes effect, and the rights are read for it, when the side is opened again.
    side2.open(location());
    // Checks the precondition first, so that a skipped field can be put down to the missing right.
    ASSERT_TRUE(side2.rights.NoEditContField);

    ASSERT_EQ(runToDoFields(), TStepResult::Done);
    EXPECT_EQ(toDoFields(db2()), QStringList{});
    // (ALICE sees her own records only, through the view.)
    EXPECT_EQ(Count(db2(), "select count(*) from SyncInfoView where idDatabase=24"), 0);
    EXPECT_EQ(part().side(TSyncSide::DB2).skipped[int(TSkipReason::NoRight)], 1);

    // With the right the next run creates it.
    side2.login.clear();
    side2.open(location());
    ASSERT_EQ(runToDoFields(), TStepResult::Done);
    EXPECT_EQ(toDoFields(db2()), QStringList{"Only in one:0"});
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::ToDoFields), 1);
}

// Parameterised tests belong to the suite they are written for, so this runs the rights test
// without repeating the inherited fixture's own tests.
KIVO_INSTANTIATE_EMBEDDED(FieldRightsSyncTest);

class PassEntryFieldSyncTest : public SyncTest {};

TEST_P(PassEntryFieldSyncTest, BuiltInsPairByIdUserFieldsByName) {
    // Renames a built-in field in DB2 alone and dates it 2012. Its names now differ, so only
    // pairing by ID can bring "Login" to field 802 in DB1.
    Exec(db2(), "update PassEntryFields set Name='Login',LastChanged='2012-01-01' where idField=802");
    Exec(db1(),
         "insert into PassEntryFields (idField,LastChanged,Enabled,Name,DefFieldIndex) "
         "values(1200,'2010-01-01',1,'PIN',9)");
    Exec(db2(),
         "insert into PassEntryFields (idField,LastChanged,Enabled,Name,DefFieldIndex) "
         "values(3400,'2010-01-01',1,'PIN',9)");
    summary = TSyncSummary();
    {
        TSyncRun run(db1(), side1.rights, db2(), side2.rights, dirBoth, defaultOptions(), summary);
        TPassEntryFieldList list1(db1(), side1.rights);
        TPassEntryFieldList list2(db2(), side2.rights);
        ASSERT_EQ(AutoSyncPassEntryFields(run, list1, list2), TStepResult::Done);
    }
    EXPECT_EQ(Scalar(db1(), "select Name from PassEntryFields where idField=802"), "Login");
    EXPECT_EQ(partnerInDB1(db2(), SyncCode::PassEntryFields, 3400), 1200);
    // An untouched built-in field gets a record too, with the same ID on both sides.
    EXPECT_EQ(partnerInDB1(db2(), SyncCode::PassEntryFields, 801), 801);
    // A match by ID alone would miss 1200 and 3400 and leave DB1 with a second "PIN".
    EXPECT_EQ(Count(db1(), "select count(*) from PassEntryFields where Name='PIN'"), 1);
}

KIVO_INSTANTIATE_EMBEDDED(PassEntryFieldSyncTest);

class ContactFieldSyncTest : public SyncTest {};

TEST_P(ContactFieldSyncTest, AUserAddressTravelsWhole) {
    // An address is five consecutive rows of type 7: the head, 5000, has the name, and the
    // components 5001 to 5004 have empty ones.
    for (int i = 0; i < 5; ++i)
        Exec(db2(),
             QStringLiteral("insert into ContactFields (idField,LastChanged,Enabled,Name,GrIndex,FieldType,"
                            "TaskCategory,ShowAtBottom,DefFieldIndex) values(%1,'2010-01-01',1,'%2',0,7,-1,0,%3)")
                 .arg(5000 + i)
                 .arg(i == 0 ? "Cottage" : "")
                 .arg(60 + i));
    summary = TSyncSummary();
    {
        TSyncRun run(db1(), side1.rights, db2(), side2.rights, dirBoth, defaultOptions(), summary);
        TContactFieldList list1(db1(), side1.rights, /*Group=*/false);
        TContactFieldList list2(db2(), side2.rights, /*Group=*/false);
        ASSERT_EQ(AutoSyncContactField(run, list1, list2), TStepResult::Done);
    }
    const int32_t head = fieldId(db1(), "ContactFields", "Cottage");
    ASSERT_GE(head, kFirstUserFieldID);
    EXPECT_NE(head, 5000);
    // The components have no name to search by, so they are counted by position. The range
    // includes both ends, head to head + 4, and a count of 5 shows that the new IDs follow one
    // another without a gap.
    EXPECT_EQ(Count(db1(), QStringLiteral("select count(*) from ContactFields where idField between %1 and %2 and "
                                          "FieldType=7 and Enabled=1")
                               .arg(head)
                               .arg(head + 4)),
              5);
    // One record, for the head: the components follow it.
    EXPECT_EQ(partnerInDB1(db2(), SyncCode::ContactFields, 5000), head);
    EXPECT_EQ(Count(db2(), "select count(*) from SyncInfo where idDatabase=1 and idRecord between 5001 and 5004"), 0);
}

TEST_P(ContactFieldSyncTest, AOneWayRunRemovesWhatTheSourceLacksAndPairsByType) {
    // Each arg call fills the lowest marker left, so the order is ID, name, type.
    const QString field =
        "insert into ContactFields (idField,LastChanged,Enabled,Name,GrIndex,FieldType,"
        "TaskCategory,ShowAtBottom,DefFieldIndex) values(%1,'2010-01-01',1,'%2',0,%3,-1,0,70)";
    Exec(db1(), field.arg(1500).arg("Pet").arg(int(ftText)));
    Exec(db2(), field.arg(2500).arg("Pet").arg(int(ftText)));
    Exec(db2(), field.arg(2600).arg("Pet").arg(int(ftDate)));  // same name, other type: another field
    Exec(db2(), field.arg(2700).arg("Hobby").arg(int(ftText)));
    summary = TSyncSummary();
    {
        TSyncRun run(db1(), side1.rights, db2(), side2.rights, dirTo2, defaultOptions(), summary);
        TContactFieldList list1(db1(), side1.rights, /*Group=*/false);
        TContactFieldList list2(db2(), side2.rights, /*Group=*/false);
        ASSERT_EQ(AutoSyncContactField(run, list1, list2), TStepResult::Done);
    }
    // IDs from 1000 leave out the built-in fields. The one left is 2500, paired with 1500; 2600
    // and 2700 have no partner in DB1 and make up the two deletions checked below, although no
    // earlier run had recorded them.
    EXPECT_EQ(Count(db2(), "select count(*) from ContactFields where idField>=1000"), 1);
    EXPECT_EQ(partnerInDB1(db2(), SyncCode::ContactFields, 2500), 1500);
    EXPECT_EQ(Count(db1(), "select count(*) from ContactFields where idField>=1000"), 1);  // the source as it was
    EXPECT_EQ(summary.kind(TSyncKindId::Contacts).findPart("contactFields")->side(TSyncSide::DB2).deleted, 2);
}

KIVO_INSTANTIATE_EMBEDDED(ContactFieldSyncTest);
