#include "sync/ToDoSync.h"

#include "items/TCategory.h"
#include "items/TTaskField.h"
#include "items/TToDo.h"
#include "items/TToDoList.h"
#include "items/TToDoRepeatInfo.h"
#include "sync/CategorySync.h"
#include "sync/ContactReferences.h"
#include "sync/FieldSync.h"
#include "sync/KivoItemSyncKind.h"
#include "sync/MergeSkeleton.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"
#include "sync/TreeInfoSync.h"
#include "sync/TreeParents.h"
#include "sync/ViewParamsSync.h"

#include <optional>
#include <unordered_set>

namespace kivo {

namespace {

// A rule whose start lies before this day belongs to no real to-do date.
constexpr double kFirstRuleDay = 10000;

class ToDoSyncKind final : public TKivoItemSyncKind<TToDo, TToDoList> {
public:
    explicit ToDoSyncKind(TSyncRun& run)
        : TKivoItemSyncKind<TToDo, TToDoList>(run),
          records_(run.records(SyncCode::ToDos)),
          lists_(run.records(SyncCode::ToDoLists)),
          fields_(run.records(SyncCode::ToDoFields)),
          categories_(run.records(SyncCode::Categories)),
          parents_(records_, TTreeParents::TWithoutPartner::TopLevel),
          contacts_(run) {}

    bool isEqual(const TToDo& x1, const TToDo& x2) const override {
        return x1.StartTime() == x2.StartTime() && x1.EndTime() == x2.EndTime() && x1.Title() == x2.Title() &&
               lists_.FindIDs(x1.idList(), x2.idList()) && records_.FindIDs(x1.idParent(), x2.idParent());
    }
    QString matchKey(const TToDo& toDo) const override { return toDo.Title(); }
    TDB2Order db2Order() const override { return TDB2Order::FirstToLast; }

    // A to-do goes to the trash with its parent, and with its list when the list is deleted.
    bool deletedWithContainer(TSyncSide side, int64_t id) const override {
        if (TKivoItemSyncKind<TToDo, TToDoList>::deletedWithContainer(side, id))
            return true;
        TSQL* query = run().db(side).PrepareReadSQL(QStringLiteral("select idList from ToDoEditView where idToDo=:P0"));
        TSQLCloser closer(query);
        query->SetInt64(0, id);
        query->ExecQuery();
        return !query->Eof() && !const_cast<ToDoSyncKind*>(this)->listExists(side, query->AsInteger(0));
    }

    TCopyOutcome copyToNew(const TToDo& source, TSyncSide to, TToDo*& created) override {
        const TCopyOutcome outcome = TKivoItemSyncKind<TToDo, TToDoList>::copyToNew(source, to, created);
        if (created)
            parents_.NoteNewCopy(to, source.idItem(), created->idItem());
        return outcome;
    }

    void storeItems(TSyncSide side) override {
        TToDoList& toDos = list(side);
        // Parents again, now that every to-do copied in this run has its partner.
        parents_.PlaceAgain(side);
        for (TToDo* dest : ruleDeletions_[sideIndex(side)])
            dest->RepeatInfo().Delete(/*InTransaction=*/true);
        for (int i = 0; i < toDos.Count(); ++i) {
            TToDo* toDo = toDos.Get(i);
            TToDoRepeatInfo* rule = toDo->RepeatInfoIfCreated();
            if ((toDo->Modified() || toDo->Category().Modified()) && rule && rule->StartDate() >= kFirstRuleDay)
                rule->StoreInfo();
        }
        toDos.Store(/*InTransaction=*/true);  // parents first
    }

    // A to-do put at the top level against its source's parent must count as changed in the next
    // run: its stamp has to be later than the records this run has just written.
    void afterStore() override { parents_.Restamp(); }

protected:
    std::unique_ptr<TToDoList> makeList(TSyncSide side) override {
        auto toDos = TKivoItemSyncKind<TToDo, TToDoList>::makeList(side);
        toDos->BlockRepeat = true;  // the source holds the next to-do of a completed one already
        return toDos;
    }

