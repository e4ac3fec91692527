// Deleting a repeating task series of n occurrences through the task list, on a local database.
// Deleting the whole series must cost the same few statements for any n, and deleting all but one
// occurrence work linear in n. For contrast, the order of deleting each listed task on its own,
// master first, hands the series on at every step and re-points the remaining rows each time:
// quadratic in n.
//
// Every write of many task rows in one transaction also grows faster than n inside the database
// (a plain "update Tasks" of 2000 rows costs about 3.7 times the time of 1000: the row triggers
// of the schema), so the times measure the database as much as this code; the statement counts
// show what this code asks for.
//
// Every benchmark reports the statements it ran per delete ("statements") and the rows of the
// series ("n").

#include "db/ConnectedUser.h"
#include "db/NewDatabase.h"
#include "db/TDB.h"
#include "items/ItemTime.h"
#include "items/TTask.h"
#include "items/TTaskList.h"
#include "items/TTaskRepeatInfo.h"
#include "items/TaskDeletion.h"
#include "items/UserAccess.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kivo;

namespace {

// One local database for all benchmarks of this program.
struct BenchDatabase {
    BenchDatabase() {
        const QString name = folder.filePath("bench.kivo");
        CreateNewDatabase(name, "SYSDBA", QString());
        db.DBParams() = QStringList{"User_Name=SYSDBA", "Password="};
        db.Open(name);
        rights = ReadConnectedUserRights(db);
    }
    QTemporaryDir folder;
    TDB db;
    TUserRights rights;
};

BenchDatabase& database() {
    static BenchDatabase instance;
    return instance;
}

// Writes a daily series of `count` rows and returns a list that holds all of them.
std::unique_ptr<TTaskList> loadedSeries(int count) {
    BenchDatabase& bench = database();
    bench.db.ExecWriteSQL(1, "delete from Tasks", false);
    TTaskList writer(bench.db, bench.rights);
    TTask* master = writer.AddNew();
    master->SetTitle("series");
    const double start = TodayDayCount() + 0.375;
    master->SetStartTime(start);
    master->SetEndTime(start + 1.0 / 24);
    master->RepeatInfo().SetStartDate(start);
    master->RepeatInfo().SetOccurCount(int16_t(count));
    master->RepeatInfo().Store(false);
    auto list = std::make_unique<TTaskList>(bench.db, bench.rights);
    list->LoadAll();
    return list;
}

void report(benchmark::State& state, int64_t statements) {
    state.counters["n"] = double(state.range(0));
    state.counters["statements"] = benchmark::Counter(double(statements), benchmark::Counter::kAvgIterations);
}

void DeleteWholeSeriesThroughTheList(benchmark::State& state) {
    int64_t statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TTaskList> list = loadedSeries(int(state.range(0)));
        const QString ids = list->GetID();
        const int64_t before = database().db.ExecutedStatements();
        state.ResumeTiming();
        list->DeleteItems(ids, /*ToTrash=*/true, /*InTransaction=*/false);
        statements += database().db.ExecutedStatements() - before;
    }
    report(state, statements);
}
BENCHMARK(DeleteWholeSeriesThroughTheList)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void DeleteAllButOneOccurrenceThroughTheList(benchmark::State& state) {
    int64_t statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TTaskList> list = loadedSeries(int(state.range(0)));
        QStringList ids = list->GetID().split(',');
        ids.removeLast();
        const int64_t before = database().db.ExecutedStatements();
        state.ResumeTiming();
        list->DeleteItems(ids.join(','), /*ToTrash=*/true, /*InTransaction=*/false);
        statements += database().db.ExecutedStatements() - before;
    }
    report(state, statements);
}
BENCHMARK(DeleteAllButOneOccurrenceThroughTheList)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// Each task on its own, master first: every delete hands the rest of the series to the next one.
void DeleteEachTaskMasterFirst(benchmark::State& state) {
    int64_t statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TTaskList> list = loadedSeries(int(state.range(0)));
        std::vector<TTask*> order;
        for (int i = 0; i < list->Count(); ++i)
            order.push_back(list->Get(i));
        std::stable_sort(order.begin(), order.end(),
                         [](const TTask* a, const TTask* b) { return a->StartTime() < b->StartTime(); });
        const int64_t before = database().db.ExecutedStatements();
        state.ResumeTiming();
        database().db.StartTransaction(1);
        for (TTask* task : order)
            DeleteTask(task, dtmThisOccurrence, /*ToTrash=*/true, /*InTransaction=*/true);
        database().db.CommitTransaction(1);
        statements += database().db.ExecutedStatements() - before;
    }
    report(state, statements);
}
BENCHMARK(DeleteEachTaskMasterFirst)->Arg(25)->Arg(50)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
