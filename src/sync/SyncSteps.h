#pragma once
// The routine of each step of a run. This is where the kinds plug in: a kind that has no routine
// in this build is skipped by the run and shown as "not available" in the summary.
//
// A routine takes the run, obtains the records it needs (TSyncRun::records), synchronises its kind
// and tells how it ended. Errors propagate. Thread: the run's thread.

#include "sync/SyncKind.h"
#include "sync/SyncSummary.h"

namespace kivo {

class TSyncRun;

using TSyncStepRoutine = TStepResult (*)(TSyncRun& run);

// The routine of `kind`, or nullptr when this build has none.
TSyncStepRoutine SyncStepRoutine(TSyncKindId kind);

}  // namespace kivo