    void copyContent(const TToDo& source, TToDo& dest, TSyncSide to) override {
        const TSyncSide from = otherSide(to);
        TToDo& src = const_cast<TToDo&>(source);
        const int32_t destList = dest.idList();
        const int32_t categoryBefore = dest.Category().idCategory();
        const QStringList destAssignees = dest.Assignees();
        dest.Assign(source, /*FullCopy=*/false);

        int64_t list = 0;
        if (source.idList() != 0 && lists_.FindID(source.idList(), from, list))
            dest.SetidList(int32_t(list));
        else if (destList != 0 && listExists(to, destList))
            dest.SetidList(destList);
        else
            dest.SetidList(0);  // the destination's default list, when it is stored
        parents_.Place(source, dest, to);

        CopyItemCategory(categories_, source, dest, categoryBefore, from);

        dest.SetAssignees(contacts_.Translate(src.Assignees(), destAssignees, from));
        copyFieldValues(source, dest, from);

        // The rule as stored with the source (read when first asked for).
        const TToDoRepeatInfo& rule = src.RepeatInfo();
        if (rule.StartDate() >= kFirstRuleDay) {
            dest.RepeatInfo().Assign(rule);
        } else if (dest.HoldsRule()) {
            dest.FreeRepeatInfo();
            ruleDeletions_[sideIndex(to)].push_back(&dest);
        }
    }

private:
    // Whether `to` holds the to-do list `idList` (a to-do taken out of the trash may name one that
    // was deleted meanwhile).
    bool listExists(TSyncSide to, int32_t idList) {
        auto& ids = listIDs_[sideIndex(to)];
        if (!ids) {
            ids.emplace();
            TSQL* query = run().db(to).PrepareReadSQL(QStringLiteral("select idToDoList from ToDoListEditView"));
            TSQLCloser closer(query);
            query->ExecQuery();
            for (; !query->Eof(); query->Next())
                ids->insert(query->AsInteger(0));
        }
        return ids->count(idList) > 0;
    }

    void copyFieldValues(const TToDo& source, TToDo& dest, TSyncSide from) {
        const TTaskFieldList& definitions = source.FieldList();
        for (int i = 0; i < definitions.Count(); ++i) {
            const TTaskField* field = definitions.Get(i);
            if (!field->IsEnabled())
                continue;
            if (const std::optional<int32_t> translated = TranslateFieldID(fields_, field->idField(), from))
                dest.SetStoredField(*translated, source.FieldValues().Get(field->idField()));
        }
    }

    TSyncInfoList& records_;
    TSyncInfoList& lists_;
    TSyncInfoList& fields_;
    TSyncInfoList& categories_;
    TTreeParents parents_;
    TContactReferences contacts_;
    std::vector<TToDo*> ruleDeletions_[2];
    std::optional<std::unordered_set<int32_t>> listIDs_[2];
};

}  // namespace

TStepResult AutoSyncToDos(TSyncRun& run) {
    // The lists and the field definitions first: to-dos name them, and pair and copy through
    // their records. A part that was cancelled or refused ends the step.
    TStepResult result = AutoSyncToDoLists(run);
    if (result != TStepResult::Done)
        return result;
    {
        TTaskFieldList fields1(run.db(TSyncSide::DB1), run.rights(TSyncSide::DB1), itToDo);
        TTaskFieldList fields2(run.db(TSyncSide::DB2), run.rights(TSyncSide::DB2), itToDo);
        result = AutoSyncToDoFields(run, fields1, fields2);
    }
    if (result != TStepResult::Done)
        return result;

    ToDoSyncKind kind(run);
    result = RunItemSync<TToDo>(run, TSyncKindId::ToDos, kind, run.records(SyncCode::ToDos));
    if (result != TStepResult::Done)
        return result;
    // The to-dos' attachments have no step in this build yet: the summary says so.
    run.kindSummary(TSyncKindId::ToDos).part(QStringLiteral("attachments")).state = TSyncKindState::NotBuilt;
    // A one-way run: the to-do view's settings, per list.
    SyncViewParams(run, ViewId::ToDos,
                   TViewRecords{&run.records(SyncCode::ToDos), &run.records(SyncCode::ToDoLists), itToDoList,
                                &run.records(SyncCode::ToDoFields)});
    return result;
}

}  // namespace kivo
