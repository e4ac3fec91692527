// Field definitions and their lists against real databases on both backends: load order and
// the enabled part, AddField, AddAddress, DeleteField, update-then-insert stores, per-user
// positions, the edit right, copies between databases, names and types.

#include "ItemsDatabase.h"
#include "items/ItemID.h"
#include "items/TContactField.h"
#include "items/TPassEntryField.h"
#include "items/TTaskField.h"
#include "shell/LangStr.h"

#include <gtest/gtest.h>
#include <QBuffer>

using namespace kivo;
using namespace kivo::test;

namespace {

// Tests compare the list in memory with the rows read back by SQL, since many changes reach the
// database only with Store. Both sides have to be checked to tell a changed entry from a stored
// one.
class FieldDefinitionTest : public ItemsDatabaseTest {
protected:
    // Built-in fields take their shown names from the language data, and tests below compare them
    // with English texts such as "First name". The language is therefore fixed to 0x0409, US
    // English, before the first test of the suite.
    static void SetUpTestSuite() { InitLang(QStringLiteral(KIVO_SOURCE_DATA_DIR), 0x0409); }

    // Every enabled definition before every disabled one, and the count true.
    static ::testing::AssertionResult enabledPartHolds(const TBaseFieldList& list) {
        // One comparison checks the order and the count together. With EnabledCount 3, a disabled
        // field at position 2 fails, and so does an enabled one at position 3.
        for (int i = 0; i < list.Count(); ++i)
            if (list.Get(i)->IsEnabled() != (i < list.EnabledCount()))
                return ::testing::AssertionFailure() << "position " << i << " (field " << list.Get(i)->idField()
                                                     << ") with EnabledCount " << list.EnabledCount();
        return ::testing::AssertionSuccess();
    }
    // Returns the IDs in list order, so that one comparison with a literal vector covers content,
    // order and length.
    static std::vector<int32_t> ids(const TBaseFieldList& list) {
        std::vector<int32_t> result;
        for (int i = 0; i < list.Count(); ++i)
            result.push_back(list.Get(i)->idField());
        return result;
    }
    // Inserts the row by SQL, past any list, so a list sees it only when it is constructed or
    // loaded afterwards. The name is pasted between single quotes and must not contain one.
    void addPassField(int32_t id, int enabled, int defIndex, const QString& name) {
        exec(QStringLiteral("insert into PassEntryFields (idField,LastChanged,Enabled,Name,DefFieldIndex) "
                            "values(%1,'2024-01-01',%2,'%3',%4)")
                 .arg(id)
                 .arg(enabled)
                 .arg(name)
                 .arg(defIndex));
    }
    // Tells the outcomes of a store apart: 0 means not stored or deleted, 1 stored, and 2 would
    // mean that an update had inserted a second row.
    int rows(const QString& table, int32_t id) {
        return readInt(QStringLiteral("select count(*) from %1 where idField=%2").arg(table).arg(id));
    }
};

}  // namespace

TEST_P(FieldDefinitionTest, EnabledDefinitionsComeFirstInLoadOrder) {
    // By position the disabled 1002 lies between two enabled fields. A list ordered by
    // DefFieldIndex alone would give 1001, 1002, 1003 and fail below.
    addPassField(1001, 1, 10, "A");
    addPassField(1002, 0, 11, "B");
    addPassField(1003, 1, 12, "C");
    TPassEntryFieldList list(db_, rights_);
    // 1002 goes behind 899 in spite of its lower position, because being enabled counts before the
    // position. The eight enabled fields are 801 to 805, 1001, 1003 and 899.
    EXPECT_EQ(ids(list), (std::vector<int32_t>{801, 802, 803, 804, 805, 1001, 1003, 899, 1002}));
    EXPECT_EQ(list.EnabledCount(), 8);
    EXPECT_TRUE(enabledPartHolds(list));
    EXPECT_EQ(list.GetEnabledID(), "801,802,803,804,805,1001,1003,899");
    // Modified marks a definition that was changed since it was read or stored, so filling the
    // list must not set it.
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_FALSE(list.Get(i)->Modified()) << i;

    // Loads into the list that is already filled. The old entries have to go, or the IDs would
    // appear twice and the disabled 1002 would remain.
    list.LoadEnabled();
    EXPECT_EQ(ids(list), (std::vector<int32_t>{801, 802, 803, 804, 805, 1001, 1003, 899}));
}

