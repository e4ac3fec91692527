#pragma once
// Categories sync: the categories shared by tasks and to-dos, through the list variant of the
// merge. Built-in categories (ID below 100) pair by ID, user categories by name; a built-in never
// pairs with a user category. Writes into a side need the connected user's right to edit
// categories in that side's database; without it the copies and deletions are counted as skipped
// ("no right") and nothing is recorded as synchronised.
//
// Errors: EDatabaseError from the database. Thread: the run's thread.

#include <optional>
#include "sync/SyncKind.h"

#include <cstdint>

namespace kivo {

class TBaseTask;

class TCategory;
class TSyncInfoList;
class TSyncRun;

// The matching test: same built-in ID, or both user categories with the same name (exact).
bool IsEqual(const TCategory& c1, const TCategory& c2);

// The stored name (a built-in category without a name of its own stays without one) and the
// colour through the setters, then the source's change time. The display order is not copied.
void CopyCategory(const TCategory& source, TCategory& dest);

// The category ID in the other database for a category of `from`: its partner by the run's
// category records; a built-in category (ID below 100) without a record is the same everywhere;
// nothing for a user category without a partner (the other database could not take it).
std::optional<int32_t> TranslateCategory(const TSyncInfoList& records, int32_t idCategory, TSyncSide from);

// The category a copied item gets in `dest`'s database: the translation of `source`'s; where
// there is none, the destination keeps the category it had (an update) or gets none (a new
// copy); and a source without a category leaves the destination its own when the source's side
// has no partner for it. So an item never loses its category because the other side could not
// hold it.
// Marks `dest` modified (without a stamp) when its category changes.
void CopyItemCategory(const TSyncInfoList& records, const TBaseTask& source, TBaseTask& dest, int32_t destBefore,
                      TSyncSide from);

// Runs the categories step with the run's records of kind 8.
TStepResult AutoSyncCategories(TSyncRun& run);

}  // namespace kivo
