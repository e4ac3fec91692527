// The store protocol, loading, deleting to the trash and for good, per-user data and the link
// table, against real databases (the masks of new items on both backends).

#include "ItemsDatabase.h"
#include "TestGroupKind.h"
#include "db/DatabaseError.h"
#include "items/ItemID.h"
#include "items/ItemLinks.h"
#include "items/ItemTime.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Each test builds lists over db_ and rights_, stores them, and checks the outcome through raw SQL
// or a second list, so that the comparison is with the rows and not with the objects that wrote
// them. The number 1 in the transaction calls names the write transaction that exec uses too.
class ItemStoreTest : public ItemsDatabaseTest {
protected:
    // The list owns the group, so the pointer is good only as long as the group stays in its list;
    // a test that deletes copies the IDs it still needs first. A parent of 0 makes a group at the
    // top level.
    TTestGroup* newGroup(TTestGroupList& list, const QString& subject, int64_t parent = 0) {
        TTestGroup* group = list.AddNew();
        group->SetSubject(subject);
        if (parent != 0)
            group->SetidParent(parent);
        if (location().backend() == Backend::Server)
            group->SetAccess(kAllAccess);  // new items on a server start private
        return group;
    }
    int groupRows() { return readInt("select count(*) from Groups"); }
    QString groupText(int64_t id, const QString& column) {
        TSQL* query = db_.PrepareReadSQL(QString("select %1 from Groups where idContact=:P0").arg(column));
        TSQLCloser closer(query);
        query->SetInt64(0, id);
        query->ExecQuery();
        return query->Eof() ? QString("<none>") : query->AsUTF8String(0);
    }
};

// The one rule of the store that depends on the backend.
class NewItemMasksTest : public ItemStoreTest {};

}  // namespace

// Uses AddNew directly instead of newGroup, because newGroup opens the access of server items and
// would hide the very masks checked here.
TEST_P(NewItemMasksTest, StartPrivateOnlyOnAServer) {
    TTestGroupList list(db_, rights_);
    TTestGroup* group = list.AddNew();
    const TAccessMask expected = location().backend() == Backend::Server ? 0 : kAllAccess;
    EXPECT_EQ(group->ReadAccess(), expected);
    EXPECT_EQ(group->WriteAccess(), expected);
    // The editor is the connected user, whose ID is 1, and does not vary with the backend as the
    // masks do.
    EXPECT_EQ(group->idEditor(), 1);
}

// Store has no separate insert and update calls: it picks one by whether the row exists, and the
// row count after each step shows which it picked.
TEST_P(ItemStoreTest, InsertThenUpdateDecidedByExistence) {
    TTestGroupList list(db_, rights_);
    TTestGroup* group = newGroup(list, "first");
    group->SetTags("b; a");
    group->SetLastChanged(45000.5);
    group->SetCreated(44000.25);
    EXPECT_FALSE(group->IsStored());
    // With false, Store opens and commits a transaction of its own, which is why none is open
    // afterwards. With true it works inside the one the caller has started.
    group->Store(false);
    EXPECT_FALSE(group->Modified());
    EXPECT_TRUE(group->IsStored());
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_EQ(groupRows(), 1);
    EXPECT_EQ(groupText(group->idItem(), "Subject"), "first");
    // The row holds the tags separated by a bare comma, in the order given: "b; a" becomes "b,a",
    // not "a,b".
    EXPECT_EQ(groupText(group->idItem(), "Tags"), "b,a");

    group->SetSubject("second");
    group->Store(false);
    EXPECT_EQ(groupRows(), 1);
    EXPECT_EQ(groupText(group->idItem(), "Subject"), "second");

    // An object that does not know its row is stored yet finds it and updates.
    TTestGroupList other(db_, rights_);
    TTestGroup* twin = newGroup(other, "third");
    // The twin takes over the ID of a row it did not load, so its own state says new while the
    // database already has the row. An insert here would collide or add a second row.
    twin->SetidItem(group->idItem());
    twin->Store(false);
    EXPECT_EQ(groupRows(), 1);
    EXPECT_EQ(groupText(group->idItem(), "Subject"), "third");

    // An unchanged item writes nothing.
    exec(QString("update Groups set Subject='outside' where idContact=%1").arg(group->idItem()));
    // Nothing has changed in the twin since its last Store. Had it written all the same, Subject
    // would be back at "third".
    twin->Store(false);
    EXPECT_EQ(groupText(group->idItem(), "Subject"), "outside");
}