TEST_P(FieldDefinitionTest, ContactListsEndTheirEnabledPartWithTheNotes) {
    // The last argument chooses the kind of list: false gives the fields of contacts, true those
    // of groups. The two differ in their first field but both end their enabled part with the
    // notes.
    TContactFieldList contacts(db_, rights_, false);
    EXPECT_TRUE(enabledPartHolds(contacts));
    ASSERT_GT(contacts.EnabledCount(), 0);
    EXPECT_EQ(contacts.Get(contacts.EnabledCount() - 1)->idField(), kContactNotesField);
    EXPECT_EQ(contacts.Get(contacts.EnabledCount() - 1)->GetName(), "Notes");
    EXPECT_EQ(contacts.Get(0)->idField(), 1);  // default position 0
    EXPECT_EQ(contacts.FindField(kGroupNameField), nullptr);
    // Fields that belong to groups alone have GrIndex -1 and are left out of this count. The list
    // holds one entry more than the rows counted here, hence the + 1.
    EXPECT_EQ(readInt("select count(*) from ContactFields where GrIndex>=0") + 1, contacts.Count());

    TContactFieldList groups(db_, rights_, true);
    EXPECT_TRUE(enabledPartHolds(groups));
    EXPECT_EQ(groups.Get(0)->idField(), kGroupNameField);
    // The separation works both ways: the contact list lacks the group name, and the group list
    // lacks field 1.
    EXPECT_EQ(groups.FindField(1), nullptr);
    EXPECT_EQ(groups.Get(groups.EnabledCount() - 1)->idField(), kContactNotesField);
}

TEST_P(FieldDefinitionTest, AddFieldEnablesADisabledBuiltInAtTheEndOfTheEnabledPart) {
    TContactFieldList list(db_, rights_, false);
    const int before = list.EnabledCount();
    // The test needs a field that starts disabled. For an enabled one AddField would just return
    // its present position, and nothing below would show the move.
    ASSERT_FALSE(list.FindField(12)->IsEnabled());
    // With a known ID the name may stay empty. The result is the field's new position, which
    // equals the old count: with 10 enabled fields at 0 to 9 it lands at 10, behind the notes, and
    // the count becomes 11.
    EXPECT_EQ(list.AddField(QString(), 12), before);
    EXPECT_EQ(list.Get(before)->idField(), 12);
    EXPECT_EQ(list.EnabledCount(), before + 1);
    // Enabling changes the definition itself, so it has to be marked for the Store below to write
    // Enabled=1.
    EXPECT_TRUE(list.Get(before)->Modified());
    EXPECT_TRUE(enabledPartHolds(list));
    // An enabled field stays where it is.
    EXPECT_EQ(list.AddField(QString(), 1), 0);
    EXPECT_EQ(list.EnabledCount(), before + 1);

    list.Store(false);
    EXPECT_EQ(readInt("select Enabled from ContactFields where idField=12"), 1);
    EXPECT_EQ(readInt("select count(*) from ContactFields where idField=99"), 0);  // never stored
}

TEST_P(FieldDefinitionTest, AddFieldByNameCreatesAUserField) {
    TTaskFieldList list(db_, rights_, itToDo);
    // To-do fields have no built-in definitions, so a new database gives an empty list and the
    // positions below start at 0.
    EXPECT_EQ(list.Count(), 0);
    // An ID of 0 means that none is given: AddField looks for the name and, finding nothing,
    // creates a field under a new ID. The euro sign checks that the name passes through as
    // Unicode.
    const int position = list.AddField(QString::fromUtf8("Kosten €"), 0);
    ASSERT_EQ(position, 0);
    TBaseField* field = list.Get(0);
    // IDs from 1000 up belong to user fields; the built-in ones used in these tests lie below.
    EXPECT_GE(field->idField(), 1000);
    EXPECT_EQ(field->GetName(), QString::fromUtf8("Kosten €"));
    EXPECT_TRUE(field->IsEnabled());
    EXPECT_EQ(list.AddField(QString::fromUtf8("Kosten €"), 0), 0);  // found by name
    EXPECT_EQ(list.Count(), 1);
    // An explicit ID that is not in the list becomes the new field's ID.
    EXPECT_EQ(list.AddField(QStringLiteral("Ort"), 4242), 1);
    EXPECT_EQ(list.Get(1)->idField(), 4242);
}

