#pragma once
// TContact: a contact of the address book, or a collected address (a contact gathered from mail,
// kept apart by its list). Its content is the values of the contact field definitions of its list
// (TContactList::Fields), the notes, a picture and tags. Contact groups (TContactGroup) are
// contacts of their own table with their own definitions.
//
// Values are held by field ID in their stored form (FieldValues.h): a date is its day number, so a
// copy never passes through a date format. What a user sees (Field, FieldByID) and types
// (SetField, SetFieldByID) is made from and read into that form. Values of definitions the list
// does not know or has disabled are kept and written back (never dropped by a store).
//
// Subject: derived from the name fields whenever one of them changes: fields 1 and 2 joined by a
// blank, or field 21 when both are empty; a group's is its field 80. The database column holds
// 200 bytes: the written Subject is cut there at a UTF-8 character boundary, while the name fields
// keep their full text.
//
// Notes (field 99): held as formatted text (NotesHTML) with full links; the field's plain value is
// that text without tags. Stored inside the field data with its links as link IDs.
//
// Picture: the image file's bytes, read from the database on first use. Written as it is unless
// the store rule of ContactPicture.h converts it; bytes that cannot be decoded are kept and the
// outcome is noted (PictureHandling), never raised.
//
// Anniversary tasks: a date field whose definition names a task category (TaskCategory not -1)
// keeps one yearly all-day task per contact in the same database (ContactAnniversaries.h). Store
// brings them up to date for every date field whose value changed, and for all date fields when
// the name changed (their titles show it); a field without a date, or without a category, loses
// its tasks.
//
// Change tracking as for every item (TKivoItem); a picture change stamps the contact and is
// written by StorePicture. Setters of a network-read-only contact change nothing.
//
// Ownership: belongs to its TContactList. Errors: EDatabaseError from the SQL, EFieldValueTooLong
// for a value longer than 65535 bytes. Thread: the list's TDB thread.

#include "items/ContactPicture.h"
#include "items/FieldValues.h"
#include "items/TKivoItem.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <set>

namespace kivo {

class TContactField;
class TContactFieldList;
class TContactList;

class TContact : public TKivoItem {
public:
    explicit TContact(TContactList& list);
    ~TContact() override;

    // ---- TKivoItem ----
    // Subject, a line break and field 21, trimmed.
    QString GetShortText() const override;
    // Reads a row of the list's load columns; the contact counts as stored and unchanged.
    void LoadFromQuery(TSQL& query) override;
    // Every enabled value in definition order, one per line; an address as its non-empty lines.
    QString GetFullText() const override;
    // The item store protocol (record, links, user data, picture, attachments, and a group's
    // members), then the anniversary tasks of the date fields that need it, all in one write
    // transaction 1 (unless InTransaction).
    void Store(bool InTransaction) override;

    // Copies `contact` (of this or another database): the values of its enabled definitions by
    // ID, adding definitions this list lacks (built-in ones by ID, user ones by name and type; an
    // address as a whole) where the right allows, the notes, the group names, the picture and the
    // shared item part (TKivoItem::Assign). The values this list shows are cleared first, so every
    // copied value counts as a change: the copy ends Modified and stamped even when nothing
    // differed. With FullCopy also the picture's change flag. Nothing on a network-read-only
    // contact unless FullCopy.
    virtual void Assign(const TContact& contact, bool FullCopy);

    // ---- Values ----
    TContactList& List() const;
    TContactFieldList& FieldList() const;
    // The value of the definition at `index` as shown ("" outside the enabled definitions).
    QString Field(int index) const;
    // The value of the definition with this ID as shown, and the read-only values 90 (group
    // names), 92 (attachment names), 93 (created), 94 (last changed) and 95 (tags).
    QString FieldByID(int32_t idField);
    // Sets a value as typed. By index: the enabled definition at that position. By ID: 99 sets the
    // notes as plain text; an unknown ID is ignored; a disabled definition is enabled first
    // (where the right allows) unless the value is empty. Stamps when the stored form changes.
    void SetField(int index, const QString& value);
    void SetFieldByID(int32_t idField, const QString& value);
    // Sets a value in its stored form (a copy): the same rules as SetFieldByID.
    void SetStoredField(int32_t idField, const QString& stored);
    // The stored form of a value ("" when it has none).
    QString StoredField(int32_t idField) const { return FFields.Get(idField); }
    const TFieldValues& FieldValues() const { return FFields; }
    // Splits a full name: without a blank it is field 1; otherwise field 1 is the text before the
    // second blank (or the only one) and field 2 the text after it. Blanks around it are ignored.
    void SetFullName(const QString& value);
    QString FullName() const { return FSubject; }

