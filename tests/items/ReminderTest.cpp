// Reminders against real databases: a reminder list of an item, reminders without a time, the
// stamping of the owning item, and the yearly reminders of a contact date field.

#include "ItemsDatabase.h"
#include "TestDates.h"
#include "TestGroupKind.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"
#include "items/TContFieldReminder.h"
#include "items/TReminderList.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Each test starts with one stored group, owner_, and hangs its reminders on it. Results are
// checked twice where it matters: through the model, and by counting rows with plain SQL, so a
// fault in loading cannot hide one in storing.
class ReminderTest : public ItemsDatabaseTest {
protected:
    void SetUp() override {
        ItemsDatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before db_ is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        groups_ = std::make_unique<TTestGroupList>(db_, rights_);
        owner_ = groups_->AddNew();
        owner_->SetAccess(kAllAccess);
        owner_->SetSubject("owner");
        owner_->Store(false);
    }
    int reminderRows() {
        return readInt(QString("select count(*) from Reminders where idTask=%1").arg(owner_->idItem()));
    }

    std::unique_ptr<TTestGroupList> groups_;
    // Comes from groups_ and is never deleted here, so it may be used only while groups_ lives.
    TTestGroup* owner_ = nullptr;
};

}  // namespace

TEST_P(ReminderTest, AListIsStoredAndLoadedInTimeOrder) {
    TReminderList reminders(owner_);
    // Deliberately out of order: 3 May noon, 1 May 06:00, 2 May midnight. Sorted by time, the
    // indexes come back as 1, 2, 0.
    const double times[] = {day(2026, 5, 3) + 0.5, day(2026, 5, 1) + 0.25, day(2026, 5, 2)};
    for (int i = 0; i < 3; ++i) {
        TReminder* reminder = reminders.AddNew();
        reminder->SetTime(times[i]);
        // The fields depend on i, so a loaded row shows which reminder it was: the earliest, i =
        // 1, must have sound type 2, "bell1.wav" and "Zähne 1".
        reminder->SetSoundType(int8_t(i + 1));
        reminder->SetSoundFile(QString("bell%1.wav").arg(i));
        reminder->SetMessageType(2);
        reminder->SetMessageText(QString::fromUtf8("Zähne %1").arg(i));
        reminder->SetRunProgram("prog");
    }
    reminders.Store(false);
    // Store was told that no transaction is open, so it has to finish the one it needs itself.
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_EQ(reminderRows(), 3);
    EXPECT_EQ(readInt(QString("select ItemType from Reminders where idTask=%1 rows 1").arg(owner_->idItem())), 1);

    TReminderList loaded(owner_);
    loaded.Load(true);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_FALSE(loaded.Modified());
    // Times pass through a database timestamp, hence the tolerance; 1e-6 of a day is about 0.09
    // seconds.
    EXPECT_NEAR(loaded[0]->Time(), times[1], 1e-6);
    EXPECT_NEAR(loaded[1]->Time(), times[2], 1e-6);
    EXPECT_NEAR(loaded[2]->Time(), times[0], 1e-6);
    EXPECT_EQ(loaded[0]->SoundType(), 2);
    EXPECT_EQ(loaded[0]->SoundFile(), "bell1.wav");
    EXPECT_EQ(loaded[0]->MessageText(), QString::fromUtf8("Zähne 1"));
    EXPECT_EQ(loaded[0]->RunProgram(), "prog");
    // Storing must leave the first list in the order of insertion: its index 1 is still the 1 May
    // reminder.
    EXPECT_EQ(loaded[0]->idReminder(), reminders[1]->idReminder());
    EXPECT_FALSE(loaded[0]->Modified());

    TReminderList active(owner_);
    active.Load(false);
    EXPECT_EQ(active.Count(), 3);
}

TEST_P(ReminderTest, ARemovedTimeRewritesTheRemainingReminders) {
    TReminderList reminders(owner_);
    for (int i = 0; i < 3; ++i)
        reminders.AddNew()->SetTime(day(2026, 6, 1 + i));
    reminders.Store(false);
    TReminderList loaded(owner_);
    loaded.Load(true);
    // Time 0 marks a reminder as removed. The next Store must drop it from the list as well as
    // from the table.
    loaded[1]->SetTime(0);
    loaded.Store(false);
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_EQ(reminderRows(), 2);
    // Loading into a filled list must replace its contents; appending would give four.
    loaded.Load(true);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_NEAR(loaded[0]->Time(), day(2026, 6, 1), 1e-6);
    EXPECT_NEAR(loaded[1]->Time(), day(2026, 6, 3), 1e-6);
}

