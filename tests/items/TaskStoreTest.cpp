// Calendar tasks against real databases: every column, the reminder set and the field values
// written and read back on both backends; the category rule, the loads of the task lists and rows
// that other programs wrote on the embedded engine.

#include "ItemsDatabase.h"
#include "TestDates.h"
#include "db/ConnectedUser.h"
#include "db/DatabaseError.h"
#include "items/FieldData.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"
#include "items/TCategory.h"
#include "items/TReminder.h"
#include "items/TReminderList.h"
#include "items/TTask.h"
#include "items/TTaskField.h"
#include "items/TTaskList.h"
#include "items/UserAccess.h"
#include "shell/KivoError.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Offers tasks that are ready to store and readers that go straight to the Tasks table, so that a
// test can tell what was written from what an object merely remembers.
class TaskStoreTest : public ItemsDatabaseTest {
protected:
    // Every test starts at 18:00 on 29 July 2024. A task stamped on its store carries exactly this
    // LastChanged until a test moves the clock.
    TaskStoreTest() : clock_(day("2024-07-29") + 0.75) {}

    // Nothing is written yet. An end equal to the start is allowed and makes a task without
    // duration.
    TTask* newTask(TTaskList& list, const QString& title, double start, double end) {
        TTask* task = list.AddNew();
        task->SetAccess(kAllAccess);  // new items on a server start private
        task->SetTitle(title);
        task->SetStartTime(start);
        task->SetEndTime(end);
        return task;
    }
    // Reads the stored stamp, not the one in the object, to show whether a store really touched
    // the row.
    double lastChangedOf(int64_t id) {
        return db_.ReadFieldAsDateTime("select LastChanged from Tasks where idTask=:P0", id);
    }
    // Counts all rows whatever their status or owner, so an unwanted second insert cannot hide.
    int taskRows() { return readInt("select count(*) from Tasks"); }

    // Belongs to the fixture, which is built anew for each test, so every test begins at the same
    // time again.
    TScopedClock clock_;
};

// What the server does not change: the category rule, rows of other programs, the loads.
class TaskListTest : public TaskStoreTest {};

}  // namespace

