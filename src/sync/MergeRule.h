#pragma once
// The merge rule every kind applies: which side of a pair wins, for a pair joined by a sync record
// and for two equal items paired for the first time. Pure functions of the change times and the
// run's direction.

#include "sync/SyncDirection.h"

#include <cstdint>

namespace kivo {

enum class TPairAction : uint8_t {
    None,
    CopyToDB1,  // the DB2 item overwrites the DB1 item
    CopyToDB2,  // the DB1 item overwrites the DB2 item
};

// The side a copy writes into (only for the two copy actions).
constexpr TSyncSide destinationOf(TPairAction action) {
    return action == TPairAction::CopyToDB1 ? TSyncSide::DB1 : TSyncSide::DB2;
}

// Whether an item of a pair changed since the pair's record was written: its change time is
// later than the record's.
constexpr bool ChangedSince(double lastChanged, double recordLastChanged) {
    return lastChanged > recordLastChanged;
}

// A pair joined by a record written at `recordLastChanged`. An item counts as changed as
// ChangedSince says. With both changed in a two-way run the later change
// wins and equal times go to DB2's version; a one-way run only ever writes its destination, and a
// change made on the destination side alone is left as it is.
TPairAction DecidePair(double x1LastChanged, double x2LastChanged, double recordLastChanged, TSyncDirection direction);

// Two equal items without a record: the newer overwrites the older where the direction allows;
// equal times leave both alone.
TPairAction DecideFirstPairing(double x1LastChanged, double x2LastChanged, TSyncDirection direction);

// Whether an item takes part: always when private items are included, else when it is not
// private (read mask not 0).
constexpr bool IsExportable(int64_t readAccess, bool includePrivate) {
    return includePrivate || readAccess != 0;
}

}  // namespace kivo