TEST_P(ReminderTest, AReminderWithoutTimeDeletesTheItemsReminders) {
    TReminderList reminders(owner_);
    reminders.AddNew()->SetTime(day(2026, 7, 1));
    reminders.AddNew()->SetTime(day(2026, 7, 2));
    reminders.Store(false);
    TReminder single(owner_);
    single.SetTime(day(2026, 7, 3));
    // A new reminder already has no time, so a real time is set first to make the 0 a change.
    single.SetTime(0);
    single.Store(false);
    // The single reminder was never in the list, yet storing it without a time clears both rows of
    // the item.
    EXPECT_EQ(reminderRows(), 0);
}

TEST_P(ReminderTest, ChangingAReminderChangesItsItem) {
    owner_->SetLastChanged(40000);
    owner_->SetModified(false);
    TReminderList reminders(owner_);
    TReminder* reminder = reminders.AddNew();
    // Setting the time it already has is no change and must not mark the owner.
    reminder->SetTime(0);
    EXPECT_FALSE(owner_->Modified());
    reminder->SetMessageText("wake up");
    EXPECT_TRUE(owner_->Modified());
    EXPECT_GT(owner_->LastChanged(), 40000);

    TReminderList copy(owner_);
    copy.Assign(reminders, true);
    ASSERT_EQ(copy.Count(), 1);
    // The full copy takes over the reminder's ID as well as its text.
    EXPECT_EQ(copy[0]->idReminder(), reminder->idReminder());
    EXPECT_EQ(copy[0]->MessageText(), "wake up");
    copy.ChangeTime(1.5);
    EXPECT_EQ(copy[0]->Time(), 1.5);
}

TEST_P(ReminderTest, ContactDateFieldsGetTwentyYearlyReminders) {
    const int64_t contact = CreateID(itContact);
    exec(QString("insert into ContactEditView (idContact,Subject,ReadAccess,WriteAccess) values(%1,'Eva',-1,-1)")
             .arg(contact));
    TContFieldReminder birthday(db_, contact, 14);
    birthday.SetTime(day(1975, 3, 31));
    // With 1 April 2026 as the current day, that year's 31 March is past. The series therefore
    // starts in 2027 and, with twenty rows, ends in 2046.
    birthday.StoreAt(3, true, false, day(2026, 4, 1));
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_EQ(birthday.Time(), day(1975, 3, 31));  // the date stays
    EXPECT_EQ(birthday.MessageText(), "");

    // idTask holds the owner's ID whatever its kind, here a contact's. Ordering by ShowTime makes
    // row n the year 2027 + n.
    TSQL* query =
        db_.PrepareReadSQL("select ShowTime,MessageText,idField from Reminders where idTask=:P0 order by ShowTime");
    {
        TSQLCloser closer(query);
        query->SetInt64(0, contact);
        query->ExecQuery();
        int rows = 0;
        for (; !query->Eof(); query->Next(), ++rows) {
            const QDate anniversary(2027 + rows, 3, 31);
            EXPECT_NEAR(query->AsDateTime(0), DateToDayCount(anniversary) - 3, 1e-6) << rows;
            // The generated text is "!", the age padded to four places and the date: 2027 - 1975 =
            // 52 gives "!  5220270331".
            EXPECT_EQ(query->AsUTF8String(1), QString("!%1%2").arg(52 + rows, 4).arg(anniversary.toString("yyyyMMdd")));
            EXPECT_EQ(query->AsInteger(2), 14);
        }
        EXPECT_EQ(rows, 20);
    }
    EXPECT_EQ(readInt(QString("select count(*) from Reminders where MessageText starting with '!  52' and "
                              "MessageText containing '20270331' and idTask=%1")
                          .arg(contact)),
              1);

    TContFieldReminder loaded(db_, contact, 14);
    loaded.Load();
    // Loading yields the first reminder's time, three days before the anniversary, and not the
    // date of birth. The date must be set again before the series is stored anew.
    EXPECT_NEAR(loaded.Time(), day(2027, 3, 28), 1e-6);
    EXPECT_EQ(loaded.MessageText(), "");  // the generated text is not the user's

    // The user's own text goes to every reminder; storing again replaces the series.
    loaded.SetTime(day(1980, 12, 24));
    loaded.SetMessageText("Gift");
    loaded.StoreAt(0, true, false, day(2026, 4, 1));
    EXPECT_EQ(readInt(QString("select count(*) from Reminders where idTask=%1").arg(contact)), 20);
    EXPECT_EQ(readInt(QString("select count(*) from Reminders where idTask=%1 and MessageText='Gift'").arg(contact)),
              20);

    // Unchanged and checked: nothing; no date: the field's reminders go.
    loaded.StoreAt(0, true, false, day(2026, 4, 1));
    loaded.SetTime(0);
    loaded.StoreAt(0, true, false, day(2026, 4, 1));
    EXPECT_EQ(readInt(QString("select count(*) from Reminders where idTask=%1").arg(contact)), 0);
}

KIVO_INSTANTIATE_EMBEDDED(ReminderTest);
