#pragma once
// Reading run logs back (sync/RunLog.h writes them): the list of the runs kept, one run's lines,
// and the run as a person reads it.
//
// A line that is not a JSON object of a known type, or a write line that lacks what every write
// line has (a known kind, side, action and cause, an ID), is skipped and its number noted: the
// rest of the log is still read. A run ID is only ever looked up by its file name in the log
// folder; a text that is not shaped like a run ID names no run (it never reaches the file system
// as a path).
//
// Errors: none thrown; a log that cannot be read is reported in `problem`. Thread: any.

#include "sync/RunLog.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kivo {

struct TRunLogRecord {
    QString runId;
    QString path;
    QJsonObject start;                // the start line, empty when it is missing or damaged
    std::vector<QJsonObject> writes;  // the write lines, in order
    QJsonObject summary;              // the summary line, empty when the run never finished
    std::vector<int> skippedLines;    // 1-based numbers of the lines that were not valid

    QJsonObject identities;  // the IDs the run settled ({"db1": id, "db2": id}), empty when missing
    // What the start line says about database 1 or 2 ({"database", "id", "enciphered"}).
    QJsonObject database(int side) const;
    // The database ID the run's writes into `side` were made under: the one it settled before
    // writing (a copy may have been given a new one), else the one it opened.
    int32_t databaseId(int side) const;
    // The side of the run whose database has the ID `id` (the settled IDs first, then those the
    // run opened, which two byte copies share), or nothing.
    std::optional<int> sideOfDatabase(int32_t id) const;
    bool enciphered(int side) const;
    // The outcome key of the summary ("finished", …), or "" for a run without a summary.
    QString outcome() const;
    // The error the summary tells of, or "".
    QString error() const;
    // The named pair the run was one of, or "".
    QString pair() const;
};

// Whether `runId` is shaped like a run's ID.
bool IsRunId(const QString& runId);
// The IDs of the runs whose logs `folder` holds, oldest first.
QStringList ListRunLogs(const QString& folder = RunLogFolder());
// Reads the log of `runId` from `folder`; nothing, with `problem`, when there is no such run or
// its file cannot be read.
std::optional<TRunLogRecord> ReadRunLog(const QString& runId, QString& problem, const QString& folder = RunLogFolder());

// One line about a run for the list: ID, time, the named pair (if any), databases, direction,
// outcome (with the error of a failed run) and how many writes and conflicts, e.g.
//   20240601-120000-042-3f9a  2024-06-01T12:00:00+02:00  /a/one.kivo <-> /a/two.kivo  finished, 3 writes, 1 conflict
//   20240602-020000-007-0b1c  2024-06-02T02:00:00+02:00  @laptop /a/one.kivo <-> srv:/b.kivo  failed (…), 0 writes
QString RunLogListLine(const TRunLogRecord& log);
// The run's writes that changed something (not skips, not unchanged copies), and its conflicts.
int RunLogWriteCount(const TRunLogRecord& log);
int RunLogConflictCount(const TRunLogRecord& log);
// The whole run for a person: the start, every write with its stored values (enciphered ones only
// by their length), and the summary.
QStringList RunLogText(const TRunLogRecord& log);

}  // namespace kivo
