#pragma once
// TAttachment: one row of "Attachments": a file an item carries (contacts and groups, notes, tasks,
// to-dos, password entries and groups, messages, mail identities, or a user: owner = -idUser).
//
// Name: the attachment keeps FILENAME as stored, byte for byte (StoredName); FileName and CID are
// its parts (items/AttachmentFileName.h: the Content-ID form of embedded mail pictures and the
// folder part of a linked file). A linked file holds no bytes of its own: its name names a file on
// the machine that stored it. Nothing here opens, examines or runs a file a name from a database
// names, except LinkedFileSize, which the synchroniser never calls; files are read and written
// only at paths the caller gives (LoadDataFromFile, StoreFromFile, StoreToFile, where a name from
// the database gives only the last path component, never ".." and never over an existing file).
//
// Data: loaded on demand. A load reads the name, the owner and the stored size (64-bit); the bytes
// come with Data() on first use, or move between the database and a device or another
// attachment in pieces of bounded size (StoreDataToStream, StoreDataToAttachment,
// StoreDataFromStream, StoreFromFile, StoreToFile), both field ciphers applied as for a whole
// value (db/BlobStream.h). A copy of an attachment whose bytes were not loaded takes them from
// the source's row when it is stored; a change of the name only never touches the stored bytes.
//
// Change tracking: the setters change nothing when the value is equal; otherwise they stamp
// LastChanged with now and set Modified (ChangeTracked). SetLastChanged assigns without stamping
// (a copy keeps its source's time). The store writes LastChanged as held.
//
// Ownership: belongs to one TAttachmentList (List), which creates and frees it. Errors:
// EDatabaseError from the SQL (NORIGHTS from the owner's write check, a name longer than the
// column); a failing store names the attachment; EKivoError for a file that cannot be opened or
// written; EAttachmentFileName; EKivoCancelled from a progress callback. A store that fails
// leaves Modified set. Thread: the list's TDB thread.

#include "db/BlobStream.h"
#include "db/RowDeclaration.h"
#include "items/ChangeTracked.h"
#include "items/ItemTypes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QIODevice;

namespace kivo {

class TAttachmentList;
class TDB;
class TSQL;
class EDatabaseError;

class TAttachment : public ChangeTracked<TAttachment> {
public:
    // A new attachment of `list`: a new ID of kind itAttachment, the list's owner, LastChanged now,
    // Modified, no data.
    explicit TAttachment(TAttachmentList& list);
    TAttachment(const TAttachment&) = delete;
    TAttachment& operator=(const TAttachment&) = delete;

    TAttachmentList& List() const { return *FList; }
    TDB& DB() const;

    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    int64_t idAttachment() const { return FidAttachment; }
    // Plain: a copy that keeps its source's ID (FullCopy) or an ID the caller knows to be free.
    void SetidAttachment(int64_t value);
    // The owner as read or set; on store the list's owner wins when the list has one.
    int64_t idParent() const { return FidParent; }
    void SetidParent(int64_t value) { ChangeContent(FidParent, value); }
    double LastChanged() const { return FLastChanged; }
    // Assigns without stamping; marks Modified when the value differs.
    void SetLastChanged(double value);

    // FILENAME as stored, and its parts.
    const QByteArray& StoredName() const { return FStoredName; }
    void SetStoredName(const QByteArray& value) { ChangeContent(FStoredName, value); }
    QString FileName() const;
    QString CID() const;
    void SetFileName(const QString& value);
    void SetCID(const QString& value);
    // The name names a file on the disk of the machine that stored it.
    bool IsLinkedFile() const;
    // The size of that file on this machine's disk, 0 when it cannot be read. Examines a path that
    // came from a database: for the user's own look at an attachment, never during a sync.
    int64_t LinkedFileSize() const;

    // The bytes: those in memory when loaded, else the stored length as read (0 for none).
    int64_t Size() const;
    bool DataLoaded() const { return FData.has_value(); }
    // The bytes, read from the database on first use (empty when there is no row or no data).
    const QByteArray& Data();
    // Replaces the bytes in memory.
    void SetData(const QByteArray& value);

    // Known to have a row: read from the database, written by a store, or found by asking
    // AttachmentNameView. An attachment that still has the ID drawn for it has no row unless it
    // wrote one itself: no query then.
    bool IsStored();

