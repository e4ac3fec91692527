// Contacts, groups and collected addresses against real databases: every value, the picture and
// the members read back as written; the subject and its column; copies; the anniversary tasks of
// date fields; the reminders of date fields copied to another database; members the connected
// user cannot see.

#include "ItemsDatabase.h"
#include "TestDates.h"
#include "db/ConnectedUser.h"
#include "db/GrantScript.h"
#include "db/WriteFaults.h"
#include "items/ContactAnniversaries.h"
#include "items/FieldValueForms.h"
#include "items/ItemID.h"
#include "items/ItemLinks.h"
#include "items/ItemTime.h"
#include "items/TCategory.h"
#include "items/TContFieldReminder.h"
#include "items/TContact.h"
#include "items/TContactGroup.h"
#include "items/TContactList.h"
#include "items/TTask.h"
#include "items/TTaskList.h"
#include "items/TTaskRepeatInfo.h"
#include "items/TagTextLinks.h"
#include "items/TextTags.h"
#include "shell/KivoError.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr int32_t kBirthday = 19;  // the built-in date field
constexpr int32_t kPhone = 3;
// An address takes several consecutive field IDs: the tests write the street under this ID and the
// town under the next one, kHomeAddress + 1, and the full text joins the two with a line break.
constexpr int32_t kHomeAddress = 6;

// Encodes a one-colour image in memory, in the format Qt knows by the given name. The buffer must
// be open for writing before the image is saved. A failed save marks the test as failed but does
// not stop it, and the bytes are returned as they are.
QByteArray encoded(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

class ContactStoreTest : public ItemsDatabaseTest {
protected:
    // The clock stands at noon (the 0.5) on 1 June 2027 for the whole life of the fixture, so
    // times of change and the first year of a series can be compared with exact values. A
    // TScopedClock inside a test takes over until its block ends.
    ContactStoreTest() : clock_(day("2027-06-01") + 0.5) {}

    // Only fills the object in the list; nothing reaches the database before the list's Store. An
    // empty `last` leaves the last name field unset instead of writing an empty value to it.
    TContact* newContact(TContactList& list, const QString& first, const QString& last = QString()) {
        TContact* contact = list.AddNew();
        contact->SetAccess(kAllAccess);  // new items on a server start private
        contact->SetFieldByID(kContactFirstNameField, first);
        if (!last.isEmpty())
            contact->SetFieldByID(kContactLastNameField, last);
        return contact;
    }
    // The list must have been made with Group=true: the static_cast is not checked, so a list of
    // contacts here would give a pointer of the wrong type.
    TContactGroup* newGroup(TContactList& groups, const QString& name) {
        auto* group = static_cast<TContactGroup*>(groups.AddNew());
        group->SetAccess(kAllAccess);
        group->SetFieldByID(kGroupNameField, name);
        return group;
    }
    // A contact row as another program writes it; `readAccess` 0 makes it private to its editor.
    void insertContact(int64_t id, const QString& subject, int64_t readAccess = -1, int status = 0) {
        exec(QString("insert into Contacts (idContact,ReadAccess,WriteAccess,Subject,Status) values "
                     "(%1,%2,-1,'%3',%4)")
                 .arg(id)
                 .arg(readAccess)
                 .arg(subject)
                 .arg(status));
    }
    int rows(const QString& sql) { return readInt(sql); }

    TScopedClock clock_;
};

// What the server does not change: the value rules, copies, anniversaries, other users.
class ContactModelTest : public ContactStoreTest {};

// Two databases, for copies from one to the other.
class ContactCopyTest : public ContactStoreTest {
protected:
    // A failed assertion or a skip in the base SetUp returns only from that function, so both
    // states are asked for here before the location is used for the second database.
    void SetUp() override {
        ContactStoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        name2_ = location().newDatabase("items2.kivo");
        // The login has to be in the connection's settings before Open, and the rights can be read
        // only over the open connection, so these three steps keep their order.
        location().setLogin(db2_);
        db2_.Open(name2_);
        rights2_ = ReadConnectedUserRights(db2_);
    }
    TDB db2_;
    TUserRights rights2_;
    QString name2_;
};

}  // namespace