TEST_P(FieldDefinitionTest, DefinitionsAreInsertedThenUpdatedAndReadBack) {
    // The writing list lives only inside the lambda, and nothing but the ID leaves it. Whatever is
    // checked afterwards must have come from the database.
    const int32_t id = [&] {
        TTaskFieldList list(db_, rights_, itTask);
        TBaseField* field = list.Get(list.AddField(QStringLiteral("Ampel"), 0));
        field->SetFieldType(ftComboBox);
        // The empty last choice is deliberate: it is the one that gets lost if the end of the
        // stored text is trimmed or read carelessly.
        field->SetValues({QStringLiteral("rot"), QString::fromUtf8("gelb ✓"), QString()});
        list.Store(false);
        // A Store has to clear both change flags and leave no write transaction open, or the next
        // Store would meet an unfinished one.
        EXPECT_FALSE(field->Modified());
        EXPECT_FALSE(field->UserDataModified());
        EXPECT_FALSE(db_.InTransaction(1));
        // The row exists by now, so this second Store, called on the field instead of the list,
        // has to update it. The row count of 1 below proves that it did not insert again.
        field->SetName(QStringLiteral("Signal"));
        field->Store(false);
        return field->idField();
    }();
    EXPECT_EQ(rows("TaskFields", id), 1);
    EXPECT_EQ(readInt(QStringLiteral("select ItemType from TaskFields where idField=%1").arg(id)), itTask);
    // Each value is followed by CR LF, the last one too, so the empty third choice shows up as a
    // CR LF of its own at the end.
    EXPECT_EQ(db_.ReadFieldAsUTF8String(QStringLiteral("select FieldValues from TaskFields where idField=%1").arg(id)),
              QString::fromUtf8("rot\r\ngelb ✓\r\n\r\n"));

    TTaskFieldList reloaded(db_, rights_, itTask);
    TTaskField* field = reloaded.FindField(id);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->GetName(), "Signal");
    EXPECT_EQ(field->GetFieldType(), ftComboBox);
    // Three values come back, not four: the final CR LF ends the empty third value and does not
    // begin another.
    EXPECT_EQ(field->Values(), (QStringList{"rot", QString::fromUtf8("gelb ✓"), ""}));
    EXPECT_TRUE(field->IsEnabled());
    EXPECT_FALSE(field->Modified());
    // To-do fields are another list.
    TTaskFieldList todoFields(db_, rights_, itToDo);
    EXPECT_EQ(todoFields.FindField(id), nullptr);
}

