#pragma once
// TKivoItem: the base of every stored item the synchroniser compares and copies (contacts and
// groups, notes, note tabs and note trees, tasks, to-dos and to-do lists, password entries and
// groups, messages, mail folders). It holds what all of them share: the 64-bit ID, the parent,
// the access masks and the status derived from them, the change flags and time stamps, tags, the
// link table, the attachment list, and the generic store protocol.
//
// Ownership: an item belongs to exactly one TKivoItemList (its List), which creates it (AddNew),
// owns and frees it. The item owns its link table and attachment list.
//
// Change tracking: a content setter goes through ChangeContent (items/ChangeTracked.h): nothing
// when the item is network-read-only or the value does not really change; otherwise the list's
// before-change hook, the assignment, LastChanged stamped with the current local time, Modified. Per-user display
// values (Index, expanded state, selection) set UserDataModified instead and stamp nothing. SetLastChanged assigns
// without stamping: this is how a copy receives its source's change time.
//
// Rights: the read-only tests use the connected user's rights of the list's database
// (TKivoItemList::Rights), never the process-wide copy. Whether private items take part is the
// caller's option (CanExport), never read from the settings here.
//
// Concurrent edits: in a list that guards them (TKivoItemList::SetGuardsConcurrentEdits, the sync's
// lists) an item read from its table is updated only while its row still carries the change time
// it was loaded with. A row another connection changed since is left as that connection wrote it:
// the store writes nothing of the item (nor its dependents), keeps its change flags and sets
// ChangedElsewhere; the caller decides what that means. A deletion through such a list asks the
// same (TKivoItemList::DeleteLoadedItems).
//
// Errors: database failures propagate as EDatabaseError; a failing write during Store names the
// item in its message. A transaction that Store started itself is rolled back before the error
// leaves; a transaction of the caller is left to the caller. A store that fails leaves the change
// flags as they were, so that a later store writes everything again. Thread: the list's TDB thread only.

#include "db/RowDeclaration.h"
#include "items/ChangeTracked.h"
#include "items/ItemAttachments.h"
#include "items/ItemLinks.h"
#include "items/ItemTypes.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <memory>

namespace kivo {

class EDatabaseError;
class TDB;
class TSQL;
class TKivoItem;
class TKivoItemList;
struct TUserRights;

// The row declarations of items (db/RowDeclaration.h): every item kind declares its columns once,
// over TKivoItem.
using ItemRow = RowDeclaration<TKivoItem>;
using ItemRowPart = RowPart<TKivoItem>;
using ItemRowEntry = RowEntry<TKivoItem>;
using ItemColumn = RowColumns<TKivoItem>;

class TKivoItem : public ChangeTracked<TKivoItem> {
public:
    // A new item of this kind for `list` (not added to it; the kinds' AddNew append): a new ID,
    // Modified, Created and LastChanged now, editor = the connected user. On a server database
    // the masks start at 0 (private and status read-only until the caller assigns masks); on a
    // local file at all bits. Kinds with a display index get the list's count as Index.
    TKivoItem(TKivoItemList& list, TItemType itemType);
    virtual ~TKivoItem();
    TKivoItem(const TKivoItem&) = delete;
    TKivoItem& operator=(const TKivoItem&) = delete;

