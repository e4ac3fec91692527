// kivosync-cli log [RUN]: the runs kept in the run logs, or one run as a person reads it.

#include "cli/CliCommand.h"
#include "cli/CliCommands.h"
#include "sync/RunLogFile.h"

#include <QJsonArray>
#include <QTextStream>

namespace kivo::cli {

namespace {}  // namespace

// The number of kept logs is inserted from kKeptRunLogs, so the text follows the constant.
QString LogUsageText() {
    QString text;
    QTextStream(&text) << "Usage: kivosync-cli log [RUN] [--json]\n"
                          "  Without RUN: the synchronisation runs whose logs are kept (the newest "
                       << kKeptRunLogs
                       << "), oldest first,\n"
                          "  one line each: run, time, databases, direction, outcome, writes and conflicts.\n"
                          "  With RUN: that run, readable: its databases and options, every write (and skipped\n"
                          "  write) with the stored values it replaced (enciphered values only by their length),\n"
                          "  and its summary.\n"
                          "  The logs are in $XDG_STATE_HOME/kivosync/runs/ (default ~/.local/state/kivosync/runs/).\n"
                          "  A damaged line is skipped, and said so on standard error.\n"
                          "  --json prints one JSON object.\n";
    return text;
}

namespace {

void reportSkipped(const TRunLogRecord& log) {
    if (log.skippedLines.empty())
        return;
    QStringList numbers;
    for (int line : log.skippedLines)
        numbers << QString::number(line);
    QTextStream(stderr) << "kivosync-cli log: run " << log.runId << ": " << (numbers.size() == 1 ? "line " : "lines ")
                        << numbers.join(", ") << (numbers.size() == 1 ? " is" : " are")
                        << " not a valid log line; skipped\n";
}

QJsonArray numbersJson(const std::vector<int>& numbers) {
    QJsonArray list;
    for (int n : numbers)
        list.append(n);
    return list;
}

// Collects the text lines and the JSON entries in one pass and prints one of the two at the end.
// The order is that of ListRunLogs.
int listRuns(bool json) {
    const QString folder = RunLogFolder();
    QJsonArray runs;
    QStringList lines;
    for (const QString& runId : ListRunLogs(folder)) {
        QString problem;
        const std::optional<TRunLogRecord> log = ReadRunLog(runId, problem, folder);
        // One unreadable log does not spoil the list: its problem goes to standard error, the run
        // is left out and the command still returns 0. showRun treats the same case as a failure,
        // because there the run was asked for by name.
        if (!log) {
            QTextStream(stderr) << "kivosync-cli log: " << problem << "\n";
            continue;
        }
        reportSkipped(*log);
        lines << RunLogListLine(*log);
        // A value missing from the log's start record is undefined, and QJsonObject drops a key
        // whose value is undefined. Such a key is therefore absent, not null.
        QJsonObject run{{"run", runId},
                        {"time", log->start.value("time")},
                        {"db1", log->database(1).value("database")},
                        {"db2", log->database(2).value("database")},
                        {"direction", log->start.value("direction")},
                        {"outcome", log->outcome()},
                        {"writes", RunLogWriteCount(*log)},
                        {"conflicts", RunLogConflictCount(*log)},
                        {"skippedLines", numbersJson(log->skippedLines)}};
        // "pair" and "error" appear only when the run has them, so their presence alone tells a
        // run of a named pair or one that recorded an error.
        if (!log->pair().isEmpty())
            run.insert("pair", log->pair());
        if (!log->error().isEmpty())
            run.insert("error", log->error());
        runs.append(run);
    }
    // An empty list is still a finished outcome in JSON, with "runs" as an empty array; the
    // sentence about no runs belongs to the text output only.
    if (json) {
        printJson(QJsonObject{{"outcome", "finished"}, {"folder", folder}, {"runs", runs}});
        return exitOk;
    }
    QTextStream out(stdout);
    if (lines.isEmpty())
        out << "No runs are logged in " << folder << ".\n";
    for (const QString& line : lines)
        out << line << "\n";
    return exitOk;
}

// Shows a single run. With JSON the start record and the writes are passed on as they were logged,
// while the text form is left to RunLogText.
int showRun(const QString& runId, bool json) {
    QString problem;
    const std::optional<TRunLogRecord> log = ReadRunLog(runId, problem);
    if (!log)
        return failed(problem, json);
    reportSkipped(*log);
    if (json) {
        QJsonArray writes;
        for (const QJsonObject& w : log->writes)
            writes.append(w);
        // The summary record is unwrapped to its inner "summary" value. When the log has none, the
        // value is undefined and the key is left out of the object, so a reader must not count on
        // it.
        printJson(QJsonObject{{"outcome", "finished"},
                              {"run", log->runId},
                              {"file", log->path},
                              {"start", log->start},
                              {"writes", writes},
                              {"summary", log->summary.value("summary")},
                              {"skippedLines", numbersJson(log->skippedLines)}});
        return exitOk;
    }
    QTextStream out(stdout);
    for (const QString& line : RunLogText(*log))
        out << line << "\n";
    return exitOk;
}

}  // namespace

int runLog(const QStringList& args) {
    const bool jsonAsked = args.contains("--json");
    CliArguments parsed;
    if (const auto end = ReadCommandArguments("log", args, parsed))
        return *end;
    // No argument at all is valid here, unlike in create and info, so only a surplus one is a
    // usage error.
    if (parsed.positional.size() > 1)
        return usageError("log", "log takes at most one run", jsonAsked);
    const bool json = parsed.has("--json");
    const QString runId = parsed.positional.value(0);
    // value(0) is empty when no run was named, and that selects the list; an argument given as an
    // empty string does the same.
    return runId.isEmpty() ? listRuns(json) : showRun(runId, json);
}

}  // namespace kivo::cli
