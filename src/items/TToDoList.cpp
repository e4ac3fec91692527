/*
 * Holds the to-dos of one status and does for all of them at once what each would otherwise do
 * with its own query: reading rules and assignees, finding the default list and storing in one
 * transaction. The bulk loads match rows to to-dos by ID and hand the results over through
 * TakeLoadedRule and TakeLoadedAssignees. Filling the list from a query resets the flags of both
 * loads. A separate function restores deleted to-dos directly in the database and repairs their
 * list and parent.
 */
#include "items/TToDoList.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/IdList.h"
#include "items/TTaskField.h"
#include "items/TToDoListInfoList.h"
#include "items/TToDoRepeatInfo.h"
#include "shell/KivoError.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/Status.h"

#include <unordered_map>

namespace kivo {

namespace {

// The assignees of every visible to-do with the names of the contacts the user can see, one
// query for the whole list.
const QString kAssigneesOfAllToDos = QStringLiteral(
    "select A.idTask,A.idContact,C.Subject from Assignees A join ContactEditView C on A.idContact=C.idContact "
    "where C.Status=0 and A.idTask in(select idToDo from ToDoEditView) order by A.idTask,A.idContact");

}  // namespace

TToDoList::TToDoList(TDB& db, const TUserRights& rights, bool Deleted) : TBaseTaskList(db, rights, itToDo) {
    // The status condition is kept as text, and LoadRepeat joins it with its own condition, so a
    // list of deleted to-dos stays one there too.
    SelectStr = Deleted ? QStringLiteral("Status=1") : QStringLiteral("Status=0");
    SetRow(TToDo::DeclaredRow());
}

TBaseTask* TToDoList::AddNew(TItemType kind) {
    // Refusing other kinds here is what lets Get and AddNew cast without a check.
    if (kind != itToDo)
        throw EKivoError(QStringLiteral("A list of to-dos cannot hold a %1.").arg(ItemTypeName(kind)));
    return TBaseTaskList::AddNew(itToDo);
}

TToDo* TToDoList::AddNew() {
    // Looked up before the item is added, so a failing query leaves no half-prepared to-do in the
    // list.
    const int32_t list = DefaultidList();
    TToDo* toDo = static_cast<TToDo*>(TBaseTaskList::AddNew(itToDo));
    toDo->SetidList(list);
    // The new to-do is already counted here: the third one gets index 2.
    toDo->SetIndex(Count() - 1);
    return toDo;
}

TToDo* TToDoList::Get(int index) const {
    return static_cast<TToDo*>(TKivoItemList::Get(index));
}

TToDo* TToDoList::FindToDo(int64_t ID) const {
    return dynamic_cast<TToDo*>(FindItem(ID));
}

int32_t TToDoList::DefaultidList() const {
    // A negative value means not looked up yet. 0 is a remembered answer, that there is no default
    // list, and is not asked again.
    if (FDefaultidList < 0)
        FDefaultidList = FindDefaultToDoList(DB(), Rights());
    return FDefaultidList;
}

int32_t TToDoList::DefaultidListForWriting(bool InTransaction) {
    // The list made here is not visible to reads until it is committed: remember it.
    if (DefaultidList() == 0)
        FDefaultidList = GetDefaultToDoList(DB(), Rights(), InTransaction);
    return FDefaultidList;
}

// ---- Loading ----

void TToDoList::LoadFromQuery(TSQL& query) {
    TBaseTaskList::LoadFromQuery(query);
    FAssigneesLoaded = false;
    FRulesRead = false;
}

void TToDoList::LoadRules() {
    if (FRulesRead)
        return;
    // Set before the query, so the bulk read is tried once per filling of the list. To-dos that
    // need a rule later read their own.
    FRulesRead = true;
    std::unordered_map<int64_t, TToDo*> waiting;
    for (int i = 0; i < Count(); ++i) {
        TToDo* toDo = dynamic_cast<TToDo*>(TKivoItemList::Get(i));
        // To-dos that already have a rule object are left out, so changes made to it are not
        // overwritten.
        if (toDo && toDo->KnownStored() && !toDo->RepeatInfoIfCreated())
            waiting[toDo->idItem()] = toDo;
    }
    if (waiting.empty())
        return;
    // The ID comes first, so the columns of the rule start at 1, as passed to LoadFrom below. The
    // query covers the whole table, and rows of to-dos not waiting here are skipped.
    TSQL* query = DB().PrepareReadSQL(
        QStringLiteral("select idTask,%1 from RepeatInfo").arg(TRepeatInfo::DeclaredRow().SelectList()));
    TSQLCloser closer(query);
    query->ExecQuery();
    for (; !query->Eof(); query->Next()) {
        const auto toDo = waiting.find(query->AsInt64(0));
        if (toDo == waiting.end())
            continue;
        auto rule = std::make_unique<TToDoRepeatInfo>(toDo->second);
        rule->LoadFrom(query, /*firstColumn=*/1);
        toDo->second->TakeLoadedRule(std::move(rule));
        // What remains in the map after the loop is exactly the to-dos without a row.
        waiting.erase(toDo);
    }
    query->Close();
    // Those without a row have no rule, as their own load would find.
    for (auto& [id, toDo] : waiting)
        toDo->TakeLoadedRule(nullptr);
}

void TToDoList::LoadRepeat() {
    Clear();
    TSQL* query =
        DB().PrepareReadSQL(QStringLiteral("select %1 from %2").arg(LoadFields(), LoadTable) +
                            WhereClause({SelectStr, QStringLiteral("idToDo in(select idTask from RepeatInfo)")}));
    TSQLCloser closer(query);
    query->ExecQuery();
    LoadFromQuery(*query);
}

void TToDoList::LoadAssignees() {
    // Only to-dos whose assignees are not read yet take part, which protects unsaved changes in
    // the others.
    std::unordered_map<int64_t, TToDo*> pending;
    for (int i = 0; i < Count(); ++i)
        if (TToDo* toDo = dynamic_cast<TToDo*>(TKivoItemList::Get(i)); toDo && !toDo->AssigneesLoaded())
            pending.emplace(toDo->idItem(), toDo);
    if (!pending.empty()) {
        struct Read {
            QStringList ids;
            QStringList names;
        };
        std::unordered_map<int64_t, Read> read;
        TSQL* query = DB().PrepareReadSQL(kAssigneesOfAllToDos);
        TSQLCloser closer(query);
        query->ExecQuery();
        for (; !query->Eof(); query->Next()) {
            const int64_t owner = query->AsInt64(0);
            if (!pending.count(owner))
                continue;
            // Rows of one to-do are collected under its ID: (7, 3, Ann) and (7, 5, Bob) become the
            // IDs 3 and 5 and the names "Ann, Bob".
            Read& entry = read[owner];
            entry.ids.append(QString::number(query->AsInt64(1)));
            entry.names.append(query->AsUTF8String(2));
        }
        for (auto& [id, toDo] : pending) {
            // A to-do without rows gets an empty entry here and so counts as read with no
            // assignees, instead of being queried again.
            const Read& entry = read[id];
            toDo->TakeLoadedAssignees(entry.ids, entry.names.join(QStringLiteral(", ")));
        }
    }
    FAssigneesLoaded = true;
}

// ---- Storing ----

void TToDoList::Store(bool InTransaction) {
    if (Empty())
        return;
    StatusText(GetLangStr(LangText::SavingToDos));
    SortByLevel();
    TOwnTransaction transaction(DB(), InTransaction);
    // Field definitions are written before the to-dos and in the same transaction, so both are
    // committed together.
    if (TTaskFieldList* fields = FieldsIfLoaded(itToDo))
        fields->Store(/*InTransaction=*/true);
    // A completed repeating to-do appends its next one, which is written with it.
    for (int i = 0; i < Count(); ++i) {
        // Count() is read again on each pass, so a successor appended during the loop is reached
        // as well.
        Get(i)->Store(/*InTransaction=*/true);
        StatusProgress(i, Count() - 1);
    }
    transaction.commit();
}

// ---- Undeleting ----

void UndeleteToDos(TDB& db, const TUserRights& rights, const QString& IDs, int32_t idList) {
    const std::vector<int64_t> ids = ParseIdList(IDs);  // refuses anything but integers before any SQL
    if (ids.empty())
        return;
    TOwnTransaction transaction(db, /*inCallerTransaction=*/false);
    // The fallback list is settled first, and made if there is none, because the repair of the
    // lists below needs its ID.
    if (idList == 0)
        idList = GetDefaultToDoList(db, rights, /*InTransaction=*/true);
    StatementHold undelete = db.PrepareWriteSQL(1, QStringLiteral("update ToDoEditView set Status=0 where idToDo=:P0"));
    for (int64_t id : ids) {
        undelete->SetInt64(0, id);
        undelete->ExecQuery();
    }
    // Works on the status just set, so restored to-dos are included. One whose list is no longer
    // there moves to idList.
    StatementHold homeless = db.PrepareWriteSQL(
        1, QStringLiteral("update ToDoEditView set idList=:P0 where Status=0 and idList not in(select idToDoList "
                          "from ToDoListEditView)"));
    homeless->SetInteger(0, idList);
    homeless->ExecQuery();
    // Must follow the restoring of all IDs, because a parent counts only when its status is 0. If
    // to-do 12 lies below deleted to-do 9, restoring both keeps them together, while restoring 12
    // alone moves it to the top.
    db.ExecWriteSQL(1,
                    QStringLiteral("update ToDoEditView set idParent=0 where idParent<>0 and Status=0 and idParent "
                                   "not in(select idToDo from ToDoEditView where Status=0)"),
                    /*inTransaction=*/true);
    transaction.commit();
}

}  // namespace kivo
