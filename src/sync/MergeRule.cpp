#include "sync/MergeRule.h"

namespace kivo {

TPairAction DecidePair(double x1LastChanged, double x2LastChanged, TRecordTime record, TSyncDirection direction) {
    const bool changed1 = ChangedSince(x1LastChanged, record);
    const bool changed2 = ChangedSince(x2LastChanged, record);
    const bool to1 = (direction & dirTo1) != 0;
    const bool to2 = (direction & dirTo2) != 0;
    if (record.pairTime && to1 && to2 && (changed1 || changed2)) {
        // Both ways the later version wins, also over a side that did not change: the changed side
        // may hold an older version (one a one-way run forced on it), which must not travel on.
        if (SameChangeTime(x1LastChanged, x2LastChanged))
            return TPairAction::CopyToDB1;  // DB2's version, as with equal times below
        return x2LastChanged < x1LastChanged ? TPairAction::CopyToDB2 : TPairAction::CopyToDB1;
    }
    if (changed2 && !changed1 && to1)
        return TPairAction::CopyToDB1;
    if (changed2 && changed1 && to1 && !to2)
        return TPairAction::CopyToDB1;
    if (changed2 && changed1 && to1 && to2)
        return x2LastChanged < x1LastChanged ? TPairAction::CopyToDB2 : TPairAction::CopyToDB1;
    if (changed1 && to2)
        return TPairAction::CopyToDB2;
    return TPairAction::None;
}

TPairAction DecideFirstPairing(double x1LastChanged, double x2LastChanged, TSyncDirection direction) {
    if (x1LastChanged > x2LastChanged && (direction & dirTo2))
        return TPairAction::CopyToDB2;
    if (x1LastChanged < x2LastChanged && (direction & dirTo1))
        return TPairAction::CopyToDB1;
    return TPairAction::None;
}

}  // namespace kivo
