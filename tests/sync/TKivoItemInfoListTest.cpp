// The item information list: IDs, parents and change times straight from the kinds' views.

#include "SyncTestDatabases.h"
#include "SyncTestGroupKind.h"
#include "shell/KivoError.h"
#include "sync/TKivoItemInfoList.h"

using namespace kivo;
using namespace kivo::test;

class ItemInfoListTest : public SyncTest {};

TEST_P(ItemInfoListTest, ReadsIdsParentsAndTimesAndFindsThemByID) {
    TSyncTestGroupList groups(db1(), side1.rights);
    TSyncTestGroup* root = groups.AddNew();
    root->SetSubject("root");
    root->SetLastChanged(40000.5);
    TSyncTestGroup* child = groups.AddNew();
    child->SetSubject("child");
    child->SetParentPlain(root->idItem());
    child->SetLastChanged(40001.25);
    TSyncTestGroup* other = groups.AddNew();
    other->SetSubject("other");
    groups.Store(false);

    TKivoItemInfoList info;
    info.Load(db1(), itContGroup, QString(), false);
    ASSERT_EQ(info.Count(), 3);
    const int c = info.IndexOfItem(child->idItem());
    ASSERT_GE(c, 0);
    EXPECT_EQ(info[c]->idParent, root->idItem());
    EXPECT_DOUBLE_EQ(info[c]->LastChanged, 40001.25);
    EXPECT_EQ(info[info.IndexOfItem(root->idItem())]->idParent, 0);
    EXPECT_EQ(info.IndexOfItem(12345), -1);

    // A row condition narrows the list; the index follows every load.
    info.Load(db1(), itContGroup, QStringLiteral("idParent<>0"), false);
    ASSERT_EQ(info.Count(), 1);
    EXPECT_EQ(info.IndexOfItem(child->idItem()), 0);
    EXPECT_EQ(info.IndexOfItem(root->idItem()), -1);
    info.Clear();
    EXPECT_EQ(info.IndexOfItem(child->idItem()), -1);
}

TEST_P(ItemInfoListTest, EveryKindTheSyncUsesHasItsColumnsAndViews) {
    // Empty tables, but every statement must be valid for its kind, with and without the full view.
    for (TItemType kind : {itContact, itContGroup, itNote, itTask, itToDo, itAttachment, itNoteTab, itMessage,
                           itPassEntry, itPassGroup, itNoteTree, itToDoList, itMailIdentity, itSMTPServer}) {
        for (bool fullTable : {false, true}) {
            TKivoItemInfoList info;
            EXPECT_NO_THROW(info.Load(db1(), kind, QString(), fullTable)) << ItemTypeName(kind).toStdString();
        }
    }
    TKivoItemInfoList info;
    EXPECT_THROW(info.Load(db1(), itMailFolder, QString(), false), EKivoError);
}

KIVO_INSTANTIATE_EMBEDDED(ItemInfoListTest);
