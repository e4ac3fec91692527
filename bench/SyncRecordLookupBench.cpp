// Sync-record lookups over lists of the size a large run meets: every lookup a run makes per
// item must cost the same for ten records and for a hundred thousand.

#include "db/TDB.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"

#include <benchmark/benchmark.h>

using namespace kivo;

namespace {

// A list held in memory only (the connection is never used).
struct Records {
    explicit Records(int count) : list(db, stKivo, TSyncSide::DB2) {
        for (int i = 1; i <= count; ++i)
            list.Add(/*DB2*/ 1'000'000'000LL + i, /*DB1*/ i);
    }
    TDB db;
    TSyncInfoList list;
};

void FindIDPerItem(benchmark::State& state) {
    Records records(int(state.range(0)));
    const int64_t count = state.range(0);
    int64_t i = 0;
    for (auto _ : state) {
        int64_t partner = 0;
        benchmark::DoNotOptimize(records.list.FindID(1 + (i++ % count), TSyncSide::DB1, partner));
        benchmark::DoNotOptimize(partner);
    }
}
BENCHMARK(FindIDPerItem)->Arg(10)->Arg(1000)->Arg(100000);

void FindSyncInfoByDB2Item(benchmark::State& state) {
    Records records(int(state.range(0)));
    const int64_t count = state.range(0);
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(records.list.FindSyncInfo(1'000'000'000LL + 1 + (i++ % count), TSyncSide::DB2));
}
BENCHMARK(FindSyncInfoByDB2Item)->Arg(10)->Arg(1000)->Arg(100000);

void FindIDsOfAPair(benchmark::State& state) {
    Records records(int(state.range(0)));
    const int64_t count = state.range(0);
    int64_t i = 0;
    for (auto _ : state) {
        const int64_t id = 1 + (i++ % count);
        benchmark::DoNotOptimize(records.list.FindIDs(id, 1'000'000'000LL + id));
    }
}
BENCHMARK(FindIDsOfAPair)->Arg(10)->Arg(1000)->Arg(100000);

// A whole deletion pass: every record of a 100,000-record list removed from the last to the
// first, the way a run removes the records of vanished pairs (here without database rows).
void DeleteEveryRecord(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Records records(int(state.range(0)));
        auto all = records.list.Records();
        state.ResumeTiming();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            records.list.Delete(*it);
        benchmark::DoNotOptimize(records.list.Count());
    }
}
BENCHMARK(DeleteEveryRecord)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
