#pragma once
// What a run did, kind by kind: how many items were copied to, updated on and deleted from each
// side, and how many writes were skipped and why. The engine fills it while it runs (so a run that
// ends by an error still tells what it finished); the desktop program shows it after the outcome
// message, the command line prints it as text or as one JSON object.
//
// Plain value type, no database access. Thread: the thread of the run.

#include "sync/SyncDirection.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>

namespace kivo {

// The steps of a run, in the order they run.
enum class TSyncKindId : int {
    Users,
    Mail,
    Contacts,
    CollectedAddresses,
    NoteIcons,
    Notes,
    Categories,
    Tasks,
    ToDos,
    PassEntries,
    Links,
    ThreadParams,
    Templates,
    PGPKeys,
};
constexpr int syncKindCount = 14;

// Stable word for a kind: "users", "mail", "contacts", "collectedAddresses", "noteIcons", "notes",
// "categories", "tasks", "todos", "passwords", "links", "threadParams", "templates", "pgpKeys".
QString syncKindKey(TSyncKindId kind);
// English display name ("Users", "Collected addresses", …).
QString syncKindName(TSyncKindId kind);

// Why a write did not happen.
enum class TSkipReason : int {
    ReadOnly,   // the destination item is read-only (status or network rights)
    NoRight,    // the connected user of the destination lacks the right (administrator, edit right)
    Private,    // a private item while "IncludePrivate" is off
    NoPartner,  // an element whose owner or reference has no partner on the other side
    Conflict,   // the destination already holds another element under the same unique name, or has
                // no room for it (no free user bit)
};
constexpr int skipReasonCount = 5;
QString skipReasonKey(TSkipReason reason);   // "readOnly", "noRight", "private", "noPartner", "conflict"
QString skipReasonName(TSkipReason reason);  // "read-only", "no right", "private", "no partner", "conflict"

// How a step ended.
enum class TSyncKindState : int {
    NotSelected,  // its item kind is not among the chosen kinds
    NotBuilt,     // this build has no routine for the kind yet
    Pending,      // not reached (an earlier step was cancelled or failed)
    Running,
    Done,
    Cancelled,  // cancelled inside this step; its open transactions were rolled back
    Refused,    // the mass-deletion guard refused it (nothing of the kind was written)
    Failed,     // an error ended the run inside this step
};
QString syncKindStateKey(TSyncKindState state);  // "notSelected", "notBuilt", "pending", …

// Counts for one side of one kind.
struct TSyncSideCounts {
    int copied = 0;                              // new items created on this side
    int updated = 0;                             // existing items of this side overwritten
    int deleted = 0;                             // items deleted from this side
    std::array<int, skipReasonCount> skipped{};  // writes into this side that did not happen

    int skippedTotal() const;
    bool empty() const;
    QJsonObject toJson() const;
};

struct TSyncKindSummary {
    TSyncKindId kind = TSyncKindId::Users;
    TSyncKindState state = TSyncKindState::Pending;
    std::array<TSyncSideCounts, 2> sides;  // index sideIndex(TSyncSide)
    QString note;                          // why it was refused or failed, empty otherwise

    TSyncSideCounts& side(TSyncSide s) { return sides[sideIndex(s)]; }
    const TSyncSideCounts& side(TSyncSide s) const { return sides[sideIndex(s)]; }
    void countCopied(TSyncSide to) { ++side(to).copied; }
    void countUpdated(TSyncSide to) { ++side(to).updated; }
    void countDeleted(TSyncSide from, int n = 1) { side(from).deleted += n; }
    void countSkipped(TSyncSide to, TSkipReason reason) { ++side(to).skipped[int(reason)]; }
    QJsonObject toJson() const;
};

enum class TSyncOutcome : int { NotStarted, Finished, Cancelled, Failed };
QString syncOutcomeKey(TSyncOutcome outcome);  // "notStarted", "finished", "cancelled", "failed"

class TSyncSummary {
public:
    TSyncSummary();

    TSyncOutcome outcome = TSyncOutcome::NotStarted;
    QString error;  // the message of the error that ended the run
    TSyncDirection direction = dirBoth;
    bool sameDatabaseID = false;  // the two databases had one ID; the first one got a new ID

    TSyncKindSummary& kind(TSyncKindId id) { return kinds_[size_t(id)]; }
    const TSyncKindSummary& kind(TSyncKindId id) const { return kinds_[size_t(id)]; }
    const std::array<TSyncKindSummary, syncKindCount>& kinds() const { return kinds_; }

    // Totals over all kinds for one side.
    TSyncSideCounts total(TSyncSide side) const;

    // {"outcome": …, "error": …, "direction": n, "sameDatabaseId": b,
    //  "kinds": [{"kind": "users", "state": "done", "db1": {"copied": n, "updated": n,
    //             "deleted": n, "skipped": {"readOnly": n, …}}, "db2": {…}, "note": …}, …]}
    // Every kind is listed, in run order.
    QJsonObject toJson() const;
    // Human-readable lines, one per kind that was selected, e.g.
    // "Categories: DB1 +2 copied, 1 updated; DB2 1 deleted; skipped on DB2: 3 no right".
    QStringList toText() const;

private:
    std::array<TSyncKindSummary, syncKindCount> kinds_;
};

}  // namespace kivo
