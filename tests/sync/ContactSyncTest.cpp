// Contacts sync end to end: a first run over overlapping and disjoint address books, nameless
// contacts kept apart, the newer change winning in each direction, deletions against edits, one-way
// runs that leave the source as it was, private contacts, group trees (moves under new groups,
// parents deleted, crossed moves), members the other side cannot name, date-field reminders and
// anniversary categories, pictures, and the masks of copies.

#include "StatusRecorder.h"
#include "SyncTestDatabases.h"
#include "SyncTestOptions.h"
#include "TestDates.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/TCategory.h"
#include "items/TContFieldReminder.h"
#include "items/TContact.h"
#include "items/TContactField.h"
#include "items/TContactGroup.h"
#include "items/TContactList.h"
#include "shell/Status.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

using namespace kivo;
using namespace kivo::test;

namespace {

// Built-in fields have the same ID in both databases, so one constant serves the Books of either
// side. A user field gets its own ID in each database and has to be looked up there by name and
// type.
constexpr int32_t kPhone = 3;
constexpr int32_t kEmail = 5;
constexpr int32_t kHomeAddress = 6;  // head of a built-in address (6 to 10)
// The reminder query in DateFieldRemindersAndAnniversaryCategoriesArriveTranslated writes this
// number out as R.idField=19, so the two must change together.
constexpr int32_t kBirthday = 19;    // the built-in date field

// EXPECT is used here because a gtest ASSERT returns without a value and so cannot stand in a
// function that returns one. A failed save is reported, and the caller goes on with whatever bytes
// there are.
QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

// One database's address book, loaded for reading or editing and storing.
struct Book {
    // Both lists are loaded once, here, so a Book shows its database as it was at that moment. To
    // see what a run wrote, make a new Book after the run.
    Book(TDB& db, const TUserRights& rights) : contacts(db, rights, /*Group=*/false), groups(db, rights, true) {
        contacts.LoadAll();
        groups.LoadAll();
    }
    // The contact is in the list but not in the database until store(). Its subject, which find()
    // looks for, is made of first and last name: "Eva" and "Maria Schmidt" are found as "Eva Maria
    // Schmidt".
    TContact* add(const QString& first, const QString& last = {}, const QString& line = {}) {
        TContact* contact = contacts.AddNew();
        open(*contact);
        contact->SetFieldByID(kContactFirstNameField, first);
        contact->SetFieldByID(kContactLastNameField, last);
        contact->SetFieldByID(kContactSecondLineField, line);
        return contact;
    }
    TContactGroup* addGroup(const QString& name, TContactGroup* parent = nullptr) {
        // The cast is unchecked. It holds because `groups` was constructed with its Group argument
        // true, unlike `contacts`.
        auto* group = static_cast<TContactGroup*>(groups.AddNew());
        open(*group);
        group->SetFieldByID(kGroupNameField, name);
        // The parent may be a group added to the same Book a moment ago: it has its ID before it
        // is stored, so a whole tree can be built and then written by one store().
        if (parent)
            group->SetidParent(parent->idItem());
        return group;
    }
    // Readable and writable by everybody (new items on a server start private and read-only).
    static void open(TKivoItem& item, TAccessMask mask = kAllAccess) {
        // Static and separate from add(), so that a test can narrow an item afterwards: open(item,
        // 0) makes it private, and open(item, 1 | 2) leaves it to the users holding those two
        // bits.
        item.SetAccess(mask);
        item.SetStatusReadOnly(false);
    }
    // Null when no contact has this subject. Where a test stores two contacts of the same name, it
    // checks them through contactsOf() instead, since a lookup by subject cannot say which one is
    // meant.
    TContact* find(const QString& subject) const { return static_cast<TContact*>(contacts.FindItem(subject)); }
    TContactGroup* group(const QString& name) const { return static_cast<TContactGroup*>(groups.FindItem(name)); }
    void store() {
        // Contacts go before groups, so that the contacts a group lists as members have their rows
        // when the group is written.
        contacts.Store(/*InTransaction=*/false);
        groups.Store(/*InTransaction=*/false);
    }

