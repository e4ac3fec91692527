#include "sync/ViewParamsSync.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "items/ItemID.h"
#include "items/SortFields.h"
#include "items/TBaseField.h"
#include "sync/SyncRun.h"
#include "sync/TSyncInfoList.h"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kivo {

namespace {

// VIEWPARAMS.SORTFIELDS is VARCHAR(60).
constexpr qsizetype kSortFieldsLength = 60;

// Translates the IDs of one view from `from` into the other side.
class ViewTranslation {
public:
    // Keeps a reference to the records, so they must outlive this object.
    ViewTranslation(const TViewRecords& records, TSyncSide from) : records_(records), from_(from) {}

    // The container in the destination, or nothing when the row is to be dropped.
    std::optional<int64_t> parent(int64_t idParent) const {
        if (idParent <= 0 || !records_.parents)
            return idParent;  // the whole list, a special view, or a view without containers
        const int64_t translated = GetID(records_.parents, from_, idParent);
        return translated ? std::optional<int64_t>(translated) : std::nullopt;
    }

    // The field in the destination (sign kept), or 0 when it has no partner there.
    int32_t field(int32_t idField) const {
        // Widened to 64 bits before negating, since the lowest 32-bit value has no positive
        // counterpart. The lookup uses the absolute value and the sign is put back afterwards: if
        // user field 1005 has partner 1012, -1005 becomes -1012, while the built-in -12 stays -12.
        const int64_t absolute = idField < 0 ? -int64_t(idField) : idField;
        if (absolute < kFirstUserFieldID)
            return idField;
        if (!records_.fields)
            return 0;
        const int64_t translated = GetID(records_.fields, from_, absolute);
        return int32_t(idField < 0 ? -translated : translated);
    }

    // Entries without a partner drop out and the others keep their order. If the text is then too
    // long, whole entries are removed from the end until it fits, so no ID is cut in the middle
    // and the leading sort fields survive.
    QString sortFields(const QString& text) const {
        std::vector<int32_t> out;
        for (int32_t id : ParseSortFields(text))
            if (const int32_t translated = field(id))
                out.push_back(translated);
        // Translated IDs may be longer than the source's: the last entries give way to the column.
        while (SortFieldsText(out).size() > kSortFieldsLength)
            out.pop_back();
        return SortFieldsText(out);
    }

    int64_t selectedItem(int64_t id) const {
        if (id == 0)
            return 0;
        // The ID's own kind decides which records apply, because a selected row can be a container
        // as well as an item. Where the chosen records are absent, GetID returns the ID unchanged.
        const TSyncInfoList* records = GetItemType(id) == records_.parentKind ? records_.parents : records_.items;
        return GetID(records, from_, id);
    }

    // Whether the destination's rows of container `idParent` are replaced: all but those of a
    // container no record names (one the destination alone has).
    bool replaces(int64_t destParent) const {
        if (destParent <= 0 || !records_.parents)
            return true;
        // Searches the destination's column of the records, the opposite of parent(), because
        // `destParent` is already a destination ID.
        return records_.parents->FindSyncInfo(destParent, otherSide(from_)) != nullptr;
    }

private:
    const TViewRecords& records_;
    TSyncSide from_;
};

void copyColumns(TDB& source, TDB& dest, int view, const ViewTranslation& translate) {
    const std::vector<TViewColumn> rows = TViewParams(source, view).LoadColumns();
    TViewParams into(dest, view);

    // The destination's columns: those of its own containers stay, and no row may take the key of
    // one that stays (columns are keyed by field and container, whatever their view).
    std::set<int64_t> replaced;
    std::set<std::pair<int32_t, int64_t>> taken;
    for (const TViewParams::ColumnKey& key : into.ColumnKeys()) {
        if (key.idTable == view && translate.replaces(key.idParent))
            replaced.insert(key.idParent);
        else
            taken.insert({key.idField, key.idParent});
    }
    for (int64_t parent : replaced)
        into.DeleteColumns(parent);
    for (TViewColumn row : rows) {
        row.idField = translate.field(row.idField);
        const std::optional<int64_t> parent = translate.parent(row.idParent);
        if (row.idField == 0 || !parent || !taken.insert({row.idField, *parent}).second)
            continue;
        row.idParent = *parent;
        into.InsertColumn(row);
    }
}

void copyParams(TDB& source, TDB& dest, int view, const ViewTranslation& translate) {
    const std::vector<TViewParam> rows = TViewParams(source, view).LoadParams();
    TViewParams into(dest, view);
    std::set<int64_t> replaced, kept;
    for (const TViewParam& row : into.LoadParams())
        (translate.replaces(row.idParent) ? replaced : kept).insert(row.idParent);
    for (int64_t parent : replaced)
        into.DeleteParams(parent);
    for (TViewParam row : rows) {
        const std::optional<int64_t> parent = translate.parent(row.idParent);
        if (!parent || !kept.insert(*parent).second)
            continue;
        row.idParent = *parent;
        row.SortFields = translate.sortFields(row.SortFields);
        row.SelectedItem = translate.selectedItem(row.SelectedItem);
        into.InsertParam(row);
    }
}

}  // namespace

// Absent records and a missing record mean different things: without a list the ID passes through
// unchanged, while a list that does not know the ID gives 0. Callers rely on that 0 to drop a row
// or clear a selection.
int64_t GetID(const TSyncInfoList* records, TSyncSide fromSide, int64_t id) {
    if (id == 0 || !records)
        return id;
    const TSyncInfo* record = records->FindSyncInfo(id, fromSide);
    return record ? record->id(otherSide(fromSide)) : 0;
}

void CopyViewParams(TSyncRun& run, int view, TSyncSide from, const TViewRecords& records) {
    TDB& source = run.db(from);
    TDB& dest = run.db(otherSide(from));
    const ViewTranslation translate(records, from);
    // Covers both tables, so columns and parameters change together; commit() is reached only if
    // neither copy threw.
    TOwnTransaction transaction(dest, /*InTransaction=*/false);
    copyColumns(source, dest, view, translate);
    copyParams(source, dest, view, translate);
    transaction.commit();
}

void SyncViewParams(TSyncRun& run, int view, const TViewRecords& records) {
    switch (run.direction()) {
        case dirTo2:
            CopyViewParams(run, view, TSyncSide::DB1, records);
            break;
        case dirTo1:
            CopyViewParams(run, view, TSyncSide::DB2, records);
            break;
        default:
            break;  // a two-way run leaves every side's views as they are
    }
}

}  // namespace kivo
