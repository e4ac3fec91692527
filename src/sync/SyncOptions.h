#pragma once
// The choices a run is made with. The desktop program fills them from its settings ("SyncItems",
// "AllowDelete", "IncludePrivate"), the command line from its options; the engine reads no
// settings of its own.

#include <cstdint>

namespace kivo {

struct TSyncOptions {
    // TItemTypes: bit n for item kind n. The bits a run looks at: 0 contacts (and groups), 2 notes,
    // 3 tasks, 4 to-dos, 7 mail, 10 password entries (and groups).
    uint16_t SyncItems = 1181;
    // Deletions are carried over, and one-way runs delete what the source lacks.
    bool AllowDelete = true;
    // Private items (read mask 0) take part.
    bool IncludePrivate = true;
    // Skips the confirmation the mass-deletion guard asks for: a kind that would delete every item
    // of one side that had a sync record then runs without asking.
    bool ForceDelete = false;

    bool includes(int itemType) const { return itemType >= 0 && itemType < 16 && (SyncItems >> itemType) & 1; }
};

// Bits of SyncItems (the TItemType values the run looks at).
namespace SyncItemBit {
constexpr int Contact = 0;
constexpr int Note = 2;
constexpr int Task = 3;
constexpr int ToDo = 4;
constexpr int Message = 7;
constexpr int PassEntry = 10;
}  // namespace SyncItemBit

}  // namespace kivo
