#include "sync/TaskSync.h"

#include "items/TCategory.h"
#include "items/TTask.h"
#include "items/TTaskField.h"
#include "items/TTaskList.h"
#include "items/TTaskRepeatInfo.h"
#include "sync/CategorySync.h"
#include "sync/KivoItemSyncKind.h"
#include "sync/MergeSkeleton.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"
#include "sync/ViewParamsSync.h"

#include <unordered_map>

namespace kivo {

namespace {

class TaskSyncKind final : public TKivoItemSyncKind<TTask, TTaskList> {
public:
    explicit TaskSyncKind(TSyncRun& run)
        : TKivoItemSyncKind<TTask, TTaskList>(run),
          records_(run.records(SyncCode::Tasks)),
          categories_(run.records(SyncCode::Categories)) {}

    void load() override {
        TKivoItemSyncKind<TTask, TTaskList>::load();
        for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
            TTaskList& tasks = list(side);
            // Each database generates its own anniversary tasks from its contacts.
            tasks.RemoveIf([](const TKivoItem& item) { return static_cast<const TTask&>(item).idContact() != 0; });
        }
    }

    // Series masters first, the other tasks in list order.
    std::vector<TTask*> elements(TSyncSide side) const override {
        std::vector<TTask*> all = TKivoItemSyncKind<TTask, TTaskList>::elements(side);
        std::stable_partition(all.begin(), all.end(), [](const TTask* task) { return task->IsSeriesMaster(); });
        return all;
    }

    TDB2Order db2Order() const override { return TDB2Order::FirstToLast; }

    bool isEqual(const TTask& x1, const TTask& x2) const override {
        return x1.StartTime() == x2.StartTime() && x1.EndTime() == x2.EndTime() && x1.Title() == x2.Title();
    }
    QString matchKey(const TTask& task) const override { return task.Title(); }

    TMergeTransactions transactions() const override { return TMergeTransactions::Together; }

    TCopyOutcome copy(const TTask& source, TTask& dest, TSyncSide to) override {
        if (source.IsOccurrence() && !masterPartner(source, to))
            return TCopyOutcome::Skipped(TSkipReason::NoPartner);
        return TKivoItemSyncKind<TTask, TTaskList>::copy(source, dest, to);
    }

    TCopyOutcome copyToNew(const TTask& source, TSyncSide to, TTask*& created) override {
        if (source.IsOccurrence() && !masterPartner(source, to))
            return TCopyOutcome::Skipped(TSkipReason::NoPartner);
        const TCopyOutcome outcome = TKivoItemSyncKind<TTask, TTaskList>::copyToNew(source, to, created);
        if (created && source.IsSeriesMaster())
            newMasters_[sideIndex(to)][source.idItem()] = created->idItem();
        return outcome;
    }

    void storeItems(TSyncSide side) override {
        TTaskList& tasks = list(side);
        // Definitions taken over by name from the other database go first: the values name them.
        if (TTaskFieldList* fields = tasks.FieldsIfLoaded(itTask))
            fields->Store(/*InTransaction=*/true);
        for (int i = 0; i < tasks.Count(); ++i) {
            TTask* task = tasks.Get(i);
            if ((task->Modified() || task->Category().Modified()) && task->IsSeriesMaster() && task->Repeating() == 1)
                task->RepeatInfo().StoreInfo();
        }
        tasks.Store(/*InTransaction=*/true);
    }

protected:
    void copyContent(const TTask& source, TTask& dest, TSyncSide to) override {
        TTask& from = const_cast<TTask&>(source);
        const bool wasMaster = dest.IsSeriesMaster();
        if (source.IsSeriesMaster())
            from.RepeatInfo().Load();  // the rule travels with its master
        const int32_t categoryBefore = dest.Category().idCategory();
        dest.Assign(source, /*FullCopy=*/false);
        CopyItemCategory(categories_, source, dest, categoryBefore, otherSide(to));

        if (source.Repeating() != 0) {
            if (source.IsSeriesMaster()) {
                dest.SetSeriesParent(dest.idItem());
                dest.RepeatInfo().Assign(source.RepeatInfo());
            } else if (const auto master = masterPartner(source, to)) {
                dest.SetSeriesParent(*master);
            }
        }
        if (wasMaster && source.Repeating() == 0) {
            // The series ends here as in the source: its rule and generated occurrences go.
            dest.RepeatInfo().Delete(run().inMergeTransaction(to));
        }
        dest.SetRepeating(source.Repeating());
    }

private:
    // The ID in `to` of the master of the occurrence `source`: its recorded partner, or the task
    // copied from it in this run.
    std::optional<int64_t> masterPartner(const TTask& source, TSyncSide to) const {
        const TSyncSide from = otherSide(to);
        int64_t partner = 0;
        if (records_.FindID(source.idParent(), from, partner))
            return partner;
        const auto& copied = newMasters_[sideIndex(to)];
        if (auto it = copied.find(source.idParent()); it != copied.end())
            return it->second;
        return std::nullopt;
    }

    TSyncInfoList& records_;
    TSyncInfoList& categories_;
    // Masters copied to a side in this run: source ID → the new task's ID (their records are
    // added only after the side's store).
    std::unordered_map<int64_t, int64_t> newMasters_[2];
};

}  // namespace

TStepResult AutoSyncTasks(TSyncRun& run) {
    TaskSyncKind kind(run);
    const TStepResult result = RunItemSync<TTask>(run, TSyncKindId::Tasks, kind, run.records(SyncCode::Tasks));
    if (result != TStepResult::Done)
        return result;
    // The tasks' attachments have no step in this build yet: the summary says so.
    run.kindSummary(TSyncKindId::Tasks).part(QStringLiteral("attachments")).state = TSyncKindState::NotBuilt;
    // A one-way run: the task view's settings. Tasks have no containers, and task fields pair by
    // name, not through records, so the view's user fields are left out.
    SyncViewParams(run, ViewId::Tasks, TViewRecords{&run.records(SyncCode::Tasks), nullptr, itTask, nullptr});
    return result;
}

}  // namespace kivo
