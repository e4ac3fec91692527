#pragma once
// The kinds of stored items, the set of kinds, the access masks and the status derived from them,
// and the per-kind names (columns and views) the item lists and the sync engine work with.
//
// Pure data; thread-safe.

#include <QString>
#include <cstdint>
#include <initializer_list>

namespace kivo {

// The value of each kind is stored in databases (top byte of item IDs, "SyncItems" bits): never
// reorder.
enum TItemType : uint8_t {
    itContact = 0,
    itContGroup = 1,
    itNote = 2,
    itTask = 3,
    itToDo = 4,
    itAttachment = 5,
    itNoteTab = 6,
    itMessage = 7,
    itMailFolder = 8,
    itMailAccount = 9,
    itPassEntry = 10,
    itPassGroup = 11,
    itNoteTree = 12,
    itToDoList = 13,
    itMailIdentity = 14,
    itSMTPServer = 15,
};
inline constexpr int kItemTypeCount = 16;

inline constexpr bool IsKnownItemType(int value) {
    return value >= 0 && value < kItemTypeCount;
}

// A set of kinds kept as a 16-bit integer, bit n for kind n (the form the settings and the
// thread parameters store).
class TItemTypes {
public:
    constexpr TItemTypes() = default;
    constexpr explicit TItemTypes(uint16_t bits) : bits_(bits) {}
    constexpr TItemTypes(std::initializer_list<TItemType> kinds) {
        for (TItemType kind : kinds)
            bits_ = uint16_t(bits_ | (1u << kind));
    }
    constexpr bool Contains(TItemType kind) const { return IsKnownItemType(kind) && (bits_ >> kind) & 1u; }
    constexpr void Include(TItemType kind) {
        if (IsKnownItemType(kind))
            bits_ = uint16_t(bits_ | (1u << kind));
    }
    constexpr void Exclude(TItemType kind) {
        if (IsKnownItemType(kind))
            bits_ = uint16_t(bits_ & ~(1u << kind));
    }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr uint16_t Bits() const { return bits_; }
    constexpr bool operator==(const TItemTypes&) const = default;

private:
    uint16_t bits_ = 0;
};

// Access masks: one bit per database user. All bits set means every user; a read mask of 0 makes
// an item private (its editor and full-access users still see it).
using TAccessMask = uint64_t;
inline constexpr TAccessMask kAllAccess = ~TAccessMask(0);

enum TItemStatus : uint8_t { isPublic = 0, isPrivate = 1, isCustom = 2 };

inline constexpr TItemStatus StatusOfReadAccess(TAccessMask readAccess) {
    return readAccess == 0 ? isPrivate : readAccess == kAllAccess ? isPublic : isCustom;
}

// The names each kind's SQL is built from. An empty text means the kind has none.
struct TItemKindInfo {
    QString LinkWord = {};      // word in item links ("tasks")
    QString IdColumn = {};      // "idTask"
    QString ParentColumn = {};  // "idParent"
    QString EditView = {};      // updatable view of the rows the user may see (existence, delete,
                                // trash, and what the kind's list writes)
    QString FullView = {};      // load table of the kind's list, with the alias its load columns need
    QString InfoView = {};      // the sync records' item information table
    QString LoadFields = {};    // load columns of a kind without a class of its own yet; a kind's
                                // class declares its row instead (TKivoItem::Row)
};

// The names of a kind; an unknown value gives a record of empty texts.
const TItemKindInfo& ItemKindInfo(TItemType kind);

// A short English name of the kind ("task", "contact group") for error messages.
QString ItemTypeName(TItemType kind);

// Kinds whose items form a tree inside their list and whose deletes take the subtree along.
inline constexpr bool IsTreeKind(TItemType kind) {
    return kind == itContGroup || kind == itNote || kind == itToDo || kind == itMailFolder || kind == itPassGroup;
}

// Kinds whose new items get a display index (the list's count) when created.
inline constexpr bool HasDisplayIndex(TItemType kind) {
    return kind == itContGroup || kind == itNote || kind == itToDo || kind == itNoteTab || kind == itMailFolder ||
           kind == itPassGroup || kind == itNoteTree || kind == itToDoList;
}

}  // namespace kivo