    TContactList contacts;
    TContactList groups;
};

// Every live contact as one line: its values by field name (user fields have other IDs in the
// other database), notes, tags, a digest of the picture and the masks.
QStringList contactsOf(TDB& db, const TUserRights& rights) {
    Book book(db, rights);
    const TContactFieldList& fields = book.contacts.Fields();
    QStringList lines;
    for (int i = 0; i < book.contacts.Count(); ++i) {
        TContact* contact = book.contacts.Get(i);
        QStringList values;
        for (int f = 0; f < fields.EnabledCount(); ++f) {
            const TContactField& field = *fields.Get(f);
            const QString value = contact->StoredField(field.idField());
            // Notes are left out here because they get their own place in the line. Empty values
            // are left out so that a field without a value reads the same as a field the other
            // database does not have.
            if (fields.IsNoteField(field) || value.isEmpty())
                continue;
            // Built-in fields by ID, user fields by name.
            values << (field.IsBuiltIn() ? QString::number(field.idField()) : field.GetName()) + "=" + value;
        }
        // Sorted because the two databases may hold their fields in a different order. A phone
        // comes out as "3=111" and a user field as "Shoe size=39"; the tests that filter for
        // "=111" depend on this form.
        values.sort();
        const QByteArray picture = contact->Picture();
        // The masks are compared as plain numbers, which is right only while a bit means the same
        // user in both databases. The mask test at the end gives ANNA different bits and therefore
        // asks the tables directly.
        lines << QStringLiteral("%1 {%2} notes=%3 tags=%4 picture=%5 masks=%6/%7")
                     .arg(contact->Subject(), values.join("; "), contact->NotesHTML(), contact->StoredTags(),
                          picture.isEmpty()
                              ? QString()
                              : QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex()))
                     .arg(contact->ReadAccess())
                     .arg(contact->WriteAccess());
    }
    lines.sort();
    return lines;
}

// Every live group as "name<parent [members]".
QStringList groupsOf(TDB& db, const TUserRights& rights) {
    // The contacts are loaded along with the groups because members are stored as IDs, which
    // differ between the databases; only their subjects can be compared.
    Book book(db, rights);
    QStringList lines;
    for (int i = 0; i < book.groups.Count(); ++i) {
        TContactGroup* group = book.groups.GroupAt(i);
        const TKivoItem* parent = book.groups.FindItem(group->idParent());
        QStringList members;
        for (const QString& id : group->Contacts()) {
            // A member that is not among the contacts loaded with these rights becomes "#hidden",
            // so it still counts in the comparison instead of vanishing from the line.
            const TKivoItem* member = book.contacts.FindItem(id.toLongLong());
            members << (member ? member->Subject() : QStringLiteral("#hidden"));
        }
        members.sort();
        // A group without a parent and one whose parent is not in the list read the same, for
        // example "Team< []". A child with a member reads "Chess<Clubs [Eva Maria Schmidt]".
        lines << group->Subject() + "<" + (parent ? parent->Subject() : QString()) + " [" + members.join(",") + "]";
    }
    lines.sort();
    return lines;
}

class ContactSyncTest : public SyncTest {
protected:
    // The clock is set in the constructor, so it already stands at noon of 2026-05-01 when SetUp
    // and the test body run. Times are counted in days, hence 0.5 for noon.
    ContactSyncTest() : clock_(day("2026-05-01") + 0.5) {}

    // Which change is newer depends on the clock at the time of storing, so a test calls this
    // before each group of edits and before each run. It may also go back, to make an entry older
    // than one already stored.
    void at(const char* iso) { clock_.Set(day(iso) + 0.5); }
    // The default run goes both ways, carries deletions and includes private contacts. Tests about
    // any of these pass their own direction or options.
    TSyncOutcome syncContacts(TSyncDirection direction = dirBoth, TSyncOptions options = OptionsFor({itContact})) {
        return sync(direction, options);
    }
    const TSyncKindSummary& contacts() const { return summary.kind(TSyncKindId::Contacts); }
    bool nothingWritten() const {
        return summary.total(TSyncSide::DB1).empty() && summary.total(TSyncSide::DB2).empty();
    }
    // Compares what a person would see, by names and values and not by IDs. Each side is read with
    // the rights it is opened with, and items in the trash do not take part.
    void expectConverged() {
        EXPECT_EQ(contactsOf(db1(), side1.rights), contactsOf(db2(), side2.rights));
        EXPECT_EQ(groupsOf(db1(), side1.rights), groupsOf(db2(), side2.rights));
    }
    // A contact of DB1 that both sides hold after a run on the next day.
    void startPaired(const QString& name) {
        // Sets the clock back when a loop calls this again, so every round plays on the same
        // dates. The databases are not emptied between rounds, so each round needs a name of its
        // own.
        at("2026-05-01");
        {
            Book one(db1(), side1.rights);
            one.add(name);
            one.store();
        }
        at("2026-05-02");
        // A failed ASSERT leaves only this helper and not the test that called it; the test goes
        // on with an unpaired contact.
        ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    }
    // Runs a sync of its own before looking at the summary. A quiet result means the previous run
    // left every pair recorded as in agreement, which expectConverged() alone does not show.
    void expectQuietRun() {
        ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
        EXPECT_TRUE(nothingWritten()) << summary.toText().join("\n").toStdString();
    }

    TScopedClock clock_;
};

}  // namespace