// Gives the columns values that differ from their defaults, stores the task, and compares a
// freshly loaded object with what was set.
TEST_P(TaskStoreTest, EveryColumnReadsBackAsWritten) {
    // A formatted text longer than the TEXT column, split inside a two-byte character, with a link.
    QString body = QStringLiteral("<b>Agenda</b> <a href=\"kivo://Elsewhere/contacts/5\">Ann</a>\r\n");
    // Measured in UTF-8 bytes, not characters, because the column limit counts bytes. Each round
    // adds eight bytes, as the two special letters take two each.
    while (body.toUtf8().size() < 2600)
        body += QString::fromUtf8("Grüße ");
    // 0.375 and 0.0625 are exact binary fractions, so the times can be compared with EXPECT_EQ
    // after the round trip.
    const double start = day("2024-08-05") + 0.375;

    TTaskList list(db_, rights_);
    TTask* task = newTask(list, "Meet <Ann>", start, start + 0.0625);
    task->SetTextHTML(body);
    task->SetLocation(QString::fromUtf8("Café"));
    task->SetPriority(-2);
    task->SetCompletion(40);
    task->SetExclusive(true);
    task->SetidContact(0x0000000000000123LL);
    task->SetidField(42);
    // The blank after the comma is dropped on the way: the stored form checked below is
    // "work,travel".
    task->SetTags("work, travel");
    task->Category().SetidCategory(3);
    task->Reminder().SetTime(start - 1);
    task->Reminder().SetMessageText(QString::fromUtf8("Bring the Käse"));
    task->SetCreated(day("2024-01-02") + 0.5);
    task->SetLastChanged(day("2024-07-01") + 0.25);
    // A category that counts as changed makes the store stamp the task with the current time.
    // Without this line the LastChanged set just above would be lost.
    task->Category().ClearModified();
    task->Store(false);
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_FALSE(task->Modified());

    const int64_t id = task->idItem();
    // The first column is filled to its 2000 bytes, even where that cuts a character in two; the
    // remainder goes to Text2. Only the two joined together are valid text again.
    EXPECT_EQ(readInt(QString("select octet_length(Text) from Tasks where idTask=%1").arg(id)), 2000);
    // In the stored text the address of the link is replaced by the number of its row in Links.
    // The expected size is therefore the body less the address plus the digits of that number.
    EXPECT_EQ(readInt(QString("select octet_length(Text) + octet_length(Text2) from Tasks where idTask=%1").arg(id)),
              body.toUtf8().size() - QByteArray("kivo://Elsewhere/contacts/5").size() +
                  QByteArray::number(task->Links()->At(0).idLink).size());
    EXPECT_EQ(readInt(QString("select count(*) from Links where idItem=%1").arg(id)), 1);

    TTaskList loaded(db_, rights_);
    loaded.LoadAll();
    ASSERT_EQ(loaded.Count(), 1);
    TTask* back = loaded.Get(0);
    EXPECT_EQ(back->idItem(), id);
    // A task outside any series has parent 0, whereas a series master is its own parent.
    EXPECT_EQ(back->idParent(), 0);
    EXPECT_EQ(back->Subject(), "Meet <Ann>");
    EXPECT_EQ(back->SubjectHTML(), "Meet &lt;Ann&gt;");
    EXPECT_EQ(back->TextHTML(), body) << "links expanded again";
    EXPECT_EQ(back->Location(), QString::fromUtf8("Café"));
    EXPECT_EQ(back->StartTime(), start);
    EXPECT_EQ(back->EndTime(), start + 0.0625);
    EXPECT_EQ(back->Priority(), -2);
    EXPECT_EQ(back->Completion(), 40);
    EXPECT_TRUE(back->Exclusive());
    EXPECT_FALSE(back->AllDay());
    EXPECT_EQ(back->Repeating(), 0);
    EXPECT_EQ(back->Completed(), 0);
    EXPECT_EQ(back->idContact(), 0x123);
    EXPECT_EQ(back->idField(), 42);
    EXPECT_EQ(back->StoredTags(), "work,travel");
    EXPECT_EQ(back->Category().idCategory(), 3);
    EXPECT_EQ(back->Created(), day("2024-01-02") + 0.5);
    EXPECT_EQ(back->LastChanged(), day("2024-07-01") + 0.25);
    EXPECT_EQ(back->Reminder().Time(), start - 1);
    EXPECT_EQ(back->Reminder().MessageText(), QString::fromUtf8("Bring the Käse"));
    EXPECT_EQ(back->ReadAccess(), kAllAccess);
    EXPECT_FALSE(back->Modified());
    EXPECT_FALSE(back->Category().Modified()) << "reading the category stamps nothing";

    // Stored again without a change: nothing is written.
    exec(QString("update Tasks set Location='outside' where idTask=%1").arg(id));
    loaded.Store(false);
    EXPECT_EQ(db_.ReadFieldAsString(QString("select Location from Tasks where idTask=%1").arg(id)), "outside");

    // An all-day task that is complete.
    TTask* holiday = newTask(list, "Holiday", day("2024-08-10"), day("2024-08-12"));
    holiday->SetAllDay(true);
    // Only the time of completion is set. The completion of 100 percent expected below has to
    // follow from it.
    holiday->SetCompleted(day("2024-08-12") + 0.5);
    holiday->Store(false);
    TTaskList again(db_, rights_);
    again.Load(QString::number(holiday->idItem()));
    ASSERT_EQ(again.Count(), 1);
    EXPECT_TRUE(again.Get(0)->AllDay());
    EXPECT_EQ(again.Get(0)->Completion(), 100);
    EXPECT_EQ(again.Get(0)->Completed(), day("2024-08-12") + 0.5);
    // The end of an all-day task reads back as the day that was set, neither moved to the end of
    // that day nor to the next.
    EXPECT_EQ(again.Get(0)->EndTime(), day("2024-08-12"));
}