// Writes with one set of lists in an inner block and reads with new ones, so that the values
// compared come from the database and not from objects still in memory.
TEST_P(ContactStoreTest, EveryValueThePictureAndTheMembersReadBackAsWritten) {
    const QByteArray picture = encoded(600, 400, "PNG");
    const QString otherContact = GetItemLink(db_.DatabaseName(), itContact, 0x1234, 0);
    const QString notes = QString("<b>Met</b> at <a href=\"%1\">the fair</a>\r\nsecond line").arg(otherContact);
    int32_t shoeSize = 0;
    int64_t idEva = 0;
    {
        TContactList contacts(db_, rights_, /*Group=*/false);
        // AddField returns a position in the list of definitions, not an ID. The ID needed for
        // SetFieldByID comes from the definition at that position.
        shoeSize = contacts.Fields().Get(contacts.Fields().AddField("Shoe size", ftText))->idField();
        TContact* eva = newContact(contacts, "Eva", QString::fromUtf8("Novák"));
        eva->SetFieldByID(kContactSecondLineField, "Acme");
        eva->SetFieldByID(kPhone, "+1 555 0100");
        eva->SetFieldByID(kHomeAddress, "Main Street 1");
        eva->SetFieldByID(kHomeAddress + 1, "Springfield");
        // SetStoredField takes the value in its stored form, here the date converted by
        // DateToStoredValue, so the test does not depend on how a date is typed or shown.
        eva->SetStoredField(kBirthday, DateToStoredValue(day("1975-03-31")));
        eva->SetFieldByID(shoeSize, "38");
        eva->SetNotesHTML(notes);
        eva->SetTags("vip; friends");
        eva->SetPicture(picture);
        contacts.Store(false);
        idEva = eva->idItem();
        // A successful Store clears the marks of change. The 600 x 400 PNG is stored without
        // conversion, which is why the bytes can be compared exactly further down.
        EXPECT_FALSE(eva->Modified());
        EXPECT_FALSE(eva->PictureChanged());
        EXPECT_EQ(eva->PictureHandling(), TPictureHandling::Kept);

        TContactList groups(db_, rights_, /*Group=*/true);
        TContactGroup* family = newGroup(groups, "Family");
        TContactGroup* cousins = newGroup(groups, "Cousins");
        // The ID of a new group can be used before the group is stored, so parent and child are
        // linked here and written by the same Store.
        cousins->SetidParent(family->idItem());
        cousins->SetExpanded(true);
        cousins->AddContact(QString::number(idEva));
        groups.Store(false);
        EXPECT_FALSE(cousins->ContactsModified());
    }

    TContactList contacts(db_, rights_, false);
    contacts.LoadAll();
    ASSERT_EQ(contacts.Count(), 1);
    TContact* eva = contacts.Get(0);
    EXPECT_EQ(eva->idItem(), idEva);
    EXPECT_FALSE(eva->Modified());
    EXPECT_EQ(eva->Subject(), QString::fromUtf8("Eva Novák"));
    EXPECT_EQ(eva->ShortText(), "Eva " + QString::fromUtf8("Novák") + "\r\nAcme");
    EXPECT_EQ(eva->FieldByID(kPhone), "+1 555 0100");
    EXPECT_EQ(eva->FieldByID(kHomeAddress + 1), "Springfield");
    EXPECT_EQ(eva->StoredField(kBirthday), DateToStoredValue(day("1975-03-31")));
    EXPECT_EQ(eva->FieldByID(shoeSize), "38");
    EXPECT_EQ(eva->NotesHTML(), notes);
    // The plain value of the notes drops the bold and link tags but keeps the line break, while
    // NotesHTML returns the text exactly as it was set.
    EXPECT_EQ(eva->FieldByID(kContactNotesField), "Met at the fair\r\nsecond line");
    EXPECT_EQ(rows(QString("select count(*) from Links where idItem=%1").arg(idEva)), 1) << "the notes' link";
    // Tags were set with a semicolon between them and come back separated by a comma and a blank.
    EXPECT_EQ(eva->Tags(), "vip, friends");
    EXPECT_EQ(eva->ReadAccess(), kAllAccess);
    EXPECT_DOUBLE_EQ(eva->LastChanged(), NowDayCount());
    EXPECT_TRUE(eva->HasPicture());
    EXPECT_EQ(eva->Picture(), picture) << "byte for byte";
    EXPECT_TRUE(eva->FullText().contains("Main Street 1\r\nSpringfield"));

    TContactList groups(db_, rights_, true);
    groups.LoadAll();
    ASSERT_EQ(groups.Count(), 2);
    TContactGroup* family = groups.GroupAt(groups.IndexOfItem(QString("Family")));
    TContactGroup* cousins = groups.GroupAt(groups.IndexOfItem(QString("Cousins")));
    ASSERT_TRUE(family && cousins);
    EXPECT_EQ(cousins->idParent(), family->idItem());
    EXPECT_TRUE(cousins->Expanded());
    EXPECT_EQ(cousins->Contacts(), QStringList{QString::number(idEva)});
    EXPECT_TRUE(family->Contacts().isEmpty());
    // Field 90 is never set here: its value comes from the stored members. Only the group that
    // holds the contact is named, not that group's parent "Family".
    EXPECT_EQ(eva->FieldByID(90), "Cousins") << "group names";

    TContactList members(db_, rights_, false);
    members.LoadGroups(QString::number(cousins->idItem()));
    ASSERT_EQ(members.Count(), 1);
    EXPECT_EQ(members.Get(0)->idItem(), idEva);
    // Loading again replaces what the list held, so the count falls from 1 to 0. Members of the
    // subgroup "Cousins" do not count as members of its parent.
    members.LoadGroups(QString::number(family->idItem()));
    EXPECT_EQ(members.Count(), 0);
}

