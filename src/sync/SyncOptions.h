#pragma once
// The choices a run is made with. The desktop program fills them from its settings ("SyncItems",
// "AllowDelete", "IncludePrivate"), the command line from its options; the engine reads no
// settings of its own.

#include "items/ItemTypes.h"
#include "shell/Settings.h"

namespace kivo {

struct TSyncOptions {
    // The kinds that take part. The run looks at contacts (with groups and, together with mail,
    // collected addresses), notes, tasks, to-dos, mail and password entries (with groups); users,
    // links, thread parameters, templates and PGP keys always take part.
    TItemTypes SyncItems{uint16_t(kDefaultSyncItems)};
    // Deletions are carried over, and one-way runs delete what the source lacks.
    bool AllowDelete = true;
    // Private items (read mask 0) take part.
    bool IncludePrivate = true;
    // Skips the confirmation the mass-deletion guard asks for: a kind that would delete every item
    // of one side that had a sync record then runs without asking.
    bool ForceDelete = false;
};

// The options the settings hold ("SyncItems", "AllowDelete", "IncludePrivate"), the same for the
// window and the command line.
TSyncOptions SyncOptionsFromSettings(const TSettings& settings);

}  // namespace kivo