// Checks that reading a category, found or not, is not taken for a change. Otherwise a task that
// names a missing category would get a new LastChanged with every store.
TEST_P(TaskListTest, ACategoryWithoutItsRowDoesNotRestampTheTask) {
    exec(
        "insert into Categories (idCategory,LastChanged,Name,Color,CategoryIndex) "
        "values(150,'2024-01-01','Work',255,9)");
    TTaskList list(db_, rights_);
    TTask* orphan = newTask(list, "orphan", day("2024-08-01"), day("2024-08-01") + 0.1);
    orphan->Category().SetidCategory(777);  // no such row
    TTask* work = newTask(list, "work", day("2024-08-02"), day("2024-08-02") + 0.1);
    work->Category().SetidCategory(150);
    list.Store(false);
    EXPECT_EQ(lastChangedOf(orphan->idItem()), day("2024-07-29") + 0.75) << "a category set is a change";

    // From here on a needless stamp would show as 1 September instead of 29 July.
    clock_.Set(day("2024-09-01"));
    TTaskList loaded(db_, rights_);
    loaded.LoadAll();
    TTask* orphanBack = loaded.FindTask(orphan->idItem());
    TTask* workBack = loaded.FindTask(work->idItem());
    ASSERT_TRUE(orphanBack && workBack);
    EXPECT_EQ(orphanBack->Category().idCategory(), 777) << "kept as it is";
    EXPECT_FALSE(orphanBack->Category().Modified());
    EXPECT_FALSE(orphanBack->Modified());
    // Name and colour come from the row in Categories, which shows that the category was really
    // looked up before the check that it is unmodified.
    EXPECT_EQ(workBack->Category().Name(), "Work");
    EXPECT_EQ(workBack->Category().Color(), 255);
    EXPECT_FALSE(workBack->Category().Modified());

    // Neither task has changed since the load, so this store must leave both the stamp and the
    // dangling category number alone.
    loaded.Store(false);
    EXPECT_EQ(lastChangedOf(orphan->idItem()), day("2024-07-29") + 0.75) << "not re-stamped at every store";
    EXPECT_EQ(readInt(QString("select Category from Tasks where idTask=%1").arg(orphan->idItem())), 777);

    // A category chosen since the load is a change, stamped when the task is written.
    workBack->Category().SetidCategory(3);
    loaded.Store(false);
    EXPECT_EQ(lastChangedOf(work->idItem()), day("2024-09-01"));
    EXPECT_EQ(readInt(QString("select Category from Tasks where idTask=%1").arg(work->idItem())), 3);
    // The store clears the mark, so the next one does not stamp the task again.
    EXPECT_FALSE(workBack->Category().Modified());
}

// The table a row came from decides what it is, not the kind in its ID. Deciding by the ID would
// treat the row as a to-do and miss it on update.
TEST_P(TaskListTest, ARowIsATaskWhateverKindItsIDNames) {
    // Another program wrote a task whose ID carries the to-do kind in its top byte.
    const int64_t id = (int64_t(itToDo) << 56) | 0x123456;
    exec(QString("insert into Tasks (idTask,idParent,ReadAccess,WriteAccess,Title,StartTime,EndTime,Repeating,"
                 "Completion) values(%1,0,-1,-1,'foreign','2024-08-01 10:00','2024-08-01 11:00',0,-1)")
             .arg(id));
    TTaskList list(db_, rights_);
    list.LoadAll();
    ASSERT_EQ(list.Count(), 1);
    TTask* task = list.Get(0);
    EXPECT_EQ(task->TableKind(), itTask);
    EXPECT_EQ(task->Subject(), "foreign");
    task->SetTitle("changed");
    task->Store(false);  // an update of its row, not a second insert
    EXPECT_EQ(taskRows(), 1);
    EXPECT_EQ(db_.ReadFieldAsString(QString("select Title from Tasks where idTask=%1").arg(id)), "changed");

    // The same for an object that does not know its row is stored.
    TTaskList other(db_, rights_);
    TTask* twin = newTask(other, "twin", day("2024-08-01"), day("2024-08-01"));
    // The object was made as a new task and is then given the ID of an existing row. Its store has
    // to notice the row and update it, as a second insert with that ID would be wrong.
    twin->SetidItem(id);
    twin->Store(false);
    EXPECT_EQ(taskRows(), 1);
    EXPECT_EQ(db_.ReadFieldAsString(QString("select Title from Tasks where idTask=%1").arg(id)), "twin");
}

