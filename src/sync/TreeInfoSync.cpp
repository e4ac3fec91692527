#include "sync/TreeInfoSync.h"

#include "items/TToDoListInfoList.h"
#include "items/TTreeInfoList.h"
#include "sync/KivoItemSyncKind.h"
#include "sync/MergeSkeleton.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"

namespace kivo {

namespace {

class TreeInfoSyncKind final : public TKivoItemSyncKind<TTreeInfo, TTreeInfoList> {
public:
    TreeInfoSyncKind(TSyncRun& run, const TTreeInfoListMaker& makeList)
        : TKivoItemSyncKind<TTreeInfo, TTreeInfoList>(run), makeList_(makeList) {}

    bool isEqual(const TTreeInfo& t1, const TTreeInfo& t2) const override { return IsEqualTree(t1, t2); }
    QString matchKey(const TTreeInfo& tree) const override { return tree.Name(); }
    bool recordsUnsettledFirstPairing() const override { return true; }

protected:
    std::unique_ptr<TTreeInfoList> makeList(TSyncSide side) override {
        return makeList_(run().db(side), run().rights(side));
    }
    void copyContent(const TTreeInfo& source, TTreeInfo& dest, TSyncSide) override {
        dest.Assign(source, /*FullCopy=*/false);
    }
    bool notesCopiedIDs() const override { return false; }

private:
    const TTreeInfoListMaker& makeList_;
};

}  // namespace

bool IsEqualTree(const TTreeInfo& t1, const TTreeInfo& t2) {
    return t1.Name() == t2.Name();
}

TStepResult AutoSyncTreeInfos(TSyncRun& run, TSyncCounter counter, const TTreeInfoListMaker& makeList,
                              TSyncInfoList& records) {
    TreeInfoSyncKind kind(run, makeList);
    return RunItemSync<TTreeInfo>(run, counter, kind, records);
}

TStepResult AutoSyncToDoLists(TSyncRun& run) {
    TSyncCounter counter(run.kindSummary(TSyncKindId::ToDos), QStringLiteral("todoLists"));
    const TTreeInfoListMaker makeList = [](TDB& db, const TUserRights& rights) -> std::unique_ptr<TTreeInfoList> {
        return std::make_unique<TToDoListInfoList>(db, rights);
    };
    return AutoSyncTreeInfos(run, counter, makeList, run.records(SyncCode::ToDoLists));
}

}  // namespace kivo
