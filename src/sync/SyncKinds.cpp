/*
 * Holds the constant table that drives a run and answers questions about it by scanning its rows.
 * Compile-time checks guard what the lookups lean on: a kind serves as the index of its row, and
 * an option stands for a single item bit. SyncRunOrder builds on both: it filters the rows through
 * syncKindSelected, puts a shared step in front of its first user, then attaches the record codes
 * to release. The table never changes, so pointers and references to its rows stay valid.
 */
#include "sync/SyncKinds.h"

#include "shell/LangTexts.h"
#include "shell/Settings.h"
#include "sync/SyncTypes.h"

// The fuzz target of the command line's parser reads the table's words and runs no
// synchronisation: built with KIVO_KIND_TABLE_ONLY, the rows name no step routine, so that the
// table needs nothing of the engine there.
#ifdef KIVO_KIND_TABLE_ONLY
#define KIVO_STEP(routine) nullptr
#else
#include "sync/CategorySync.h"
#include "sync/ContactSync.h"
#include "sync/TaskSync.h"
#include "sync/ToDoSync.h"
#include "sync/UserSync.h"
#define KIVO_STEP(routine) &routine
#endif

#include <algorithm>

namespace kivo {

namespace {

// The rows below keep only a span over these arrays, so the arrays must have static storage, as
// namespace-scope constants do.
constexpr SyncPartRow kContactParts[] = {
    {"contactFields", "Contact fields"},       {"attachments", "Attachments"},
    {"groupFields", "Group fields"},           {"groups", "Groups"},
    {"groupAttachments", "Group attachments"},
};
constexpr SyncPartRow kTaskParts[] = {{"attachments", "Attachments"}};
constexpr SyncPartRow kToDoParts[] = {
    {"todoLists", "To-do lists"}, {"todoFields", "To-do fields"}, {"attachments", "Attachments"}};
constexpr SyncPartRow kPassEntryParts[] = {{"passEntryFields", "Password-entry fields"}};

// Users come first: every later copy translates access masks through them. Mail comes before
// contacts (collected addresses hang under mail accounts), note icons before notes and password
// entries, categories before tasks and to-dos, contacts before to-dos (assignees), links after
// every item kind (the ID maps of all of them are complete then).
constexpr SyncKindRow kSyncKinds[] = {
    {.id = TSyncKindId::Users,
     .key = "users",
     .name = "Users",
     .nameText = 0,
     .always = true,
     .routine = KIVO_STEP(AutoSyncUsers)},
    {.id = TSyncKindId::Mail,
     .key = "mail",
     .name = "Mail",
     .nameText = 1,
     .selectedBy = {itMessage},
     .option = {.word = "mail", .box = "SyncMessagesCB", .text = LangText::MessagesKind, .place = 4}},
    {.id = TSyncKindId::Contacts,
     .key = "contacts",
     .name = "Contacts",
     .nameText = 2,
     .selectedBy = {itContact},
     .option = {.word = "contacts", .box = "SyncContCB", .text = LangText::ContactsKind, .place = 3},
     .routine = KIVO_STEP(AutoSyncContacts),
     .parts = kContactParts},
    // Collected addresses belong to the contacts and hang under mail accounts: both must run.
    {.id = TSyncKindId::CollectedAddresses,
     .key = "collectedAddresses",
     .name = "Collected addresses",
     .nameText = 3,
     .selectedBy = {itContact, itMessage},
     .releasedRecords = SyncCode::CollectedAddresses},
    {.id = TSyncKindId::NoteIcons, .key = "noteIcons", .name = "Note icons", .nameText = 4},
    {.id = TSyncKindId::Notes,
     .key = "notes",
     .name = "Notes",
     .nameText = 5,
     .selectedBy = {itNote},
     .option = {.word = "notes", .box = "SyncNotesCB", .text = LangText::NotesKind, .place = 2},
     .sharedStep = TSyncKindId::NoteIcons},
    // Shared by tasks and to-dos; their records go when both are done.
    {.id = TSyncKindId::Categories,
     .key = "categories",
     .name = "Categories",
     .nameText = 6,
     .releasedRecords = SyncCode::Categories,
     .routine = KIVO_STEP(AutoSyncCategories)},
    {.id = TSyncKindId::Tasks,
     .key = "tasks",
     .name = "Tasks",
     .nameText = 7,
     .selectedBy = {itTask},
     .option = {.word = "tasks", .box = "SyncTasksCB", .text = LangText::TasksKind, .place = 0},
     .sharedStep = TSyncKindId::Categories,
     .routine = KIVO_STEP(AutoSyncTasks),
     .parts = kTaskParts},
    {.id = TSyncKindId::ToDos,
     .key = "todos",
     .name = "To-dos",
     .nameText = 8,
     .selectedBy = {itToDo},
     .option = {.word = "todos", .box = "SyncToDosCB", .text = LangText::ToDosKind, .place = 1},
     .sharedStep = TSyncKindId::Categories,
     .routine = KIVO_STEP(AutoSyncToDos),
     .parts = kToDoParts},
    {.id = TSyncKindId::PassEntries,
     .key = "passwords",
     .name = "Password entries",
     .nameText = 9,
     .selectedBy = {itPassEntry},
     .option = {.word = "passwords", .box = "SyncPassCB", .text = LangText::PasswordsKind, .place = 5},
     .sharedStep = TSyncKindId::NoteIcons,
     .parts = kPassEntryParts},
    {.id = TSyncKindId::Links, .key = "links", .name = "Links", .nameText = 10, .always = true, .cancelPoint = false},
    {.id = TSyncKindId::ThreadParams,
     .key = "threadParams",
     .name = "Thread parameters",
     .nameText = 11,
     .always = true,
     .cancelPoint = false},
    {.id = TSyncKindId::Templates,
     .key = "templates",
     .name = "Templates",
     .nameText = 12,
     .always = true,
     .cancelPoint = false},
    {.id = TSyncKindId::PGPKeys,
     .key = "pgpKeys",
     .name = "PGP keys",
     .nameText = 13,
     .always = true,
     .cancelPoint = false},
};

// syncKindRow indexes the table without searching, so a misplaced row would silently answer for
// another kind. A missing last row would pass this loop, which is why the row count is asserted
// separately.
constexpr bool rowsInIdOrder() {
    for (int i = 0; i < int(std::size(kSyncKinds)); ++i)
        if (kSyncKinds[i].id != TSyncKindId(i))
            return false;
    return true;
}
static_assert(std::size(kSyncKinds) == size_t(syncKindCount), "one row for every kind");
static_assert(rowsInIdOrder(), "row i is kind i");

constexpr int bitCount(TItemTypes items) {
    int n = 0;
    // Each pass clears the lowest set bit, so the loop runs once per bit: 0110 becomes 0100, then
    // 0000, which counts 2.
    for (uint16_t bits = items.Bits(); bits; bits &= uint16_t(bits - 1))
        ++n;
    return n;
}

// syncKindOptionBit returns a single bit, so an option with two would lose one when its word is
// parsed. Collected addresses need two bits and pass because that row has no word.
constexpr bool optionsHaveOneBitEach() {
    for (const SyncKindRow& row : kSyncKinds)
        if (row.option.word && bitCount(row.selectedBy) != 1)
            return false;
    return true;
}
static_assert(optionsHaveOneBitEach(), "an option chooses its kind by one bit of its own");

constexpr uint16_t optionBits() {
    uint16_t bits = 0;
    for (const SyncKindRow& row : kSyncKinds)
        if (row.option.word)
            bits = uint16_t(bits | row.selectedBy.Bits());
    return bits;
}
// Offering a kind with a new bit without adding that bit to kDefaultSyncItems stops the build
// here, as does a default bit that no option offers.
static_assert(optionBits() == uint16_t(kDefaultSyncItems), "the settings' default chooses every kind offered");

// The kinds that name `shared` as their shared step.
bool sharedBySelected(TSyncKindId shared, TItemTypes items) {
    // Calls syncKindSelected, which calls back here for shared steps. The recursion ends because
    // no row that names a shared step is itself one; a row naming itself would never finish.
    return std::any_of(std::begin(kSyncKinds), std::end(kSyncKinds), [&](const SyncKindRow& row) {
        return row.sharedStep == shared && syncKindSelected(row, items);
    });
}

// Being shared is derived from the rows that name the kind, not from a flag on its own row. An
// empty sharedStep compares unequal to every kind.
bool isSharedStep(TSyncKindId kind) {
    return std::any_of(std::begin(kSyncKinds), std::end(kSyncKinds),
                       [&](const SyncKindRow& row) { return row.sharedStep == kind; });
}

}  // namespace

std::span<const SyncKindRow> syncKinds() {
    return kSyncKinds;
}

const SyncKindRow& syncKindRow(TSyncKindId kind) {
    // No range check: `kind` must be one of the enumerators.
    return kSyncKinds[size_t(kind)];
}

const SyncKindRow* findSyncKind(const QString& key) {
    for (const SyncKindRow& row : kSyncKinds)
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

// Part keys are unique only within one kind: "attachments" occurs under contacts, tasks and
// to-dos, so the kind has to be given too.
const SyncPartRow* findSyncPart(TSyncKindId kind, const QString& key) {
    for (const SyncPartRow& part : syncKindRow(kind).parts)
        if (key == QLatin1String(part.key))
            return &part;
    return nullptr;
}

QString syncKindKey(TSyncKindId kind) {
    return QString::fromLatin1(syncKindRow(kind).key);
}

QString syncKindName(TSyncKindId kind) {
    return QString::fromLatin1(syncKindRow(kind).name);
}

std::vector<const SyncKindRow*> syncKindOptions() {
    std::vector<const SyncKindRow*> options;
    for (const SyncKindRow& row : kSyncKinds)
        if (row.option.word)
            options.push_back(&row);
    // Sorting by bit makes the order independent of both the run order and the boxes' `place`.
    std::sort(options.begin(), options.end(),
              [](const SyncKindRow* a, const SyncKindRow* b) { return a->selectedBy.Bits() < b->selectedBy.Bits(); });
    return options;
}

TItemType syncKindOptionBit(const SyncKindRow& row) {
    // Takes the first type found in the set, so pass only rows that have an option. A row without
    // bits, such as users, would fall through to the value below.
    for (int kind = 0; kind < kItemTypeCount; ++kind)
        if (row.selectedBy.Contains(TItemType(kind)))
            return TItemType(kind);
    return itContact;  // never: every option has its bit (checked above)
}

bool syncKindSelected(const SyncKindRow& row, TItemTypes items) {
    if (row.always)
        return true;
    // Must come before the bit test: a shared row has no bits of its own and would be turned down
    // there.
    if (isSharedStep(row.id))
        return sharedBySelected(row.id, items);
    // All the row's bits must be present: with contacts chosen but not mail, collected addresses
    // match one bit of two and stay out. Without the Empty() test a row with no bits would pass,
    // since 0 equals 0.
    return (items.Bits() & row.selectedBy.Bits()) == row.selectedBy.Bits() && !row.selectedBy.Empty();
}

std::vector<SyncRunStep> SyncRunOrder(TItemTypes items) {
    std::vector<SyncRunStep> steps;
    std::vector<TSyncKindId> sharedDone;
    for (const SyncKindRow& row : kSyncKinds) {
        // Shared rows are passed over at their own place and enter through the first chosen kind
        // that needs them. With no items chosen, only the rows marked `always` remain.
        if (isSharedStep(row.id) || !syncKindSelected(row, items))
            continue;
        // With notes and password entries both chosen, note icons are added before notes, and
        // `sharedDone` keeps them from being added again before password entries.
        if (row.sharedStep && std::find(sharedDone.begin(), sharedDone.end(), *row.sharedStep) == sharedDone.end()) {
            sharedDone.push_back(*row.sharedStep);
            steps.push_back({*row.sharedStep, {}});
        }
        SyncRunStep step{row.id, {}};
        // For a kind that is not shared, the code goes right after its own step, as with collected
        // addresses.
        if (row.releasedRecords)
            step.releasedAfter.push_back(row.releasedRecords);
        steps.push_back(std::move(step));
    }
    // A shared step's records go after the last kind that names it.
    for (const SyncKindRow& shared : kSyncKinds) {
        if (!shared.releasedRecords || !isSharedStep(shared.id))
            continue;
        // Searching from the end finds the last user: with tasks and to-dos chosen the categories'
        // records go after to-dos, with tasks alone after tasks. If neither runs, nothing matches
        // and no code is attached.
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            const SyncKindRow& row = syncKindRow(step->kind);
            if (row.sharedStep == shared.id || row.id == shared.id) {
                step->releasedAfter.push_back(shared.releasedRecords);
                break;
            }
        }
    }
    return steps;
}

}  // namespace kivo
