// The item base and its list in memory: change flags and stamps, statuses and read-only rules,
// the tree, the ID index, sorting and copying. No database is attached; rights are set per test.

#include "TestGroupKind.h"
#include "db/DatabaseError.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "items/ItemID.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

// A day count in July 2009, 06:00. It lies well before the present, so a new stamp is always
// greater, and 0.25 is exact in binary, so it can be compared for equality.
constexpr double kLoadedTime = 40000.25;

class ItemModelTest : public ::testing::Test {
protected:
    ItemModelTest() : list_(db_, rights_) {
        // The user has one write bit, bit 0, and no full access. New items carry all bits and name
        // this user as editor, so they start out writable; tests that need a read-only item have
        // to change mask and editor.
        rights_.CurrentUserID = 1;
        rights_.CurrentWriteAccessMask = 1;
        rights_.CurrentFullAccess = false;
        // Counts the changes the list announces, so a test can tell a setter that did nothing from
        // one that wrote an equal value.
        list_.OnBeforeChange = [this](TKivoItem&) { ++changeHooks_; };
    }

    // A group as if just loaded: nothing modified, a known change time.
    TTestGroup* loadedGroup(const QString& subject, int64_t parent = 0) {
        // The order of the steps matters. SetSubject stamps the item, so the known time is set
        // after it; SetLastChanged itself marks the item as modified, so the flags are cleared
        // after that. The hook counter is reset last, as the setters before it raise it.
        TTestGroup* group = list_.AddNew();
        group->SetSubject(subject);
        group->SetParentPlain(parent);
        group->SetLastChanged(kLoadedTime);
        group->SetModified(false);
        group->SetUserDataModified(false);
        changeHooks_ = 0;
        return group;
    }

    TDB db_;
    TUserRights rights_;
    // Declared after db_ and rights_, which it is built from, so it is destroyed before them. It
    // works on this very rights_ object: a test that changes the rights changes what the items
    // allow at once.
    TTestGroupList list_;
    int changeHooks_ = 0;
};

}  // namespace

TEST_F(ItemModelTest, NewItemStartsModifiedPublicAndStamped) {
    TTestGroup* first = list_.AddNew();
    TTestGroup* second = list_.AddNew();
    EXPECT_TRUE(first->Modified());
    EXPECT_EQ(first->ReadAccess(), kAllAccess);
    EXPECT_EQ(first->WriteAccess(), kAllAccess);
    EXPECT_EQ(first->Status(), isPublic);
    EXPECT_EQ(first->idEditor(), 1);
    // Both times come from one reading of the clock; two readings could differ.
    EXPECT_EQ(first->Created(), first->LastChanged());
    EXPECT_GT(first->Created(), 40000);
    EXPECT_EQ(GetItemType(first->idItem()), itContGroup);
    EXPECT_NE(first->idItem(), second->idItem());
    // Tree kinds are placed after the items already in the list (per-user data only).
    EXPECT_EQ(first->Index(), 0);
    // The first item gets index 0, which it already has, and an equal value sets no flag. The
    // second moves to 1, so its per-user data counts as changed.
    EXPECT_FALSE(first->UserDataModified());
    EXPECT_EQ(second->Index(), 1);
    EXPECT_TRUE(second->UserDataModified());
}