TEST_P(FieldDefinitionTest, ContactDefinitionColumnsAndTheUsersPosition) {
    TContactFieldList groups(db_, rights_, true);
    // Here the second argument is a type, not an ID: the new field gets ftDate, as its row shows
    // below. A plain number in its place, such as 4242 above, would become the field's ID.
    TContactField* field = groups.Get(groups.AddField(QStringLiteral("Jahrestag"), ftDate));
    field->SetTaskCategory(3);
    field->SetShowAtBottom(true);
    // The position belongs to the user, not to the definition. It has its own flag,
    // UserDataModified, and its own table, ContactFieldUserData.
    field->SetIndex(77);
    EXPECT_TRUE(field->UserDataModified());
    groups.Store(false);
    const int32_t id = field->idField();
    // The -1 marks a field of groups alone and keeps it out of the contacts' list, which takes
    // rows with GrIndex from 0 up.
    EXPECT_EQ(readInt(QStringLiteral("select GrIndex from ContactFields where idField=%1").arg(id)), -1);
    EXPECT_EQ(readInt(QStringLiteral("select FieldType from ContactFields where idField=%1").arg(id)), ftDate);
    EXPECT_EQ(readInt(QStringLiteral("select TaskCategory from ContactFields where idField=%1").arg(id)), 3);
    EXPECT_EQ(readInt(QStringLiteral("select ShowAtBottom from ContactFields where idField=%1").arg(id)), 1);
    EXPECT_EQ(readInt(QStringLiteral("select FieldIndex from ContactFieldUserData where idField=%1").arg(id)), 77);

    // The position of a built-in field is per user: update, then insert when there is no row.
    TContactFieldList contacts(db_, rights_, false);
    TBaseField* first = contacts.FindField(1);
    first->SetIndex(50);
    // Moving a field must not mark its definition as changed, or a user without the edit right
    // could not have positions of their own.
    EXPECT_FALSE(first->Modified());
    contacts.Store(false);
    EXPECT_EQ(readInt("select FieldIndex from ContactFieldUserData where idField=1"), 50);
    first->SetIndex(51);
    contacts.Store(false);
    // The first Store found no row for this user and inserted one. The second has to find that row
    // and update it, so the count stays at 1 while the value goes from 50 to 51.
    EXPECT_EQ(readInt("select count(*) from ContactFieldUserData where idField=1"), 1);
    EXPECT_EQ(readInt("select FieldIndex from ContactFieldUserData where idField=1"), 51);
    TContactFieldList reloaded(db_, rights_, false);
    EXPECT_EQ(reloaded.FindField(1)->Index(), 51);
    EXPECT_NE(reloaded.Get(0)->idField(), 1);  // its position moved it
}

TEST_P(FieldDefinitionTest, DeleteField) {
    TContactFieldList list(db_, rights_, false);
    // A user field: row deleted, entry removed.
    const int32_t user = list.Get(list.AddField(QStringLiteral("Hobby 2"), ftText))->idField();
    // Stored first so that there is a row to delete. The assertion below keeps the later count of
    // 0 from passing merely because the field was never written.
    list.Store(false);
    ASSERT_EQ(rows("ContactFields", user), 1);
    const int enabled = list.EnabledCount();
    // For a user field the row goes at once: the count is 0 without a Store in between. Built-in
    // fields are merely disabled, and the test reads their rows after a Store.
    list.DeleteField(user, true, false);
    EXPECT_EQ(rows("ContactFields", user), 0);
    EXPECT_EQ(list.FindField(user), nullptr);
    EXPECT_EQ(list.EnabledCount(), enabled - 1);
    EXPECT_TRUE(enabledPartHolds(list));

    // An address component: only it is disabled.
    list.DeleteField(7, true, false);
    EXPECT_FALSE(list.FindField(7)->IsEnabled());
    EXPECT_TRUE(list.FindField(6)->IsEnabled());
    EXPECT_TRUE(list.FindField(8)->IsEnabled());
    EXPECT_EQ(list.IndexOfField(7), list.EnabledCount());  // at the new end of the enabled part

    // A built-in address head: the whole address disabled, nothing removed or deleted.
    list.DeleteField(6, true, false);
    for (int32_t id = 6; id <= 10; ++id) {
        ASSERT_TRUE(list.FindField(id)) << id;
        EXPECT_FALSE(list.FindField(id)->IsEnabled()) << id;
        EXPECT_EQ(rows("ContactFields", id), 1) << id;
    }
    EXPECT_TRUE(enabledPartHolds(list));
    list.Store(false);
    // The five are the head 6 and the components 7 to 10, including 7, which was disabled on its
    // own earlier.
    EXPECT_EQ(readInt("select count(*) from ContactFields where idField between 6 and 10 and Enabled=0"), 5);

    // Unknown IDs change nothing.
    const int count = list.Count();
    list.DeleteField(123456, true, false);
    EXPECT_EQ(list.Count(), count);
}

