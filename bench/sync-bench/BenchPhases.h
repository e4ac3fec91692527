#pragma once
// The phases sync-bench runs, each in a child process of its own, and the one line of result a
// child prints on standard output for its parent.
//
// Phases: "floor-first", "floor-read" (Floor.h), "sync" (a two-way run of the library), "change"
// (1 % of the contacts, tasks and to-dos of each database changed, not timed). Server databases
// are opened as KIVO_TEST_LOGIN with KIVO_TEST_PASSWORD, enciphered ones with the data password
// in KIVOSYNC_DATA_PASSWORD.
//
// Errors: a phase that fails prints the error on standard error and returns 1. Thread: main.

#include <QString>
#include <cstdint>
#include <optional>

namespace kivo::bench {

struct PhaseResult {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the process during the timed part
    int64_t peakKiB = 0;    // the process's peak resident memory at the end of the timed part
    int64_t baseKiB = 0;    // the same just before the timed part began
    int64_t items = 0;      // contacts, groups, tasks and to-dos of both databases afterwards
};

// "result seconds=… cpu=… peak=… base=… items=…"
QString FormatPhaseResult(const PhaseResult& result);
// The result line in a child's output, or nothing.
std::optional<PhaseResult> ParsePhaseResult(const QString& output);

// The peak resident memory of this process so far, in KiB.
int64_t PeakResidentKiB();

// Runs `phase` on the two databases and prints its result line; the exit status of the child.
int RunPhase(const QString& phase, const QString& db1, const QString& db2);

}  // namespace kivo::bench
