/*
 * Runs one named phase of the bench on a pair of databases and prints its cost as a single line on
 * stdout, while reports and errors go to stderr. The phase dispatcher at the end picks the work
 * and wraps the timed part in a measuring helper, so that opening the databases and counting the
 * items stay outside the clock. The printed line and the parser share one format and must change
 * together. Login data comes from the environment and passes through a login state that is filled
 * again before each database is opened.
 */
#include "BenchPhases.h"

#include "Floor.h"
#include "db/OwnTransaction.h"
#include "db/SessionState.h"
#include "db/TDatabase.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "shell/ErrorText.h"
#include "shell/LangStr.h"
#include "sync/Synchronization.h"

#include <sys/resource.h>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTextStream>
#include <functional>

namespace kivo::bench {

// Times are written in fixed notation with six decimals, because the parser accepts digits and
// dots but no exponent: 1.5 s becomes seconds=1.500000.
QString FormatPhaseResult(const PhaseResult& result) {
    return QStringLiteral("result seconds=%1 cpu=%2 peak=%3 base=%4 items=%5")
        .arg(result.seconds, 0, 'f', 6)
        .arg(result.cpuSeconds, 0, 'f', 6)
        .arg(result.peakKiB)
        .arg(result.baseKiB)
        .arg(result.items);
}

std::optional<PhaseResult> ParsePhaseResult(const QString& output) {
    // The multiline option lets ^ and $ match at each line break, so the result line is found
    // among other output. The first matching line wins.
    static const QRegularExpression line(
        QStringLiteral("^result seconds=([0-9.]+) cpu=([0-9.]+) peak=([0-9]+) base=([0-9]+) items=([0-9]+)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    // The captures fill PhaseResult by position, so its fields must stay in the order seconds, CPU
    // seconds, peak, base, items.
    return PhaseResult{match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toLongLong(),
                       match.captured(4).toLongLong(), match.captured(5).toLongLong()};
}

// This is the high-water mark of the whole process; it never falls when memory is freed.
int64_t PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB on Linux
}

namespace {

// User plus system time of all threads in the process, so a parallel phase can show more CPU time
// than elapsed time.
double cpuSecondsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

namespace {

FloorLogin serverLogin() {
    return {qEnvironmentVariable("KIVO_TEST_LOGIN"), qEnvironmentVariable("KIVO_TEST_PASSWORD")};
}

// Opens one side as a run opens it: the login state holds the server login and the data password.
void open(TDatabase& db, const QString& descriptor) {
    TLoginState& state = loginState();
    state.DBLogin = qEnvironmentVariable("KIVO_TEST_LOGIN").toUpper();
    state.DBPassword = qEnvironmentVariable("KIVO_TEST_PASSWORD");
    state.DBDataPassword = qEnvironmentVariable("KIVOSYNC_DATA_PASSWORD");
    QString name = descriptor;
    const bool opened = db.Open(name);
    // Called before the result is checked, so a refused open also drops the secrets. The next open
    // has to fill the state again.
    state.forgetSecrets();
    if (!opened)
        throw EKivoError(QStringLiteral("%1 could not be opened").arg(descriptor));
}

// Rows count whatever their Status. rdb$database has exactly one row, so the sum comes back once.
int64_t itemCount(TDB& db) {
    return db.ReadFieldAsInt64(QStringLiteral(
        "select (select count(*) from Contacts)+(select count(*) from Groups)+(select count(*) from Tasks)+"
        "(select count(*) from ToDos) from rdb$database"));
}

// Times `work` and measures the peak memory it added.
PhaseResult measure(const std::function<void()>& work) {
    PhaseResult result;
    // Read before the work starts. Peak minus base is therefore only the growth beyond the earlier
    // high-water mark, and is 0 when the work fits within it.
    result.baseKiB = PeakResidentKiB();
    const double cpuBefore = cpuSecondsSoFar();
    QElapsedTimer timer;
    timer.start();
    work();
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    result.cpuSeconds = cpuSecondsSoFar() - cpuBefore;
    result.peakKiB = PeakResidentKiB();
    return result;
}

PhaseResult runSync(const QString& descriptor1, const QString& descriptor2) {
    TDatabase db1;
    TDatabase db2;
    open(db1, descriptor1);
    open(db2, descriptor2);
    TSyncSummary summary;
    PhaseResult result = measure([&] { Synchronization(db1, db2, dirBoth, TSyncOptions(), summary); });
    QTextStream err(stderr);
    err << "sync: " << (summary.outcome == TSyncOutcome::Finished ? "finished" : "did not finish") << "\n";
    // The summary is written before the outcome is checked, so an unfinished run still shows its
    // report.
    for (const QString& line : summary.toText())
        err << "  " << line << "\n";
    result.items = itemCount(db1) + itemCount(db2);
    db1.Close();
    db2.Close();
    if (summary.outcome != TSyncOutcome::Finished)
        throw EKivoError(QStringLiteral("the synchronisation did not finish"));
    return result;
}

// Every 100th contact, task (outside series) and to-do of one database, starting at `offset`,
// changed as a user would: a new tag, location or priority, stamped now.
void changeOnePercent(TDB& db, int offset) {
    const double now = NowDayCount();
    const struct {
        const char* select;
        const char* update;
    } kinds[] = {
        {"select idContact from ContactEditView where Status=0 order by idContact",
         "update ContactEditView set Tags=:P0,LastChanged=:P1 where idContact=:P2"},
        {"select idTask from TaskEditView where Status=0 and idParent=0 order by idTask",
         "update TaskEditView set Location=:P0,LastChanged=:P1 where idTask=:P2"},
        {"select idToDo from ToDoEditView where Status=0 order by idToDo",
         "update ToDoEditView set Location=:P0,LastChanged=:P1 where idToDo=:P2"},
    };
    TOwnTransaction transaction(db, false);
    for (const auto& kind : kinds) {
        // The ids are collected first and the reader is closed at the end of the block, so no
        // update changes the rows a cursor is still walking.
        std::vector<int64_t> ids;
        {
            TSQL* query = db.PrepareReadSQL(QString::fromLatin1(kind.select));
            TSQLCloser closer(query);
            query->ExecQuery();
            for (int i = 0; !query->Eof(); query->Next(), ++i)
                if (i % 100 == offset)
                    ids.push_back(query->AsInt64(0));
        }
        StatementHold update = db.PrepareWriteSQL(1, QString::fromLatin1(kind.update));
        for (int64_t id : ids) {
            update->SetUTF8String(0, QStringLiteral("changed %1").arg(offset));
            update->SetDateTime(1, now);
            update->SetInt64(2, id);
            update->ExecQuery();
        }
    }
    // All three kinds share this one commit; an exception earlier skips it.
    transaction.commit();
}

}  // namespace

// Returns 0 after printing a result, 1 when an exception ended the phase and 2 for an unknown
// phase name. Only 0 comes with a result line.
int RunPhase(const QString& phase, const QString& db1, const QString& db2) {
    try {
        InitLang();
        PhaseResult result;
        if (phase == QLatin1String("floor-first")) {
            FloorPair pair(db1, db2, serverLogin());
            result = measure([&] { pair.FirstRun(); });
        } else if (phase == QLatin1String("floor-read")) {
            FloorPair pair(db1, db2, serverLogin());
            result = measure([&] { pair.LaterRun(); });
        } else if (phase == QLatin1String("view-read")) {
            FloorPair pair(db1, db2, serverLogin());
            result = measure([&] { pair.ViewReads(); });
        } else if (phase == QLatin1String("sync")) {
            result = runSync(db1, db2);
        } else if (phase == QLatin1String("change")) {
            TDatabase database1;
            TDatabase database2;
            open(database1, db1);
            open(database2, db2);
            changeOnePercent(database1, 0);
            // Offsets 0 and 50 pick different positions, so two databases with the same items in
            // the same id order get no item changed on both sides.
            changeOnePercent(database2, 50);
            database1.Close();
            database2.Close();
        } else {
            QTextStream(stderr) << "sync-bench: unknown phase " << phase << "\n";
            return 2;
        }
        QTextStream(stdout) << FormatPhaseResult(result) << "\n";
        return 0;
    } catch (const std::exception& e) {
        QTextStream(stderr) << "sync-bench " << phase << ": " << errorText(e) << "\n";
        return 1;
    }
}

}  // namespace kivo::bench