TEST_F(ItemModelTest, SettersChangeNothingOnAnEqualValue) {
    TTestGroup* parent = loadedGroup("P");
    TTestGroup* group = loadedGroup("G", parent->idItem());
    // Gives the group stored tags to compare with. This stamps and marks it, so the loaded state
    // is set up again in the lines that follow.
    group->SetTags("a,b");
    group->SetLastChanged(kLoadedTime);
    group->SetModified(false);
    changeHooks_ = 0;

    // Two entries are equal only in effect. isCustom stands for no particular mask, so there is
    // nothing to assign, and " a; b " becomes the stored "a,b" before it is compared.
    const std::vector<std::pair<const char*, std::function<void()>>> unchanged = {
        {"SetAccess", [&] { group->SetAccess(kAllAccess); }},
        {"SetStatus", [&] { group->SetStatus(isPublic); }},
        {"SetStatus custom", [&] { group->SetStatus(isCustom); }},
        {"SetStatusReadOnly", [&] { group->SetStatusReadOnly(false); }},
        {"SetidParent", [&] { group->SetidParent(parent->idItem()); }},
        {"SetTags", [&] { group->SetTags(" a; b "); }},
        {"SetLastChanged", [&] { group->SetLastChanged(kLoadedTime); }},
        {"SetSubject", [&] { group->SetSubject("G"); }},
        {"SetIndex", [&] { group->SetIndex(group->Index()); }},
        {"SetExpanded", [&] { group->SetExpanded(false); }},
    };
    // The state is not reset between the setters, so after one failure the later names fail too;
    // the first name reported is the one to look at.
    for (const auto& [name, setter] : unchanged) {
        setter();
        EXPECT_FALSE(group->Modified()) << name;
        EXPECT_FALSE(group->UserDataModified()) << name;
        EXPECT_EQ(group->LastChanged(), kLoadedTime) << name;
        EXPECT_EQ(changeHooks_, 0) << name;
    }
}

TEST_F(ItemModelTest, ContentSettersStampAndPerUserSettersDoNot) {
    const std::vector<std::pair<const char*, std::function<void(TTestGroup*)>>> changing = {
        {"SetAccess", [](TTestGroup* g) { g->SetAccess(6); }},
        {"SetStatus", [](TTestGroup* g) { g->SetStatus(isPrivate); }},
        {"SetStatusReadOnly", [](TTestGroup* g) { g->SetStatusReadOnly(true); }},
        {"SetTags", [](TTestGroup* g) { g->SetTags("x"); }},
        {"SetSubject", [](TTestGroup* g) { g->SetSubject("other"); }},
        {"SetidParent", [](TTestGroup* g) { g->SetidParent(-1); }},
    };
    for (const auto& [name, setter] : changing) {
        // Each setter gets a group of its own, and loadedGroup also sets the hook counter back to
        // 0. So the count of 1 below is for this setter alone, even where it changes both masks.
        TTestGroup* group = loadedGroup("G");
        setter(group);
        EXPECT_TRUE(group->Modified()) << name;
        EXPECT_GT(group->LastChanged(), kLoadedTime) << name;
        EXPECT_EQ(changeHooks_, 1) << name;
    }
    TTestGroup* group = loadedGroup("G");
    // Position and expansion are per-user data: they set their own flag and leave the content
    // flag, the change time and the hook alone.
    group->SetIndex(7);
    group->SetExpanded(true);
    EXPECT_TRUE(group->UserDataModified());
    EXPECT_FALSE(group->Modified());
    EXPECT_EQ(group->LastChanged(), kLoadedTime);
    EXPECT_EQ(changeHooks_, 0);
}

TEST_F(ItemModelTest, SetLastChangedAssignsWithoutStamping) {
    TTestGroup* group = loadedGroup("G");
    // The value is older than the loaded time. If this setter stamped like the others, the present
    // time would replace it.
    group->SetLastChanged(12345.5);
    EXPECT_EQ(group->LastChanged(), 12345.5);
    EXPECT_TRUE(group->Modified());
    EXPECT_EQ(changeHooks_, 1);
}

