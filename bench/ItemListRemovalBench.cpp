// Removing k items from an n-item list in memory, the pass a deletion ends with: the deleted
// items are collected in a set and the list drops them in one pass (TKivoItemList::RemoveIf),
// then the next lookup by ID rebuilds the index. The whole must cost k + n, so doubling n (with
// k = n / 2) should about double the time. No database is involved (the connection is never
// opened), so the times are the list's own.
//
// For contrast, removing the same items one by one (TKivoItemList::Remove: find the position,
// close the gap) costs k × n: doubling n about quadruples the time.
//
// The setup (making the list) is untimed but costly, so the iteration counts are fixed.
//
// Every benchmark reports the list's size ("n") and the items removed ("k").

#include "db/SessionState.h"
#include "db/TDB.h"
#include "items/TKivoItem.h"
#include "items/TTaskList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_set>
#include <vector>

using namespace kivo;

namespace {

// A task list of `count` items with IDs 1..count, held in memory only, its ID index built (as it
// is after the lookups that found the victims).
struct MemoryList {
    explicit MemoryList(int count) : list(db, rights) {
        for (int i = 1; i <= count; ++i)
            list.AddNew()->SetidItem(i);
        benchmark::DoNotOptimize(list.FindItem(1));
    }
    // Every second item: k = n / 2, spread over the whole list.
    std::vector<TKivoItem*> everySecond() const {
        std::vector<TKivoItem*> victims;
        for (int i = 0; i < list.Count(); i += 2)
            victims.push_back(list.Get(i));
        return victims;
    }
    TDB db;
    TUserRights rights;
    TTaskList list;
};

void report(benchmark::State& state, size_t removed) {
    state.counters["n"] = double(state.range(0));
    state.counters["k"] = double(removed);
}

void RemoveHalfInOnePass(benchmark::State& state) {
    size_t removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto memory = std::make_unique<MemoryList>(int(state.range(0)));
        const std::vector<TKivoItem*> victims = memory->everySecond();
        state.ResumeTiming();
        const std::unordered_set<const TKivoItem*> gone(victims.begin(), victims.end());
        memory->list.RemoveIf([&gone](const TKivoItem& item) { return gone.count(&item) != 0; });
        benchmark::DoNotOptimize(memory->list.FindItem(2));
        state.PauseTiming();
        removed = victims.size();
        memory.reset();  // freeing the survivors is not part of the pass
        state.ResumeTiming();
    }
    report(state, removed);
}
BENCHMARK(RemoveHalfInOnePass)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(64000)
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);

// The same items, each removed on its own.
void RemoveHalfOneByOne(benchmark::State& state) {
    size_t removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto memory = std::make_unique<MemoryList>(int(state.range(0)));
        const std::vector<TKivoItem*> victims = memory->everySecond();
        state.ResumeTiming();
        for (TKivoItem* item : victims)
            memory->list.Remove(item);
        benchmark::DoNotOptimize(memory->list.FindItem(2));
        state.PauseTiming();
        removed = victims.size();
        memory.reset();
        state.ResumeTiming();
    }
    report(state, removed);
}
BENCHMARK(RemoveHalfOneByOne)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Iterations(10)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