TEST_P(ContactStoreTest, CollectedAddressesStayApartFromTheAddressBook) {
    {
        TContactList book(db_, rights_, false);
        newContact(book, "Book");
        book.Store(false);
        TContactList collected(db_, rights_, false, /*CollectedAdr=*/true);
        newContact(collected, "Sender")->SetFieldByID(5, "sender@example.org");
        collected.Store(false);
    }
    EXPECT_EQ(rows("select count(*) from Contacts where CollAdr=1"), 1);
    TContactList book(db_, rights_, false);
    book.LoadAll();
    ASSERT_EQ(book.Count(), 1);
    EXPECT_EQ(book.Get(0)->Subject(), "Book");
    TContactList collected(db_, rights_, false, true);
    collected.LoadAll();
    ASSERT_EQ(collected.Count(), 1);
    // Editing a loaded collected address must leave it a collected one: after the update its row
    // still has CollAdr=1, and the subject is rebuilt from both names as "Sender Name".
    collected.Get(0)->SetFieldByID(kContactLastNameField, "Name");
    collected.Store(false);
    EXPECT_EQ(rows("select count(*) from Contacts where CollAdr=1 and Subject='Sender Name'"), 1);
}

TEST_P(ContactModelTest, TheSubjectFollowsTheNameFields) {
    struct Step {
        int32_t field;
        const char* value;
        const char* subject;
    };
    // The steps build on each other, so their order matters. After the third one the contact has
    // "Firm", "Duve" and "Ada"; clearing the last name leaves "Ada", and clearing the first name
    // as well lets the second line name the contact again.
    const Step steps[] = {
        {kContactSecondLineField, "Firm", "Firm"},  // only the second line: it names the contact
        {kContactLastNameField, "Duve", "Duve"},   {kContactFirstNameField, "Ada", "Ada Duve"},
        {kContactLastNameField, "", "Ada"},        {kContactFirstNameField, "", "Firm"},
        {kContactSecondLineField, "", ""},
    };
    TContactList contacts(db_, rights_, false);
    // AddNew is used directly because newContact would set a first name, and the first step needs
    // a contact with no name at all.
    TContact* contact = contacts.AddNew();
    for (const Step& step : steps) {
        contact->SetFieldByID(step.field, step.value);
        EXPECT_EQ(contact->Subject(), step.subject) << step.field << " := " << step.value;
    }
    TContactList groups(db_, rights_, true);
    TContactGroup* group = newGroup(groups, "Team");
    EXPECT_EQ(group->Subject(), "Team");
}

TEST_P(ContactModelTest, AFullNameSplitsAtTheSecondBlank) {
    struct Case {
        const char* name;
        const char* first;
        const char* last;
    };
    // With two or more blanks the first two words become the first name: "Mary Ann Lee Smith"
    // gives "Mary Ann" and "Lee Smith". With a single blank the split is there, as in "Ann Lee".
    // Blanks at both ends are dropped before the blanks are counted.
    const Case cases[] = {
        {"Vara Zevaz Adov", "Vara Zevaz", "Adov"},
        {"Redo", "Redo", "Before"},  // no blank: field 2 is left alone
        {"Ann Lee", "Ann", "Lee"},
        {"Mary Ann Lee Smith", "Mary Ann", "Lee Smith"},
        {"  Bo Ek  ", "Bo", "Ek"},
    };
    TContactList contacts(db_, rights_, false);
    for (const Case& c : cases) {
        // The last name starts as "Before" so that a field left alone can be told from one that
        // was cleared.
        TContact* contact = newContact(contacts, "x", "Before");
        contact->SetFullName(c.name);
        EXPECT_EQ(contact->FieldByID(kContactFirstNameField), c.first) << c.name;
        EXPECT_EQ(contact->FieldByID(kContactLastNameField), c.last) << c.name;
        EXPECT_EQ(contact->FullName(), QString::fromUtf8(c.first) + " " + QString::fromUtf8(c.last)) << c.name;
    }
}

TEST_P(ContactModelTest, ALongNameIsCutOnlyInTheSubjectColumn) {
    struct Case {
        QString name;
        int storedBytes;
    };
    // The column takes at most 200 bytes of UTF-8 and whole characters only. First name: 1 byte
    // plus 99 characters of 2 bytes is 199, and one more would make 201. Second: 61 bytes plus 34
    // characters of 4 bytes is 197, and one more would make 201. The third fits exactly.
    const Case cases[] = {
        {"a" + QString(150, QChar(0xE9)), 199},                         // 301 bytes; byte 200 is inside an "é"
        {QString(61, 'x') + QString::fromUtf8("😀").repeated(40), 197},  // inside a four-byte character
        {QString(200, 'y'), 200},
    };
    for (const Case& c : cases) {
        int64_t id = 0;
        {
            TContactList contacts(db_, rights_, false);
            TContact* contact = newContact(contacts, c.name);
            contacts.Store(false);
            id = contact->idItem();
            // Storing does not shorten the subject of the object in memory; the cut shows only in
            // a contact loaded afterwards.
            EXPECT_EQ(contact->Subject(), c.name) << "held whole";
        }
        TContactList contacts(db_, rights_, false);
        contacts.Load(QString::number(id));
        ASSERT_EQ(contacts.Count(), 1);
        const QByteArray stored = contacts.Get(0)->Subject().toUtf8();
        EXPECT_EQ(stored.size(), c.storedBytes);
        EXPECT_TRUE(c.name.toUtf8().startsWith(stored)) << "cut at a character boundary";
        EXPECT_EQ(contacts.Get(0)->FieldByID(kContactFirstNameField), c.name) << "the field keeps it all";
    }
}