    // A calendar invitation to `email`: a calendar file (".ics", ".ical", ".ifb", ".icalendar",
    // ".vcs") whose text, continuation lines joined, has a line starting "METHOD:REQUEST" and an
    // "ATTENDEE" line that names `email` (compared without regard to case).
    bool IsInviteFor(const QString& email);

    // Name, Content-ID, the bytes (when the source holds them, else the source's row as the place
    // to take them from when this one is stored) and the size; Modified. With FullCopy also the ID
    // and the source's Modified.
    void Assign(const TAttachment& source, bool FullCopy);

    // The bytes from a device's current position to its end, into memory; Modified.
    void LoadDataFromStream(QIODevice& stream);
    // FileName := the file part of `path`, the bytes from the file into memory.
    void LoadDataFromFile(const QString& path);

    // The bytes onto `stream`: those in memory, else the stored ones in pieces (nothing without a
    // row). The bytes written.
    int64_t StoreDataToStream(QIODevice& stream, const TBlobProgress& progress = {});
    // Writes `target` (insert or update, in its own list's database) with this attachment's bytes:
    // from memory, else streamed from this attachment's row in pieces (NULL when this one has no
    // row or no data). The target's name, owner and LastChanged are its own.
    void StoreDataToAttachment(TAttachment& target, bool InTransaction, const TBlobProgress& progress = {});
    // Writes the bytes into a file: `path` itself, or, when `path` is a folder (it exists as one or
    // ends with a separator), a new file in it named by FileNameForWriting(FileName), never over an
    // existing file. A file written as a whole replaces `path` only when complete. The path written.
    QString StoreToFile(const QString& path, const TBlobProgress& progress = {});
    // FileName := the file part of `path`, LastChanged := now, the file's bytes streamed into the
    // row (inserted when not stored), in a transaction of its own.
    void StoreFromFile(const QString& path, const TBlobProgress& progress = {});
    // LastChanged := now and the device's bytes from its position streamed into the row (inserted
    // when not stored); the bytes in memory are dropped.
    void StoreDataFromStream(QIODevice& stream, bool InTransaction, const TBlobProgress& progress = {});

    // Writes a modified attachment: update when stored (without the data column when the bytes
    // were never loaded or given), else insert; write transaction 1, started and committed here
    // unless InTransaction.
    void Store(bool InTransaction, const TBlobProgress& progress = {});

    // What the full view tells about the owner: its kind (-1 for a user's own attachment), its
    // editor, its write mask and its status (0 live, 1 in the trash).
    int OwnerKind() const { return FOwnerKind; }
    int32_t OwnerEditor() const { return FOwnerEditor; }
    TAccessMask OwnerWriteAccess() const { return FOwnerWriteAccess; }
    int OwnerStatus() const { return FOwnerStatus; }

    // "attachment <ID> "<name>"" with control characters replaced, for messages.
    QString DescribeForError() const;

    // The declaration of the rows of "Attachments": the ID (the key), the owner, the change time,
    // the stored name and the data (loaded as its length), then what the full view adds about the
    // owner (read only).
    static const RowDeclaration<TAttachment>& DeclaredRow();
    // Reads a row over DeclaredRow's select list; with `withData` the data follows as one more
    // column.
    void LoadFromQuery(const TSQL& query, bool withData);

private:
    friend class ChangeTracked<TAttachment>;
    friend class TAttachmentList;
    void MarkChanged();
    // Where bytes that were not loaded come from when a copy is stored.
    struct TDataOrigin {
        TDB* db = nullptr;
        int64_t idAttachment = 0;
    };
    // The owner written: the list's, else the attachment's own.
    int64_t OwnerForStore() const;
    // The row written with the data column given by `bindData` (which binds parameter `param` of
    // the statement), or without it when `bindData` is empty and the row exists.
    void writeRow(bool InTransaction, const std::function<void(TSQL& statement, int param)>& bindData);
    EDatabaseError namingAttachment(const EDatabaseError& error) const;

    TAttachmentList* FList;
    bool FModified = true;
    int64_t FidAttachment = 0;
    int64_t FidParent = 0;
    double FLastChanged = 0;
    QByteArray FStoredName;
    std::optional<QByteArray> FData;
    TDataOrigin FDataFrom;
    int64_t FStoredSize = 0;
    int FOwnerKind = -1;
    int32_t FOwnerEditor = 0;
    TAccessMask FOwnerWriteAccess = 0;
    int FOwnerStatus = 0;
    bool FIsStored = false;
    int64_t FDrawnID = 0;
    RowNulls FRowNulls;
};

}  // namespace kivo