// Another program's row with NULL columns, changed in its title here: every column the change did
// not touch is NULL as before (not 0 or an empty text), and a copy that takes the row's NULLs
// writes them too.
TEST_P(TaskListTest, NullColumnsOfAnotherProgramsRowStayNull) {
    const int64_t id = CreateID(itTask);
    exec(QString("insert into Tasks (idTask,ReadAccess,WriteAccess,Title) values(%1,-1,-1,'bare')").arg(id));
    const auto nullColumns = [this](int64_t task) {
        TSQL* query = db_.PrepareReadSQL(QStringLiteral("select * from Tasks where idTask=:P0"));
        TSQLCloser closer(query);
        query->SetInt64(0, task);
        query->ExecQuery();
        QStringList names;
        for (int c = 0; !query->Eof() && c < query->FieldCount(); ++c)
            if (query->IsNull(c))
                names << query->FieldName(c);
        return names;
    };
    QStringList before = nullColumns(id);
    for (const char* column : {"LOCATION", "TEXT", "TEXT2", "IDCONTACT", "FIELDSDATA", "STARTTIME", "COMPLETION"})
        ASSERT_TRUE(before.contains(QLatin1String(column))) << column;

    TTaskList list(db_, rights_);
    list.LoadAll();
    ASSERT_EQ(list.Count(), 1);
    TTask* task = list.Get(0);
    task->SetTitle("renamed");
    task->Store(false);
    before.removeAll("LASTCHANGED");  // stamped by the change
    EXPECT_EQ(nullColumns(id).join(','), before.join(','));

    TTaskList other(db_, rights_);
    TTask* copy = other.AddNew();
    copy->Assign(*task, /*FullCopy=*/false);
    copy->CopyNullsFrom(*task);
    copy->Store(false);
    before.removeAll("CREATED");  // a copy that is not a full one is made now
    EXPECT_EQ(nullColumns(copy->idItem()).join(','), before.join(','));
}

