#pragma once
// The log of one real synchronisation run: what it was asked to do, every write it made (and
// every write it skipped) with the stored values it replaced, and how it ended. One file per run,
// in the user's state folder: $XDG_STATE_HOME/kivosync/runs/ (an absolute XDG_STATE_HOME), else
// ~/.local/state/kivosync/runs/. The folders are made private (0700), the file is created private
// (0600) and never replaces an existing one. Each line is one JSON object:
//
//   {"type": "start", "run": "20240601-120000-042-3f9a", "time": "2024-06-01T12:00:00+02:00",
//    "program": "7.2", "direction": 3, "pair": "laptop" (a run of a named pair only),
//    "db1": {"database": "/home/ann/one.kivo", "id": 123, "enciphered": false}, "db2": {…},
//    "options": {"syncItems": 1181, "kinds": ["contact", …], "allowDelete": true,
//                "includePrivate": true, "forceDelete": false}}
//   {"type": "write", …the entry (SyncJournal.h JournalEntryToJson)…,
//    "before": {…the stored row…}, "after": "…digest…"}
//   {"type": "summary", "summary": {…TSyncSummary::toJson…}, "text": ["Users: no changes", …]}
//
// "write" lines are the journal's entries, skipped writes included ("action": "skip"); "before"
// and "after" are present for updates and deletions of items (sync/StoredRow.h). Nothing secret
// goes in: no password, and for a database with enciphered fields no title, only the stored
// (enciphered) values.
//
// The newest 100 runs are kept: opening a log removes the oldest log files beyond that (only
// files named like a run's log). Lines are written as they come, so a run that is killed leaves
// the lines of what it did (without the summary).
//
// A log that cannot be kept does not stop the run: when the folder or the file cannot be made or
// written, the log is inactive and `problem` tells why (once); the run goes on without it.
//
// Thread: the run's thread. Never throws.

#include "sync/SyncDirection.h"
#include "sync/SyncJournal.h"
#include "sync/SyncOptions.h"

#include <QString>
#include <cstdint>

namespace kivo {

class TSyncSummary;

// How many runs' logs are kept.
inline constexpr int kKeptRunLogs = 100;

// The folder of the run logs (not created here).
QString RunLogFolder();
// Whether `fileName` (without folder) is named like a run's log: "<run>.jsonl", the run being
// "yyyyMMdd-hhmmss-zzz-xxxx" (its start, to the millisecond, and four random hex digits), so
// that the names sort as the runs started.
bool IsRunLogFileName(const QString& fileName);

class TRunLog final : public TSyncJournal {
public:
    // One database of the run as the log names it.
    struct Database {
        QString name;  // as the user gave it: a file, or host:/path (no login, no password)
        int32_t id = 0;
        bool enciphered = false;
    };

    // Creates the run's log file and writes its start line; on failure the log is inactive. `pair`
    // names the named pair (sync/NamedPairs.h) the run is one of, or is empty.
    TRunLog(const Database& db1, const Database& db2, TSyncDirection direction, const TSyncOptions& options,
            const QString& pair = {});
    ~TRunLog() override;
    TRunLog(const TRunLog&) = delete;
    TRunLog& operator=(const TRunLog&) = delete;

    bool active() const { return fd_ >= 0; }
    const QString& runId() const { return runId_; }
    const QString& path() const { return path_; }
    // Why no log (or not the whole log) is kept; empty while all is well.
    const QString& problem() const { return problem_; }

    bool wantsRows() const override { return true; }
    void record(const TJournalEntry& entry) override;
    // Writes the line of the settled database IDs ({"type": "identities", "db1": id, "db2": id}).
    void identities(int32_t id1, int32_t id2) override;
    // Writes the summary line and closes the file.
    void finish(const TSyncSummary& summary);

private:
    void writeLine(const QJsonObject& line);
    void fail(const QString& why);
    void close();

    QString runId_;
    QString path_;
    QString problem_;
    int fd_ = -1;
    bool enciphered_[2] = {false, false};
};

}  // namespace kivo