TEST_P(FieldDefinitionTest, UserAddresses) {
    TContactFieldList list(db_, rights_, false);
    // AddAddress creates five fields with consecutive IDs and returns the position of the head.
    // The components are found by ID from there, as head + 1 to head + 4.
    const int head = list.AddAddress(QStringLiteral("Ferien"), 0);
    ASSERT_GE(head, 0);
    const int32_t id = list.Get(head)->idField();
    EXPECT_GE(id, 1000);
    for (int32_t i = 0; i <= 4; ++i) {
        const TContactField* field = list.FindField(id + i);
        ASSERT_TRUE(field) << i;
        EXPECT_TRUE(field->IsEnabled()) << i;
        EXPECT_EQ(field->GetFieldType(), ftAddress) << i;
        // The head is its own parent, so the same check holds for i = 0. Going by idParent alone,
        // the head is the field whose parent equals its own ID.
        EXPECT_EQ(field->idParent(), id) << i;
        EXPECT_EQ(field->AddressName(), "Ferien") << i;
    }
    EXPECT_TRUE(list.Get(head)->IsAddressHead());
    EXPECT_FALSE(list.FindField(id + 1)->IsAddressHead());
    // The shown name of a component is put together from the address name and the part's default
    // name: "Ferien" and "City" give "Ferien City".
    EXPECT_EQ(list.FindField(id + 1)->GetName(), "Ferien City");
    EXPECT_EQ(list.FindField(id + 2)->GetName(), "Ferien Postal code");
    EXPECT_EQ(list.IndexOfField(QStringLiteral("Ferien"), ftAddress, true), head);
    // The IDs on both sides of the block are unused. A field there would be next to the address by
    // number without belonging to it.
    EXPECT_EQ(list.FindField(id - 1), nullptr);
    EXPECT_EQ(list.FindField(id + 5), nullptr);
    // Renaming a component takes the address name out; the default name is stored empty.
    list.FindField(id + 1)->SetName(QStringLiteral("Ferien Ort"));
    EXPECT_EQ(list.FindField(id + 1)->StoredName(), "Ort");
    EXPECT_EQ(list.FindField(id + 1)->GetName(), "Ferien Ort");
    // The bare default name, without the address name in front, is recognised as well and stored
    // as empty. The part then follows the language again.
    list.FindField(id + 1)->SetName(QStringLiteral("City"));
    EXPECT_EQ(list.FindField(id + 1)->StoredName(), "");
    // The address name is kept once, as the stored name of the head. Setting it through component
    // 3 therefore changes the head, and the other parts follow.
    list.FindField(id + 3)->SetAddressName(QStringLiteral("Urlaub"));
    EXPECT_EQ(list.Get(head)->StoredName(), "Urlaub");
    list.Store(false);
    // FieldType 7 is the stored number of ftAddress. All five parts carry it, not just the head.
    EXPECT_EQ(readInt(QStringLiteral("select count(*) from ContactFields where idField between %1 and %2 and "
                                     "FieldType=7 and Enabled=1")
                          .arg(id)
                          .arg(id + 4)),
              5);

    // Deleting the head deletes the whole address.
    list.DeleteField(id, true, false);
    for (int32_t i = 0; i <= 4; ++i)
        EXPECT_EQ(list.FindField(id + i), nullptr) << i;
    EXPECT_EQ(
        readInt(
            QStringLiteral("select count(*) from ContactFields where idField between %1 and %2").arg(id).arg(id + 4)),
        0);
    EXPECT_TRUE(enabledPartHolds(list));

    // An address without a name is refused with -1, the same result as for a missing edit right.
    EXPECT_EQ(list.AddAddress(QString(), 0), -1);
}

TEST_P(FieldDefinitionTest, NewFieldIDsAreFreeAndDoNotTouchAnAddress) {
    TContactFieldList list(db_, rights_, false);
    // Make the first draw collide: a field right after it exists.
    SetRandom64State(777);
    const int32_t firstDraw = CreateID(int32_t(1000));
    // The row takes the ID after the draw, not the draw itself. The drawn ID is free but has a
    // taken neighbour, and that alone must make NewFieldID draw again.
    exec(QStringLiteral("insert into ContactFields (idField,Enabled,GrIndex,FieldType,DefFieldIndex) "
                        "values(%1,1,0,0,90)")
             .arg(firstDraw + 1));
    // The list was loaded before the row was inserted and does not know it yet.
    list.LoadAll();
    // The draw above moved the generator on, so the state is set back for NewFieldID to begin with
    // the same number.
    SetRandom64State(777);
    const int32_t id = list.NewFieldID();
    EXPECT_NE(id, firstDraw);
    EXPECT_EQ(list.FindField(id), nullptr);
    EXPECT_EQ(list.FindField(id + 1), nullptr);
    // Address parts have consecutive IDs, so a new ID next to a taken one could look like part of
    // an address. Both neighbours must be free.
    EXPECT_EQ(list.FindField(id - 1), nullptr);
    EXPECT_GE(id, 1000);
}