// Sets up one task for each edge of the filters; each load below must pick exactly those that
// belong to it.
TEST_P(TaskListTest, LoadsOfTheTaskLists) {
    TTaskList list(db_, rights_);
    const double d = day("2024-08-01");
    // Relative to midnight of 1 August the window used below runs from 6:00 (0.25) to 18:00
    // (0.75). This task, 9:00 to 12:00, lies well inside.
    TTask* morning = newTask(list, "morning", d + 0.375, d + 0.5);
    TTask* pointAtFrom = newTask(list, "point at from", d + 0.25, d + 0.25);
    TTask* endsAtFrom = newTask(list, "ends at from", d + 0.125, d + 0.25);
    TTask* startsAtTo = newTask(list, "starts at to", d + 0.75, d + 0.875);
    TTask* busy = newTask(list, "busy", d + 2, d + 2.1);
    busy->SetExclusive(true);
    TTask* anniversary = newTask(list, "birthday", d + 5, d + 6);
    anniversary->SetidContact(0x77);
    anniversary->SetidField(9);
    TTask* hidden = newTask(list, "private", d + 0.4, d + 0.45);
    // No access for others makes the task private. Its owner still gets it in the window until
    // LoadPrivate is switched off.
    hidden->SetAccess(0);
    TTask* trashed = newTask(list, "trashed", d + 0.4, d + 0.45);
    list.Store(false);
    // Moved to the trash by SQL, so the loads are tested apart from the delete code.
    exec(QString("update Tasks set Status=1 where idTask=%1").arg(trashed->idItem()));

    TTaskList window(db_, rights_);
    window.LoadTimeInterval(d + 0.25, d + 0.75, TItemTypes{itTask});
    QStringList titles;
    for (int i = 0; i < window.Count(); ++i)
        titles.append(window.Get(i)->Subject());
    // The order of the loaded tasks is not part of this check, so the titles are sorted first.
    titles.sort();
    EXPECT_EQ(titles, QStringList({"morning", "point at from", "private"}))
        << "a task ending at the window's start counts only without a duration; one starting at its end not";

    // Switched off on the same list and loaded again: the count falls from 3 to 2, so
    // LoadTimeInterval replaces the old content instead of adding to it.
    window.LoadPrivate = false;
    window.LoadTimeInterval(d + 0.25, d + 0.75, TItemTypes{itTask});
    EXPECT_EQ(window.Count(), 2);

    TTaskList exclusive(db_, rights_);
    exclusive.LoadExclusive();
    ASSERT_EQ(exclusive.Count(), 1);
    EXPECT_EQ(exclusive.Get(0)->idItem(), busy->idItem());

    TTaskList birthdays(db_, rights_);
    // Contact and field must both match; the same contact with field 8 finds nothing.
    birthdays.LoadForContactField(0x77, 9);
    ASSERT_EQ(birthdays.Count(), 1);
    EXPECT_EQ(birthdays.Get(0)->idItem(), anniversary->idItem());
    birthdays.LoadForContactField(0x77, 8);
    EXPECT_EQ(birthdays.Count(), 0);

    // Load by IDs appends; the trash list sees only the trash.
    TTaskList byID(db_, rights_);
    // Blanks around the IDs are accepted. The ID of the trashed task is passed over, since a
    // normal list does not show the trash.
    byID.Load(QString("%1, %2").arg(morning->idItem()).arg(trashed->idItem()));
    ASSERT_EQ(byID.Count(), 1);
    byID.Load(QString::number(endsAtFrom->idItem()), TItemTypes{itTask});
    EXPECT_EQ(byID.Count(), 2);
    TTaskList trash(db_, rights_, /*Deleted=*/true);
    trash.LoadAll();
    ASSERT_EQ(trash.Count(), 1);
    EXPECT_EQ(trash.Get(0)->idItem(), trashed->idItem());

    // An ID list with anything but integers is refused before any SQL runs.
    const int64_t before = db_.ExecutedStatements();
    EXPECT_THROW(byID.Load("1,2) or (1=1"), EKivoError);
    EXPECT_THROW(byID.DeleteItems("1;drop", true, false), EKivoError);
    EXPECT_EQ(db_.ExecutedStatements(), before);
    EXPECT_EQ(byID.Count(), 2);
    (void)pointAtFrom;
    (void)startsAtTo;
}