TEST_P(ContactSyncTest, AFirstRunPairsByNameKeepsNamelessContactsApartAndASecondRunIsQuiet) {
    {
        Book one(db1(), side1.rights);
        one.add("Ann", "Lee")->SetFieldByID(kPhone, "111");
        one.add("Bob", "Stone");
        one.add("")->SetFieldByID(kEmail, "first@example.org");  // no name at all
        one.store();
    }
    at("2026-05-02");
    {
        Book two(db2(), side2.rights);
        two.add("Ann", "Lee")->SetFieldByID(kPhone, "222");          // the same person, changed later
        two.add("Ann", "Lee", "ACME")->SetFieldByID(kPhone, "333");  // another second line: someone else
        two.add("Carl");
        two.add("")->SetFieldByID(kEmail, "second@example.org");
        two.store();
    }
    at("2026-05-03");
    ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    expectConverged();
    const QStringList book = contactsOf(db1(), side1.rights);
    // DB1 brings three contacts and DB2 four, and only the plain Ann Lee pairs: 3 + 4 - 1 = 6. DB1
    // receives the ACME one, Carl and the second nameless contact and has its Ann Lee updated; DB2
    // receives Bob and the first nameless contact. Each of the six then has one record.
    ASSERT_EQ(book.size(), 6) << book.join("\n").toStdString();
    EXPECT_EQ(book.filter("first@example.org").size(), 1);
    EXPECT_EQ(book.filter("second@example.org").size(), 1);
    EXPECT_EQ(book.filter("=222").size(), 1);  // the newer Ann Lee on both sides
    EXPECT_TRUE(book.filter("=111").isEmpty());
    EXPECT_EQ(book.filter("=333").size(), 1);
    EXPECT_EQ(contacts().side(TSyncSide::DB1).copied, 3);
    EXPECT_EQ(contacts().side(TSyncSide::DB1).updated, 1);
    EXPECT_EQ(contacts().side(TSyncSide::DB2).copied, 2);
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Contacts), 6);
    at("2026-05-04");
    expectQuietRun();
}

// Two databases made apart: one "John Smith" of DB2 matches two of DB1 by name and one of them by
// everything; a contact without a name matches one of the other side by everything. Those pair
// (nothing doubled); the rest is copied.
TEST_P(ContactSyncTest, AFirstRunTellsEqualNamesApartByContentAndPairsNamelessContactsByAllOfIt) {
    {
        Book one(db1(), side1.rights);
        one.add("John", "Smith")->SetFieldByID(kPhone, "111");
        one.add("John", "Smith")->SetFieldByID(kPhone, "222");
        one.add("")->SetFieldByID(kEmail, "same@example.org");
        one.add("")->SetFieldByID(kEmail, "only-one@example.org");
        one.store();
    }
    at("2026-05-02");
    {
        Book two(db2(), side2.rights);
        two.add("John", "Smith")->SetFieldByID(kPhone, "222");
        two.add("")->SetFieldByID(kEmail, "same@example.org");
        two.add("")->SetFieldByID(kEmail, "only-two@example.org");
        two.store();
    }
    at("2026-05-03");
    ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    expectConverged();
    const QStringList book = contactsOf(db1(), side1.rights);
    EXPECT_EQ(book.size(), 5) << book.join("\n").toStdString();
    for (const char* value : {"=111", "=222", "same@example.org", "only-one@example.org", "only-two@example.org"})
        EXPECT_EQ(book.filter(value).size(), 1) << value;
    EXPECT_EQ(contacts().side(TSyncSide::DB1).copied, 1);
    EXPECT_EQ(contacts().side(TSyncSide::DB2).copied, 2);
    at("2026-05-04");
    expectQuietRun();
}