TEST_P(FieldDefinitionTest, TypesOfContactFields) {
    // A stored address type reads as text only on built-in IDs; 1000 is a user field.
    exec("update ContactFields set FieldType=7 where idField=15");
    exec("insert into ContactFields (idField,Enabled,GrIndex,FieldType,DefFieldIndex) values(1000,1,0,7,90)");
    exec("insert into ContactFields (idField,Enabled,GrIndex,FieldType,DefFieldIndex) values(2000,1,0,1,91)");
    TContactFieldList list(db_, rights_, false);
    // 6 and 10 are the first and last ID of one built-in address, 27 and 31 those of the other, so
    // the ends of both ranges are covered. Field 15 was given type 7 above and still reads as
    // text.
    struct Case {
        int32_t id;
        TFieldType type;
    } cases[] = {{6, ftAddress},  {10, ftAddress}, {27, ftAddress},   {31, ftAddress}, {9, ftAddress}, {3, ftPhone},
                 {5, ftInternet}, {15, ftText},    {1000, ftAddress}, {2000, ftDate},  {19, ftDate},   {1, ftText}};
    for (const Case& c : cases) {
        const TContactField* field = list.FindField(c.id);
        ASSERT_TRUE(field) << c.id;
        EXPECT_EQ(field->GetFieldType(), c.type) << c.id;
    }
    // A lone user field of the address type counts as a head and is its own parent, even without
    // component rows. A field outside an address, such as 1, has parent 0.
    EXPECT_EQ(list.FindField(1000)->idParent(), 1000);
    EXPECT_EQ(list.FindField(8)->idParent(), 6);
    EXPECT_EQ(list.FindField(1)->idParent(), 0);
}

TEST_P(FieldDefinitionTest, NamesOfBuiltInFields) {
    TContactFieldList list(db_, rights_, false);
    EXPECT_EQ(list.FindField(1)->GetName(), "First name");
    EXPECT_EQ(list.FindField(1)->StoredName(), "");
    // A component of a built-in address shows just its part name, unlike the user address above,
    // where the address name stands in front.
    EXPECT_EQ(list.FindField(6)->GetName(), "Street");
    EXPECT_EQ(list.FindField(29)->GetName(), "Postal code");  // component 2 of head 27
    EXPECT_EQ(list.FindField(27)->AddressName(), "Business address");
    EXPECT_EQ(list.IndexOfFieldByName("First name"), list.IndexOfField(1));
    // Setting the shown name keeps the stored name empty.
    list.FindField(1)->SetName("First name");
    // The name equals the one shown already, so the stored name stays empty and there is no change
    // to mark. Storing "First name" would tie the field to English.
    EXPECT_FALSE(list.FindField(1)->Modified());
    list.FindField(1)->SetName("Vorname");
    EXPECT_EQ(list.FindField(1)->StoredName(), "Vorname");
    EXPECT_TRUE(list.FindField(1)->Modified());

    TPassEntryFieldList passFields(db_, rights_);
    EXPECT_EQ(passFields.FindField(801)->GetName(), "Title");
    EXPECT_EQ(passFields.FindField(804)->GetName(), "Repeat password");
    EXPECT_EQ(passFields.FindField(899)->GetName(), "Notes");
}