TEST_F(ItemModelTest, StatusAndMasks) {
    TTestGroup* group = loadedGroup("G");
    group->SetStatus(isCustom);
    EXPECT_FALSE(group->Modified());
    group->SetStatus(isPrivate);
    // Private empties only the read mask; the write mask stays as it was.
    EXPECT_EQ(group->ReadAccess(), 0u);
    EXPECT_EQ(group->WriteAccess(), kAllAccess);
    EXPECT_EQ(group->Status(), isPrivate);
    group->SetStatus(isPublic);
    EXPECT_EQ(group->ReadAccess(), kAllAccess);

    // The mask 6 shares no bit with the user's 1, yet the calls below still work, because the user
    // is the item's last editor.
    group->SetAccess(6);
    EXPECT_EQ(group->Status(), isCustom);
    EXPECT_EQ(group->WriteAccess(), 6u);
    // Read-only by status means an empty write mask. There is no separate record of the old mask,
    // so it has to be derived again when the state is lifted.
    group->SetStatusReadOnly(true);
    EXPECT_EQ(group->WriteAccess(), 0u);
    EXPECT_TRUE(group->StatusReadOnly());
    group->SetAccess(10);  // a status-read-only item keeps its write mask
    EXPECT_EQ(group->ReadAccess(), 10u);
    EXPECT_EQ(group->WriteAccess(), 0u);
    // The write mask is taken from the current read mask, here 10, and not from the 6 it had
    // before.
    group->SetStatusReadOnly(false);
    EXPECT_EQ(group->WriteAccess(), 10u);

    group->SetStatus(isPrivate);
    group->SetStatusReadOnly(true);
    group->SetStatusReadOnly(false);  // a private item becomes writable by the user's own bits
    // The read mask of a private item is 0. Copying it would leave the item read-only, so the
    // user's own write mask, 1, is used instead.
    EXPECT_EQ(group->WriteAccess(), 1u);
}

TEST_F(ItemModelTest, NetworkReadOnlyFollowsTheConnectedUsersRights) {
    // The rows follow the order of the rule: full access, then a user without write bits, then a
    // shared bit, then the last editor. For example 2 and 6 share bit 1, while 2 and 4 share none,
    // so there the editor decides.
    struct Case {
        bool fullAccess;
        int64_t userWriteMask;
        TAccessMask itemWriteMask;
        int32_t editor;
        bool readOnly;
    } cases[] = {
        {true, 0, 0, 5, false},           // full access sees through everything
        {false, 0, kAllAccess, 1, true},  // a read-only user changes nothing
        {false, 2, 6, 5, false},          // a shared bit
        {false, 2, 4, 5, true},           // no shared bit, another editor
        {false, 2, 4, 1, false},          // no shared bit, but the user edited it last
        {false, 2, 0, 1, false},
    };
    for (const Case& c : cases) {
        rights_.CurrentFullAccess = c.fullAccess;
        rights_.CurrentWriteAccessMask = c.userWriteMask;
        TTestGroup* group = list_.AddNew();
        // Full access is lent for the setup only; under the row's own rights the item could
        // already refuse these setters. It goes back to the row's value before the checks.
        rights_.CurrentFullAccess = true;
        group->SetAccess(c.itemWriteMask);
        group->SetidEditor(c.editor);
        rights_.CurrentFullAccess = c.fullAccess;
        EXPECT_EQ(group->NetworkReadOnly(), c.readOnly)
            << c.fullAccess << " " << c.userWriteMask << " " << c.itemWriteMask << " " << c.editor;
        // ReadOnly is the narrower question: it also asks for an empty write mask. In the second
        // row the user may write nothing, but the item's mask is full, so ReadOnly is false.
        EXPECT_EQ(group->ReadOnly(), c.readOnly && c.itemWriteMask == 0);
    }
}

