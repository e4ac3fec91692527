/*
 * Runs containers through the shared item merge. AutoSyncToDoLists supplies the list maker, the
 * records and a content object; AutoSyncTreeInfos wraps maker and content in a kind, and
 * RunItemSync works through that kind. The content object matters only for deletions: it says
 * whether a container has to survive, and moves content out before the victims go. Maker and
 * content are borrowed, so both must live until RunItemSync returns.
 */
#include "sync/TreeInfoSync.h"

#include "items/TToDoListInfoList.h"
#include "items/TTreeInfoList.h"
#include "sync/KivoItemSyncKind.h"
#include "sync/MergeSkeleton.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"
#include "sync/ToDoListContent.h"

namespace kivo {

namespace {

class TreeInfoSyncKind final : public TKivoItemSyncKind<TTreeInfo, TTreeInfoList> {
public:
    TreeInfoSyncKind(TSyncRun& run, const TTreeInfoListMaker& makeList, TContainerContent* content)
        : TKivoItemSyncKind<TTreeInfo, TTreeInfoList>(run), makeList_(makeList), content_(content) {}

    bool isEqual(const TTreeInfo& t1, const TTreeInfo& t2) const override { return IsEqualTree(t1, t2); }
    // Has to stay in step with IsEqualTree: both go by the name alone, so two containers that pair
    // also share a key.
    QString matchKey(const TTreeInfo& tree) const override { return tree.Name(); }
    bool recordsUnsettledFirstPairing() const override { return true; }
    // A container deleted goes for good: the run notes what it deletes.
    bool keepsTombstones() const override { return true; }

    // With no content object the answer is false, so nothing a container holds can keep it from
    // deletion.
    bool survivesDeletion(TSyncSide side, const TTreeInfo& tree) override {
        return content_ && content_->holdsKeptContent(side, tree.idItem());
    }

    // Content is moved out of all the victims before the base class deletes them; in the reverse
    // order, items that belong in another container would go to the trash with their old one.
    std::vector<int64_t> deleteElements(TSyncSide side, const std::vector<TTreeInfo*>& victims,
                                        const TMustStay<TTreeInfo>& mustStay) override {
        if (content_)
            for (const TTreeInfo* tree : victims)
                content_->moveOutMovedContent(side, tree->idItem());
        return TKivoItemSyncKind<TTreeInfo, TTreeInfoList>::deleteElements(side, victims, mustStay);
    }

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
    TContainerContent* content_;
};

}  // namespace

bool IsEqualTree(const TTreeInfo& t1, const TTreeInfo& t2) {
    return t1.Name() == t2.Name();
}

TStepResult AutoSyncTreeInfos(TSyncRun& run, TSyncCounter counter, const TTreeInfoListMaker& makeList,
                              TSyncInfoList& records, TContainerContent* content) {
    TreeInfoSyncKind kind(run, makeList, content);
    return RunItemSync<TTreeInfo>(run, counter, kind, records);
}

TStepResult AutoSyncToDoLists(TSyncRun& run) {
    TSyncCounter counter(run.kindSummary(TSyncKindId::ToDos), QStringLiteral("todoLists"));
    const TTreeInfoListMaker makeList = [](TDB& db, const TUserRights& rights) -> std::unique_ptr<TTreeInfoList> {
        return std::make_unique<TToDoListInfoList>(db, rights);
    };
    // Built anew for each call, so the trash times it reads once per side never carry over from an
    // earlier run.
    ToDoListContent content(run);
    return AutoSyncTreeInfos(run, counter, makeList, run.records(SyncCode::ToDoLists), &content);
}

}  // namespace kivo
