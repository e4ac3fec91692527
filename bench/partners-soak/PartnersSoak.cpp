// The partner soak: many random histories of three databases kept in step in random order (the
// partner tests of the suite run a few of them). For each seed and each form (three new
// databases, and a database with two byte copies of it), OPS random edits and RUNS random runs in
// random order, then two full rounds of runs without edits; every database must then hold the
// same items, each once, none lost that nobody deleted, and the round after must write nothing.
// (One round is not always enough: a deletion that one database learns of at its last run of the
// round may have been copied out of it into another database at an earlier run of that round.)
//
// Usage: partners-soak [--trace] [SEEDS] [OPS] [RUNS] [FIRST-SEED]   (default 50 40 15 1)
// --trace lists every write of each run in the history of a history that went wrong.
// Prints one line per history that went wrong (with its seed and steps), then a summary line.
// Exit status 0 when every history converged.

#include "PartnerWorld.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <exception>

using namespace kivo;
using namespace kivo::test;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool trace = args.removeAll(QStringLiteral("--trace")) > 0;
    auto arg = [&](int i, int fallback) { return i < args.size() ? std::max(1, args[i].toInt()) : fallback; };
    const int seeds = arg(0, 50);
    const int ops = arg(1, 40);
    const int runs = arg(2, 15);
    const int firstSeed = arg(3, 1);
    QTextStream out(stdout);
    QElapsedTimer timer;
    timer.start();
    int failures = 0;
    int histories = 0;
    for (int seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        for (bool copies : {false, true}) {
            ++histories;
            QStringList history;
            QString problem;
            try {
                PartnerWorld world(3, uint32_t(seed), copies);
                world.setTrace(trace);
                // OPS edits and RUNS runs, shuffled by the seed.
                std::vector<bool> steps(size_t(ops), true);
                steps.resize(size_t(ops + runs), false);
                std::shuffle(steps.begin(), steps.end(), world.random());
                for (bool edit : steps)
                    history << (edit ? world.randomEdit() : world.randomSync());
                // Two full rounds: in one round, a deletion one database learns of at its last run may
                // already have been copied from it into another one earlier in the same round.
                for (int r = 1; r <= 2; ++r) {
                    QStringList round;
                    world.fullRound(trace ? &round : nullptr);
                    if (trace)
                        history << QStringLiteral("full round %1:").arg(r) << round;
                }
                problem = world.problems();
                if (trace && !problem.isEmpty())
                    for (int i = 0; i < world.count(); ++i)
                        history << QStringLiteral("db%1 holds:").arg(i) << world.content(i);
                QStringList writes;
                if (problem.isEmpty() && !world.fullRound(&writes))
                    problem = "the round after convergence wrote:\n" + writes.join('\n');
            } catch (const std::exception& error) {
                problem = QString::fromLocal8Bit(error.what());
            }
            if (!problem.isEmpty()) {
                ++failures;
                out << "seed " << seed << (copies ? " (byte copies)" : " (new databases)") << ": " << problem
                    << "\nhistory:\n  " << history.join("\n  ") << "\n";
                out.flush();
            }
        }
    }
    out << "partners soak: " << histories << " histories (" << seeds << " seeds x 2 forms, " << ops << " edits and "
        << runs << " runs each), " << failures << " did not converge, " << timer.elapsed() / 1000.0 << " s\n";
    return failures == 0 ? 0 : 1;
}