TEST_P(FieldDefinitionTest, SettersStampOnlyRealChanges) {
    TTaskFieldList list(db_, rights_, itTask);
    TBaseField* field = list.Get(list.AddField(QStringLiteral("X"), 0));
    list.Store(false);
    // 100 is a day number early in 1900, so a stamp with the present time is certain to be
    // greater. The flag is cleared after the time is set, so that this preparation cannot leave it
    // set.
    field->SetLastChanged(100);
    field->SetModified(false);
    // These four calls set the values the field already has. None of them may mark the field or
    // move its time.
    field->SetName("X");
    field->SetFieldType(ftText);
    field->SetValues({});
    field->SetIndex(field->Index());
    EXPECT_FALSE(field->Modified());
    EXPECT_EQ(field->LastChanged(), 100);
    // The text comes in with a bare LF and is given out with CR LF after each value, so the form
    // of the input does not survive.
    field->SetValuesText("a\nb");
    EXPECT_TRUE(field->Modified());
    EXPECT_GT(field->LastChanged(), 100);
    EXPECT_EQ(field->Values(), (QStringList{"a", "b"}));
    EXPECT_EQ(field->ValuesText(), "a\r\nb\r\n");
    // CR LF, CR and LF all end a value, and a blank line is an empty value. An empty text gives no
    // values at all, not a single empty one.
    EXPECT_EQ(TextToValues("a\r\n\r\nb\rc\n"), (QStringList{"a", "", "b", "c"}));
    EXPECT_EQ(TextToValues(""), QStringList());
}

TEST_P(FieldDefinitionTest, WithoutTheRightDefinitionsStayAsTheyAre) {
    // A copy is changed, so rights_ keeps the edit right and the list named source below can still
    // add the field to be copied.
    TUserRights noRight = rights_;
    noRight.NoEditContField = true;
    TContactFieldList list(db_, noRight, false);
    const int enabled = list.EnabledCount();
    EXPECT_EQ(list.AddField(QString(), 12), -1);
    EXPECT_EQ(list.AddField(QStringLiteral("Neu"), 0), -1);
    EXPECT_EQ(list.AddField(QStringLiteral("Neu"), ftText), -1);
    EXPECT_EQ(list.AddAddress(QStringLiteral("Neu"), 0), -1);
    // DeleteField gives back no result that is checked here; without the right it simply has no
    // effect. The unchanged count and field 7 show it.
    list.DeleteField(7, true, false);
    EXPECT_EQ(list.EnabledCount(), enabled);
    EXPECT_TRUE(list.FindField(7)->IsEnabled());
    // A changed definition is not written; the user's position is.
    list.FindField(1)->SetName("Vorname");
    list.FindField(1)->SetIndex(40);
    list.Store(false);
    EXPECT_EQ(db_.ReadFieldAsUTF8String("select coalesce(Name,'') from ContactFields where idField=1"), "");
    EXPECT_EQ(readInt("select FieldIndex from ContactFieldUserData where idField=1"), 40);
    EXPECT_TRUE(list.FindField(1)->Modified());

    TTaskFieldList tasks(db_, noRight, itTask);
    TTaskFieldList source(db_, rights_, itTask);
    TBaseField* other = source.Get(source.AddField(QStringLiteral("Y"), 0));
    // Copying a definition from another list would also create a field, so this form of AddField
    // needs the right of the receiving list, whatever the source's rights are.
    EXPECT_EQ(tasks.AddField(*other), -1);
}

// Copies between two databases: the definition's type goes with it, user fields pair by name
// and type, built-in fields by ID with their stored name.
class FieldCopyTest : public FieldDefinitionTest {
protected:
    void SetUp() override {
        FieldDefinitionTest::SetUp();
        // A skip or fatal failure in the base SetUp ends just that function. Without this check
        // the code below would go on to open a second database.
        if (IsSkipped() || HasFatalFailure())
            return;
        name2_ = location().newDatabase("items2.kivo");
        // The login has to be set before Open, and the rights can be read only from the connected
        // database after it.
        location().setLogin(db2_);
        db2_.Open(name2_);
        rights2_ = ReadConnectedUserRights(db2_);
    }
    TDB db2_;
    TUserRights rights2_;
    QString name2_;
};