// A new item writes its row and its per-user row, without looking for either first; an item
// that takes over a stored item's ID looks, and updates both.
TEST_P(ItemStoreTest, ANewItemInsertsWithoutLookingFirst) {
    TTestGroupList list(db_, rights_);
    TTestGroup* group = newGroup(list, "first");
    // Changing a per-user value gives the group something to write in GroupUserData as well, so
    // two rows are due.
    group->SetExpanded(true);
    int64_t before = db_.ExecutedStatements();
    group->Store(false);
    // Exactly two statements leave no room for a query that looks for an existing row. A lookup
    // added to the insert path makes this fail.
    EXPECT_EQ(db_.ExecutedStatements() - before, 2) << "the row and the per-user row";
    EXPECT_EQ(readInt(QString("select count(*) from GroupUserData where idContact=%1").arg(group->idItem())), 1);

    TTestGroupList other(db_, rights_);
    TTestGroup* twin = newGroup(other, "twin");
    twin->SetidItem(group->idItem());
    twin->SetExpanded(true);
    before = db_.ExecutedStatements();
    twin->Store(false);
    // Once SetidItem has replaced the ID, the row may exist already, so the lookups come on top of
    // the two writes. The test fixes no exact number for them.
    EXPECT_GT(db_.ExecutedStatements() - before, 2);
    EXPECT_EQ(groupRows(), 1);
    EXPECT_EQ(groupText(group->idItem(), "Subject"), "twin");
    EXPECT_EQ(readInt(QString("select count(*) from GroupUserData where idContact=%1").arg(group->idItem())), 1)
        << "the per-user row was updated, not written twice";
}

TEST_P(ItemStoreTest, LoadingGivesBackWhatWasStored) {
    TTestGroupList list(db_, rights_);
    TTestGroup* root = newGroup(list, QString::fromUtf8("Wurzel äöü €"));
    root->SetTags("x;y");
    root->SetLastChanged(45123.5);
    // The parent is given by its ID, which a group has from AddNew on, before anything is stored.
    // Both rows are then written by the one list.Store.
    TTestGroup* child = newGroup(list, "child", root->idItem());
    child->SetIndex(3);
    child->SetExpanded(true);
    list.Store(false);

    TTestGroupList loaded(db_, rights_);
    loaded.LoadAll();
    ASSERT_EQ(loaded.Count(), 2);
    TTestGroup* root2 = loaded.FindGroup(root->idItem());
    TTestGroup* child2 = loaded.FindGroup(child->idItem());
    ASSERT_TRUE(root2 && child2);
    EXPECT_EQ(root2->Subject(), root->Subject());
    // The stored form and the shown form of tags differ: "x;y" is read back as "x, y", with a
    // space after the comma.
    EXPECT_EQ(root2->Tags(), "x, y");
    // Times are day counts in floating point and may be rounded on their way through the database;
    // 1e-6 of a day is just under a tenth of a second.
    EXPECT_NEAR(root2->LastChanged(), 45123.5, 1e-6);
    EXPECT_NEAR(root2->Created(), root->Created(), 1e-6);
    EXPECT_EQ(child2->idParent(), root->idItem());
    // Loading also connects the objects: Parent gives the very object the same list holds, not
    // just an equal ID.
    EXPECT_EQ(child2->Parent(), root2);
    EXPECT_EQ(child2->Index(), 3);
    EXPECT_TRUE(child2->Expanded());
    // Loading fills the fields without marking either part as changed; otherwise the next Store
    // would write every loaded item again.
    EXPECT_FALSE(child2->Modified());
    EXPECT_FALSE(child2->UserDataModified());

    // Per-user values alone: the user-data row is updated, the item row left alone.
    const QString changed = groupText(child->idItem(), "LastChanged");
    child2->SetIndex(9);
    // The index belongs to the per-user row, so LastChanged of the item row must read the same as
    // before. The item and its user data keep separate changed marks for this.
    child2->Store(false);
    EXPECT_EQ(readInt(QString("select GroupIndex from GroupUserData where idContact=%1").arg(child->idItem())), 9);
    EXPECT_EQ(readInt(QString("select count(*) from GroupUserData where idContact=%1").arg(child->idItem())), 1);
    EXPECT_EQ(groupText(child->idItem(), "LastChanged"), changed);

    TTestGroupList some(db_, rights_);
    // Load takes the IDs as text, separated by commas.
    some.Load(QString::number(child->idItem()));
    ASSERT_EQ(some.Count(), 1);
    EXPECT_EQ(some.Get(0)->idItem(), child->idItem());
}