TEST_P(ContactSyncTest, WhenBothSidesChangedTheNewerWinsTwoWayAndTheSourceWinsOneWay) {
    struct Case {
        const char* name;
        TSyncDirection direction;
        bool db1Newer;
        const char* expected;  // the phone both sides hold afterwards (one-way: the destination's)
    };
    // In both one-way cases the newer edit is on the destination, so a run that went by date there
    // would keep the wrong value and fail the case.
    const Case cases[] = {
        {"two-way, DB1 newer", dirBoth, true, "from one"},
        {"two-way, DB2 newer", dirBoth, false, "from two"},
        {"one-way to DB2, DB2 newer", dirTo2, false, "from one"},
        {"one-way to DB1, DB1 newer", dirTo1, true, "from two"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Person %1").arg(++round);
        startPaired(name);
        // `first` is the date of DB1's edit and `second` that of DB2's, not the earlier and the
        // later. With DB1 newer they are 05-04 and 05-03, and the clock steps back between the two
        // blocks.
        const char* first = c.db1Newer ? "2026-05-04" : "2026-05-03";
        const char* second = c.db1Newer ? "2026-05-03" : "2026-05-04";
        at(first);
        {
            Book one(db1(), side1.rights);
            one.find(name)->SetFieldByID(kPhone, "from one");
            one.store();
        }
        at(second);
        {
            Book two(db2(), side2.rights);
            two.find(name)->SetFieldByID(kPhone, "from two");
            two.store();
        }
        at("2026-05-05");
        ASSERT_EQ(syncContacts(c.direction), TSyncOutcome::Finished);
        {
            Book one(db1(), side1.rights);
            Book two(db2(), side2.rights);
            const QString expected = QString::fromLatin1(c.expected);
            // A one-way run writes only its destination; the source keeps its own.
            EXPECT_EQ(one.find(name)->StoredField(kPhone), c.direction == dirTo2 ? QString("from one") : expected);
            // The source's value is spelled out instead of taken from the table. In the last case
            // DB1 must read "from two" because it was overwritten, and DB2 the same because
            // nothing was written to it, although DB1's edit was newer.
            EXPECT_EQ(two.find(name)->StoredField(kPhone), c.direction == dirTo1 ? QString("from two") : expected);
        }
    }
}

TEST_P(ContactSyncTest, AContactDeletedOnOneSideAndEditedOnTheOther) {
    {
        Book one(db1(), side1.rights);
        one.add("Bystander");  // so that no run deletes every contact of a side
        one.store();
    }
    for (bool allowDelete : {true, false}) {
        SCOPED_TRACE(allowDelete ? "deletions carried" : "deletions not carried");
        const QString name = allowDelete ? "Dora" : "Dana";
        startPaired(name);
        at("2026-05-03");
        {
            Book one(db1(), side1.rights);
            // Takes effect at once, with no store() after it. The deletion and DB2's edit fall on
            // the same date, so the outcome has to come from the options and not from which was
            // later.
            one.contacts.DeleteItem(one.find(name), /*ToTrash=*/true, /*InTransaction=*/false);
            Book two(db2(), side2.rights);
            two.find(name)->SetFieldByID(kPhone, "555-0101");
            two.store();
        }
        at("2026-05-04");
        ASSERT_EQ(syncContacts(dirBoth, OptionsFor({itContact}, allowDelete)), TSyncOutcome::Finished);
        // Status 0 is a live contact and 1 one in the trash. The count must ask for it, because a
        // deleted contact keeps its row and its subject. The second query also looks for the new
        // phone number, to show that the trashed row holds the edit.
        const QString live = QStringLiteral("select count(*) from Contacts where Subject='%1' and Status=0").arg(name);
        const QString trashed =
            QStringLiteral(
                "select count(*) from Contacts where Subject='%1' and Status=1 and FieldsData containing "
                "'555-0101'")
                .arg(name);
        if (allowDelete) {
            // The deletion travels; the edit is in DB2's trash, not lost.
            EXPECT_EQ(Count(db2(), live), 0);
            EXPECT_EQ(Count(db2(), trashed), 1);
            EXPECT_EQ(Count(db1(), live), 0);
        } else {
            // The edited contact stays and comes back to DB1 with its edit in the next run.
            EXPECT_EQ(Count(db2(), live), 1);
            // One run is not enough when deletions are not carried: the first leaves DB2's contact
            // alone, and the second copies it to DB1. The live count there is 1 even though the
            // deleted row may still lie in the trash.
            at("2026-05-05");
            ASSERT_EQ(syncContacts(dirBoth, OptionsFor({itContact}, allowDelete)), TSyncOutcome::Finished);
            EXPECT_EQ(Count(db1(), live), 1);
            Book one(db1(), side1.rights);
            EXPECT_EQ(one.find(name)->StoredField(kPhone), "555-0101");
        }
    }
    at("2026-05-06");
    expectConverged();
    expectQuietRun();
}

TEST_P(ContactSyncTest, EverythingOfAContactTravelsAndAOneWayRunLeavesItsSourceAsItWas) {
    const QByteArray picture = png(40, 30);
    {
        Book one(db1(), side1.rights);
        const int custom = one.contacts.Fields().AddField("Shoe size", ftText);
        // AddField gives the index of the new field, negative on failure. The index is only good
        // for Get(); values are set by the field's ID.
        ASSERT_GE(custom, 0);
        const int32_t shoeSize = one.contacts.Fields().Get(custom)->idField();
        TContact* eva = one.add("Eva", "Maria Schmidt");
        eva->SetFieldByID(kPhone, "+49 30 1234");
        eva->SetFieldByID(kEmail, "eva@example.org");
        // Fills the five parts of the built-in address, IDs 6 to 10, so that a part lost or
        // shifted on the way shows up in the comparison.
        for (int32_t k = 0; k < 5; ++k)
            eva->SetFieldByID(kHomeAddress + k, QStringLiteral("line %1").arg(k));
        // A date field is stored as text holding the whole day number, so it is written without
        // decimals and compared later in exactly the same form.
        eva->SetStoredField(kBirthday, QString::number(day("1980-02-29"), 'f', 0));
        eva->SetFieldByID(shoeSize, "39");
        eva->SetNotesHTML("Met at <b>the</b> fair &lt;2019&gt;");
        eva->SetTags("friend,berlin");
        eva->SetPicture(picture);
        one.add("Jo")->SetPicture(QByteArray("not an image at all"));
        TContactGroup* clubs = one.addGroup("Clubs");
        one.addGroup("Chess", clubs)->SetPicture(picture);
        one.store();
        // Done after the first store(), when Eva and Chess both have their rows, and followed by a
        // second store() that writes the membership.
        one.group("Chess")->ReplaceContacts({QString::number(eva->idItem())});
        one.store();
    }
    at("2026-05-02");
    {
        Book two(db2(), side2.rights);
        two.add("Surplus");  // a ">>" run with deletions mirrors DB1: this one goes
        two.store();
    }
    // Before the date of DB1's entries, so DB2's Jo is the older half of the pair. Jo also means
    // that Surplus is not DB2's only contact, and its deletion does not empty that side.
    at("2026-04-20");
    {
        Book two(db2(), side2.rights);
        two.add("Jo");  // and this one pairs with DB1's newer one
        two.store();
    }
    at("2026-05-03");
    // Taken after the last edit of DB1 and right before the run, so any difference afterwards is
    // the run's doing. The sync records do not disturb it, as they are kept in DB2.
    const QStringList before = StoredTables(db1());
    ASSERT_EQ(syncContacts(dirTo2), TSyncOutcome::Finished);
    EXPECT_EQ(StoredTables(db1()), before);
    expectConverged();
    EXPECT_EQ(contacts().side(TSyncSide::DB2).deleted, 1);
    // Pictures arrive byte for byte; bytes that are no image arrive as they are, and the summary says so.
    EXPECT_EQ(Scalar(db2(), "select count(*) from Contacts where Subject='Eva Maria Schmidt' and Picture is not null"),
              "1");
    {
        Book two(db2(), side2.rights);
        ASSERT_TRUE(two.find("Eva Maria Schmidt") && two.find("Jo") && two.group("Chess"));
        EXPECT_EQ(two.find("Eva Maria Schmidt")->Picture(), picture);
        EXPECT_EQ(two.group("Chess")->Picture(), picture);
        EXPECT_EQ(two.find("Jo")->Picture(), QByteArray("not an image at all"));
        EXPECT_EQ(two.find("Eva Maria Schmidt")->StoredField(kBirthday), QString::number(day("1980-02-29"), 'f', 0));
    }
    // Only Jo's bytes are no image; the pictures of Eva and Chess are real PNGs, so the note must
    // speak of one.
    EXPECT_TRUE(contacts().note.contains("1 picture")) << contacts().note.toStdString();
    EXPECT_EQ(groupsOf(db2(), side2.rights), (QStringList{"Chess<Clubs [Eva Maria Schmidt]", "Clubs< []"}));
    at("2026-05-04");
    expectQuietRun();
}

TEST_P(ContactSyncTest, PrivateContactsStayHomeWithoutIncludePrivate) {
    {
        Book one(db1(), side1.rights);
        Book::open(*one.add("Secret"), 0);
        one.add("Open");
        one.store();
    }
    ASSERT_EQ(syncContacts(dirBoth, OptionsFor({itContact}, /*allowDelete=*/true, /*includePrivate=*/false)),
              TSyncOutcome::Finished);
    EXPECT_EQ(Count(db2(), "select count(*) from Contacts where Subject='Secret'"), 0);
    EXPECT_EQ(Count(db2(), "select count(*) from Contacts where Subject='Open'"), 1);
    EXPECT_EQ(contacts().side(TSyncSide::DB2).skipped[int(TSkipReason::Private)], 1);
    at("2026-05-02");
    // Skipping a private contact must not settle its fate: a later run that includes private
    // contacts still copies it, and the copy keeps the mask 0 instead of being opened to others.
    ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    EXPECT_EQ(Count(db2(), "select count(*) from Contacts where Subject='Secret' and ReadAccess=0"), 1);
}

TEST_P(ContactSyncTest, AGroupMovedUnderANewGroupAndSameNamedGroupsUnderOtherParents) {
    {
        Book one(db1(), side1.rights);
        TContactGroup* work = one.addGroup("Work");
        one.addGroup("Team", work);
        one.addGroup("Friends");
        one.store();
        Book two(db2(), side2.rights);
        two.addGroup("Team");  // not under a paired parent: another group
        two.store();
    }
    at("2026-05-02");
    ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    expectConverged();
    // Groups pair by name and place in the tree. Team under Work and the top-level Team of DB2 are
    // therefore two groups, and each side ends with 3 + 1 = 4.
    EXPECT_EQ(groupsOf(db1(), side1.rights), (QStringList{"Friends< []", "Team< []", "Team<Work []", "Work< []"}));

    // DB1: a new group, and Friends moved under it.
    at("2026-05-03");
    {
        Book one(db1(), side1.rights);
        TContactGroup* clubs = one.addGroup("Clubs");
        // Clubs is written first, so that Friends does not point to a parent without a row.
        one.groups.Store(false);
        one.group("Friends")->SetidParent(clubs->idItem());
        one.store();
    }
    at("2026-05-04");
    // DB2 has no Clubs yet. The run has to create it there before it can hang Friends under it,
    // and must use the ID that Clubs has in DB2.
    ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    expectConverged();
    EXPECT_EQ(groupsOf(db2(), side2.rights),
              (QStringList{"Clubs< []", "Friends<Clubs []", "Team< []", "Team<Work []", "Work< []"}));
    at("2026-05-05");
    expectQuietRun();
}

TEST_P(ContactSyncTest, AParentDeletedAfterItsChildWasMovedOutLeavesTheChildOnBothSides) {
    for (TSyncSide editor : {TSyncSide::DB1, TSyncSide::DB2}) {
        SCOPED_TRACE(editor == TSyncSide::DB1 ? "edited in DB1" : "edited in DB2");
        const QString parentName = editor == TSyncSide::DB1 ? "Parent one" : "Parent two";
        const QString childName = editor == TSyncSide::DB1 ? "Child one" : "Child two";
        at("2026-05-01");
        {
            Book one(db1(), side1.rights);
            // The tree is made in DB1 in both rounds; only the later edit changes sides. Names
            // differ by round because the groups of the first are still there in the second.
            TContactGroup* parent = one.addGroup(parentName);
            one.addGroup(childName, parent);
            one.store();
        }
        at("2026-05-02");
        ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
        at("2026-05-03");
        {
            SyncTestSide& side = editor == TSyncSide::DB1 ? side1 : side2;
            Book book(*side.db, side.rights);
            book.group(childName)->SetidParent(0);
            // The child is stored at the top level before its parent is deleted. In the other
            // order the parent would go while the stored child still belonged to it, which is a
            // different case.
            book.store();
            book.groups.DeleteItem(book.group(parentName), /*ToTrash=*/true, /*InTransaction=*/false);
        }
        at("2026-05-04");
        ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
        for (SyncTestSide* side : {&side1, &side2}) {
            const QStringList groups = groupsOf(*side->db, side->rights);
            EXPECT_TRUE(groups.contains(childName + "< []")) << groups.join("\n").toStdString();
            // The "<" closes the name in a line of groupsOf(), so this looks for the parent as a
            // group of its own and not for a line that merely begins alike.
            for (const QString& line : groups)
                EXPECT_FALSE(line.startsWith(parentName + "<")) << line.toStdString();
        }
    }
    at("2026-05-05");
    expectConverged();
    expectQuietRun();
}

TEST_P(ContactSyncTest, CrossedMovesNeverStoreACycleAndConvergeInTheNextRun) {
    {
        Book one(db1(), side1.rights);
        one.addGroup("A");
        one.addGroup("B");
        one.store();
    }
    at("2026-05-02");
    ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    at("2026-05-03");
    {
        Book one(db1(), side1.rights);
        // Each move is fine by itself. Carried over together, they would put A under B and B under
        // A on both sides, a loop with no top.
        one.group("A")->SetidParent(one.group("B")->idItem());
        one.store();
        Book two(db2(), side2.rights);
        two.group("B")->SetidParent(two.group("A")->idItem());
        two.store();
    }
    at("2026-05-04");
    ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    for (SyncTestSide* side : {&side1, &side2}) {
        const QStringList groups = groupsOf(*side->db, side->rights);
        // Which of the two moves wins is left open here. The first run only has to avoid the loop
        // and may leave the sides different; agreement is asked for after the second run, and
        // quiet after the third.
        EXPECT_FALSE(groups.contains("A<B []") && groups.contains("B<A []")) << groups.join("\n").toStdString();
    }
    at("2026-05-05");
    ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    expectConverged();
    at("2026-05-06");
    expectQuietRun();
}

TEST_P(ContactSyncTest, MembersTheSourceCannotNameStayAndOnlyMembersKnownToBothFollowIt) {
    int64_t hidden = 0;
    {
        Book one(db1(), side1.rights);
        one.add("Ann");
        one.add("Bob");
        Book::open(*one.add("Private"), 0);
        one.store();
        TContactGroup* team = one.addGroup("Team");
        one.store();
        // ReplaceContacts sets the whole member list by ID, so the contacts are stored beforehand,
        // and later calls must repeat every member that is to stay.
        team->ReplaceContacts(
            {QString::number(one.find("Ann")->idItem()), QString::number(one.find("Private")->idItem())});
        one.store();
    }
    const TSyncOptions noPrivate = OptionsFor({itContact}, /*allowDelete=*/true, /*includePrivate=*/false);
    at("2026-05-02");
    ASSERT_EQ(syncContacts(dirBoth, noPrivate), TSyncOutcome::Finished);
    // The private member has no partner: left out of the copy.
    EXPECT_EQ(groupsOf(db2(), side2.rights), (QStringList{"Team< [Ann]"}));

    // DB2 adds a contact of its own that DB1 will not get (private), and makes it a member.
    at("2026-05-03");
    {
        Book two(db2(), side2.rights);
        TContact* own = two.add("Own");
        Book::open(*own, 0);
        two.store();
        hidden = own->idItem();
        TContactGroup* team = two.group("Team");
        team->ReplaceContacts(team->Contacts() + QStringList{QString::number(hidden)});
        two.store();
    }
    // DB1 then changes the members: Bob in, Ann out.
    at("2026-05-04");
    {
        Book one(db1(), side1.rights);
        TContactGroup* team = one.group("Team");
        team->ReplaceContacts(
            {QString::number(one.find("Bob")->idItem()), QString::number(one.find("Private")->idItem())});
        one.store();
    }
    at("2026-05-05");
    ASSERT_EQ(syncContacts(dirBoth, noPrivate), TSyncOutcome::Finished);
    // DB1's list is the newer one. Ann is known to both sides and missing from it, so she goes;
    // Bob is new in it, so he comes. Own has no partner in DB1, whose list therefore says nothing
    // about it, and it stays. Private likewise stays in DB1 and is not sent.
    EXPECT_EQ(groupsOf(db2(), side2.rights), (QStringList{"Team< [Bob,Own]"}));
    EXPECT_EQ(groupsOf(db1(), side1.rights), (QStringList{"Team< [Bob,Private]"}));
    // Counts the stored membership itself, so that Own is neither dropped from the table nor
    // entered twice.
    EXPECT_EQ(Count(db2(), QStringLiteral("select count(*) from Assignees where idContact=%1").arg(hidden)), 1);
}

TEST_P(ContactSyncTest, DateFieldRemindersAndAnniversaryCategoriesArriveTranslated) {
    const double birthday = day("1975-03-31");
    {
        // A user category both sides know by record, named by the birthday field's anniversaries.
        AddCategory(db1(), 500, "Birthdays", 3, day("2026-04-01"));
        AddCategory(db2(), 700, "Birthdays", 3, day("2026-04-01"));
        // The pair is recorded by hand because categories do not take part in a run of contacts
        // alone. The IDs 500 and 700 differ so that a category copied without translation would
        // show.
        std::unique_ptr<TSyncInfoList> categories = GetSyncInfo(SyncCode::Categories, db1(), db2());
        categories->Add(/*DB2*/ 700, /*DB1*/ 500);
        categories->Store(false, false);
        Book one(db1(), side1.rights);
        one.contacts.Fields().FindField(kBirthday)->SetTaskCategory(500);
        TContact* eva = one.add("Eva");
        eva->SetStoredField(kBirthday, QString::number(birthday, 'f', 0));
        one.store();
        // Made after store(), because the reminder belongs to a contact ID and Eva should have her
        // row by then. The time is 0.375 of a day past midnight, which is 9:00.
        TContFieldReminder reminder(db1(), eva->idItem(), kBirthday);
        reminder.SetTime(birthday + 0.375);
        reminder.SetMessageText("Call Eva");
        reminder.Store(3, /*CheckModified=*/false, /*InTransaction=*/false);
    }
    at("2026-05-02");
    ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    EXPECT_EQ(Scalar(db2(), QStringLiteral("select TaskCategory from ContactFields where idField=%1").arg(kBirthday)),
              "700");
    // For a date-field reminder, Reminders.idTask holds the contact's ID, hence the join. The IDs
    // differ between the databases, so the rows are picked by subject and compared by time and
    // text.
    const QString reminders =
        "select R.ShowTime,R.MessageText from Reminders R join Contacts C on C.idContact=R.idTask where "
        "C.Subject='Eva' and R.idField=19 order by R.ShowTime";
    auto rowsOf = [&reminders](TDB& db) {
        QStringList rows;
        TSQL* q = db.PrepareReadSQL(reminders);
        TSQLCloser closer(q);
        q->ExecQuery();
        for (; !q->Eof(); q->Next())
            rows << QString::number(q->AsDateTime(0), 'f', 6) + " " + q->AsUTF8String(1);
        return rows;
    };
    const QStringList copied = rowsOf(db2());
    // The one reminder is stored as 20 rows. Checking the number first keeps two empty lists from
    // passing as equal, and the same count after the quiet run shows that nothing was doubled.
    ASSERT_EQ(copied.size(), 20);
    EXPECT_EQ(copied, rowsOf(db1()));
    // DB2 makes its own anniversary task, in its own category.
    EXPECT_EQ(Count(db2(), "select count(*) from Tasks where idContact<>0 and Category=700 and idParent=idTask"), 1);
    at("2026-05-03");
    expectQuietRun();
    EXPECT_EQ(rowsOf(db2()).size(), 20);
}

TEST_P(ContactSyncTest, AUserFieldOfOneSideIsCreatedOnTheOtherAndCarriesItsValues) {
    int32_t idInTwo = 0;
    {
        Book two(db2(), side2.rights);
        const int index = two.contacts.Fields().AddField("Anniversary", ftDate);
        ASSERT_GE(index, 0);
        idInTwo = two.contacts.Fields().Get(index)->idField();
        two.add("Eve")->SetStoredField(idInTwo, QString::number(day("2001-09-08"), 'f', 0));
        two.store();
    }
    at("2026-05-02");
    ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    Book one(db1(), side1.rights);
    // Looked up by name and type, since the field's ID in DB2 says nothing about the one it was
    // given in DB1.
    const int index = one.contacts.Fields().IndexOfField("Anniversary", ftDate, /*EnabledOnly=*/true);
    ASSERT_GE(index, 0);
    const int32_t idInOne = one.contacts.Fields().Get(index)->idField();
    EXPECT_GE(idInOne, kFirstUserFieldID);
    EXPECT_EQ(one.find("Eve")->StoredField(idInOne), QString::number(day("2001-09-08"), 'f', 0));
    at("2026-05-03");
    expectQuietRun();
}

TEST_P(ContactSyncTest, ACancelledRunWritesNoContactAndNoGroup) {
    {
        Book one(db1(), side1.rights);
        for (int i = 0; i < 60; ++i)
            one.add(QStringLiteral("Person %1").arg(i));
        one.addGroup("Team");
        one.store();
    }
    at("2026-05-02");
    bool cancelledInContacts = false;
    // Where in the run a given number of reports falls is not known beforehand. The loop cancels
    // after 5, 10, 15 and so on until the cancellation lands in the contacts; the ASSERT after it
    // fails if that does not happen below 300.
    for (int reports = 5; reports < 300 && !cancelledInContacts; reports += 5) {
        StatusRecorder recorder;
        ShowStatus(QString(), 1, true);
        StatusNextStep();
        recorder.cancelAfterProgressReports(reports);
        const TSyncOutcome outcome = syncContacts();
        // Comes before the ASSERT, which would otherwise leave the status showing for the tests
        // that follow.
        HideStatus();
        ASSERT_EQ(outcome, TSyncOutcome::Cancelled);
        cancelledInContacts = contacts().state == TSyncKindState::Cancelled;
        if (cancelledInContacts) {
            EXPECT_EQ(Count(db2(), "select count(*) from Contacts"), 0);
            EXPECT_EQ(Count(db2(), "select count(*) from Groups"), 0) << "the groups pass does not run";
            EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Contacts), 0);
        }
    }
    ASSERT_TRUE(cancelledInContacts);
    EXPECT_FALSE(db1().InTransaction(1));
    EXPECT_FALSE(db2().InTransaction(1));
    // The recorder is gone with its loop round, so this run is not cancelled. Exactly 60 contacts
    // and one group show that the cancelled runs left nothing behind to double or to miss.
    ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    EXPECT_EQ(Count(db2(), "select count(*) from Contacts"), 60);
    EXPECT_EQ(Count(db2(), "select count(*) from Groups"), 1);
}