TEST_F(ItemModelTest, ReadOnlyItemsIgnoreSettersAndPlainCopies) {
    TTestGroup* source = loadedGroup("source");
    source->SetAccess(2);
    source->SetTags("t");
    source->SetAttNamesLoaded(true);  // no database to read them from
    TTestGroup* target = loadedGroup("target");
    // With write mask 4 and editor 9 the target shares nothing with user 1. Full access is needed
    // while this is set up and is taken away again just before the check.
    rights_.CurrentFullAccess = true;
    target->SetAccess(4);
    target->SetidEditor(9);
    target->SetModified(false);
    target->SetLastChanged(kLoadedTime);
    // SetLastChanged marked the item again, so the flag has to be cleared once more.
    target->SetModified(false);
    rights_.CurrentFullAccess = false;
    ASSERT_TRUE(target->NetworkReadOnly());

    // On a read-only item these calls return without an error and without effect. A caller that
    // needs to know has to ask NetworkReadOnly first.
    target->SetSubject("changed");
    target->SetStatus(isPrivate);
    target->SetidParent(source->idItem());
    target->Assign(*source, false);
    EXPECT_EQ(target->Subject(), "target");
    EXPECT_EQ(target->ReadAccess(), 4u);
    EXPECT_EQ(target->StoredTags(), "");
    EXPECT_FALSE(target->Modified());

    // A full copy ignores the read-only state and also takes over the ID, so the list now holds
    // two entries with the same one.
    target->Assign(*source, true);
    EXPECT_EQ(target->idItem(), source->idItem());
    EXPECT_EQ(target->ReadAccess(), 2u);
    EXPECT_EQ(target->Tags(), "t");
}

TEST_F(ItemModelTest, AssignCopiesTheSharedPart) {
    TTestGroup* source = loadedGroup("source");
    source->SetAccess(3);
    source->SetTags("a;b");
    source->SetIndex(4);
    // The time is set after the access and the tags, which would stamp over it.
    source->SetLastChanged(30000.5);
    source->SetCreated(29000.25);
    source->SetAttNamesLoaded(true);  // no database to read them from

    TTestGroup* plain = loadedGroup("plain");
    const int64_t plainID = plain->idItem();
    plain->Assign(*source, false);
    EXPECT_EQ(plain->idItem(), plainID);
    EXPECT_EQ(plain->ReadAccess(), 3u);
    EXPECT_EQ(plain->WriteAccess(), 3u);
    EXPECT_EQ(plain->StoredTags(), "a,b");
    EXPECT_GT(plain->LastChanged(), kLoadedTime);  // the tags changed: stamped now
    // A plain copy keeps the target's own ID and position; the group is second in the list, so its
    // index is 1.
    EXPECT_NE(plain->Index(), 4);

    TTestGroup* full = loadedGroup("full");
    full->Assign(*source, true);
    EXPECT_EQ(full->idItem(), source->idItem());
    // The full copy keeps the source's time although the tags change here too: no stamp of the
    // present is left behind.
    EXPECT_EQ(full->LastChanged(), 30000.5);
    EXPECT_EQ(full->Created(), 29000.25);
    EXPECT_EQ(full->Index(), 4);
    EXPECT_EQ(full->Modified(), source->Modified());
}

TEST_F(ItemModelTest, TreeLevelsPathsAndCycles) {
    TTestGroup* a = loadedGroup("A");
    TTestGroup* b = loadedGroup("B", a->idItem());
    TTestGroup* c = loadedGroup("C", b->idItem());
    // The parent ID is freshly made and belongs to no item in the list.
    TTestGroup* orphan = loadedGroup("O", CreateID(itContGroup));
    EXPECT_EQ(a->Path(), "\\");
    EXPECT_EQ(b->Path(), "\\A\\");
    EXPECT_EQ(c->Path(), "\\A\\B\\");
    // A path names the ancestors from the root down, without the item itself. A root has "\\",
    // while an item whose parent is not found has an empty path; Level gives 0 for both.
    EXPECT_EQ(orphan->Path(), "");
    EXPECT_EQ(a->Level(), 0);
    EXPECT_EQ(c->Level(), 2);
    EXPECT_EQ(orphan->Level(), 0);
    EXPECT_EQ(c->Parent(), b);
    EXPECT_TRUE(c->HasParent(a->idItem()));
    EXPECT_FALSE(a->HasParent(c->idItem()));

    a->SetidParent(c->idItem());  // under its own grandchild: refused
    EXPECT_EQ(a->idParent(), 0);
    EXPECT_FALSE(a->Modified());

    // A cycle that came from a database ends every walk.
    a->SetParentPlain(c->idItem());
    EXPECT_EQ(a->Path(), "");
    // The walk up never reaches a root and has to end at a limit. HasParent needs one as well: it
    // looks for an ID outside the ring and would go round forever.
    EXPECT_LE(a->Level(), 1000);
    EXPECT_FALSE(a->HasParent(orphan->idItem()));
}

