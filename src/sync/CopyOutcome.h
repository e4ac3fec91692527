#pragma once
// What a copy routine of a kind did: the destination now holds the source's content (written,
// and whether that changed anything), or it was left alone for a reason the run summary counts.
// A skipped write is never recorded as synchronised, so the next run tries again; a copy that
// found the destination equal already is recorded but not counted as an update.

#include "sync/SyncSummary.h"

namespace kivo {

struct TCopyOutcome {
    bool written = true;                         // the destination agrees with the source now
    bool changed = true;                         // … and something of it is to be written
    TSkipReason reason = TSkipReason::ReadOnly;  // meaningful when !written

    static TCopyOutcome Written() { return {}; }
    static TCopyOutcome Unchanged() { return {true, false, TSkipReason::ReadOnly}; }
    static TCopyOutcome Skipped(TSkipReason why) { return {false, false, why}; }
};

}  // namespace kivo
