#pragma once
// View parameters sync: after a one-way run, the destination's list-view settings of one view
// (items/ViewParams.h: which fields are shown per container, in which width and order; the sort
// fields and the selected item per container) become the source's, with every ID translated into
// the destination's; every other value is carried as it is, a NULL as NULL. A two-way run leaves them alone. Nothing
// else of the synchroniser writes these tables, and no view setting ever filters what a run synchronises.
//
// Translation (GetID, through the run's records, from the source's side):
//   - containers (idParent): through the parent records; 0 and negative parents (special views)
//     stay; a row whose container has no partner is dropped. Without parent records the parent is
//     kept as it is (views without containers).
//   - fields: built-in fields (below 1000) stay; user fields go through the field records, and a
//     row or sort entry whose user field has no partner (or no field records) is dropped, never
//     written untranslated or as 0. A sort entry keeps its sign.
//   - the selected item: through the records of the kind its ID names: a container through the
//     parent records, anything else through the item records; none gives 0.
// The destination keeps the rows of containers it alone has (no record names them); the rows of
// every other container of the view are replaced. A column row whose field and container the
// destination's user already uses in another view is left out (the table keys columns by field
// and container only).
//
// All writes of one call run in one write transaction on the destination. Errors: EDatabaseError.
// Thread: the run's thread.

#include "items/ItemTypes.h"
#include "items/ViewParams.h"
#include "sync/SyncDirection.h"

#include <cstdint>

namespace kivo {

class TDB;
class TSyncInfoList;
class TSyncRun;

// The records a view's IDs translate through; any may be absent (nullptr).
struct TViewRecords {
    const TSyncInfoList* items = nullptr;    // the items the view lists
    const TSyncInfoList* parents = nullptr;  // the containers of the view's rows
    TItemType parentKind = itContGroup;      // the kind of those containers
    const TSyncInfoList* fields = nullptr;   // the user fields the view shows or sorts by
};

// `id`, an ID of `fromSide`'s database, as the other side knows it: 0 stays 0; without records
// the ID stays; otherwise the partner of the last record whose `fromSide` item is `id`, or 0 when
// none. Looks only at the `fromSide` column.
int64_t GetID(const TSyncInfoList* records, TSyncSide fromSide, int64_t id);

// Replaces the parameters of view `view` in the database of otherSide(`from`) with those of `from`
// (see above).
void CopyViewParams(TSyncRun& run, int view, TSyncSide from, const TViewRecords& records);

// One-way runs copy from their source (direction 1: DB1 → DB2; direction 2: DB2 → DB1); a two-way
// run does nothing. The item steps call this after their records are stored.
void SyncViewParams(TSyncRun& run, int view, const TViewRecords& records);

}  // namespace kivo