TEST_F(ItemModelTest, AParentWithRestrictedAccessPassesItOn) {
    TTestGroup* parent = loadedGroup("P");
    parent->SetAccess(6);
    TTestGroup* child = loadedGroup("C");
    // The parent is set through SetidParent and not through loadedGroup, as this is the setter
    // that passes the access on. The child was public and takes 6 for both masks.
    child->SetidParent(parent->idItem());
    EXPECT_EQ(child->ReadAccess(), 6u);
    EXPECT_EQ(child->WriteAccess(), 6u);
    TTestGroup* publicParent = loadedGroup("Q");
    TTestGroup* other = loadedGroup("D");
    other->SetidParent(publicParent->idItem());
    EXPECT_EQ(other->ReadAccess(), kAllAccess);
}

TEST_F(ItemModelTest, ReadOnlyChildrenAndExport) {
    TTestGroup* a = loadedGroup("A");
    TTestGroup* b = loadedGroup("B", a->idItem());
    EXPECT_FALSE(a->HasReadOnlyChild());
    // SetStatusReadOnly empties the write mask, and with editor 7 nothing is left that lets user 1
    // write. Full access is on only while this is set up.
    rights_.CurrentFullAccess = true;
    b->SetStatusReadOnly(true);
    b->SetidEditor(7);
    rights_.CurrentFullAccess = false;
    EXPECT_TRUE(a->HasReadOnlyChild());
    // The item itself does not count: b is read-only but has nothing below it.
    EXPECT_FALSE(b->HasReadOnlyChild());

    // With user 1 as editor b is writable again, despite its empty write mask; otherwise SetStatus
    // would be ignored.
    b->SetidEditor(1);
    b->SetStatus(isPrivate);
    // The caller's option decides, whatever the settings file says.
    const bool saved = Settings().IncludePrivate;
    Settings().IncludePrivate = true;
    EXPECT_FALSE(b->CanExport(false));
    EXPECT_TRUE(a->CanExport(false));
    Settings().IncludePrivate = false;
    EXPECT_TRUE(b->CanExport(true));
    // The settings are shared with other tests. The checks above are EXPECTs, which do not leave
    // the function, so this line is reached even if one fails.
    Settings().IncludePrivate = saved;
}

TEST_F(ItemModelTest, SortByLevelPutsParentsFirstAndKeepsSiblingOrder) {
    TTestGroup* root2 = loadedGroup("root2");
    TTestGroup* leaf = loadedGroup("leaf");
    TTestGroup* root1 = loadedGroup("root1");
    TTestGroup* child = loadedGroup("child", root1->idItem());
    // The leaf is attached here because its parent was created after it; that puts a child ahead
    // of its parent in the unsorted list.
    leaf->SetParentPlain(child->idItem());
    root2->SetIndex(2);
    root1->SetIndex(1);
    child->SetIndex(0);
    leaf->SetIndex(0);
    // Levels come first, then the index within a level. The roots have indexes 1 and 2 and still
    // precede child and leaf with 0; root1 comes before root2 by its index, although it was added
    // later.
    list_.SortByLevel();
    EXPECT_EQ(list_.Get(0), root1);
    EXPECT_EQ(list_.Get(1), root2);
    EXPECT_EQ(list_.Get(2), child);
    EXPECT_EQ(list_.Get(3), leaf);
    EXPECT_EQ(list_.FindItem(leaf->idItem()), leaf);
    EXPECT_LT(CompareItemLevel(root1, child), 0);
    EXPECT_EQ(CompareItemLevel(leaf, leaf), 0);
}

