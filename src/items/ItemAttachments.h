#pragma once
// What an item needs from its attachment list. The attachment list of the kinds that have
// attachments derives from this; the item owns it and creates it through its list on first use
// (TKivoItemList::CreateAttachmentList).
//
// Errors: EDatabaseError from the SQL. Thread: the owning list's TDB thread.

namespace kivo {

class TItemAttachments {
public:
    virtual ~TItemAttachments() = default;
    virtual int Count() const = 0;
    virtual void Clear() = 0;
    // Becomes a copy of another item's attachment list (the copy belongs to this list's item).
    virtual void AssignFrom(const TItemAttachments& source) = 0;
    // Reads the item's attachments; with loadData also their contents.
    virtual void Load(bool loadData) = 0;
    // Writes what changed, in write transaction 1 (started and committed here unless inTransaction).
    virtual void Store(bool inTransaction) = 0;
};

}  // namespace kivo