TEST_P(ItemStoreTest, LoadByIdClearsFirstAndSkipsUnknownIds) {
    TTestGroupList list(db_, rights_);
    const int64_t a = newGroup(list, "a")->idItem();
    const int64_t b = newGroup(list, "b")->idItem();
    newGroup(list, "c");
    list.Store(false);

    TTestGroupList some(db_, rights_);
    some.LoadAll();
    ASSERT_EQ(some.Count(), 3);
    // The fresh ID in the middle belongs to no row and is passed over without leaving a gap. The
    // result follows the order of the ID list, b before a, not the order in which the rows were
    // stored.
    some.Load(QString("%1,%2,%3").arg(b).arg(CreateID(itContGroup)).arg(a));
    ASSERT_EQ(some.Count(), 2);
    EXPECT_EQ(some.Get(0)->Subject(), "b");
    EXPECT_EQ(some.Get(1)->Subject(), "a");
    // The text is checked as a whole before the list is cleared, so the two groups loaded above
    // survive the exception.
    EXPECT_THROW(some.Load("1,2 or 1=1"), EKivoError);
    EXPECT_EQ(some.Count(), 2) << "a refused ID list changes nothing";
}

// A kind whose row declares a column that its writer leaves without a value.
class TForgetfulGroup : public TTestGroup {
public:
    using TTestGroup::TTestGroup;

    // The custom column stands for two database columns and its writer gets one value slot for
    // each. It sets values[1], FieldsData2, to null and does not touch values[0], FieldsData. An
    // explicit null counts as a value; an untouched slot does not.
    const ItemRow& Row() const override {
        static const ItemRow row = DeclareRow(
            itContGroup, QStringLiteral("GroupUserDataView"),
            {{CreatedColumn(), LastChangedColumn(), ItemColumn::Utf8("Subject", &TForgetfulGroup::FSubject),
              ItemColumn::Custom<TKivoItem>({"FieldsData", "FieldsData2"}, RowRole::Stored, {},
                                            [](TKivoItem&, ItemColumn::Values values) { values[1].SetNull(); })},
             AccessColumns()});
        return row;
    }
};

TEST_P(ItemStoreTest, ADeclaredColumnLeftWithoutAValueRefusesTheStore) {
    TTestGroupList list(db_, rights_);
    // A complete group goes first, so that the insert statement has already run once with a value
    // for FieldsData. Without it there would be no old value that the next group could pick up by
    // mistake.
    newGroup(list, "complete")->Store(false);
    auto* forgetful = static_cast<TTestGroup*>(list.Add(std::make_unique<TForgetfulGroup>(list)));
    forgetful->SetSubject("forgetful");
    try {
        forgetful->Store(false);
        // ADD_FAILURE lets the test run on, so the rollback below is still reached; FAIL would
        // return at once.
        ADD_FAILURE() << "stored without a value for FieldsData";
    } catch (const EKivoError& e) {
        EXPECT_TRUE(e.message().contains("FieldsData")) << e.message().toStdString();
    }
    // The count has to show what was committed, so whatever the refused store left open is
    // discarded first.
    db_.RollbackTransaction(1);
    EXPECT_EQ(groupRows(), 1) << "the statement kept the values of the group stored before; it must not run";
    // A refused item stays changed and not stored, so a later Store tries the insert again instead
    // of taking the item for written.
    EXPECT_TRUE(forgetful->Modified());
    EXPECT_FALSE(forgetful->IsStored());
}

