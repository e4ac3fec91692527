#pragma once
// What a run did, kind by kind: how many items were copied to, updated on and deleted from each
// side, how many writes were skipped and why, and how many pairs both sides had changed since the
// last run (conflicts; the merge rule decided which change was kept). The engine fills it while it runs (so a run that
// ends by an error still tells what it finished); the desktop program shows it after the outcome
// message, the command line prints it as text or as one JSON object.
//
// Plain value type, no database access. Thread: the thread of the run.

#include "sync/SyncDirection.h"
#include "sync/SyncKinds.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace kivo {

// Why a write did not happen.
enum class TSkipReason : int {
    ReadOnly,   // the destination item is read-only (status or network rights)
    NoRight,    // the connected user of the destination lacks the right (administrator, edit right)
    Private,    // a private item while "IncludePrivate" is off
    NoPartner,  // an element whose owner or reference has no partner on the other side
    Conflict,   // the destination already holds another element under the same unique name, or has
                // no room for it (no free user bit)
    Protected,  // the copy would lower the rights of the destination's administrator (user 1) or of
                // its connected user, which would lock them out
    ChangedMeanwhile,  // another user changed the destination's row while the run was under way: that
                       // change stays, and the next run compares the two again
};
constexpr int skipReasonCount = 7;
// "readOnly", "noRight", "private", "noPartner", "conflict", "protected", "changedMeanwhile"
QString skipReasonKey(TSkipReason reason);
// "read-only", "no right", "private", "no partner", "conflict", "protected", "changed meanwhile"
QString skipReasonName(TSkipReason reason);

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

// One row of the summary: how a step (or a part of it) ended and what it wrote on each side.
// Counts are of what was committed: a failed or cancelled step shows only the writes that had
// been committed when it ended.
struct TSyncCounts {
    TSyncKindState state = TSyncKindState::Pending;
    std::array<TSyncSideCounts, 2> sides;  // index sideIndex(TSyncSide)
    // Pairs both of whose items had changed since the record's time (both sides edited the item
    // since the last run). Counted when the pair is decided, whatever the copy then did.
    int conflicts = 0;
    QString note;  // why it was refused or failed (in a preview: what the run will ask), empty otherwise

    TSyncSideCounts& side(TSyncSide s) { return sides[sideIndex(s)]; }
    const TSyncSideCounts& side(TSyncSide s) const { return sides[sideIndex(s)]; }
};

// A part of a kind that the summary reports on its own row (contact fields, groups and collected
// addresses of contacts; note trees, icons and tabs of notes; accounts, folders, rules and
// messages of mail), so that a refusal or a skip says which part it concerns.
struct TSyncPartSummary : TSyncCounts {
    QString key;   // stable word, e.g. "contactFields"
    QString name;  // English display name, e.g. "Contact fields"
    QJsonObject toJson() const;
};

struct TSyncKindSummary : TSyncCounts {
    TSyncKindId kind = TSyncKindId::Users;
    // The kind's parts, in the order they ran. The kind's own counts include theirs.
    std::vector<TSyncPartSummary> parts;

    void countCopied(TSyncSide to, int n = 1) { side(to).copied += n; }
    void countUpdated(TSyncSide to, int n = 1) { side(to).updated += n; }
    void countDeleted(TSyncSide from, int n = 1) { side(from).deleted += n; }
    void countSkipped(TSyncSide to, TSkipReason reason) { ++side(to).skipped[int(reason)]; }
    void countConflict() { ++conflicts; }
    // The part `key`, added (named `name`, state Running) on first use. Valid until the next part
    // is added.
    TSyncPartSummary& part(const QString& key, const QString& name);
    // The same for a part of the kind's row in the table of kinds, named as the row names it.
    TSyncPartSummary& part(const QString& key);
    const TSyncPartSummary* findPart(const QString& key) const;
    // The kind or one of its parts was refused.
    bool refused() const;
    QJsonObject toJson() const;
};

// Where one merge counts: a kind's row, or one of its parts (whose counts go into the kind's row
// as well). Holds the summary by reference; looks the part up on each use.
class TSyncCounter {
public:
    explicit TSyncCounter(TSyncKindSummary& kind) : kind_(kind) {}
    TSyncCounter(TSyncKindSummary& kind, QString partKey, QString partName);
    // A part of the kind's row in the table of kinds, named as the row names it.
    TSyncCounter(TSyncKindSummary& kind, const QString& partKey);

    void copied(TSyncSide to, int n = 1);
    void updated(TSyncSide to, int n = 1);
    void deleted(TSyncSide from, int n = 1);
    void skipped(TSyncSide to, TSkipReason reason);
    // A pair that both sides changed since the last run.
    void conflict();
    // Marks the row refused (a part's refusal marks only the part) with `note`.
    void refuse(const QString& note);
    // The row this counter writes (the part's, or the kind's).
    TSyncCounts& row();
    // The name a question to the user should give: the part's, or the kind's.
    TSyncKindId kindId() const { return kind_.kind; }
    const QString& partName() const { return partName_; }
    const QString& partKey() const { return partKey_; }
    bool isPart() const { return !partKey_.isEmpty(); }

private:
    TSyncKindSummary& kind_;
    QString partKey_;
    QString partName_;
};

enum class TSyncOutcome : int { NotStarted, Finished, Cancelled, Failed };
QString syncOutcomeKey(TSyncOutcome outcome);  // "notStarted", "finished", "cancelled", "failed"

class TSyncSummary {
public:
    TSyncSummary();

    TSyncOutcome outcome = TSyncOutcome::NotStarted;
    QString error;  // the message of the error that ended the run
    TSyncDirection direction = dirBoth;
    bool sameDatabaseID = false;  // the two databases had one ID (a file and its byte copy)
    // The database that was given a new ID before the run: one of two with one ID, or a copy or
    // an older state of a database that its partner knew under that ID (sync/PartnerIdentity.h).
    std::optional<TSyncSide> renewedDatabase;
    bool preview = false;  // what a run would do: nothing of it was written

    TSyncKindSummary& kind(TSyncKindId id) { return kinds_[size_t(id)]; }
    const TSyncKindSummary& kind(TSyncKindId id) const { return kinds_[size_t(id)]; }
    const std::array<TSyncKindSummary, syncKindCount>& kinds() const { return kinds_; }

    // Totals over all kinds for one side.
    TSyncSideCounts total(TSyncSide side) const;
    // Some kind, or a part of one, was refused (nothing of it was written).
    bool anyRefused() const;

    // {"outcome": …, "error": …, "direction": n, "sameDatabaseId": b, "newDatabaseId": n, "preview": b,
    //  "refused": ["users", …],
    //  "kinds": [{"kind": "users", "state": "done", "db1": {"copied": n, "updated": n,
    //             "deleted": n, "skipped": {"readOnly": n, …}}, "db2": {…}, "conflicts": n,
    //             "note": …,
    //             "parts": [{"part": "contactFields", "state": …, "db1": …, "db2": …,
    //                        "conflicts": n}, …]}, …]}
    // Every kind is listed, in run order; "refused" names the kinds that were refused (or had a
    // refused part), "parts" appears only for kinds that report parts.
    QJsonObject toJson() const;
    // Human-readable lines, one per kind that was selected, e.g.
    // "Categories: DB1 2 copied, 1 updated; DB2 1 deleted; skipped on DB2: 3 no right; 1 conflict",
    // each followed by one indented line per part.
    QStringList toText() const;

private:
    std::array<TSyncKindSummary, syncKindCount> kinds_;
};

}  // namespace kivo
