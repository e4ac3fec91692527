#include "sync/CategorySync.h"

#include "items/TBaseTask.h"
#include "items/TCategory.h"
#include "items/TCategoryList.h"
#include "sync/ListSyncKind.h"
#include "sync/MergeSkeleton.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"

namespace kivo {

namespace {
constexpr int32_t firstUserCategory = 100;
}

// Built-in categories match by ID alone, whatever their names. A built-in and a user category
// never match, even with equal names: 5 against 100 fails in the first test, 100 against 5 in the
// second.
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
    // The source's date is taken over instead of the time of the copy, so both sides carry the
    // same one.
    dest.SetLastChanged(source.LastChanged());
}

namespace {

class CategorySyncKind final : public TListSyncKind<TCategory, TCategoryList> {
public:
    explicit CategorySyncKind(TSyncRun& run)
        : TListSyncKind(std::make_unique<TCategoryList>(run.db(TSyncSide::DB1), run.rights(TSyncSide::DB1)),
                        std::make_unique<TCategoryList>(run.db(TSyncSide::DB2), run.rights(TSyncSide::DB2))) {}

    int64_t idOf(const TCategory& c) const override { return c.idCategory(); }
    double lastChanged(const TCategory& c) const override { return c.LastChanged(); }
    bool isEqual(const TCategory& c1, const TCategory& c2) const override { return IsEqual(c1, c2); }
    // Must agree with `isEqual`. The prefixes keep the two groups apart: built-in 5 gives "#5", a
    // user category named "#5" gives "=#5".
    QString matchKey(const TCategory& c) const override {
        return c.idCategory() < firstUserCategory ? QStringLiteral("#%1").arg(c.idCategory())
                                                  : QStringLiteral("=") + c.Name();
    }

    QString titleOf(const TCategory& c) const override { return c.Name(); }

    TCopyOutcome copy(const TCategory& source, TCategory& dest, TSyncSide to) override {
        if (!list(to).CanEdit())
            return TCopyOutcome::Skipped(TSkipReason::NoRight);
        // Compared before the copy overwrites `dest`. The date is not part of the test, so a
        // category differing only in its date takes the new one and still counts as unchanged.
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

protected:
    void removeFromList(TSyncSide, TCategoryList& l, const std::vector<int64_t>& ids) override {
        l.DeleteCategories(std::vector<int32_t>(ids.begin(), ids.end()), /*InTransaction=*/true);
    }
};

}  // namespace

std::optional<int32_t> TranslateCategory(const TSyncInfoList& records, int32_t idCategory, TSyncSide from) {
    int64_t partner = 0;
    if (idCategory == 0 || records.FindID(idCategory, from, partner))
        return int32_t(partner);
    if (idCategory < firstUserCategory)
        return idCategory;
    return std::nullopt;
}

void CopyItemCategory(const TSyncInfoList& records, const TBaseTask& source, TBaseTask& dest, int32_t destBefore,
                      TSyncSide from) {
    const int32_t sourceCategory = source.Category().idCategory();
    int32_t category = TranslateCategory(records, sourceCategory, from).value_or(dest.KnownStored() ? destBefore : 0);
    // The source without a category, the destination with one the source's side has no partner
    // for: the source could never have held it (its copy arrived there without it), so it stays.
    if (sourceCategory == 0 && destBefore != 0 && !TranslateCategory(records, destBefore, otherSide(from)))
        category = destBefore;
    dest.Category().SetidCategoryPlain(category);
    dest.Category().ClearModified();  // the copy keeps its source's change time
    if (category != destBefore)
        dest.SetModified(true);
}

TStepResult AutoSyncCategories(TSyncRun& run) {
    CategorySyncKind kind(run);
    return RunListSync<TCategory>(run, TSyncKindId::Categories, kind, run.records(SyncCode::Categories));
}

}  // namespace kivo