    // ---- Virtual operations, in the order every kind knows them ----
    // The parent item's ID (note tabs answer their note's).
    virtual int64_t GetidParent() const { return FidParent; }
    virtual QString GetShortText() const { return FSubject; }
    // Re-keys the list's ID index; no stamp.
    virtual void SetidItem(int64_t value);
    // isPrivate: read mask 0; isPublic: all bits; isCustom: nothing. Write mask untouched.
    virtual void SetStatus(TItemStatus value);
    // Fills the item from the current row of a query over its row's select list (Row) and clears
    // the change flags; the columns that were NULL are remembered, so that a store writes them as
    // NULL again while they still hold what NULL reads as.
    virtual void LoadFromQuery(TSQL& query);
    // The declaration of the item's row: its list's (TKivoItemList::Row), unless the item's class
    // declares its own (a to-do read into a list of calendar tasks).
    virtual const ItemRow& Row() const;
    // "\" for a root; the parent's path + the parent's subject + "\"; "" when the parent is not loaded.
    virtual QString GetPath() const;
    // All searchable text of the item.
    virtual QString GetFullText() const = 0;
    // Moves the item under another parent of the same list (0 or -1: top level). A parent that
    // is this item or one of its descendants is refused silently. A parent whose status is not
    // public passes its read mask on.
    virtual void SetidParent(int64_t value);
    virtual void DoBeforeChange();
    // Calls the list's OnStore hook; a modified item counts as stored from here on.
    virtual void DoStore();
    virtual void DoDelete();
    // Writes the item when one of its change flags is set, in write transaction 1 (started and
    // committed here unless InTransaction). The base runs the shared protocol:
    //   1. nothing unless Modified, UserDataModified or HasKindChanges(); ChangedElsewhere cleared;
    //   2. when Modified, decide insert (not IsStored) or update, before DoStore sets the flag;
    //   3. DoStore;  4. start transaction 1 unless InTransaction;
    //   5. when Modified: the row's InsertSQL or UpdateSQL (IfUnchangedSQL(Update) in a list that
    //      guards concurrent edits: no row updated ends the store here, see above), every
    //      declared column bound by the declaration (Row), the ID last; execute,
    //      OnRecordWritten, StoreLinks(new), Modified := false;
    //   6. when UserDataModified: the row's UserDataUpdateSQL, and UserDataInsertSQL when no row
    //      was touched; UserDataModified := false;
    //   7. StoreDependents (attachments, then the kind's own);  8. commit unless InTransaction.
    // Kinds with a different flow override it.
    virtual void Store(bool InTransaction);

    // ---- Shared non-virtual operations ----
    // True when idParent is AidParent or the parent (if loaded) has that ancestor.
    bool HasParent(int64_t AidParent) const;
    // True when some item of the list is read-only and has this item among its ancestors.
    bool HasReadOnlyChild() const;
    // True when private items take part (the run's "IncludePrivate" option, handed in by the
    // caller: the item never reads settings) or the item is not private.
    bool CanExport(bool IncludePrivate) const;
    // Copies the shared part of `item` (masks, attachments, tags; with FullCopy also ID, parent,
    // Index, attachment names, Created, LastChanged, editor and the change flags). Kinds call
    // it at the end of their own Assign. Does nothing on a network-read-only item unless FullCopy.
    void Assign(const TKivoItem& item, bool FullCopy);
    // Reads the comma-joined attachment file names from the database.
    void UpdateAttachmentNames();

    // The change time of the row as this item last read or wrote it; known only for an item
    // loaded from its table or stored since.
    bool KnowsStoredChangeTime() const { return FKnowsStoredChangeTime; }
    double StoredChangeTime() const { return FStoredChangeTime; }
    // Binds that change time (NULL when the row holds none) to a guard's parameter
    // ("LastChanged is not distinct from :Pn").
    void BindStoredChangeTime(TSQL& statement, int param) const;
    // The last store or deletion through a list that guards concurrent edits found the row changed
    // by another connection since this item read it, and wrote nothing of the item.
    bool ChangedElsewhere() const { return FChangedElsewhere; }
    // For deletions that found it so (the lists' and the tasks' guarded statements).
    void NoteChangedElsewhere() { FChangedElsewhere = true; }
    // True unless the row, as committed now, carries another change time than the one this item
    // knows (an item that knows none, or whose row is gone, counts as unchanged). Sets
    // ChangedElsewhere when it answers false.
    bool StoredRowUnchanged();

    // Link table. AddLink returns the ID of `link`, adding it with a new ID (unique in the
    // "Links" table and in this item's table, never 0) when it is not yet known.
    int32_t AddLink(const QString& link);
    // The full link of a link ID ("" for 0 or an unknown ID); loads the table when not found.
    QString GetLink(int32_t idLink);
    int GetLinkCount();
    void LoadLinks();
    // The item's link table, or nothing before the first use.
    const TLinkTable* Links() const { return FLinks.get(); }
    TLinkTable& LinksTable();
    // Fills IDs (decimal texts) with the items that link to this item and the items this item
    // links to.
    void GetReferencesItemsID(QStringList& IDs);

    // ---- Properties ----
    TKivoItemList& List() const { return *FList; }
    TDB& DB() const;
    const TUserRights& Rights() const;

