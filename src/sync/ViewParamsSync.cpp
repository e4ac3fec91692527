/*
 * Replaces the column, sort and selection settings of one view in the destination database with
 * the source's, turning IDs into the destination's on the way. SyncViewParams picks the source
 * from the run's direction, and CopyViewParams opens the transaction and runs copyColumns and
 * copyParams with one shared ViewTranslation. Both go the same way: read the source rows, sort the
 * destination's rows into replaced and staying, delete the replaced ones, then insert the
 * translated rows whose key is still free. GetID does the record lookup under all of this.
 */
#include "sync/ViewParamsSync.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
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

// One column setting without its view number, which is the same for all rows of a read. The
// optional members keep a database NULL apart from a stored 0, so that NULL is written back as
// NULL.
struct ColumnRow {
    int32_t idField = 0;
    int64_t idParent = 0;
    std::optional<int32_t> visible, width, fieldIndex;
};

struct ParamRow {
    int64_t idParent = 0;
    std::optional<QString> sortFields;
    std::optional<int64_t> selectedItem;
};

std::optional<int32_t> optionalInteger(const TSQL& q, int column) {
    return q.IsNull(column) ? std::nullopt : std::optional<int32_t>(q.AsInteger(column));
}

void bindOptional(TSQL& q, int param, const std::optional<int32_t>& value) {
    if (value)
        q.SetInteger(param, *value);
    else
        q.SetNull(param);
}

// Collects the rows in memory and closes the statement on return, so no read on the source is open
// while the destination is written.
std::vector<ColumnRow> readColumns(TDB& db, int view) {
    std::vector<ColumnRow> rows;
    TSQL* q = db.PrepareReadSQL(
        QStringLiteral("select idField,idParent,Visible,Width,FieldIndex from FieldEditView where idTable=:P0"));
    TSQLCloser closer(q);
    q->SetInteger(0, view);
    q->ExecQuery();
    for (; !q->Eof(); q->Next())
        rows.push_back(
            {q->AsInteger(0), q->AsInt64(1), optionalInteger(*q, 2), optionalInteger(*q, 3), optionalInteger(*q, 4)});
    return rows;
}

std::vector<ParamRow> readParams(TDB& db, int view) {
    std::vector<ParamRow> rows;
    TSQL* q = db.PrepareReadSQL(
        QStringLiteral("select idParent,SortFields,SelectedItem from ViewParamView where idView=:P0"));
    TSQLCloser closer(q);
    q->SetInteger(0, view);
    q->ExecQuery();
    for (; !q->Eof(); q->Next()) {
        ParamRow row;
        row.idParent = q->AsInt64(0);
        if (!q->IsNull(1))
            row.sortFields = q->AsString(1);
        if (!q->IsNull(2))
            row.selectedItem = q->AsInt64(2);
        rows.push_back(row);
    }
    return rows;
}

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
    const std::vector<ColumnRow> rows = readColumns(source, view);

    // The destination's columns: those of its own containers stay, and no row may take the key of
    // one that stays (columns are keyed by field and container, whatever their view).
    std::set<int64_t> replaced;
    // Read over all views, not just this one. For example, if field 5 in container 0 is in use by
    // another view, the pair (5, 0) is taken and the source's row for it is skipped.
    std::set<std::pair<int32_t, int64_t>> taken;
    {
        TSQL* q = dest.PrepareReadSQL(QStringLiteral("select idField,idParent,idTable from FieldEditView"));
        TSQLCloser closer(q);
        q->ExecQuery();
        for (; !q->Eof(); q->Next()) {
            const int64_t parent = q->AsInt64(1);
            if (q->AsInteger(2) == view && translate.replaces(parent))
                replaced.insert(parent);
            else
                taken.insert({q->AsInteger(0), parent});
        }
    }
    // Deletes by container even where the source has no rows for it, so such a container ends up
    // without columns in this view, as in the source. The read statement above is closed by then,
    // at the end of its block.
    for (int64_t parent : replaced) {
        StatementHold del =
            dest.PrepareWriteSQL(1, QStringLiteral("delete from FieldEditView where idTable=:P0 and idParent=:P1"));
        del->SetInteger(0, view);
        del->SetInt64(1, parent);
        del->ExecQuery();
    }
    for (const ColumnRow& row : rows) {
        const int32_t idField = translate.field(row.idField);
        const std::optional<int64_t> parent = translate.parent(row.idParent);
        // The order matters: `parent` is dereferenced only after it is known to hold a value, and
        // a key is claimed only for a row that will be written. If two source rows translate to
        // the same key, the first one wins.
        if (idField == 0 || !parent || !taken.insert({idField, *parent}).second)
            continue;
        StatementHold insert = dest.PrepareWriteSQL(
            1, QStringLiteral("insert into FieldEditView (idField,idParent,Visible,Width,FieldIndex,idTable) "
                              "values(:P0,:P1,:P2,:P3,:P4,:P5)"));
        insert->SetInteger(0, idField);
        insert->SetInt64(1, *parent);
        bindOptional(*insert, 2, row.visible);
        bindOptional(*insert, 3, row.width);
        bindOptional(*insert, 4, row.fieldIndex);
        insert->SetInteger(5, view);
        insert->ExecQuery();
    }
}

void copyParams(TDB& source, TDB& dest, int view, const ViewTranslation& translate) {
    const std::vector<ParamRow> rows = readParams(source, view);
    // Unlike in copyColumns(), only rows of this view are looked at, so a container's parameters
    // in another view do not block an insert here.
    std::set<int64_t> replaced, kept;
    {
        TSQL* q = dest.PrepareReadSQL(QStringLiteral("select idParent from ViewParamView where idView=:P0"));
        TSQLCloser closer(q);
        q->SetInteger(0, view);
        q->ExecQuery();
        for (; !q->Eof(); q->Next())
            (translate.replaces(q->AsInt64(0)) ? replaced : kept).insert(q->AsInt64(0));
    }
    for (int64_t parent : replaced) {
        StatementHold del =
            dest.PrepareWriteSQL(1, QStringLiteral("delete from ViewParamView where idView=:P0 and idParent=:P1"));
        del->SetInteger(0, view);
        del->SetInt64(1, parent);
        del->ExecQuery();
    }
    for (const ParamRow& row : rows) {
        const std::optional<int64_t> parent = translate.parent(row.idParent);
        // Inserting into `kept` both tests and claims the container: a second source row that
        // translates to the same one is skipped, as is a row for a container whose own parameters
        // stay.
        if (!parent || !kept.insert(*parent).second)
            continue;
        StatementHold insert = dest.PrepareWriteSQL(
            1, QStringLiteral("insert into ViewParamView (idParent,SortFields,SelectedItem,idView) "
                              "values(:P0,:P1,:P2,:P3)"));
        insert->SetInt64(0, *parent);
        if (row.sortFields)
            insert->SetString(1, translate.sortFields(*row.sortFields));
        else
            insert->SetNull(1);
        if (row.selectedItem)
            insert->SetInt64(2, translate.selectedItem(*row.selectedItem));
        else
            insert->SetNull(2);
        insert->SetInteger(3, view);
        insert->ExecQuery();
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
