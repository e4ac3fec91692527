/*
 * Fills the list from AttachmentFullView and stores or deletes the rows behind its entries.
 * Loading by owner, by owner kind or as a whole only hands a filter to loadWhere, while loading by
 * a text of IDs runs one query per ID. Each load clears the list before adding entries, so
 * pointers obtained earlier must not be used afterwards. Delete and Store open their transaction
 * first and commit after their last statement, so an exception from a statement skips the commit.
 */
#include "items/TAttachmentList.h"

#include "db/DatabaseError.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/AttachmentFileName.h"
#include "items/IdList.h"
#include "shell/Status.h"

namespace kivo {

TAttachmentList::TAttachmentList(TDB& db, int64_t idParent) : FDB(&db), FidParent(idParent) {}

TAttachment* TAttachmentList::AddNew() {
    return FItems.Add(std::make_unique<TAttachment>(*this));
}

int TAttachmentList::IndexOfItem(int64_t ID) const {
    for (int i = Count() - 1; i >= 0; --i)
        if (Get(i)->idAttachment() == ID)
            return i;
    return -1;
}

TAttachment* TAttachmentList::FindItem(int64_t ID) const {
    const int index = IndexOfItem(ID);
    return index >= 0 ? Get(index) : nullptr;
}

int TAttachmentList::IndexOfItem(const QString& fileName) const {
    for (int i = Count() - 1; i >= 0; --i) {
        const TAttachmentNameParts parts = SplitStoredAttachmentName(Get(i)->StoredName());
        if (parts.FileName == fileName || parts.CID == fileName)
            return i;
    }
    return -1;
}

int TAttachmentList::RealAttachmentsCount() const {
    int count = 0;
    for (int i = 0; i < Count(); ++i)
        if (Get(i)->CID().isEmpty())
            ++count;
    return count;
}

TAttachment* TAttachmentList::GetInviteFor(const QString& email) const {
    for (int i = 0; i < Count(); ++i)
        if (Get(i)->IsInviteFor(email))
            return Get(i);
    return nullptr;
}

// The row goes first and the entry last: when the statement throws, the attachment is still in the
// list, and namingAttachment can still use it for the error. The pointer is dead after
// FItems.Delete.
void TAttachmentList::Delete(int index, bool InTransaction) {
    TAttachment* attachment = Get(index);
    TOwnTransaction transaction(*FDB, InTransaction);
    StatementHold statement = FDB->PrepareWriteSQL(1, TAttachment::DeclaredRow().DeleteSQL());
    statement->SetInt64(0, attachment->idAttachment());
    try {
        statement->ExecQuery();
    } catch (const EDatabaseError& error) {
        throw attachment->namingAttachment(error);
    }
    transaction.commit();
    FItems.Delete(index);
}

void TAttachmentList::DeleteItem(int64_t idItem, bool InTransaction) {
    const int index = IndexOfItem(idItem);
    if (index >= 0)
        Delete(index, InTransaction);
}

void TAttachmentList::Assign(const TAttachmentList& source) {
    // Clear would free the very entries that are about to be copied.
    if (&source == this)
        return;
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        AddNew()->Assign(*source.Get(i), /*FullCopy=*/false);
}

void TAttachmentList::loadWhere(const QString& filter, const std::function<void(TSQL&)>& bind, bool withData) {
    Clear();
    // Data is appended after the declared columns, so those keep their positions whether or not
    // the bytes are read.
    QString sql = QStringLiteral("select ") + TAttachment::DeclaredRow().SelectList() +
                  (withData ? QStringLiteral(",Data") : QString()) + QStringLiteral(" from AttachmentFullView");
    if (!filter.isEmpty())
        sql += QStringLiteral(" where ") + filter;
    TSQL* query = FDB->PrepareReadSQL(sql);
    TSQLCloser closer(query);
    // LoadAll passes an empty function because its filter has no parameters; calling an empty
    // std::function would throw.
    if (bind)
        bind(*query);
    query->ExecQuery();
    for (; !query->Eof(); query->Next())
        AddNew()->LoadFromQuery(*query, withData);
}

void TAttachmentList::Load(bool LoadData) {
    loadWhere(
        QStringLiteral("idParent=:P0"), [this](TSQL& query) { query.SetInt64(0, FidParent); }, LoadData);
}

void TAttachmentList::Load(TItemType ownerKind) {
    loadWhere(
        QStringLiteral("ItemType=:P0 and Status=0"), [ownerKind](TSQL& query) { query.SetInteger(0, ownerKind); },
        /*withData=*/false);
}

void TAttachmentList::Load(const QString& IDs) {
    // Parsing comes before Clear, so a refused text leaves the present entries in place.
    const std::vector<int64_t> ids = ParseIdList(IDs);  // refuses anything but integers
    Clear();
    const QString sql = QStringLiteral("select ") + TAttachment::DeclaredRow().SelectList() +
                        QStringLiteral(" from AttachmentFullView where idAttachment=:P0");
    // The entries follow the order of the parsed IDs, not an order chosen by the database.
    for (int64_t id : ids) {
        TSQL* query = FDB->PrepareReadSQL(sql);
        TSQLCloser closer(query);
        query->SetInt64(0, id);
        query->ExecQuery();
        if (!query->Eof())
            AddNew()->LoadFromQuery(*query, /*withData=*/false);
    }
}

void TAttachmentList::LoadAll(bool IncludeDeleted) {
    loadWhere(IncludeDeleted ? QString() : QStringLiteral("Status=0"), {}, /*withData=*/false);
}

void TAttachmentList::Store(bool InTransaction, bool ShowStatus) {
    if (Empty())
        return;
    if (ShowStatus)
        StatusNextStep();
    TOwnTransaction transaction(*FDB, InTransaction);
    for (int i = 0; i < Count(); ++i) {
        // The index runs up to Count() - 1: three attachments report 0, 1 and 2 against an end
        // value of 2.
        if (ShowStatus)
            StatusProgress(i, Count() - 1);
        // The transaction opened above covers the whole loop, so the attachments must not commit
        // one by one.
        Get(i)->Store(/*InTransaction=*/true);
    }
    transaction.commit();
}

}  // namespace kivo