TEST_P(ContactModelTest, NotesAreFormattedTextWithAPlainValue) {
    TContactList contacts(db_, rights_, false);
    TContact* contact = newContact(contacts, "Noted");
    contact->SetFieldByID(kContactNotesField, "a < b\r\n> c");
    // Text set through the field ID is taken as plain text, so its angle brackets are escaped in
    // the formatted notes. Reading through the same ID turns them back.
    EXPECT_EQ(contact->NotesHTML(), "a &lt; b\r\n&gt; c");
    EXPECT_EQ(contact->FieldByID(kContactNotesField), "a < b\r\n> c");
    contacts.Store(false);
    TContactList back(db_, rights_, false);
    back.LoadAll();
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Get(0)->FieldByID(kContactNotesField), "a < b\r\n> c");
    // FindText returns the position in the list, or -1 when nothing matches. This match depends on
    // the plain value, since the formatted notes contain "&lt; b" and not "< b".
    EXPECT_EQ(back.FindText("< b"), 0);
    EXPECT_EQ(back.FindText("not there"), -1);
}

TEST_P(ContactModelTest, ACopyAlwaysCountsAsAChangeAndIgnoresDefinitionsOnlyTheSourceHas) {
    {
        TContactList contacts(db_, rights_, false);
        TContact* contact = newContact(contacts, "Ann", "Lee");
        contact->SetStoredField(kBirthday, DateToStoredValue(day("1980-05-17")));
        contacts.Store(false);
    }
    // Both lists load the same row, so the two objects start equal and differ only by what the
    // test does to them.
    TContactList source(db_, rights_, false);
    source.LoadAll();
    TContactList destination(db_, rights_, false);
    destination.LoadAll();
    ASSERT_EQ(destination.Count(), 1);
    TContact* copy = destination.Get(0);
    EXPECT_TRUE(copy->IsEqual(*source.Get(0)));

    // The clock moves on before the copy. LastChanged can then equal this later time only if the
    // copy itself counted as a change, although no value differs.
    TScopedClock later(day("2027-06-02") + 0.25);
    copy->Assign(*source.Get(0), /*FullCopy=*/false);
    EXPECT_TRUE(copy->Modified()) << "values are cleared first: every copied value is a change";
    EXPECT_DOUBLE_EQ(copy->LastChanged(), day("2027-06-02") + 0.25);
    // The birthday is reported as changed even though its date is the same, so a later Store looks
    // at what hangs on that date again. The name fields are not date fields and do not appear in
    // the set.
    EXPECT_EQ(copy->DateFieldChanged(), std::set<int32_t>{kBirthday});
    EXPECT_EQ(copy->Subject(), "Ann Lee");
    EXPECT_TRUE(copy->IsEqual(*source.Get(0)));

    // A value of a definition only the source's list shows does not count for the destination.
    const int32_t extra = source.Fields().Get(source.Fields().AddField("Nickname", ftText))->idField();
    source.Get(0)->SetFieldByID(extra, "Annie");
    EXPECT_TRUE(copy->IsEqual(*source.Get(0)));
    // The comparison is not symmetric: asked from the source's side, whose definitions include the
    // nickname, the value "Annie" is missing in the copy. The result depends on which object the
    // call is made on.
    EXPECT_FALSE(source.Get(0)->IsEqual(*copy));
}

TEST_P(ContactCopyTest, ACopyAddsTheDefinitionsTheDestinationLacks) {
    TContactList source(db_, rights_, false);
    TContactFieldList& fields = source.Fields();
    const int32_t nickname = fields.Get(fields.AddField("Nickname", ftText))->idField();
    // The ID taken here is the first of the address; its components follow it, so cottage + 1 is
    // the second.
    const int32_t cottage = fields.Get(fields.AddAddress("Cottage", 0))->idField();
    TContact* ann = newContact(source, "Ann", "Lee");
    ann->SetFieldByID(nickname, "Annie");
    ann->SetFieldByID(cottage + 1, "Lakeside");  // only a component of the address has a value
    ann->SetNotesHTML("<i>likes tea</i>");
    ann->SetPicture(encoded(100, 100, "PNG"));
    source.Store(false);

    TContactList destination(db2_, rights2_, false);
    TContact* copy = destination.AddNew();
    copy->Assign(*ann, /*FullCopy=*/false);
    // The count of values that found no place in the destination. Zero means that every value had
    // a definition there or was given one by Assign.
    EXPECT_EQ(copy->DroppedFieldValues(), 0);
    destination.Store(false);

    TContactList back(db2_, rights2_, false);
    back.LoadAll();
    ASSERT_EQ(back.Count(), 1);
    TContactFieldList& backFields = back.Fields();
    // The nickname is looked up by name and type, so this check does not require the same ID in
    // both databases. The address is looked up by ID below, because its components depend on the
    // numbers staying together.
    const int nicknameAt = backFields.IndexOfField("Nickname", ftText, /*EnabledOnly=*/true);
    ASSERT_GE(nicknameAt, 0);
    EXPECT_EQ(back.Get(0)->Field(nicknameAt), "Annie");
    ASSERT_NE(backFields.FindField(cottage + 1), nullptr) << "the address keeps its IDs";
    EXPECT_EQ(back.Get(0)->FieldByID(cottage + 1), "Lakeside");
    EXPECT_EQ(back.Get(0)->NotesHTML(), "<i>likes tea</i>");
    EXPECT_EQ(back.Get(0)->Picture(), ann->Picture());
    EXPECT_EQ(back.Get(0)->Subject(), "Ann Lee");
}