TEST_P(ItemStoreTest, PrivateRowsAreSkippedWhenAsked) {
    TTestGroupList list(db_, rights_);
    newGroup(list, "open");
    newGroup(list, "mine")->SetStatus(isPrivate);
    list.Store(false);
    TTestGroupList loaded(db_, rights_);
    loaded.LoadAll();
    EXPECT_EQ(loaded.Count(), 2);
    // The switch belongs to the list and is read when loading. LoadAll also replaces the earlier
    // content: the count falls from two to one instead of growing to three.
    loaded.LoadPrivate = false;
    loaded.LoadAll();
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.Get(0)->Subject(), "open");
}

TEST_P(ItemStoreTest, ARefusedStoreNamesTheItemAndRollsBackWhatItStarted) {
    TTestGroupList list(db_, rights_);
    TTestGroup* group = newGroup(list, QString(300, 'x'));  // Subject holds 200
    try {
        group->Store(false);
        FAIL() << "a value longer than its column was stored";
    } catch (const EDatabaseError& error) {
        // The error carries the item's ID, since a list may store many items and the database's
        // own message does not tell which of them failed.
        EXPECT_TRUE(error.message().contains(QString::number(group->idItem()))) << error.message().toStdString();
    }
    // This Store began the transaction, so it also ends it when the write fails.
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_FALSE(group->IsStored());
    EXPECT_TRUE(group->Modified());

    // Inside a caller's transaction the caller decides what becomes of it.
    db_.StartTransaction(1);
    // The exception passes through, but the transaction stays open, because the caller may have
    // earlier writes in it that it wants to keep or drop itself.
    EXPECT_THROW(group->Store(true), EDatabaseError);
    EXPECT_TRUE(db_.InTransaction(1));
    db_.RollbackTransaction(1);
    group->SetSubject("fits");
    // Had a failed attempt marked the group as stored, this would be an update that finds no row,
    // and the count below would be 0.
    group->Store(false);  // still an insert
    EXPECT_EQ(groupRows(), 1);
}

TEST_P(ItemStoreTest, TheDatabaseRefusesItemsOfOtherUsers) {
    TTestGroupList list(db_, rights_);
    TTestGroup* group = newGroup(list, "theirs");
    group->Store(false);
    // The item now belongs to another user's bit, and user 1 becomes a read-only user.
    exec(QString("update Groups set WriteAccess=2 where idContact=%1").arg(group->idItem()));
    // The item asks for bit 2 and user 1 now has mask 0 and no full access, so 2 & 0 leaves no
    // right to write. The group is changed before the user, while this same connection still has
    // its rights. The list keeps using rights_ from SetUp, so the refusal has to come from the
    // database.
    exec("update Users set FullAccess=0, WriteAccessMask=0 where idUser=1");
    group->SetSubject("mine now");
    try {
        group->Store(false);
        FAIL() << "the database accepted a change without rights";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.message().contains("No rights")) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QString::number(group->idItem())));
    }
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_EQ(groupText(group->idItem(), "Subject"), "theirs");
}