    // True when every value this contact shows equals the value `contact` shows for the same
    // definition ID (exact text). Definitions only `contact`'s list has are not compared.
    bool IsEqual(TContact& contact);
    // No value shown, no attachment names, no picture.
    bool IsEmpty();
    // The values the last Assign could not carry because this database refused to add their
    // definitions.
    int DroppedFieldValues() const { return FDroppedFieldValues; }

    // ---- Notes ----
    // The notes as formatted text with full links.
    QString NotesHTML();
    void SetNotesHTML(const QString& value);

    // ---- Picture ----
    bool HasPicture() const { return FHasPicture; }
    // The picture's bytes ("" for none), read on first use.
    const QByteArray& Picture();
    // Replaces the picture (an empty value removes it); stamps when the bytes differ.
    void SetPicture(const QByteArray& value);
    bool PictureChanged() const { return FPictureChanged; }
    // Writes a changed picture (converted as ContactPicture.h says) with the change time, in write
    // transaction 1 (started and committed here unless InTransaction).
    void StorePicture(bool InTransaction);
    // How the last written picture was handled (None before any).
    TPictureHandling PictureHandling() const { return FPictureHandling; }

    // ---- Groups ----
    // The names of the groups the contact belongs to, joined by ", " (filled on demand).
    const QString& GroupNames() const { return FGroupNames; }
    void SetGroupNamesText(const QString& value) { FGroupNames = value; }
    // Reads the names of the visible groups that have this contact as a member.
    void UpdateGroupNames();

    // ---- Change state ----
    bool SubjectChanged() const { return FSubjectChanged; }
    // The date fields whose value changed since the last store.
    const std::set<int32_t>& DateFieldChanged() const { return FDateFieldChanged; }

    // The declaration of contact rows; those of collected addresses also write "CollAdr" 1 (an
    // update of an address-book row leaves the flag).
    static const ItemRow& DeclaredRow(bool CollectedAdr);

protected:
    // Groups: the kind of their table.
    TContact(TContactList& list, TItemType tableKind);

    // The columns contacts and groups share besides the access masks: Created, LastChanged, the
    // subject (the column holds 200 bytes: it is cut there at a character boundary), the field
    // data with the notes in it, whether there is a picture (the picture itself is read on first
    // use and written with its change time alone), the editor and the tags.
    static ItemRowPart ContactColumns();
    // "CollAdr" 1, written by the lists of collected addresses.
    static ItemRowEntry CollectedColumn();

    void OnRecordWritten(bool isNew) override;
    bool HasKindChanges() const override;
    void StoreDependents(bool InTransaction) override;

    // Whether the record was written by the store running now (set by OnRecordWritten).
    bool RecordWritten() const { return FRecordWritten; }
    // Derives the subject from the name fields (SubjectChanged when it differs).
    virtual void UpdateSubject();

    TFieldValues FFields;
    QString FNotesHTML;
    bool FNotesHTMLLinksLoaded = true;
    bool FSubjectChanged = false;

private:
    // Puts a stored value for a definition (the change protocol, subject and date tracking).
    void ChangeField(const TContactField& field, const QString& stored);
    // The enabled definition with this ID, enabling a disabled one for a non-empty value.
    const TContactField* DefinitionForValue(int32_t idField, const QString& stored);
    // The field data as written: the values with the notes (links collapsed) in place.
    QByteArray FieldDataToWrite();
    // The anniversary tasks of the changed date fields (see the header comment).
    void StoreDateFields();
    void MarkPictureChanged();
    // Writes the changed picture as the store rule says, in the caller's write transaction 1; the
    // change flag is cleared by TakeWrittenPicture once the write is lasting.
    void WritePicture();
    void TakeWrittenPicture();

    bool FHasPicture = false;
    bool FPictureLoaded = true;
    QByteArray FPicture;
    bool FPictureChanged = false;
    TPictureHandling FPictureHandling = TPictureHandling::None;
    std::optional<TStoredPicture> FWrittenPicture;  // written by the store running now
    QString FGroupNames;
    std::set<int32_t> FDateFieldChanged;
    int FDroppedFieldValues = 0;
    bool FRecordWritten = false;
    bool FRecordInserted = false;  // the record written by the store running now is a new row
};

// The first `maxBytes` bytes of the UTF-8 form of `text`, never ending inside a character.
QByteArray Utf8Prefix(const QString& text, int maxBytes);

}  // namespace kivo