// Tests of a parameterised suite run only where the suite is instantiated. ContactMaskSyncTest
// derives from this fixture but does not take over its tests, so it is instantiated separately
// below.
KIVO_INSTANTIATE_EMBEDDED(ContactSyncTest);

namespace {

// What the server changes: new items there start private, so the masks of copies matter.
class ContactMaskSyncTest : public ContactSyncTest {};

}  // namespace

TEST_P(ContactMaskSyncTest, CopiesAreReadAndWrittenByTheUsersWhoCouldUseTheSource) {
    AddUser(db1(), "ANNA", 2);
    // BEN takes the value in DB2 that ANNA has in DB1. A mask copied as a number would therefore
    // open the contact to BEN and shut ANNA out.
    AddUser(db2(), "BEN", 2);
    AddUser(db2(), "ANNA", 4);
    {
        Book one(db1(), side1.rights);
        Book::open(*one.add("Shared"), 1 | 2);  // the administrator and ANNA
        Book::open(*one.addGroup("Team"), 1 | 2);
        one.store();
    }
    at("2026-05-02");
    ASSERT_EQ(syncContacts(), TSyncOutcome::Finished);
    const int64_t anna2 = UserBit(db2(), "ANNA");
    // Both masks are read as one text, "read/write". DB1's 1 | 2 must arrive as 1 | anna2 in each:
    // the administrator's bit is kept, and ANNA's is replaced by the one she has in DB2.
    EXPECT_EQ(Scalar(db2(), "select ReadAccess||'/'||WriteAccess from Contacts where Subject='Shared'"),
              QStringLiteral("%1/%1").arg(1 | anna2));
    EXPECT_EQ(Scalar(db2(), "select ReadAccess||'/'||WriteAccess from Groups where Subject='Team'"),
              QStringLiteral("%1/%1").arg(1 | anna2));
    at("2026-05-03");
    expectQuietRun();
}

KIVO_INSTANTIATE_BACKENDS(ContactMaskSyncTest);