// The tree is A with the children B and D, and C below B; "other" stands beside A and must not be
// touched.
TEST_P(ItemStoreTest, DeletingToTheTrashTakesTheSubtree) {
    TTestGroupList list(db_, rights_);
    TTestGroup* a = newGroup(list, "A");
    TTestGroup* b = newGroup(list, "B", a->idItem());
    TTestGroup* c = newGroup(list, "C", b->idItem());
    TTestGroup* d = newGroup(list, "D", a->idItem());
    TTestGroup* other = newGroup(list, "other");
    list.Store(false);
    // The deletion takes these four groups out of the list, so their IDs are copied while the
    // objects can still be asked.
    const int64_t ids[] = {a->idItem(), b->idItem(), c->idItem(), d->idItem()};

    // The moment of the deletion comes from the clock of the change stamps: a run compares the two.
    const TScopedClock clock(45500.25);
    // The second argument chooses the trash: the rows stay and are marked, while the objects leave
    // the list.
    list.DeleteItem(a, true, false);
    EXPECT_FALSE(db_.InTransaction(1));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0), other);
    // Path holds the subjects of the ancestors from the top down, without the item's own. C lay in
    // B, which lay in A, so it gets \A\B\; A was at the top level and gets a single backslash.
    const QString paths[] = {"\\", "\\A\\", "\\A\\B\\", "\\A\\"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(groupText(ids[i], "Status"), "1") << i;
        EXPECT_EQ(groupText(ids[i], "Path"), paths[i]) << i;
        EXPECT_EQ(db_.ReadFieldAsDateTime("select Deleted from Groups where idContact=:P0", ids[i]), 45500.25) << i;
    }
    EXPECT_EQ(groupText(other->idItem(), "Status"), "0");
    TTestGroupList reloaded(db_, rights_);
    // All five rows still exist, but LoadAll passes over the four in the trash.
    reloaded.LoadAll();
    EXPECT_EQ(reloaded.Count(), 1);
}

TEST_P(ItemStoreTest, DeletingForGoodDropsTheDescendants) {
    TTestGroupList list(db_, rights_);
    TTestGroup* a = newGroup(list, "A");
    TTestGroup* b = newGroup(list, "B", a->idItem());
    newGroup(list, "C", b->idItem());
    TTestGroup* other = newGroup(list, "other");
    list.Store(false);

    // The call names A alone, yet B and C must leave the list as well; otherwise it would keep
    // objects whose rows are gone.
    list.DeleteItems(QString::number(a->idItem()), false, false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0), other);
    EXPECT_EQ(groupRows(), 1);  // the triggers removed the children
}

TEST_P(ItemStoreTest, DeleteListsOnlyTouchTheirItems) {
    TTestGroupList list(db_, rights_);
    TTestGroup* a = newGroup(list, "A");
    TTestGroup* b = newGroup(list, "B");
    TTestGroup* c = newGroup(list, "C");
    list.Store(false);

    // An empty ID list is allowed: it deletes nothing and leaves no transaction open.
    list.DeleteItems("", true, false);
    EXPECT_FALSE(db_.InTransaction(1));
    // One bad entry refuses the whole list before anything is deleted, so A stays although its ID
    // is well formed.
    EXPECT_THROW(list.DeleteItems(QString("%1,%2 or 1=1").arg(a->idItem()).arg(b->idItem()), false, false), EKivoError);
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_EQ(groupRows(), 3);

    const int64_t cID = c->idItem();
    // Blanks around an ID are accepted, and 12345, which belongs to none of these groups, is
    // passed over without an error.
    list.DeleteItems(QString("%1, 12345 ,%2").arg(a->idItem()).arg(b->idItem()), true, false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0)->idItem(), cID);
    EXPECT_EQ(readInt("select count(*) from Groups where Status=1"), 2);
}

