/*
 * Binds the generic container list to the to-do kind through one set of names and one row
 * declaration, and picks the list that new to-dos go to. Both default-list functions load the
 * lists into a temporary object and hand it to the same chooser, so they choose by the same rule;
 * only one of them may add a list first. Trashing runs the other way, from the containers down to
 * a separately loaded list of to-dos.
 */
#include "items/TToDoListInfoList.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "items/IdList.h"
#include "items/TToDo.h"
#include "items/TToDoList.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <algorithm>

namespace kivo {

namespace {

// The to-do view's parameters keep the list selected there.
constexpr const char* kSelectedList = "select SelectedItem from ViewParamView where idView=3";

TreeInfoNames toDoListNames() {
    return {.UserDataView = QStringLiteral("ToDoListUserDataView"),
            .SelectedColumn = QStringLiteral("SelectedToDo"),
            .IndexColumn = QStringLiteral("ListIndex"),
            .NewName = GetLangStr(LangText::NewToDoListName) + QLatin1Char(' ')};
}

const ItemRow& toDoListRow() {
    static const ItemRow row = TTreeInfo::DeclareTreeRow(itToDoList, toDoListNames());
    return row;
}

int32_t defaultListOf(TDB& db, const TToDoListInfoList& lists) {
    if (lists.Empty())
        return 0;
    // The stored selection counts only when that list was loaded: with lists 4 and 7, a selection
    // of 7 gives 7, while 9 or 0 falls back to 4, the first in display order.
    const int64_t selected = db.ReadFieldAsInt64(QString::fromLatin1(kSelectedList));
    if (selected != 0 && lists.FindItem(selected))
        return int32_t(selected);
    return lists.Get(0)->idTree();
}

}  // namespace

TToDoListInfoList::TToDoListInfoList(TDB& db, const TUserRights& rights)
    : TTreeInfoList(db, rights, itToDoList, toDoListNames(), toDoListRow()) {}

void TToDoListInfoList::TrashContent(const std::vector<int32_t>& idTrees) {
    TToDoList toDos(DB(), Rights());
    toDos.LoadAll();
    std::vector<int64_t> inTrees;
    for (int i = 0; i < toDos.Count(); ++i) {
        const TToDo* toDo = toDos.Get(i);
        if (std::find(idTrees.begin(), idTrees.end(), toDo->idList()) != idTrees.end())
            inTrees.push_back(toDo->idItem());
    }
    // The caller already holds write transaction 1, so the moved to-dos and the deleted container
    // row are committed together.
    static_cast<void>(toDos.DeleteItems(FormatIdList(inTrees), /*ToTrash=*/true, /*InTransaction=*/true));
}

int32_t FindDefaultToDoList(TDB& db, const TUserRights& rights) {
    TToDoListInfoList lists(db, rights);
    lists.LoadAll();
    return defaultListOf(db, lists);
}

int32_t GetDefaultToDoList(TDB& db, const TUserRights& rights, bool InTransaction) {
    TToDoListInfoList lists(db, rights);
    lists.LoadAll();
    if (lists.Empty()) {
        TOwnTransaction transaction(db, InTransaction);
        TTreeInfo* list = lists.AddNew();
        list->SetAccess(kAllAccess);  // a list every user can see, also on a server
        list->Store(/*InTransaction=*/true);
        transaction.commit();
    }
    return defaultListOf(db, lists);
}

}  // namespace kivo
