#pragma once
// Categories sync: the categories shared by tasks and to-dos, through the list variant of the
// merge. Built-in categories (ID below 100) pair by ID, user categories by name; a built-in never
// pairs with a user category. Writes into a side need the connected user's right to edit
// categories in that side's database; without it the copies and deletions are counted as skipped
// ("no right") and nothing is recorded as synchronised.
//
// Errors: EDatabaseError from the database. Thread: the run's thread.

#include "sync/SyncKind.h"

#include <cstdint>

namespace kivo {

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
// 0 (no category) otherwise.
int32_t TranslateCategory(const TSyncInfoList& records, int32_t idCategory, TSyncSide from);

// Runs the categories step with the run's records of kind 8.
TStepResult AutoSyncCategories(TSyncRun& run);

}  // namespace kivo
