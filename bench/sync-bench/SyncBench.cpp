// sync-bench: how close a synchronisation of a pair made by make-pair comes to the reads and
// writes it cannot avoid, measured in one run on this machine.
//
//     sync-bench [--server] [--keep] [--repeat K] [--work DIR] DB1 DB2
//
// Phases, each in a process of its own (so that every peak of memory is its own), on copies of
// the pair (the pair itself is never written):
//   floor 1   on a fresh copy: reads every row and column of the synchronised tables of both
//             databases, inserts the rows the first run copies (the rows whose item the other
//             database lacks, with their per-user rows, members, rules and reminders) with one
//             prepared statement per table in one transaction per database, and the sync records
//             of every pair (in DB2, where a first run keeps them);
//   sync 1    on another fresh copy: a first two-way run;
//   floor 2   on that copy: reads both databases' rows and the records;
//   (views)   not a floor: the same copy read through the views and queries a later run reads
//             with (access rules, per-user rows, reminders, records in their order), to show what
//             the views cost the engine;
//   sync 2    the same copy, nothing changed;
//   sync 3    after 1 % of the contacts, tasks and to-dos changed in each database.
// The floors talk to the client library directly (the same library, the same attachment and
// transaction settings as the program), so that they cost only the rows: no item objects, no
// conversion of values, no ciphers. The runs call the library's Synchronization() in-process,
// between TDatabase::Open and Close as the command line does, so that only the run is timed.
//
// It prints one table: phase, seconds, ratio to its floor (the third run against the second's
// floor), the process's processor time (user and system), peak memory of the process in MiB, and
// the growth of the peak during the run divided by the contacts, groups, tasks and to-dos both
// databases hold afterwards (bytes per item). With --repeat K the whole sequence runs K times and
// each phase shows its fastest time (other processes on the machine only ever add time).
//
// --server puts every copy of DB2 on the loopback server named by KIVO_TEST_SERVER (the copies
// are made in KIVO_TEST_SERVER_DIR and opened as KIVO_TEST_LOGIN with KIVO_TEST_PASSWORD; DB2
// must have been made for that login, make-pair --owner2). An enciphered pair needs its data
// password in KIVOSYNC_DATA_PASSWORD. --keep leaves the copies in the work folder (default: a
// folder beside DB1).
//
// Exit status 0 when every phase finished, 1 otherwise, 2 on a usage error.

#include "BenchPhases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <optional>

using namespace kivo::bench;

namespace {

struct Setup {
    QString db[2];
    QString work;
    bool server = false;
    bool keep = false;
    int repeat = 1;
    QString serverHost;
    QString serverDir;
};

int usage(const QString& problem) {
    QTextStream err(stderr);
    if (!problem.isEmpty())
        err << "sync-bench: " << problem << "\n";
    err << "Usage: sync-bench [--server] [--keep] [--repeat K] [--work DIR] DB1 DB2\n";
    return 2;
}

// One copy of the pair: DB1 in the work folder, DB2 there or in the server's folder.
struct PairCopy {
    QString file[2];
    QString descriptor[2];
};

bool copyFile(const QString& from, const QString& to, bool forServer) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        QTextStream(stderr) << "sync-bench: cannot copy " << from << " to " << to << "\n";
        return false;
    }
    // The server opens its copies as its own user.
    QFile::setPermissions(to, forServer ? QFileDevice::Permissions(0x6666) : QFileDevice::Permissions(0x6600));
    return true;
}

std::optional<PairCopy> copyPair(const Setup& setup, const QString& name) {
    PairCopy copy;
    copy.file[0] = QDir(setup.work).filePath(name + QStringLiteral("-1.kivo"));
    copy.descriptor[0] = copy.file[0];
    if (setup.server) {
        copy.file[1] =
            QDir(setup.serverDir)
                .filePath(QStringLiteral("sync-bench-%1-%2-2.kivo").arg(QCoreApplication::applicationPid()).arg(name));
        copy.descriptor[1] = setup.serverHost + QLatin1Char(':') + copy.file[1];
    } else {
        copy.file[1] = QDir(setup.work).filePath(name + QStringLiteral("-2.kivo"));
        copy.descriptor[1] = copy.file[1];
    }
    if (!copyFile(setup.db[0], copy.file[0], false) || !copyFile(setup.db[1], copy.file[1], setup.server))
        return std::nullopt;
    return copy;
}

void removeCopy(const Setup& setup, const PairCopy& copy) {
    if (setup.keep)
        return;
    QFile::remove(copy.file[0]);
    QFile::remove(copy.file[1]);
}

// Runs one phase in a child process; its measurement, or nothing when it failed.
std::optional<PhaseResult> runChild(const QString& phase, const PairCopy& copy) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), phase, copy.descriptor[0], copy.descriptor[1]});
    if (!child.waitForStarted(-1) || !child.waitForFinished(-1)) {
        QTextStream(stderr) << "sync-bench: the " << phase << " phase did not run\n";
        return std::nullopt;
    }
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        QTextStream(stderr) << "sync-bench: the " << phase << " phase failed (exit " << child.exitCode() << ")\n";
        return std::nullopt;
    }
    std::optional<PhaseResult> result = ParsePhaseResult(output);
    if (!result)
        QTextStream(stderr) << "sync-bench: the " << phase << " phase printed no result\n";
    return result;
}

struct Row {
    QString phase;
    PhaseResult result;
    int floorRow = -1;  // the row of its floor
    QString target;
};

