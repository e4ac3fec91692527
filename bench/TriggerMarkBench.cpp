// Bulk writes in one transaction, the way a first synchronisation copies a whole database: 20,000
// contacts inserted and changed once each. The schema's triggers mark their own nested writes; that
// mark must cost the same for the last write as for the first, so the second 10,000 may take at
// most 1.5 times as long as the first ("ratio" below).

#include "db/NewDatabase.h"
#include "db/TDB.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>
#include <chrono>

using namespace kivo;

namespace {

double writeContacts(TDB& db, int first, int last) {
    const auto start = std::chrono::steady_clock::now();
    StatementHold insert =
        db.PrepareWriteSQL(1,
                           "insert into ContactEditView (idContact,ReadAccess,WriteAccess,Created,LastChanged,Subject) "
                           "values (:P0,-1,-1,current_timestamp,current_timestamp,:P1)");
    for (int i = first; i <= last; ++i) {
        insert->SetInt64(0, i);
        insert->SetString(1, QString("contact %1").arg(i));
        insert->ExecQuery();
    }
    StatementHold update = db.PrepareWriteSQL(
        1, "update ContactEditView set Subject=:P0, LastChanged=current_timestamp where idContact=:P1");
    for (int i = first; i <= last; ++i) {
        update->SetString(0, QString("changed %1").arg(i));
        update->SetInt64(1, i);
        update->ExecQuery();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BulkWritesInOneTransaction(benchmark::State& state) {
    const int half = int(state.range(0)) / 2;
    double first = 0;
    double second = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString name = folder.filePath("bulk.kivo");
        CreateNewDatabase(name, {}, {});
        TDB db;
        db.Open(name);
        db.StartTransaction(1);
        state.ResumeTiming();
        first = writeContacts(db, 1, half);
        second = writeContacts(db, half + 1, 2 * half);
        state.PauseTiming();
        db.RollbackTransaction(1);
        db.Close();
        state.ResumeTiming();
    }
    state.counters["first_half_s"] = first;
    state.counters["second_half_s"] = second;
    state.counters["ratio"] = first > 0 ? second / first : 0;
}
BENCHMARK(BulkWritesInOneTransaction)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
