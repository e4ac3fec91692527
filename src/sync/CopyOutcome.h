#pragma once
// What a copy or delete routine of a kind did: written, or left alone for a reason the run
// summary counts. A skipped write is never recorded as synchronised, so the next run tries again.

#include "sync/SyncSummary.h"

namespace kivo {

struct TCopyOutcome {
    bool written = true;
    TSkipReason reason = TSkipReason::ReadOnly;  // meaningful when !written

    static TCopyOutcome Written() { return {}; }
    static TCopyOutcome Skipped(TSkipReason why) { return {false, why}; }
};

}  // namespace kivo