// Follows the reminders of one task through load, copy, repeated copy, change and completion. What
// a user did with a reminder stays with the original rows.
TEST_P(TaskStoreTest, TheReminderSetMovesWholeAndPerUserStateNever) {
    TTaskList list(db_, rights_);
    TTask* source = newTask(list, "source", day("2024-08-10") + 0.5, day("2024-08-10") + 0.6);
    TReminderList& reminders = source->Reminders();
    TReminder* first = reminders.AddNew();
    first->SetTime(day("2024-08-09") + 0.5);
    first->SetMessageText("one day before");
    TReminder* second = reminders.AddNew();
    second->SetTime(day("2024-08-10") + 0.45);
    second->SetSoundType(2);
    list.Store(false);
    // The connected user dismissed the first reminder: the row's reminder is the second one.
    exec(QString("insert into ReminderUserData (idReminder,idUser,ShowTime,Status,RemindIn) values(%1,%2,null,1,0)")
             .arg(first->idReminder())
             .arg(rights_.CurrentUserID));

    TTaskList loaded(db_, rights_);
    loaded.LoadAll();
    TTask* back = loaded.FindTask(source->idItem());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Reminder().Time(), day("2024-08-10") + 0.45) << "the first active reminder";
    // Reminder() gives one reminder chosen for the connected user, while Reminders() must also
    // return the dismissed one. A copy made from the first alone would lose it.
    EXPECT_EQ(back->Reminders().Count(), 2) << "the whole set";

    // A copy takes the whole set, with rows of its own and no per-user state.
    TTask* copy = newTask(loaded, "copy", 0, 0);
    // Copies the content into a task that keeps its own ID, so the reminders need new rows under
    // that ID.
    copy->Assign(*back, false);
    copy->SetLastChanged(back->LastChanged());
    copy->Store(false);
    EXPECT_EQ(readInt(QString("select count(*) from Reminders where idTask=%1").arg(copy->idItem())), 2);
    // The join reaches ReminderUserData only through the copy's reminders, so the dismissal of the
    // original does not count here.
    EXPECT_EQ(readInt(QString("select count(*) from ReminderUserData U join Reminders R on R.idReminder=U.idReminder "
                              "where R.idTask=%1")
                          .arg(copy->idItem())),
              0);

    // Copied again with an equal set: the rows stay as they are.
    const int64_t firstRow = readInt64(
        QString("select first 1 idReminder from Reminders where idTask=%1 order by ShowTime").arg(copy->idItem()));
    TTaskList reloaded(db_, rights_);
    reloaded.LoadAll();
    TTask* copyBack = reloaded.FindTask(copy->idItem());
    copyBack->Assign(*back, false);
    copyBack->Store(false);
    EXPECT_EQ(
        readInt64(
            QString("select first 1 idReminder from Reminders where idTask=%1 order by ShowTime").arg(copy->idItem())),
        firstRow);

    // A different set replaces the destination's.
    back->Reminders().Get(1)->SetTime(day("2024-08-10") + 0.4);
    copyBack->Assign(*back, false);
    copyBack->Store(false);
    EXPECT_EQ(
        db_.ReadFieldAsDateTime(QString("select max(ShowTime) from Reminders where idTask=%1").arg(copy->idItem())),
        day("2024-08-10") + 0.4);
    // Still two: the new set takes the place of the old one rather than being added to it.
    EXPECT_EQ(readInt(QString("select count(*) from Reminders where idTask=%1").arg(copy->idItem())), 2);

    // Completing a task removes its reminders.
    copyBack->SetCompletion(100);
    copyBack->Store(false);
    EXPECT_EQ(readInt(QString("select count(*) from Reminders where idTask=%1").arg(copy->idItem())), 0);
    EXPECT_EQ(readInt(QString("select count(*) from Reminders where idTask=%1").arg(source->idItem())), 2);
}

// The reminder sets of a loaded list are read together on first use: each item gets exactly the
// rows its own load would read, in time order, also an item whose row shows none of them; items
// loaded afterwards and items never stored get theirs as before.
TEST_P(TaskStoreTest, TheReminderSetsOfAListAreReadTogether) {
    TTaskList list(db_, rights_);
    const double start = day("2024-08-10") + 0.5;
    TTask* two = newTask(list, "two", start, start + 0.1);
    for (double before : {0.25, 1.0}) {
        TReminder* reminder = two->Reminders().AddNew();
        reminder->SetTime(start - before);
        reminder->SetMessageText(QString("%1 before").arg(before));
    }
    TTask* dismissed = newTask(list, "dismissed", start, start + 0.1);
    TReminder* only = dismissed->Reminders().AddNew();
    only->SetTime(start - 0.5);
    TTask* none = newTask(list, "none", start, start + 0.1);
    list.Store(false);
    exec(QString("insert into ReminderUserData (idReminder,idUser,ShowTime,Status,RemindIn) values(%1,%2,null,1,0)")
             .arg(only->idReminder())
             .arg(rights_.CurrentUserID));

    TTaskList loaded(db_, rights_);
    loaded.LoadAll();
    const int64_t before = db_.ExecutedStatements();
    TReminderList& twoBack = loaded.FindTask(two->idItem())->Reminders();
    TReminderList& dismissedBack = loaded.FindTask(dismissed->idItem())->Reminders();
    TReminderList& noneBack = loaded.FindTask(none->idItem())->Reminders();
    EXPECT_EQ(db_.ExecutedStatements() - before, 1) << "one query for the list";
    ASSERT_EQ(twoBack.Count(), 2);
    EXPECT_EQ(twoBack.Get(0)->Time(), start - 1.0) << "in time order";
    EXPECT_EQ(twoBack.Get(0)->MessageText(), "1 before");
    EXPECT_EQ(twoBack.Get(1)->Time(), start - 0.25);
    EXPECT_EQ(dismissedBack.Count(), 1) << "the whole set, also what the row does not show";
    EXPECT_EQ(noneBack.Count(), 0);
    EXPECT_FALSE(twoBack.Modified());

    // Read at the first use of the list loaded later.
    TTask* later = newTask(list, "later", start, start + 0.1);
    later->Reminders().AddNew()->SetTime(start - 2);
    list.Store(false);
    loaded.Load(QString::number(later->idItem()));
    EXPECT_EQ(loaded.FindTask(later->idItem())->Reminders().Count(), 1);
    // A new item has no rows to read: what the row reminder holds is its set.
    TTask* fresh = newTask(loaded, "fresh", start, start + 0.1);
    EXPECT_EQ(fresh->Reminders().Count(), 0);
}

