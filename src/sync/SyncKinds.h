#pragma once
// The table of kinds: every step a run can take, one row each, in the order the run takes them
// and the summary lists them. Everything that knows what a kind is reads its row: the run (which
// kinds the options choose, their order, the routine of each step, which run-level records go
// when), the summary and the run log (the kind's key, its English name, its language text, the
// parts it reports), the command line (the words of --kinds and their error text), the options
// dialog (its boxes) and the settings' default (every kind the options offer).
//
// Adding a kind: its TSyncKindId below, at its place in the order; its row in SyncKinds.cpp at
// the same place; its step file (sync/<Kind>Sync.h/.cpp) whose routine the row names. A kind that
// is not built yet has a row without a routine and is shown as not available.
//
// Constant data; thread-safe.

#include "items/ItemTypes.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace kivo {

class TSyncRun;
enum class TStepResult;  // sync/SyncKind.h

// The steps of a run, in the order they run (the order of the table).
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
constexpr int syncKindCount = int(TSyncKindId::PGPKeys) + 1;

// A step's routine: it takes the run, obtains the records it needs (TSyncRun::records),
// synchronises its kind and tells how it ended. Errors propagate. Thread: the run's thread.
using TSyncStepRoutine = TStepResult (*)(TSyncRun& run);

// A part of a kind that the summary reports on a row of its own.
struct SyncPartRow {
    const char* key;   // stable word: "contactFields"
    const char* name;  // English display name: "Contact fields"
};

// The option of its own through which the window and the command line choose a kind. Its bit is
// the one bit of the row's `selectedBy`.
struct SyncKindOption {
    const char* word = nullptr;  // its word in "kivosync-cli sync --kinds": "contacts"
    const char* box = nullptr;   // the name of its check box in the options dialog: "SyncContCB"
    int text = 0;                // the language text of that box (LangText::ContactsKind)
    int place = -1;              // the box's place in the dialog, from 0
};

struct SyncKindRow {
    TSyncKindId id;
    const char* key;   // stable word of the summary, its JSON and the run log: "todos"
    const char* name;  // English display name: "To-dos"
    // The place of its name in the language text of the kinds' names (LangText::SyncKindNames),
    // which translations keep when a kind is added.
    int nameText;
    // The "SyncItems" bits that must all be chosen for the kind to run.
    TItemTypes selectedBy = {};
    // Runs whatever the options say (users first; links, thread parameters, templates and PGP
    // keys last).
    bool always = false;
    // The option of its own, or none (word nullptr).
    SyncKindOption option = {};
    // A step this kind shares with others (note icons, categories): it is chosen when one of
    // the kinds that name it is, and runs right before the first of them.
    std::optional<TSyncKindId> sharedStep = std::nullopt;
    // The code of run-level sync records (sync/SyncTypes.h) that go once this kind and every kind
    // sharing it have run; 0 for none (the others stay until the run ends).
    int releasedRecords = 0;
    // A cancel ends the run after this step (links, thread parameters, templates and PGP keys run
    // to the end once reached).
    bool cancelPoint = true;
    // The step's routine; nullptr while the kind is not built (the summary says so).
    TSyncStepRoutine routine = nullptr;
    // The parts the summary reports on rows of their own, in the order the step runs them.
    std::span<const SyncPartRow> parts = {};
};

// The table, in run order (row i is kind i).
std::span<const SyncKindRow> syncKinds();
const SyncKindRow& syncKindRow(TSyncKindId kind);
// The row whose key is `key`, or nullptr.
const SyncKindRow* findSyncKind(const QString& key);
// The part `key` of `kind`, or nullptr.
const SyncPartRow* findSyncPart(TSyncKindId kind, const QString& key);

// Stable word for a kind ("users", "collectedAddresses", "todos", …) and its English name.
QString syncKindKey(TSyncKindId kind);
QString syncKindName(TSyncKindId kind);
// The name in the current language (the English name when the language has none).
QString syncKindText(TSyncKindId kind);

// The kinds the options offer, each with an option of its own, in the order of their bits.
std::vector<const SyncKindRow*> syncKindOptions();
// The bit of an option's kind.
TItemType syncKindOptionBit(const SyncKindRow& row);

// Whether a run with the chosen `items` takes the step of `row`.
bool syncKindSelected(const SyncKindRow& row, TItemTypes items);

// One step of a run as the run takes it: the kind, then the run-level records that go after it.
struct SyncRunStep {
    TSyncKindId kind;
    std::vector<int> releasedAfter;
};
// The steps a run with the chosen `items` takes, in order. A shared step comes right before the
// first kind naming it; its records go after the last of them.
std::vector<SyncRunStep> SyncRunOrder(TItemTypes items);

}  // namespace kivo
