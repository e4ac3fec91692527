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

// The time a pair's record holds.
//
// Records this program writes hold the change time both items of the pair carried when the run
// wrote them (a copy carries its source's change time): an item has changed since when its time is
// another one, later or earlier. An earlier one matters where a database keeps several partners in
// step: a run with a third database may have written an older version into one side, and the
// other side must take it too, or the two would stay different for ever.
//
// Older records hold the moment of the run that wrote them instead; an item has changed since when
// its time is later.
struct TRecordTime {
    double time = 0;
    bool pairTime = false;  // `time` is the pair's change time (else the moment of a run)
};

// Two change times read as one: the database keeps a time to a ten-thousandth of a second.
constexpr bool SameChangeTime(double a, double b) {
    constexpr double halfTick = 0.5 / (86400.0 * 10000.0);
    return a - b < halfTick && b - a < halfTick;
}

// Whether an item of a pair changed since the pair's record was written (see TRecordTime).
constexpr bool ChangedSince(double lastChanged, TRecordTime record) {
    return record.pairTime ? !SameChangeTime(lastChanged, record.time) : lastChanged > record.time;
}

// A pair joined by a record. An item counts as changed as ChangedSince says. With both changed in
// a two-way run the later change wins and equal times go to DB2's version; with a record of this
// program the later version wins a two-way run as soon as either side changed (the changed side
// may have taken an older version from a third database). A one-way run only ever writes its
// destination, and a change made on the destination side alone is left as it is.
TPairAction DecidePair(double x1LastChanged, double x2LastChanged, TRecordTime record, TSyncDirection direction);

// Two equal items without a record: the newer overwrites the older where the direction allows;
// equal times leave both alone.
TPairAction DecideFirstPairing(double x1LastChanged, double x2LastChanged, TSyncDirection direction);

// Whether an item takes part: always when private items are included, else when it is not
// private (read mask not 0).
constexpr bool IsExportable(int64_t readAccess, bool includePrivate) {
    return includePrivate || readAccess != 0;
}

}  // namespace kivo