TEST_F(ItemModelTest, LookupsByIdAreIndexedAndTheLastEqualEntryWins) {
    std::vector<TTestGroup*> groups;
    for (int i = 0; i < 2000; ++i)
        groups.push_back(loadedGroup(QString::number(i)));
    for (TTestGroup* group : groups)
        ASSERT_EQ(list_.FindItem(group->idItem()), group);
    EXPECT_EQ(list_.FindItem(12345), nullptr);

    // Two entries with one ID: the later one is found, as a search from the end finds it.
    const int64_t shared = groups[10]->idItem();
    groups[1500]->SetidItem(shared);
    EXPECT_EQ(list_.FindItem(shared), groups[1500]);
    EXPECT_EQ(list_.IndexOfItem(shared), 1500);
    // The position in the list decides, not which ID was set last: entry 5 gets the ID after entry
    // 1500 but stands before it.
    groups[5]->SetidItem(shared);  // re-keyed earlier in the list: still the later one
    EXPECT_EQ(list_.FindItem(shared), groups[1500]);
    // When the found entry goes, the next one from the end has to take its place, first 10 and
    // then 5. An index that kept one entry per ID and just erased it would lose them.
    list_.Remove(groups[1500]);
    EXPECT_EQ(list_.FindItem(shared), groups[10]);
    list_.Remove(groups[10]);
    EXPECT_EQ(list_.FindItem(shared), groups[5]);

    TTestGroup* added = list_.AddNew();
    EXPECT_EQ(list_.FindItem(added->idItem()), added);
    const int64_t oldID = added->idItem();
    // A new ID must move the entry in the index: found under 777, and no longer under the old one.
    added->SetidItem(777);
    EXPECT_EQ(list_.FindItem(777), added);
    EXPECT_EQ(list_.FindItem(oldID), nullptr);

    // Extract hands the ownership to the caller, so the item lives on outside the list and can
    // still be changed.
    std::unique_ptr<TKivoItem> extracted = list_.Extract(added);
    EXPECT_EQ(list_.FindItem(777), nullptr);
    extracted->SetidItem(778);  // outside the list: the index is not touched
    EXPECT_EQ(list_.FindItem(778), nullptr);

    list_.Clear();
    EXPECT_EQ(list_.FindItem(shared), nullptr);
    EXPECT_EQ(list_.GetID(), "");
}

TEST_F(ItemModelTest, SubjectLookupsAndIdText) {
    TTestGroup* first = loadedGroup("same");
    TTestGroup* second = loadedGroup("same");
    loadedGroup("other");
    // As with IDs, the last of several equal subjects is found.
    EXPECT_EQ(list_.FindItem(QString("same")), second);
    EXPECT_EQ(list_.IndexOfItem(QString("missing")), -1);
    // Fixed IDs replace the random ones so that the text can be compared. It follows the order of
    // the list.
    first->SetidItem(1);
    second->SetidItem(-2);
    list_.Get(2)->SetidItem(3);
    EXPECT_EQ(list_.GetID(), "1,-2,3");
}

TEST_F(ItemModelTest, DeleteListsAreCheckedBeforeAnyStatement) {
    loadedGroup("A")->SetidItem(5);
    // Without an ID there is nothing to delete, so the call returns before it needs a database; a
    // list of blanks and commas counts as empty too.
    EXPECT_NO_THROW(list_.DeleteItems("", true, false));
    EXPECT_NO_THROW(list_.DeleteItems(" , ", true, false));
    // Since no database is attached, a statement would end in EDatabaseError. That is caught
    // first, so a list that got through is told apart from one refused by the check.
    try {
        list_.DeleteItems("5,abc", true, false);
        FAIL() << "a list with text in it was accepted";
    } catch (const EDatabaseError&) {
        FAIL() << "the list reached the database";
    } catch (const EKivoError& error) {
        EXPECT_TRUE(error.message().contains("abc"));
    }
    // The list is refused as a whole: item 5 stays, although its own ID was valid.
    EXPECT_EQ(list_.Count(), 1);
}
