#include "sync/CategorySync.h"

#include "items/TCategoryList.h"
#include "sync/MergeSkeleton.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"

#include <unordered_set>

namespace kivo {

namespace {
constexpr int32_t firstUserCategory = 100;
}

bool IsEqual(const TCategory& c1, const TCategory& c2) {
    if (c1.idCategory() < firstUserCategory)
        return c1.idCategory() == c2.idCategory();
    if (c2.idCategory() < firstUserCategory)
        return false;
    return c1.Name() == c2.Name();
}

void CopyCategory(const TCategory& source, TCategory& dest) {
    // The stored name: a built-in category without one shows the current language's text, which
    // must not become its name in the other database.
    dest.SetStoredName(source.StoredName());
    dest.SetColor(source.Color());
    dest.SetLastChanged(source.LastChanged());
}

namespace {

class CategorySyncKind final : public TSyncKind<TCategory> {
public:
    explicit CategorySyncKind(TSyncRun& run)
        : run_(run),
          lists_{std::make_unique<TCategoryList>(run.db(TSyncSide::DB1), run.rights(TSyncSide::DB1)),
                 std::make_unique<TCategoryList>(run.db(TSyncSide::DB2), run.rights(TSyncSide::DB2))} {}

    void load() override {
        list(TSyncSide::DB1).Load();
        list(TSyncSide::DB2).Load();
    }

    std::vector<TCategory*> elements(TSyncSide side) const override {
        const TCategoryList& l = list(side);
        std::vector<TCategory*> out;
        out.reserve(size_t(l.Count()));
        for (int i = 0; i < l.Count(); ++i)
            out.push_back(l.Get(i));
        return out;
    }

    int64_t idOf(const TCategory& c) const override { return c.idCategory(); }
    double lastChanged(const TCategory& c) const override { return c.LastChanged(); }
    bool isEqual(const TCategory& c1, const TCategory& c2) const override { return IsEqual(c1, c2); }
    QString matchKey(const TCategory& c) const override {
        return c.idCategory() < firstUserCategory ? QStringLiteral("#%1").arg(c.idCategory())
                                                  : QStringLiteral("=") + c.Name();
    }

    QString titleOf(const TCategory& c) const override { return c.Name(); }

    TCopyOutcome copy(const TCategory& source, TCategory& dest, TSyncSide to) override {
        if (!list(to).CanEdit())
            return TCopyOutcome::Skipped(TSkipReason::NoRight);
        const bool same = dest.StoredName() == source.StoredName() && dest.Color() == source.Color();
        CopyCategory(source, dest);
        return same ? TCopyOutcome::Unchanged() : TCopyOutcome::Written();
    }

    TCopyOutcome copyToNew(const TCategory& source, TSyncSide to, TCategory*& created) override {
        TCategoryList& l = list(to);
        if (!l.CanEdit())
            return TCopyOutcome::Skipped(TSkipReason::NoRight);
        created = l.AddNew();
        // Built-in categories carry the same ID in every database; a missing one comes back
        // under its own ID, not as a user category.
        if (source.idCategory() < firstUserCategory)
            created->SetidCategory(source.idCategory());
        CopyCategory(source, *created);
        return TCopyOutcome::Written();
    }

    std::optional<TSkipReason> deleteRefusal(TSyncSide side, const TCategory& c) const override {
        // Every database has the built-in categories under the same IDs; a run never removes them.
        if (c.idCategory() < firstUserCategory)
            return TSkipReason::Protected;
        if (!list(side).CanEdit())
            return TSkipReason::NoRight;
        return std::nullopt;
    }

    std::vector<int64_t> deleteElements(TSyncSide side, const std::vector<TCategory*>& victims,
                                        const TMustStay<TCategory>&) override {
        TCategoryList& l = list(side);
        std::vector<int32_t> ids;
        for (const TCategory* c : victims)
            ids.push_back(c->idCategory());
        l.DeleteCategories(ids, /*InTransaction=*/true);
        // What is still in the list was not deleted (no right).
        std::unordered_set<int32_t> left;
        for (int i = 0; i < l.Count(); ++i)
            left.insert(l.Get(i)->idCategory());
        std::vector<int64_t> removed;
        for (int32_t id : ids)
            if (!left.count(id))
                removed.push_back(id);
        return removed;
    }

    void store(TSyncSide side) override { list(side).Store(/*InTransaction=*/true); }

private:
    TCategoryList& list(TSyncSide side) const { return *lists_[sideIndex(side)]; }

    TSyncRun& run_;
    std::unique_ptr<TCategoryList> lists_[2];
};

}  // namespace

int32_t TranslateCategory(const TSyncInfoList& records, int32_t idCategory, TSyncSide from) {
    int64_t partner = 0;
    if (idCategory == 0 || records.FindID(idCategory, from, partner))
        return int32_t(partner);
    return idCategory < 100 ? idCategory : 0;
}

TStepResult AutoSyncCategories(TSyncRun& run) {
    CategorySyncKind kind(run);
    return RunListSync<TCategory>(run, TSyncKindId::Categories, kind, run.records(SyncCode::Categories));
}

}  // namespace kivo