// Field values are stored as records under a field number, and those numbers differ between
// databases. A copy therefore has to match the fields by name.
TEST_P(TaskStoreTest, FieldValuesReadBackAndTravelByName) {
    TTaskList list(db_, rights_);
    TTaskFieldList& fields = list.Fields();
    // AddField returns a position in the list, negative on failure, not the field's ID. The two
    // are easy to mix up, since some calls below take one and some the other.
    const int room = fields.AddField("Room", 0);
    const int due = fields.AddField("Due", 0);
    ASSERT_GE(room, 0);
    ASSERT_GE(due, 0);
    fields.Get(due)->SetFieldType(ftDate);
    fields.Store(false);
    // The IDs are read after the definitions are stored; the values must refer to these.
    const int32_t roomID = fields.Get(room)->idField();
    const int32_t dueID = fields.Get(due)->idField();

    TTask* task = newTask(list, "with fields", day("2024-08-01"), day("2024-08-01"));
    task->SetFieldByID(roomID, "B\t12");
    // Takes the value in its stored form, a plain number for the date field, whereas SetFieldByID
    // above tidies its text and turns the tab into a space.
    task->SetStoredField(dueID, "45500");
    EXPECT_EQ(task->FieldValues().Get(roomID), "B 12") << "a task value is one line";
    const QString longValue(1500, QLatin1Char('x'));
    TTask* wide = newTask(list, "wide", day("2024-08-02"), day("2024-08-02"));
    wide->SetFieldByID(roomID, longValue);
    list.Store(false);
    // Each value follows a head that carries its field and its length, 4 for "B 12" and 5 for
    // "45500", with nothing between the records.
    EXPECT_EQ(db_.ReadFieldAsString(QString("select FieldsData from Tasks where idTask=%1").arg(task->idItem())),
              QString::fromLatin1(FieldRecordHead(roomID, 4) + "B 12" + FieldRecordHead(dueID, 5) + "45500"));
    EXPECT_EQ(readInt(QString("select octet_length(FieldsData) from Tasks where idTask=%1").arg(wide->idItem())), 1000);
    // The record is a head of 12 bytes and 1500 of text, 1512 in all. The first column takes 1000,
    // so 512 are left for FieldsData2.
    EXPECT_EQ(readInt(QString("select octet_length(FieldsData2) from Tasks where idTask=%1").arg(wide->idItem())),
              1500 + 12 - 1000);

    TTaskList loaded(db_, rights_);
    loaded.LoadAll();
    EXPECT_EQ(loaded.FindTask(task->idItem())->FieldValues(), task->FieldValues());
    EXPECT_EQ(loaded.FindTask(task->idItem())->Field(room), "B 12");
    EXPECT_EQ(loaded.FindTask(wide->idItem())->FieldByID(roomID), longValue);

    // Into another database: "Room" exists there under another ID, "Due" does not and is taken
    // over; the values keep their stored form.
    const QString otherName = location().newDatabase("other.kivo");
    TDB other;
    location().setLogin(other);
    other.Open(otherName);
    TUserRights otherRights = ReadConnectedUserRights(other);
    TTaskList destination(other, otherRights);
    // Stored before "Room", so that "Room" gets a different ID here than in the first database.
    // With equal IDs a copy by number would pass unnoticed.
    destination.Fields().AddField("Spare", 0);
    const int otherRoom = destination.Fields().AddField("Room", 0);
    destination.Fields().Store(false);
    TTask* copy = newTask(destination, "", 0, 0);
    copy->Assign(*loaded.FindTask(task->idItem()), false);
    EXPECT_EQ(copy->DroppedFieldValues(), 0);
    const int32_t otherRoomID = destination.Fields().Get(otherRoom)->idField();
    EXPECT_NE(otherRoomID, roomID);
    EXPECT_EQ(copy->FieldValues().Get(otherRoomID), "B 12");
    const int otherDue = destination.Fields().IndexOfFieldByName("Due");
    ASSERT_GE(otherDue, 0);
    // The definition is taken over with its type, not only its name; otherwise 45500 would turn
    // from a date into plain text.
    EXPECT_EQ(destination.Fields().Get(otherDue)->GetFieldType(), ftDate);
    EXPECT_EQ(copy->FieldValues().Get(destination.Fields().Get(otherDue)->idField()), "45500");
    EXPECT_EQ(copy->FieldValues().Count(), 2);

    // Without the right to add definitions the value of a missing one is dropped and counted.
    TUserRights limited = otherRights;
    limited.NoEditContField = true;
    // Full access is on as well, so the refusal below shows that it does not override
    // NoEditContField.
    limited.CurrentFullAccess = true;
    // A fresh list reads the definitions from the database. "Due" is not among them, because the
    // earlier copy added it only after the definitions of that list had been stored.
    TTaskList refusing(other, limited);
    TTask* refused = newTask(refusing, "", 0, 0);
    refused->Assign(*loaded.FindTask(task->idItem()), false);
    EXPECT_EQ(refused->DroppedFieldValues(), 1);
    EXPECT_EQ(refused->FieldValues().Count(), 1) << "Room exists there; Due was refused";
    other.Close();
}