void printTable(const std::vector<Row>& rows) {
    QTextStream out(stdout);
    out << QStringLiteral("%1 %2 %3 %4 %5 %6  %7\n")
               .arg(QStringLiteral("phase"), -18)
               .arg(QStringLiteral("seconds"), 9)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("cpu s"), 8)
               .arg(QStringLiteral("peak MiB"), 9)
               .arg(QStringLiteral("B/item"), 7)
               .arg(QStringLiteral("target"));
    for (const Row& row : rows) {
        const PhaseResult& r = row.result;
        const double floorSeconds = row.floorRow >= 0 ? rows[size_t(row.floorRow)].result.seconds : 0;
        const QString ratio = floorSeconds > 0 ? QString::number(r.seconds / floorSeconds, 'f', 2) : "-";
        const QString perItem =
            r.items > 0 ? QString::number(double(r.peakKiB - r.baseKiB) * 1024.0 / double(r.items), 'f', 0) : "-";
        out << QStringLiteral("%1 %2 %3 %4 %5 %6  %7\n")
                   .arg(row.phase, -18)
                   .arg(r.seconds, 9, 'f', 3)
                   .arg(ratio, 6)
                   .arg(r.cpuSeconds, 8, 'f', 3)
                   .arg(double(r.peakKiB) / 1024.0, 9, 'f', 1)
                   .arg(perItem, 7)
                   .arg(row.target);
    }
    out.flush();
}

// One pass over the phases; false when one failed.
bool runOnce(const Setup& setup, std::vector<Row>& rows) {
    QDir().mkpath(setup.work);
    rows.clear();
    const auto add = [&rows](const QString& phase, const PhaseResult& result, int floorRow, const QString& target) {
        rows.push_back({phase, result, floorRow, target});
        return int(rows.size()) - 1;
    };

    const std::optional<PairCopy> floorCopy = copyPair(setup, QStringLiteral("floor"));
    if (!floorCopy)
        return false;
    const std::optional<PhaseResult> floor1 = runChild(QStringLiteral("floor-first"), *floorCopy);
    removeCopy(setup, *floorCopy);
    if (!floor1)
        return false;
    const int floor1Row = add(QStringLiteral("floor, first run"), *floor1, -1, QString());

    const std::optional<PairCopy> copy = copyPair(setup, QStringLiteral("sync"));
    if (!copy)
        return false;
    const auto phases = [&]() -> bool {
        const std::optional<PhaseResult> sync1 = runChild(QStringLiteral("sync"), *copy);
        if (!sync1)
            return false;
        add(QStringLiteral("first sync"), *sync1, floor1Row, QStringLiteral("<= 2.0 x floor"));
        const std::optional<PhaseResult> floor2 = runChild(QStringLiteral("floor-read"), *copy);
        if (!floor2)
            return false;
        const int floor2Row = add(QStringLiteral("floor, later runs"), *floor2, -1, QString());
        const std::optional<PhaseResult> views = runChild(QStringLiteral("view-read"), *copy);
        if (!views)
            return false;
        add(QStringLiteral("(view reads)"), *views, floor2Row, QStringLiteral("not a floor: a later run's reads"));
        const std::optional<PhaseResult> sync2 = runChild(QStringLiteral("sync"), *copy);
        if (!sync2)
            return false;
        add(QStringLiteral("second sync"), *sync2, floor2Row, QStringLiteral("<= 1.2 x floor"));
        if (!runChild(QStringLiteral("change"), *copy))
            return false;
        const std::optional<PhaseResult> sync3 = runChild(QStringLiteral("sync"), *copy);
        if (!sync3)
            return false;
        add(QStringLiteral("1 % changed sync"), *sync3, floor2Row, QStringLiteral("<= 1.5 x later floor"));
        return true;
    };
    const bool done = phases();
    removeCopy(setup, *copy);
    return done;
}

int runBench(const Setup& setup) {
    std::vector<Row> best;
    for (int pass = 0; pass < setup.repeat; ++pass) {
        std::vector<Row> rows;
        const bool done = runOnce(setup, rows);
        if (!done) {
            printTable(rows);
            return 1;
        }
        if (best.empty()) {
            best = rows;
            continue;
        }
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].result.seconds < best[i].result.seconds)
                best[i].result = rows[i].result;
    }
    printTable(best);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("--child"))
        return RunPhase(args[1], args[2], args[3]);

    Setup setup;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--server")) {
            setup.server = true;
        } else if (arg == QLatin1String("--keep")) {
            setup.keep = true;
        } else if (arg == QLatin1String("--repeat") && i + 1 < args.size()) {
            setup.repeat = std::max(1, args[++i].toInt());
        } else if (arg == QLatin1String("--work") && i + 1 < args.size()) {
            setup.work = args[++i];
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return usage(QStringLiteral("unknown option ") + arg);
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 2)
        return usage({});
    for (int side : {0, 1}) {
        setup.db[side] = QFileInfo(positional[side]).absoluteFilePath();
        if (!QFileInfo::exists(setup.db[side]))
            return usage(QStringLiteral("no file ") + setup.db[side]);
    }
    if (setup.work.isEmpty())
        setup.work = QFileInfo(setup.db[0]).absolutePath() + QStringLiteral("/sync-bench-work");
    if (setup.server) {
        setup.serverHost = qEnvironmentVariable("KIVO_TEST_SERVER");
        setup.serverDir = qEnvironmentVariable("KIVO_TEST_SERVER_DIR");
        if (setup.serverHost.isEmpty() || setup.serverDir.isEmpty() ||
            qEnvironmentVariable("KIVO_TEST_LOGIN").isEmpty())
            return usage(
                QStringLiteral("--server needs KIVO_TEST_SERVER, KIVO_TEST_SERVER_DIR, KIVO_TEST_LOGIN and "
                               "KIVO_TEST_PASSWORD (eval \"$(scripts/test-server)\")"));
    }
    return runBench(setup);
}