TEST_P(ContactModelTest, PicturesAreWrittenByTheStoreRuleAndNeverStopAStore) {
    struct Case {
        const char* name;
        QByteArray bytes;
        TPictureHandling handling;
        QSize written;  // the stored JPEG's size when converted
    };
    // A bitmap is converted to JPEG and made smaller only when it is too large: 1000 x 500 is
    // scaled by 0.72 to 720 x 360, while 600 x 400 keeps its size. A PNG of that size and bytes
    // that cannot be decoded are stored untouched, and the handling tells the two apart.
    const Case cases[] = {
        {"1000 x 500 bitmap", encoded(1000, 500, "BMP"), TPictureHandling::Converted, {720, 360}},
        {"600 x 400 bitmap", encoded(600, 400, "BMP"), TPictureHandling::Converted, {600, 400}},
        {"600 x 400 PNG", encoded(600, 400, "PNG"), TPictureHandling::Kept, {}},
        {"undecodable bytes", QByteArray("\x89PNG but nothing more", 21), TPictureHandling::Undecodable, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t id = 0;
        {
            TContactList contacts(db_, rights_, false);
            TContact* contact = newContact(contacts, c.name);
            contact->SetPicture(c.bytes);
            ASSERT_NO_THROW(contacts.Store(false));
            EXPECT_EQ(contact->PictureHandling(), c.handling);
            id = contact->idItem();
        }
        TContactList contacts(db_, rights_, false);
        contacts.Load(QString::number(id));
        ASSERT_EQ(contacts.Count(), 1);
        TContact* contact = contacts.Get(0);
        ASSERT_TRUE(contact->HasPicture());
        if (c.handling == TPictureHandling::Converted) {
            QImage image;
            // Naming the format makes Qt decode the bytes as JPEG, so a bitmap stored unconverted
            // would fail here.
            ASSERT_TRUE(image.loadFromData(contact->Picture(), "JPEG"));
            EXPECT_EQ(image.size(), c.written);
        } else {
            EXPECT_EQ(contact->Picture(), c.bytes) << "byte for byte";
        }
        // Removing the picture empties the column.
        contact->SetPicture(QByteArray());
        contacts.Store(false);
        // An empty picture has to be stored as null: a value of zero length would not be counted
        // by this query.
        EXPECT_EQ(rows(QString("select count(*) from Contacts where idContact=%1 and Picture is null").arg(id)), 1);
    }
}

TEST_P(ContactModelTest, AnAnniversaryTitleCannotBecomeFormattingOrLeaveItsLink) {
    // The link and the two texts are protected differently. In the link the quote becomes %22 and
    // the angle bracket %3E, so neither can end the attribute or the tag; in the texts the angle
    // brackets become entities. The ampersand between blanks stays as it is.
    const QString title = AnniversaryTitleHTML("kivo://a\"b>c.kivo/contacts/1", "Ann <b>", "Day & <Night>");
    EXPECT_EQ(title, "<a href=\"kivo://a%22b%3Ec.kivo/contacts/1\">Ann &lt;b&gt;</a>. Day & &lt;Night&gt;");
    EXPECT_EQ(TagTextToText(title), "Ann <b>. Day & <Night>");
    EXPECT_EQ(TagTextLinkTargets(title), QStringList{"kivo://a%22b%3Ec.kivo/contacts/1"});
}

TEST_P(ContactModelTest, ABirthdayOn29FebruaryGivesAYearlyTaskOnTheLastDayOfFebruary) {
    int64_t idContact = 0;
    TContactList contacts(db_, rights_, false);
    // A task category on the date field is what asks for anniversary tasks. It must be set before
    // Store, because Store writes the tasks together with the contact.
    contacts.Fields().FindField(kBirthday)->SetTaskCategory(2);
    TContact* ann = newContact(contacts, "Ann <b>", "Lee");
    ann->SetStoredField(kBirthday, DateToStoredValue(day("1980-02-29")));
    contacts.Store(false);
    idContact = ann->idItem();
    const QString fieldName = contacts.Fields().FindField(kBirthday)->GetName();

    TTaskList tasks(db_, rights_);
    tasks.LoadForContactField(idContact, kBirthday);
    // The series has no end, yet its occurrences are rows of their own, of which at least six are
    // expected. The master comes first in the list.
    ASSERT_GE(tasks.Count(), 6);
    TTask* master = tasks.Get(0);
    EXPECT_TRUE(master->IsSeriesMaster());
    EXPECT_EQ(master->StartTime(), day("2027-02-28")) << "2027 has no 29 February";
    // The end of an all-day task is the midnight after its last day, so a task on 28 February ends
    // on 1 March.
    EXPECT_EQ(master->EndTime(), day("2027-03-01"));
    EXPECT_TRUE(master->AllDay());
    EXPECT_EQ(master->Category().idCategory(), 2);
    EXPECT_EQ(master->ReadAccess(), ann->ReadAccess());
    EXPECT_EQ(master->TitleHTML(), AnniversaryTitleHTML(ann->Link(), "Ann <b> Lee", fieldName));
    EXPECT_EQ(master->Title(), "Ann <b> Lee. " + fieldName);
    const char* const starts[] = {"2027-02-28", "2028-02-29", "2029-02-28", "2030-02-28", "2031-02-28", "2032-02-29"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tasks.Get(i)->StartTime(), day(starts[i])) << i;
        // The loop starts with the master itself: its parent ID is its own ID, and the other
        // occurrences carry the same one.
        EXPECT_EQ(tasks.Get(i)->idParent(), master->idItem()) << i;
    }
    TTaskRepeatInfo& rule = master->RepeatInfo();
    rule.Load();
    EXPECT_EQ(rule.RepeatType(), rtYearly1);
    EXPECT_EQ(rule.RepeatEndType(), retNoEnd);
    EXPECT_EQ(rule.Month(), 2);
    // The rule keeps day 29 although the master starts on the 28th. That is how the leap years
    // 2028 and 2032 get 29 February back while the other years fall on the last day of the month.
    EXPECT_EQ(rule.Day(), 29);

    // A new name goes into the title of the same series.
    const int64_t idMaster = master->idItem();
    ann->SetFieldByID(kContactLastNameField, "Lim");
    contacts.Store(false);
    tasks.LoadForContactField(idContact, kBirthday);
    ASSERT_GE(tasks.Count(), 1);
    // The same master ID shows that the series was updated in place, not deleted and made anew.
    EXPECT_EQ(tasks.Get(0)->idItem(), idMaster);
    EXPECT_EQ(tasks.Get(0)->Title(), "Ann <b> Lim. " + fieldName);

    // No date, or no category: the field's tasks go.
    const QString count = QString("select count(*) from Tasks where idContact=%1").arg(idContact);
    ann->SetFieldByID(kBirthday, "");
    contacts.Store(false);
    EXPECT_EQ(rows(count), 0);
    ann->SetStoredField(kBirthday, DateToStoredValue(day("1980-02-29")));
    contacts.Store(false);
    EXPECT_GT(rows(count), 0);
    contacts.Fields().FindField(kBirthday)->SetTaskCategory(-1);
    ann->SetFieldByID(kContactFirstNameField, "Ann");  // the name changed: every date field is looked at
    contacts.Store(false);
    EXPECT_EQ(rows(count), 0);

    // A contact without a date in the field gets no task.
    contacts.Fields().FindField(kBirthday)->SetTaskCategory(2);
    TContact* bob = newContact(contacts, "Bob");
    contacts.Store(false);
    EXPECT_EQ(rows(QString("select count(*) from Tasks where idContact=%1").arg(bob->idItem())), 0);
}