TEST_P(ItemStoreTest, LinkTableRoundTrip) {
    TTestGroupList list(db_, rights_);
    TTestGroup* target = newGroup(list, "target");
    TTestGroup* source = newGroup(list, "source");
    const QString own = GetItemLink(db_.DatabaseName(), itContGroup, target->idItem(), 0);
    const QString foreign = "kivo://C:\\Other\\far.kivo/tasks/77";
    const QString html = QString("see <a href=\"%1\">target</a> and <a href=\"%2\">far</a>").arg(own, foreign);
    // The setter takes full links; turning them into link IDs is the work of the store.
    source->SetSubjectHTMLText(html);
    list.Store(false);

    // Stored: link IDs in the text, short own links and whole foreign ones in the table.
    const QString stored = groupText(source->idItem(), "FieldsData");
    EXPECT_FALSE(stored.contains("kivo://")) << stored.toStdString();
    EXPECT_EQ(source->GetLinkCount(), 2);
    TLinkTable rows;
    ItemLoadLinks(db_, rows, source->idItem());
    ASSERT_EQ(rows.Count(), 2);
    EXPECT_GE(rows.IndexOfLink(QString("/contacts/%1").arg(target->idItem())), 0);
    EXPECT_GE(rows.IndexOfLink(foreign), 0);
    for (const TItemLink& link : rows.Links()) {
        EXPECT_NE(link.idLink, 0);
        // The text refers to the table by number: a link with the ID 17 stands there as href="17".
        // A row without its number in the text could not be reached from it.
        EXPECT_TRUE(stored.contains(QString("href=\"%1\"").arg(link.idLink)));
    }

    // Loaded again, the formatted text shows the full links.
    TTestGroupList loaded(db_, rights_);
    loaded.LoadAll();
    TTestGroup* source2 = loaded.FindGroup(source->idItem());
    ASSERT_TRUE(source2);
    EXPECT_EQ(source2->SubjectHTML(), html);
    // 0 is the ID of no link, so it gives an empty text.
    EXPECT_EQ(source2->GetLink(0), "");
    // The order of the rows is not fixed, so row 0 may be either link; ExpandStoredLink gives the
    // expected full form for both.
    EXPECT_EQ(source2->GetLink(rows.At(0).idLink), ExpandStoredLink(rows.At(0).Link, db_.DatabaseName()));

    // Both directions of reference.
    QStringList ids;
    TTestGroup* target2 = loaded.FindGroup(target->idItem());
    // The target has no links of its own. The source is found by searching the link table for
    // links that lead to the target.
    target2->GetReferencesItemsID(ids);
    EXPECT_EQ(ids, QStringList{QString::number(source->idItem())});
    source2->GetReferencesItemsID(ids);
    EXPECT_TRUE(ids.contains(QString::number(target->idItem())));
    // The ID in a foreign link is reported too, although 77 is an item of another database.
    EXPECT_TRUE(ids.contains("77"));

    // Stored again without links: the table empties.
    source2->SetSubjectHTMLText("no links");
    source2->Store(false);
    EXPECT_EQ(source2->GetLinkCount(), 0);
}

TEST_P(ItemStoreTest, ReferencesMatchWholeIdsOnly) {
    TTestGroupList list(db_, rights_);
    TTestGroup* shortID = newGroup(list, "short");
    TTestGroup* longID = newGroup(list, "long");
    TTestGroup* source = newGroup(list, "source");
    shortID->SetidItem(1001);
    // 1001 is the beginning of 10011, so a plain search for links starting with /contacts/1001
    // would also hit the link to 10011 and report a false reference.
    longID->SetidItem(10011);
    source->SetSubjectHTMLText(
        QString("<a href=\"%1\">x</a>").arg(GetItemLink(db_.DatabaseName(), itContact, 10011, 0)));
    list.Store(false);
    QStringList ids;
    shortID->GetReferencesItemsID(ids);
    EXPECT_TRUE(ids.isEmpty()) << ids.join(",").toStdString();
    // The link was made for the kind itContact, but longID is a group. It is found because links
    // to both kinds use the same /contacts/ form.
    longID->GetReferencesItemsID(ids);
    EXPECT_EQ(ids, QStringList{QString::number(source->idItem())});
}