TEST_P(FieldCopyTest, CopiedDefinitionsCarryTheirType) {
    TTaskFieldList source(db_, rights_, itToDo);
    TBaseField* date = source.Get(source.AddField(QStringLiteral("Frist"), 0));
    date->SetFieldType(ftDate);
    TBaseField* yesNo = source.Get(source.AddField(QStringLiteral("Erledigt"), 0));
    yesNo->SetFieldType(ftYesNo);
    yesNo->SetValues({"Ja", "Nein"});
    source.Store(false);

    TTaskFieldList destination(db2_, rights2_, itToDo);
    // A same-named field of another type in the destination is a different field.
    TBaseField* textFrist = destination.Get(destination.AddField(QStringLiteral("Frist"), 0));
    destination.Store(false);

    // Name and type both have to match for a user field. The text field "Frist" does not pair with
    // the date "Frist", so a second field of that name is created.
    const int copied = destination.AddField(*date);
    ASSERT_GE(copied, 0);
    TBaseField* copy = destination.Get(copied);
    EXPECT_NE(copy, textFrist);
    EXPECT_EQ(copy->GetFieldType(), ftDate);
    EXPECT_EQ(copy->GetName(), "Frist");
    EXPECT_NE(copy->idField(), date->idField());  // a fresh ID of the destination
    EXPECT_EQ(textFrist->GetFieldType(), ftText);
    TBaseField* yesNoCopy = destination.Get(destination.AddField(*yesNo));
    EXPECT_EQ(yesNoCopy->GetFieldType(), ftYesNo);
    EXPECT_EQ(yesNoCopy->Values(), (QStringList{"Ja", "Nein"}));
    // The same definition again pairs with the copy.
    EXPECT_EQ(destination.AddField(*date), copied);
    destination.Store(false);

    TTaskFieldList reloaded(db2_, rights2_, itToDo);
    EXPECT_EQ(reloaded.FindField(copy->idField())->GetFieldType(), ftDate);
    // The three are the text field "Frist", the date field "Frist" and "Erledigt". Adding the date
    // definition a second time made no fourth.
    EXPECT_EQ(reloaded.Count(), 3);
}

TEST_P(FieldCopyTest, BuiltInDefinitionsKeepTheirStoredName) {
    TContactFieldList source(db_, rights_, false);
    source.FindField(12)->SetValues({"x"});
    TContactFieldList destination(db2_, rights2_, false);
    // The destination gets a name of its own first. An empty stored name after the copy then
    // proves that the name was replaced and not just left alone.
    destination.FindField(12)->SetName("Eigenes");
    destination.Store(false);
    const int position = destination.AddField(*source.FindField(12));
    ASSERT_GE(position, 0);
    TContactField* copy = destination.Get(position);
    EXPECT_EQ(copy->idField(), 12);
    EXPECT_EQ(copy->StoredName(), "");  // the source's stored name, not its language text
    EXPECT_EQ(copy->GetName(), source.FindField(12)->GetName());
    EXPECT_TRUE(copy->IsEnabled());
    EXPECT_EQ(copy->Values(), QStringList{"x"});
    // The sync gives the copy its source's change time.
    copy->SetLastChanged(source.FindField(12)->LastChanged());
    destination.Store(false);
    EXPECT_EQ(db2_.ReadFieldAsUTF8String("select coalesce(Name,'') from ContactFields where idField=12"), "");
    // Times are day numbers with a fraction, and the tolerance of 1e-8 days is a little under a
    // millisecond. It allows for rounding on the way through the database.
    EXPECT_NEAR(db2_.ReadFieldAsDateTime("select LastChanged from ContactFields where idField=12"),
                source.FindField(12)->LastChanged(), 1e-8);

    // A contact date field takes its anniversary category and bottom flag along.
    TContactField* birthday = source.FindField(19);
    birthday->SetTaskCategory(2);
    birthday->SetShowAtBottom(true);
    TContactField* target = destination.Get(destination.AddField(*birthday));
    EXPECT_EQ(target->TaskCategory(), 2);
    EXPECT_TRUE(target->ShowAtBottom());
    EXPECT_EQ(target->GetFieldType(), ftDate);
}

// The definitions' rules do not depend on the backend.
KIVO_INSTANTIATE_EMBEDDED(FieldDefinitionTest);
// Parameterised tests run only for a suite that is instantiated itself. The line for the base
// class does not cover the tests of this derived one.
KIVO_INSTANTIATE_EMBEDDED(FieldCopyTest);