// A new contact has no row, no tasks and no reminders to look for or remove: its store writes
// its row and only what its values ask for. One that takes over the ID of a stored contact is not
// new to the database and still removes the tasks of its empty date fields.
TEST_P(ContactModelTest, ANewContactWritesOnlyItsOwnRow) {
    TContactList contacts(db_, rights_, false);
    TContact* ann = newContact(contacts, "Ann", "Lee");
    ann->SetStoredField(kPhone, "+46 18 100");
    // The count is taken after the contact is filled in, so the difference covers Store alone.
    const int64_t before = db_.ExecutedStatements();
    contacts.Store(false);
    EXPECT_EQ(db_.ExecutedStatements() - before, 1) << "the insert of the row, nothing else";

    contacts.Fields().FindField(kBirthday)->SetTaskCategory(2);
    ann->SetStoredField(kBirthday, DateToStoredValue(day("1980-05-04")));
    contacts.Store(false);
    const QString count = QString("select count(*) from Tasks where idContact=%1").arg(ann->idItem());
    // Tasks must exist at this point, otherwise the zero expected at the end would prove nothing.
    ASSERT_GT(rows(count), 0);

    TContactList other(db_, rights_, false);
    other.Fields().FindField(kBirthday)->SetTaskCategory(2);
    TContact* twin = newContact(other, "Ann", "Lee");
    // The object was made as a new one, but with this ID its Store meets the row already there. It
    // has to look for tasks to remove, unlike a contact whose ID the database has not seen.
    twin->SetidItem(ann->idItem());
    other.Store(false);
    EXPECT_EQ(rows(count), 0) << "the stored contact lost its birthday to the twin's empty field";
}