TEST_P(TaskListTest, FieldDataOfAForeignRowAndValuesTooLong) {
    // A row whose ID names a to-do keeps its field data unread and writes it back byte for byte.
    const int64_t id = (int64_t(itToDo) << 56) | 0x99;
    exec(QString("insert into Tasks (idTask,idParent,ReadAccess,WriteAccess,Title,Repeating,Completion,FieldsData) "
                 "values(%1,0,-1,-1,'foreign',0,-1,'000003E9zzzznot a record')")
             .arg(id));
    TTaskList list(db_, rights_);
    list.LoadAll();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Get(0)->FieldValues().Unparsed());
    // Gives the store a reason to write the row. The field data must pass through that write
    // untouched.
    list.Get(0)->SetTitle("renamed");
    list.Store(false);
    EXPECT_EQ(db_.ReadFieldAsString(QString("select FieldsData from Tasks where idTask=%1").arg(id)),
              "000003E9zzzznot a record");

    // A value longer than a record can hold is refused before anything is written.
    const int field = list.Fields().AddField("Notes", 0);
    list.Fields().Store(false);
    TTask* task = newTask(list, "too long", day("2024-08-01"), day("2024-08-01"));
    task->SetFieldByID(list.Fields().Get(field)->idField(), QString(70000, QLatin1Char('y')));
    // The text of 70000 characters is not cut to fit: the whole store fails, so the user does not
    // lose the end of it unnoticed.
    EXPECT_THROW(list.Store(false), EFieldValueTooLong);
    // Only the foreign row is left, so no half-written task stays behind.
    EXPECT_EQ(taskRows(), 1);
    EXPECT_FALSE(db_.InTransaction(1)) << "the store's transaction was rolled back";
}

KIVO_INSTANTIATE_BACKENDS(TaskStoreTest);
// The derived fixture is a test suite of its own, and its TEST_P bodies run only because it is
// instantiated here.
KIVO_INSTANTIATE_EMBEDDED(TaskListTest);
