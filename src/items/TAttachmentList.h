#pragma once
// TAttachmentList: the attachments of one owner (an item's list, made on first use by
// TKivoItemList::CreateAttachmentList) or a selection of attachments of many owners (idParent 0:
// all attachments of one owner kind, of some IDs, or all of them), read through
// AttachmentFullView: the attachments whose owner the connected user may read. An owner kind
// needs no class of its own here: the list works by the owner's kind and ID, so kinds plug in by
// handing their items' IDs.
//
// Loads clear the list first and read names, owners and sizes; bytes come on demand
// (TAttachment::Data) or in pieces (db/BlobStream.h). Writes go through AttachmentEditView, where
// the database checks the owner's write rights.
//
// Ownership: owns its attachments; Delete, DeleteItem and Clear free them. Lookups search from the
// last entry. Errors: EDatabaseError from the SQL; EKivoError for an ID list holding anything but
// integers (refused before any SQL runs). Thread: the TDB's thread.

#include "items/ItemTypes.h"
#include "items/OwningList.h"
#include "items/TAttachment.h"

#include <QString>
#include <cstdint>

namespace kivo {

class TDB;

// Kinds whose items carry attachments.
inline constexpr bool HasAttachments(TItemType kind) {
    return kind == itContact || kind == itContGroup || kind == itNote || kind == itTask || kind == itToDo ||
           kind == itMessage || kind == itPassEntry || kind == itPassGroup || kind == itMailIdentity;
}

class TAttachmentList {
public:
    // The attachments of owner `idParent` (0: of several owners).
    explicit TAttachmentList(TDB& db, int64_t idParent = 0);
    TAttachmentList(const TAttachmentList&) = delete;
    TAttachmentList& operator=(const TAttachmentList&) = delete;

    TDB& DB() const { return *FDB; }
    int64_t idParent() const { return FidParent; }
    // The owner got another ID (an item copied under its source's ID): its attachments follow.
    void SetidParent(int64_t value) { FidParent = value; }

    int Count() const { return FItems.Count(); }
    bool Empty() const { return FItems.Empty(); }
    TAttachment* Get(int index) const { return FItems.Get(index); }
    TAttachment* operator[](int index) const { return Get(index); }
    // A new attachment of this list's owner, appended.
    TAttachment* AddNew();
    // Frees every attachment of the list (the database is not touched).
    void Clear() { FItems.Clear(); }

    int IndexOfItem(int64_t ID) const;
    TAttachment* FindItem(int64_t ID) const;
    // The last attachment whose file name or Content-ID equals `fileName` exactly, or -1.
    int IndexOfItem(const QString& fileName) const;
    // The attachments without Content-ID (pictures embedded in a mail body are not counted).
    int RealAttachmentsCount() const;
    // The first attachment that is an invitation to `email`, or nothing.
    TAttachment* GetInviteFor(const QString& email) const;

    // Deletes the attachment's row ("delete from AttachmentEditView where idAttachment=:P0") and
    // frees it; in write transaction 1 (started and committed here unless InTransaction).
    void Delete(int index, bool InTransaction);
    // The same by ID; nothing when it is not in the list.
    void DeleteItem(int64_t idItem, bool InTransaction);

    // Clears, then adds a copy of each of `source`'s attachments (new IDs, this list's owner);
    // bytes that the source did not load are taken from its rows when the copies are stored.
    void Assign(const TAttachmentList& source);

    // The owner's attachments; with LoadData their bytes too.
    void Load(bool LoadData);
    // The attachments of every live owner of one kind (owner status 0), without their bytes.
    void Load(TItemType ownerKind);
    // The attachments whose IDs the comma-separated text lists; IDs without a row are skipped.
    void Load(const QString& IDs);
    // Every attachment the connected user may read; unless IncludeDeleted only those of live owners.
    void LoadAll(bool IncludeDeleted);

    // Writes every modified attachment in one write transaction 1 (unless InTransaction); with
    // ShowStatus the progress status advances one step and shows the attachment being written.
    void Store(bool InTransaction, bool ShowStatus = false);

private:
    // Clears, then reads every row of "select <list> from AttachmentFullView[ where <filter>]",
    // `bind` binding the filter's parameters.
    void loadWhere(const QString& filter, const std::function<void(TSQL&)>& bind, bool withData);

    TDB* FDB;
    int64_t FidParent;
    OwningList<TAttachment> FItems;
};

}  // namespace kivo