TEST_P(ContactModelTest, AStoreThatFailsLateKeepsEverythingForTheNextStore) {
    // Fails the first write of an anniversary rule: after the contact's row, links and picture.
    struct FailRule : TWriteFaultHook {
        // Disarmed before the throw, so the hook fails exactly one write and would let later ones
        // pass.
        bool armed = true;
        void beforeWrite(TDB&, int, TWriteStep step, const QString& sqlText) override {
            if (armed && step == TWriteStep::Statement && sqlText.contains("RepeatInfo")) {
                armed = false;
                throw EKivoError("injected");
            }
        }
    } hook;
    TContactList contacts(db_, rights_, false);
    contacts.Fields().FindField(kBirthday)->SetTaskCategory(2);
    TContact* ann = newContact(contacts, "Ann");
    ann->SetStoredField(kBirthday, DateToStoredValue(day("1990-07-04")));
    ann->SetPicture(encoded(50, 50, "PNG"));
    SetWriteFaultHook(&hook);
    // EXPECT_THROW lets the test go on when no exception comes, so the next line still takes the
    // hook away. The hook is a local object and must not stay registered after the test ends.
    EXPECT_THROW(contacts.Store(false), EKivoError);
    SetWriteFaultHook(nullptr);
    EXPECT_EQ(rows("select count(*) from Contacts"), 0) << "rolled back";
    // The marks of change may be cleared only once the whole store has succeeded. Had the
    // contact's row, written before the failure, cleared them, the next Store would find nothing
    // to write after the rollback.
    EXPECT_TRUE(ann->Modified());
    EXPECT_TRUE(ann->PictureChanged());
    EXPECT_EQ(ann->DateFieldChanged(), std::set<int32_t>{kBirthday});

    // Stored again without touching the contact: the marks that were kept are enough to write the
    // row, the picture and the tasks.
    contacts.Store(false);
    EXPECT_FALSE(ann->Modified());
    EXPECT_FALSE(ann->PictureChanged());
    EXPECT_EQ(rows("select count(*) from Contacts where Picture is not null"), 1);
    EXPECT_GT(rows(QString("select count(*) from Tasks where idContact=%1").arg(ann->idItem())), 0);
}

TEST_P(ContactModelTest, MembersTheConnectedUserCannotSeeAreKept) {
    // The IDs are written in hexadecimal here and as decimal texts in the member lists: 0x10 is
    // "16", 0x20 is "32" and 0x30 is "48".
    insertContact(0x10, "Visible");
    insertContact(0x20, "Private to the administrator", /*readAccess=*/0);
    insertContact(0x30, "In the trash", -1, /*status=*/1);
    int64_t idGroup = 0;
    {
        TContactList groups(db_, rights_, true);
        TContactGroup* group = newGroup(groups, "Shared");
        // Five entries give four rows: the second "16" adds nothing, while the contact in the
        // trash and the ID without a contact are kept as members.
        group->SetContacts({"16", "32", "48", "99999", "16"});  // 99999: no such contact; 16 twice
        idGroup = group->idItem();
        groups.Store(false);
    }
    const QString members = QString("select count(*) from Assignees where idTask=%1").arg(idGroup);
    EXPECT_EQ(rows(members), 4);

    // Another user without full access edits the members.
    exec(
        "insert into Users (Name,UserMask,ReadAccessMask,WriteAccessMask,FullAccess,EditCategory,EditContField,"
        "EditNoteIcon,UserActive) values ('CARL',2,2,2,0,0,0,0,1)");
    ExecuteGrants(db_, "CARL", false, false, false, false);
    TDB carl;
    carl.DBParams() << "User_Name=CARL";
    carl.Open(name_);
    const TUserRights carlRights = ReadConnectedUserRights(carl);
    {
        TScopedClock later(day("2027-06-03"));
        TContactList groups(carl, carlRights, true);
        groups.LoadAll();
        ASSERT_EQ(groups.Count(), 1);
        TContactGroup* group = groups.GroupAt(0);
        // Of the four rows this user sees one: 32 is private to its editor, 48 is in the trash and
        // 99999 has no contact. The list in memory is therefore not the whole membership, and
        // Store must not treat the other three as removed.
        EXPECT_EQ(group->Contacts(), QStringList({"16"}));
        group->AddContacts("32, 16");  // "32" again: its row exists and stays one row
        groups.Store(false);
        EXPECT_EQ(rows(members), 4);
        EXPECT_FALSE(group->ContactsModified());
    }
    {
        TScopedClock later(day("2027-06-03"));
        TContactList groups(carl, carlRights, true);
        groups.LoadAll();
        TContactGroup* group = groups.GroupAt(0);
        group->DeleteContact("16");
        group->DeleteContact("32");  // not one of the members this user sees: nothing to delete
        EXPECT_TRUE(group->Contacts().isEmpty());
        groups.Store(false);
    }
    carl.Close();
    // Only the row of "16" is gone. Store has to delete just the members taken out through the
    // object; replacing all rows by the visible list would have lost the three hidden ones.
    EXPECT_EQ(rows(members), 3);
    EXPECT_EQ(
        rows(QString("select count(*) from Assignees where idTask=%1 and idContact in(32,48,99999)").arg(idGroup)), 3);
    TContactList groups(db_, rights_, true);
    groups.LoadAll();
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_DOUBLE_EQ(groups.Get(0)->LastChanged(), day("2027-06-03")) << "a change of members is a change";
    // The other two remaining rows, 48 and 99999, do not appear for the administrator either,
    // though the query above still counts them.
    EXPECT_EQ(groups.GroupAt(0)->Contacts(), QStringList({"32"})) << "the administrator sees the private one";
}