    int64_t idItem() const { return FidItem; }
    int64_t idParent() const { return GetidParent(); }
    int32_t idEditor() const { return FidEditor; }
    void SetidEditor(int32_t value) { FidEditor = value; }  // plain, as loads and copies need

    TAccessMask ReadAccess() const { return FReadAccess; }
    TAccessMask WriteAccess() const { return FWriteAccess; }
    // Gives the item this read mask, and the same write mask unless it is status read-only.
    void SetAccess(TAccessMask value);
    // Gives the item both masks at once (a write mask of 0 makes it status read-only): one change,
    // stamped once, and none when both are as they are.
    void SetAccessMasks(TAccessMask readAccess, TAccessMask writeAccess);

    TItemStatus Status() const { return StatusOfReadAccess(FReadAccess); }
    bool StatusReadOnly() const { return FWriteAccess == 0; }
    void SetStatusReadOnly(bool value);
    // The connected user may not change the item (masks, editor, rights of the list's database).
    bool NetworkReadOnly() const;
    bool ReadOnly() const { return StatusReadOnly() && NetworkReadOnly(); }
    // Content setters change nothing on an item the connected user may not change.
    bool AcceptsChange() const { return !NetworkReadOnly(); }

    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    bool UserDataModified() const { return FUserDataModified; }
    void SetUserDataModified(bool value) { FUserDataModified = value; }

    double Created() const { return FCreated; }
    void SetCreated(double value) { FCreated = value; }  // plain
    double LastChanged() const { return FLastChanged; }
    // Assigns without stamping; marks Modified when the value differs.
    void SetLastChanged(double value);
    // Stamps LastChanged with now and sets Modified, without the change hook or read-only test.
    // For dependent objects (reminders, recurrence) whose change is a change of the item.
    void MarkChanged();

    const QString& Subject() const { return FSubject; }
    // The formatted title with its link IDs replaced by the full links (expanded once per load).
    QString SubjectHTML();

    // The parent object when it is loaded in the same list; nothing for a root.
    TKivoItem* Parent() const;
    int Level() const;
    QString Path() const { return GetPath(); }
    QString ShortText() const { return GetShortText(); }
    QString FullText() const { return GetFullText(); }
    // This item's link text (Part of the link format: "kivo://" + database name + kind + ID).
    QString Link() const;

    int32_t Index() const { return FIndex; }
    // The display index as its column (SMALLINT) holds it: a list longer than the column can
    // count puts its later new items at the last index the column holds, after the others.
    int32_t StoredIndex() const { return std::clamp(FIndex, int32_t(-32768), int32_t(32767)); }
    // Display position among siblings: per-user data, no stamp.
    void SetIndex(int32_t value);

    // Tags as shown: every "," followed by a blank.
    QString Tags() const;
    // Tags as stored: comma-separated without blanks.
    const QString& StoredTags() const { return FTags; }
    // Normalises (trim; ";" → ","; ", " → ","; ",," → ",") and stamps when the result differs.
    void SetTags(const QString& value);
    // The normal form SetTags stores.
    static QString NormalizeTags(const QString& value);

    QString AttachmentNames();
    void SetAttNamesLoaded(bool value) { FAttNamesLoaded = value; }
    // The attachment list, created on first use through the list; nothing for kinds without one.
    TItemAttachments* Attachments();

    // The kind of the table the item is read from and written to (given at creation). The kind
    // in the top byte of the ID is not used for that: rows of other programs may carry any.
    TItemType TableKind() const { return FTableKind; }

    // Known to exist in the database; queries the edit view of its table when not yet known. An
    // item that still has the ID drawn for it when it was made has no row unless it wrote one
    // itself (IDs are random 56-bit numbers): no query is needed for it.
    bool IsStored();
    // Known to exist (read from its table or written by a store), without asking the database.
    bool KnownStored() const { return FIsStored; }
    // The item still has the ID drawn for it when it was made (no row of another item, no task,
    // reminder or per-user row can name it unless this item wrote them).
    bool HoldsDrawnID() const { return FidItem == FDrawnID; }
    // Gives a new item, not yet stored, an ID that the caller knows no row of its table holds (a
    // copy keeping its source's ID): it then counts as drawn.
    void TakeFreeID(int64_t value) {
        SetidItem(value);
        FDrawnID = value;
    }