TEST_P(ItemStoreTest, ReferencesAreFoundInAnEncipheredDatabase) {
    db_.SetPassword("data password", TABSCryptoAlgorithm::craRijndael_128);
    TTestGroupList list(db_, rights_);
    TTestGroup* target = newGroup(list, "target");
    TTestGroup* source = newGroup(list, "source");
    source->SetSubjectHTMLText(
        QString("<a href=\"%1\">t</a>").arg(GetItemLink(db_.DatabaseName(), itContGroup, target->idItem(), 0)));
    list.Store(false);
    // Without the password the column is read as it lies in the database, which shows that the
    // links are really enciphered. The password has to be set again before the search, which needs
    // it.
    db_.SetPassword({}, TABSCryptoAlgorithm::craRijndael_128);
    EXPECT_EQ(readInt("select count(*) from Links where Link starting with '/contacts/'"), 0);  // enciphered
    db_.SetPassword("data password", TABSCryptoAlgorithm::craRijndael_128);
    QStringList ids;
    target->GetReferencesItemsID(ids);
    EXPECT_EQ(ids, QStringList{QString::number(source->idItem())});

    // Note links may go on with a tab: the search covers whole cipher blocks of the prefix only,
    // and longer IDs that share those blocks are sorted out afterwards.
    struct TNotes : TKivoItemList {
        TNotes(TDB& db, const TUserRights& rights) : TKivoItemList(db, rights, itNote) {}
        TKivoItem* AddNew() override { return Add(std::make_unique<TTestGroup>(*this)); }
    } notes(db_, rights_);
    // The kind comes from the list, itNote, so that the search looks for /notes/ links although
    // the object is a TTestGroup.
    TKivoItem* note = notes.AddNew();
    note->SetidItem(144115188075855877);
    TLinkTable links;
    links.Add("/notes/144115188075855877/9", 11);
    ItemSaveLinks(db_, links, false, 500);
    // The table is emptied so that source 501 gets only the longer link.
    links.Clear();
    links.Add("/notes/1441151880758558771", 12);  // shares the first cipher block
    ItemSaveLinks(db_, links, false, 501);
    // The prefix /notes/ and the 18 digits make 25 characters; with one byte each, the one whole
    // 16-byte block is "/notes/144115188". Both links share it, so both are candidates, and the
    // longer ID of 501 is dropped after deciphering. Since ids still held the earlier result, the
    // comparison also shows that each search replaces the list.
    note->GetReferencesItemsID(ids);
    EXPECT_EQ(ids, QStringList{"500"});
}

TEST_P(ItemStoreTest, LinkIdsAreNeverReused) {
    TTestGroupList list(db_, rights_);
    TTestGroup* group = newGroup(list, "g");
    const int32_t first = group->AddLink("kivo://a.kivo/tasks/1");
    EXPECT_NE(first, 0);
    // Adding a link the item already has gives back its existing ID, so two mentions of one
    // address share one entry.
    EXPECT_EQ(group->AddLink("kivo://a.kivo/tasks/1"), first);
    const int32_t second = group->AddLink("kivo://a.kivo/tasks/2");
    EXPECT_NE(second, first);
    EXPECT_NE(second, 0);
}

TEST_P(ItemStoreTest, LinkIdsAreUniqueWithinOneRunningStore) {
    // The same random draws for two items stored in one transaction: the second item's link must
    // not get the ID whose row the first one wrote, though that row is not committed yet and the
    // read transaction cannot see it.
    TTestGroupList list(db_, rights_);
    TTestGroup* first = newGroup(list, "first");
    TTestGroup* second = newGroup(list, "second");
    first->SetSubjectHTMLText("<a href=\"kivo://a.kivo/tasks/1\">one</a>");
    second->SetSubjectHTMLText("<a href=\"kivo://a.kivo/tasks/2\">two</a>");
    const uint64_t state = Random64State();
    db_.StartTransaction(1);
    first->Store(true);
    // Going back to the saved state makes the second store draw the same numbers as the first,
    // which turns a rare collision into a certain one.
    SetRandom64State(state);
    second->Store(true);
    db_.CommitTransaction(1);
    EXPECT_EQ(readInt("select count(*) from Links"), 2);
    // A reused ID would show here as one distinct value for two links. The commit comes before the
    // counts because the read transaction sees only committed rows.
    EXPECT_EQ(readInt("select count(distinct idLink) from Links"), 2);
}

// GoogleTest runs a TEST_P suite only for the parameters it is instantiated with, so a further
// fixture in this file needs a line here too.
KIVO_INSTANTIATE_BACKENDS(NewItemMasksTest);
KIVO_INSTANTIATE_EMBEDDED(ItemStoreTest);