TEST_P(ContactCopyTest, DateFieldRemindersArriveWithTheSameShowTimesAndTexts) {
    const int64_t source = CreateID(itContact);
    const int64_t destination = CreateID(itContact);
    // Minimal contact rows are inserted on both sides without the item classes; the reminders
    // refer to them by these IDs.
    exec(QString("insert into ContactEditView (idContact,Subject,ReadAccess,WriteAccess) values(%1,'Eva',-1,-1)")
             .arg(source));
    db2_.ExecWriteSQL(
        1,
        QString("insert into ContactEditView (idContact,Subject,ReadAccess,WriteAccess) values(%1,'Eva',-1,-1)")
            .arg(destination),
        false);
    const double birthday = day("1975-03-31");
    const QString reminders =
        "select ShowTime,SoundType,SoundFile,MessageType,MessageText,RunProgram,idField from Reminders where "
        "idTask=%1 order by ShowTime";
    // Turns each reminder into one line of text so that the two databases can be compared as
    // lists. The query's order by ShowTime makes the positions match, and six decimals of a day
    // are finer than a tenth of a second.
    auto rowsOf = [&reminders](TDB& db, int64_t id) {
        QStringList result;
        TSQL* query = db.PrepareReadSQL(reminders.arg(id));
        TSQLCloser closer(query);
        query->ExecQuery();
        for (; !query->Eof(); query->Next())
            result.append(QString("%1|%2|%3|%4|%5|%6|%7")
                              .arg(query->AsDateTime(0), 0, 'f', 6)
                              .arg(query->AsInteger(1))
                              .arg(query->AsUTF8String(2))
                              .arg(query->AsInteger(3))
                              .arg(query->AsUTF8String(4))
                              .arg(query->AsUTF8String(5))
                              .arg(query->AsInteger(6)));
        return result;
    };

    struct Case {
        const char* name;
        const char* message;
        const char* storedOn;   // when the source's series was written
        const char* firstShow;  // the destination's first reminder (at 09:00)
    };
    // With the clock at 1 April 2026 this year's birthday, 31 March, is one day past. The next is
    // 31 March 2027, and three days before it is 28 March 2027. A series written in 2025 starts a
    // year earlier, but its copy must still begin with the next date to come.
    const Case cases[] = {
        {"generated texts, written today", "", "2026-04-01", "2027-03-28"},
        {"the user's text", "Call Eva", "2026-04-01", "2027-03-28"},
        {"a series written a year ago", "", "2025-04-01", "2027-03-28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TScopedClock then(day(c.storedOn));
            TContFieldReminder reminder(db_, source, kBirthday);
            // 0.375 of a day is nine hours, so the reminders show at 09:00.
            reminder.SetTime(birthday + 0.375);
            reminder.SetSoundType(1);
            reminder.SetSoundFile("bell.wav");
            reminder.SetMessageText(c.message);
            reminder.Store(3, /*CheckModified=*/false, /*InTransaction=*/false);
        }
        TScopedClock now(day("2026-04-01"));
        CopyContFieldReminders(db_, source, kBirthday, birthday, db2_, destination, kBirthday, false);
        const QStringList copied = rowsOf(db2_, destination);
        // The cases share one destination contact, so exactly 20 rows each time also shows that a
        // copy replaces the reminders of the copy before.
        ASSERT_EQ(copied.size(), 20);
        EXPECT_TRUE(copied.first().startsWith(QString::number(day(c.firstShow) + 0.375, 'f', 6)));
        // Only a source written on the same day has the same rows. The series from 2025 starts
        // with a show time already past, which the copy leaves out.
        if (QString(c.storedOn) == "2026-04-01") {
            EXPECT_EQ(copied, rowsOf(db_, source)) << "the same rows on both sides";
        }
        // The bars on both sides make the whole column match, not just a part of it. An empty
        // message in the table means that a generated text is expected.
        EXPECT_TRUE(copied.first().contains(*c.message ? QString("|Call Eva|") : QString("|!  5220270331|")));
    }

    // No date in the source's field, or no reminders there: the destination's go.
    ASSERT_FALSE(rowsOf(db2_, destination).isEmpty());
    // A date of 0 stands for an empty date field. The source still has its reminders here, so the
    // missing date alone empties the destination.
    CopyContFieldReminders(db_, source, kBirthday, 0, db2_, destination, kBirthday, false);
    EXPECT_TRUE(rowsOf(db2_, destination).isEmpty());
    // Fills the destination again, so that the next check starts from 20 rows and tests a source
    // with a date but without reminders.
    CopyContFieldReminders(db_, source, kBirthday, birthday, db2_, destination, kBirthday, false);
    ASSERT_EQ(rowsOf(db2_, destination).size(), 20);
    exec(QString("delete from Reminders where idTask=%1").arg(source));
    CopyContFieldReminders(db_, source, kBirthday, birthday, db2_, destination, kBirthday, false);
    EXPECT_TRUE(rowsOf(db2_, destination).isEmpty());
}

// A parameterized fixture needs its own instantiation, and derived ones do not take over that of
// their base. The first fixture's tests run on the set of backends, the other two on the embedded
// one only.
KIVO_INSTANTIATE_BACKENDS(ContactStoreTest);
KIVO_INSTANTIATE_EMBEDDED(ContactModelTest);
KIVO_INSTANTIATE_EMBEDDED(ContactCopyTest);