    // "<kind> <ID> "<subject>"", for messages that must say which item failed.
    QString DescribeForError() const;

    // Takes the NULL columns of `source`'s content (an item of the same class, of this database or
    // another): a copy carries a NULL of its source as NULL. The item's per-user columns keep their own.
    void CopyNullsFrom(const TKivoItem& source) { Row().CopyNulls(source, *this); }

protected:
    // ---- Hooks of the load and store protocols ----
    // The kind's own change flags (a changed picture, members, reminders).
    virtual bool HasKindChanges() const { return false; }
    // The item's record was just written (inserted when isNew) by the store running now.
    virtual void OnRecordWritten(bool /*isNew*/) {}
    // Attachments (when the list was created), then the kind's own dependent objects.
    virtual void StoreDependents(bool InTransaction);

    // Content fields change through ChangeContent (ChangeTracked). Per-user display values
    // change through ChangeUserData: assign and set UserDataModified, no stamp.
    template <typename T>
    bool ChangeUserData(T& field, const T& value) {
        if (field == value)
            return false;
        field = value;
        FUserDataModified = true;
        return true;
    }

    // ---- The columns every kind shares, for the kinds' row declarations ----
    // The declaration of the rows of `kind`: the kind's edit view and `userDataView`, its ID
    // column as the key (read into the item's ID, first in the select list), then `parts`.
    static ItemRow DeclareRow(TItemType kind, const QString& userDataView, std::initializer_list<ItemRowPart> parts);
    static ItemRowEntry CreatedColumn();
    static ItemRowEntry LastChangedColumn();
    // Stamped by the database: read only.
    static ItemRowEntry EditorColumn();
    // ReadAccess and WriteAccess.
    static ItemRowPart AccessColumns();
    static ItemRowEntry TagsColumn();
    // The parent column of `kind` (idParent).
    static ItemRowEntry ParentColumn(TItemType kind);

    // Replaces every "kivo://" link target of a formatted text by its link ID (adding the links).
    QString CollapseHTMLLinks(const QString& html);
    // Replaces every link ID target by its full link (targets that are not known IDs stay).
    QString ExpandHTMLLinks(const QString& html);
    // Rewrites the item's rows of "Links" (the old ones are deleted unless isNew) in write
    // transaction 1 of the caller.
    void StoreLinks(bool isNew);
    // Runs `statement` (prepared and bound), re-raising a database error with the item named.
    void ExecuteNamingItem(TSQL& statement);

    // Fields (kinds read and write them directly where their load and copy rules say "plainly").
    int64_t FidItem = 0;
    int32_t FidEditor = 0;
    TAccessMask FReadAccess = kAllAccess;
    TAccessMask FWriteAccess = kAllAccess;
    std::unique_ptr<TLinkTable> FLinks;
    bool FAttNamesLoaded = false;
    TKivoItemList* FList;
    bool FModified = true;
    bool FUserDataModified = false;
    int64_t FidParent = 0;
    double FCreated = 0;
    double FLastChanged = 0;
    QString FSubject;
    QString FSubjectHTML;
    bool FSubjectHTMLLinksLoaded = false;
    int32_t FIndex = 0;
    std::unique_ptr<TItemAttachments> FAttachments;
    QString FAttachmentNames;
    QString FTags;
    bool FIsStored = false;
    RowNulls FRowNulls;  // the columns that were NULL when the item was loaded

private:
    friend class TKivoItemList;
    bool FInList = false;  // kept by the list: the item is one of its entries
    bool FKnowsStoredChangeTime = false;
    double FStoredChangeTime = 0;
    bool FStoredChangeTimeNull = false;
    // Remembers the change time the row holds now (after a load or a store).
    void noteStoredChangeTime();
    bool FChangedElsewhere = false;
    int64_t FDrawnID = 0;  // the ID drawn for this item when it was made
    // The kind of the table the item belongs to: its existence query asks that table.
    TItemType FTableKind;
    // Runs a per-user statement of the item's row.
    void storeUserData(RowStatement which);
    // The error with the item named in its message.
    EDatabaseError namingItem(const EDatabaseError& error) const;
};

}  // namespace kivo
