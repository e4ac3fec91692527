#include "items/TContact.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ContactAnniversaries.h"
#include "items/FieldDataColumns.h"
#include "items/FieldValueForms.h"
#include "items/ItemTime.h"
#include "items/TContactField.h"
#include "items/TContactList.h"
#include "items/TextTags.h"

#include <QLocale>

namespace kivo {

namespace {

constexpr int kSubjectBytes = 200;  // the width of the SUBJECT column

// The read-only values FieldByID answers besides the definitions.
constexpr int32_t kGroupNamesValue = 90;
constexpr int32_t kAttachmentNamesValue = 92;
constexpr int32_t kCreatedValue = 93;
constexpr int32_t kLastChangedValue = 94;
constexpr int32_t kTagsValue = 95;

// The fields whose change makes ChangeField derive the subject again; a further field used by
// UpdateSubject has to be listed here too.
bool isNameField(int32_t idField) {
    return idField == kContactFirstNameField || idField == kContactLastNameField ||
           idField == kContactSecondLineField || idField == kGroupNameField;
}

QString dateTimeText(double value) {
    return value == 0 ? QString() : QLocale::system().toString(DayCountToDateTime(value), QLocale::ShortFormat);
}

}  // namespace

// Cuts at a character boundary, so the result can be shorter than maxBytes. With 199 ASCII letters
// followed by "é" (C3 A9) and a limit of 200, byte 200 is the continuation A9, the cut moves back
// to 199, and the whole "é" is left out.
QByteArray Utf8Prefix(const QString& text, int maxBytes) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype cut = maxBytes;
    // Back up over continuation bytes (10xxxxxx) to the start of the character that would be split.
    while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

TContact::TContact(TContactList& list) : TContact(list, itContact) {}

TContact::TContact(TContactList& list, TItemType tableKind) : TKivoItem(list, tableKind) {}

TContact::~TContact() = default;

TContactList& TContact::List() const {
    return static_cast<TContactList&>(TKivoItem::List());
}

TContactFieldList& TContact::FieldList() const {
    return List().Fields();
}

// ---- Rows ----

void TContact::LoadFromQuery(TSQL& query) {
    TKivoItem::LoadFromQuery(query);  // the row by name (LoadRow), change flags cleared
    FSubjectChanged = false;
    FDateFieldChanged.clear();
    FPicture.clear();
    // LoadRow has just set FHasPicture. Without a picture the empty FPicture is already complete,
    // so Picture() runs no query.
    FPictureLoaded = !FHasPicture;
    FPictureChanged = false;
    FAttNamesLoaded = false;
    FIsStored = true;  // read from its table
}

ItemRowPart TContact::ContactColumns() {
    return {
        CreatedColumn(),
        LastChangedColumn(),
        ItemColumn::Custom<TContact>(
            {"Subject"}, RowRole::Stored,
            [](TContact& contact, ItemColumn::Cells cells) { contact.FSubject = cells[0].AsUTF8String(); },
            [](TContact& contact, ItemColumn::Values values) {
                // The column holds 200 bytes; the name fields keep the whole name.
                values[0].SetUTF8String(QString::fromUtf8(Utf8Prefix(contact.FSubject, kSubjectBytes)));
            }),
        FieldDataEntry<TKivoItem, TContact>(
            kContactFieldsDataBytes,
            [](TContact& contact, const QByteArray& data) {
                // A damaged end of the field data is left out; the records before it stay.
                static_cast<void>(contact.FFields.Read(data));
                // The notes travel inside the field data as formatted text; they are held apart.
                contact.FNotesHTML = contact.FFields.Get(kContactNotesField);
                contact.FFields.Set(kContactNotesField, QString());
                contact.FNotesHTMLLinksLoaded = false;
            },
            [](TContact& contact) { return contact.FieldDataToWrite(); }),
        // Read for whether there is one; written only with its change time (WritePicture).
        ItemColumn::Custom<TContact>(
            {"Picture"}, RowRole::ReadOnly,
            [](TContact& contact, ItemColumn::Cells cells) { contact.FHasPicture = !cells[0].IsNull(); },
            [](TContact& contact, ItemColumn::Values values) {
                if (contact.FWrittenPicture && !contact.FWrittenPicture->Bytes.isEmpty())
                    values[0].SetRawBytes(contact.FWrittenPicture->Bytes);
                else
                    values[0].SetNull();
            }),
        EditorColumn(),
        TagsColumn(),
    };
}

ItemRowEntry TContact::CollectedColumn() {
    return ItemColumn::Custom<TContact>({"CollAdr"}, RowRole::Stored, {},
                                        [](TContact&, ItemColumn::Values values) { values[0].SetInteger(1); });
}

const ItemRow& TContact::DeclaredRow(bool CollectedAdr) {
    static const ItemRow contacts = DeclareRow(itContact, QString(), {ContactColumns(), AccessColumns()});
    static const ItemRow collected =
        DeclareRow(itContact, QString(), {ContactColumns(), AccessColumns(), {CollectedColumn()}});
    return CollectedAdr ? collected : contacts;
}

QByteArray TContact::FieldDataToWrite() {
    const QString notes = NotesHTML();  // full links, before the link table is rebuilt
    LinksTable().Clear();
    TFieldValues values = FFields;
    values.Set(kContactNotesField, CollapseHTMLLinks(notes));
    if (values.IsEmpty())
        return {};
    return values.Write(FieldList(), DescribeForError());
}

void TContact::OnRecordWritten(bool isNew) {
    FRecordWritten = true;
    FRecordInserted = isNew;
}

// ---- Store ----

bool TContact::HasKindChanges() const {
    return FPictureChanged;
}

void TContact::StoreDependents(bool InTransaction) {
    TKivoItem::StoreDependents(InTransaction);  // attachments
    if (FPictureChanged)
        WritePicture();
    // The tasks depend on the name and the dates, whose changes also mark the record as changed,
    // so a store of the picture alone leaves the tasks untouched.
    if (FRecordWritten)
        StoreDateFields();
}

void TContact::Store(bool InTransaction) {
    FRecordWritten = false;
    FRecordInserted = false;
    FWrittenPicture.reset();
    TKivoItem::Store(InTransaction);
    // Everything is written: the change flags follow. (A failure leaves them set for the next store.)
    if (FWrittenPicture)
        TakeWrittenPicture();
    if (FRecordWritten) {
        // The anniversary tasks follow the name and the dates now.
        FSubjectChanged = false;
        FDateFieldChanged.clear();
    }
    FRecordWritten = false;
}

void TContact::StoreDateFields() {
    const TContactFieldList& fields = FieldList();
    // A contact just written as a new row under the ID drawn for it has no tasks yet: there is
    // nothing to delete for a field without a date or without a task category.
    const bool noTasksYet = FRecordInserted && HoldsDrawnID();
    auto store = [this, noTasksYet](const TContactField& field) {
        // A disabled field shows no value: its tasks go.
        const double date = field.IsEnabled() ? StoredValueToDate(FFields.Get(field.idField())) : 0;
        if (noTasksYet && (date == 0 || field.TaskCategory() == -1))
            return;
        StoreAnniversaryTask(*this, field, date);
    };
    if (FSubjectChanged) {
        // Every title shows the name.
        for (int i = 0; i < fields.Count(); ++i)
            if (fields.Get(i)->StoredType() == ftDate)
                store(*fields.Get(i));
        return;
    }
    for (int32_t id : FDateFieldChanged)
        if (const TContactField* field = fields.FindField(id))
            store(*field);
}

// ---- Picture ----

const QByteArray& TContact::Picture() {
    // Reads the column once: a missing row gives an empty picture and still sets FPictureLoaded,
    // so the query is not repeated. The returned reference is to the member and shows later
    // changes of the picture.
    if (!FPictureLoaded) {
        const QString sql =
            QStringLiteral("select Picture from %1 where idContact=:P0").arg(ItemKindInfo(TableKind()).EditView);
        TSQL* query = DB().PrepareReadSQL(sql);
        TSQLCloser closer(query);
        query->SetInt64(0, FidItem);
        query->ExecQuery();
        FPicture = query->Eof() ? QByteArray() : query->AsRawBytes(0);
        FPictureLoaded = true;
    }
    return FPicture;
}

void TContact::MarkPictureChanged() {
    // The picture is written on its own, with the change time (StorePicture).
    FLastChanged = NowDayCount();
    FPictureChanged = true;
}

void TContact::SetPicture(const QByteArray& value) {
    // The order of the tests saves a read: a contact that accepts no change, or an empty value
    // where there is no picture, ends here before Picture() has to fetch the old bytes.
    if (!AcceptsChange() || (value.isEmpty() && !FHasPicture) || value == Picture())
        return;
    DoBeforeChange();
    FPicture = value;
    FPictureLoaded = true;
    FHasPicture = !value.isEmpty();
    MarkPictureChanged();
}

void TContact::WritePicture() {
    // The picture goes with its change time (the record may not be written by this store).
    static const QStringList columns{QStringLiteral("LastChanged"), QStringLiteral("Picture")};
    FWrittenPicture = PictureToStore(Picture());  // what the Picture column's writer binds
    try {
        StatementHold update = DB().PrepareWriteSQL(1, Row().UpdateColumnsSQL(columns));
        Row().WriteColumns(*this, *update, columns);
        ExecuteNamingItem(*update);
    } catch (...) {
        FWrittenPicture.reset();
        throw;
    }
}

// FWrittenPicture must hold a value, which WritePicture puts there; it is read without a test.
void TContact::TakeWrittenPicture() {
    FPicture = FWrittenPicture->Bytes;
    FPictureHandling = FWrittenPicture->Handling;
    FPictureChanged = false;
    FWrittenPicture.reset();
}

void TContact::StorePicture(bool InTransaction) {
    if (!FPictureChanged)
        return;
    TOwnTransaction transaction(DB(), InTransaction);
    WritePicture();
    transaction.commit();
    TakeWrittenPicture();
}

// ---- Values ----

QString TContact::Field(int index) const {
    const TContactFieldList& fields = FieldList();
    // An index outside the range gives an empty text, so FieldByID, GetShortText and GetFullText
    // can pass on the result of IndexOfField untested.
    if (index < 0 || index >= fields.EnabledCount())
        return {};
    const TContactField& field = *fields.Get(index);
    if (fields.IsNoteField(field))
        return TagTextToText(FNotesHTML);  // the plain text does not depend on the link form
    return ReplaceControlCharacters(FieldDisplayValue(field, FFields.Get(field.idField())));
}

QString TContact::FieldByID(int32_t idField) {
    switch (idField) {
        case kGroupNamesValue:
            if (!List().GrNamesLoaded())
                List().LoadGroupNames();
            return FGroupNames;
        case kAttachmentNamesValue:
            return AttachmentNames();
        case kCreatedValue:
            return dateTimeText(FCreated);
        case kLastChangedValue:
            return dateTimeText(FLastChanged);
        case kTagsValue:
            return Tags();
        default:
            return Field(FieldList().IndexOfField(idField, /*EnabledOnly=*/true));
    }
}

// Returns null when the value cannot or need not be taken: an unknown ID, an empty value for a
// disabled definition, or a definition that could not be enabled. SetStoredField then changes
// nothing.
const TContactField* TContact::DefinitionForValue(int32_t idField, const QString& stored) {
    TContactFieldList& fields = FieldList();
    const TContactField* field = fields.FindField(idField);
    if (!field || field->IsEnabled())
        return field;
    if (stored.isEmpty())
        return nullptr;  // nothing to show: the definition stays disabled
    const int index = fields.AddField(QString(), idField);
    return index < 0 ? nullptr : fields.Get(index);
}

// The common path of typed and copied values. Control characters are replaced before the
// comparison, so a value that ends up equal to the held one is no change.
void TContact::ChangeField(const TContactField& field, const QString& stored) {
    const int32_t id = field.idField();
    const QString value = ReplaceControlCharacters(stored);
    if (!AcceptsChange() || FFields.Get(id) == value)
        return;
    DoBeforeChange();
    FFields.Set(id, value);
    MarkChanged();
    if (isNameField(id))
        UpdateSubject();
    if (field.StoredType() == ftDate)
        FDateFieldChanged.insert(id);
}

// A missing name leaves no stray blank: an empty first name and "Smith" join to " Smith" and trim
// to "Smith". FSubjectChanged is set here but not cleared, so changing a name and changing it back
// before a store still refreshes the tasks.
void TContact::UpdateSubject() {
    QString subject =
        (FFields.Get(kContactFirstNameField) + QLatin1Char(' ') + FFields.Get(kContactLastNameField)).trimmed();
    if (subject.isEmpty())
        subject = FFields.Get(kContactSecondLineField);
    if (subject == FSubject)
        return;
    FSubject = subject;
    FSubjectChanged = true;
}

void TContact::SetField(int index, const QString& value) {
    if (!AcceptsChange())
        return;
    const TContactFieldList& fields = FieldList();
    if (index < 0 || index >= fields.EnabledCount())
        return;
    const TContactField& field = *fields.Get(index);
    if (fields.IsNoteField(field)) {
        SetNotesHTML(TextToHTML(value));
        return;
    }
    ChangeField(field, FieldStoredValue(field, value));
}

void TContact::SetFieldByID(int32_t idField, const QString& value) {
    if (!AcceptsChange())
        return;
    if (idField == kContactNotesField) {
        SetNotesHTML(TextToHTML(value));
        return;
    }
    const TContactField* definition = FieldList().FindField(idField);
    if (!definition)
        return;
    SetStoredField(idField, FieldStoredValue(*definition, value));
}

void TContact::SetStoredField(int32_t idField, const QString& stored) {
    if (!AcceptsChange())
        return;
    if (idField == kContactNotesField) {
        // The value is already formatted text here, unlike the plain text that SetFieldByID
        // converts.
        SetNotesHTML(stored);
        return;
    }
    if (const TContactField* field = DefinitionForValue(idField, stored))
        ChangeField(*field, stored);
}

// "Anna Maria van Berg" splits at the second blank into "Anna Maria" and "van Berg"; "Anna Berg"
// splits at its only one. In "Anna  Berg" the second blank directly follows the first, and
// trimming gives the same two names. A single word sets the first-name field only and leaves the
// last name as it was.
void TContact::SetFullName(const QString& value) {
    const QString name = value.trimmed();
    const qsizetype first = name.indexOf(QLatin1Char(' '));
    if (first < 0) {
        SetFieldByID(kContactFirstNameField, name);
        return;
    }
    const qsizetype second = name.indexOf(QLatin1Char(' '), first + 1);
    const qsizetype split = second >= 0 ? second : first;
    SetFieldByID(kContactFirstNameField, name.left(split).trimmed());
    SetFieldByID(kContactLastNameField, name.mid(split + 1).trimmed());
}

// ---- Notes ----

QString TContact::NotesHTML() {
    if (!FNotesHTMLLinksLoaded && FNotesHTML.contains(QLatin1String("<a href")))
        FNotesHTML = ExpandHTMLLinks(FNotesHTML);
    FNotesHTMLLinksLoaded = true;
    return FNotesHTML;
}

void TContact::SetNotesHTML(const QString& value) {
    if (!AcceptsChange())
        return;
    NotesHTML();  // compared with the notes as the user sees them (full links)
    ChangeContent(FNotesHTML, value);
}

// ---- Comparing and copying ----

bool TContact::IsEqual(TContact& contact) {
    const TContactFieldList& fields = FieldList();
    // Compared by ID, because the other contact's list may order its fields differently. Notes are
    // compared as plain text, so a difference in formatting alone does not show.
    for (int i = 0; i < fields.EnabledCount(); ++i)
        if (Field(i) != contact.FieldByID(fields.Get(i)->idField()))
            return false;
    return true;
}

bool TContact::IsEmpty() {
    const TContactFieldList& fields = FieldList();
    for (int i = 0; i < fields.EnabledCount(); ++i)
        if (!Field(i).isEmpty())
            return false;
    return AttachmentNames().isEmpty() && !FHasPicture;
}

// Follows the source's enabled definitions and matches them by ID, adding a definition here where
// none matches. Values go through SetStoredField, which keeps the subject and date tracking up to
// date.
void TContact::Assign(const TContact& contact, bool FullCopy) {
    if (NetworkReadOnly() && !FullCopy)
        return;
    TContact& source = const_cast<TContact&>(contact);  // notes and picture are read on first use
    TContactFieldList& fields = FieldList();
    const TContactFieldList& sourceFields = source.FieldList();
    FDroppedFieldValues = 0;

    // The values this contact shows are cleared first: every copied value is a change.
    bool cleared = false;
    // Set has to stand to the left of ||, or the first cleared value would end the clearing.
    for (int i = 0; i < fields.EnabledCount(); ++i)
        cleared = FFields.Set(fields.Get(i)->idField(), QString()) || cleared;
    if (cleared) {
        DoBeforeChange();
        MarkChanged();
    }
    SetNotesHTML(QString());

    for (int i = 0; i < sourceFields.EnabledCount(); ++i) {
        const TContactField& field = *sourceFields.Get(i);
        const int32_t id = field.idField();
        if (sourceFields.IsNoteField(field))
            continue;  // the notes follow below
        // When both contacts share one list, this branch takes every field that gets here, so no
        // definition is added to the list while the loop runs over it.
        if (fields.FindField(id)) {
            SetStoredField(id, source.StoredField(id));
            continue;
        }
        if (field.GetFieldType() == ftAddress) {
            if (!field.IsAddressHead())
                continue;  // a component travels with its head
            // An address takes five consecutive IDs from its head. One without any text adds no
            // definition here; one that cannot be added counts its filled parts as dropped, so two
            // filled parts add 2.
            int filled = 0;
            for (int32_t k = 0; k < 5; ++k)
                filled += source.StoredField(id + k).isEmpty() ? 0 : 1;
            if (filled == 0)
                continue;
            const int head = fields.AddAddress(field.AddressName(), id);
            if (head < 0) {
                FDroppedFieldValues += filled;
                continue;
            }
            // The new head may have another ID, so the parts are placed by offset: with heads 1001
            // and 1101, the value of 1003 goes to 1103.
            const int32_t headID = fields.Get(head)->idField();
            for (int32_t k = 0; k < 5; ++k)
                SetStoredField(headID + k, source.StoredField(id + k));
            continue;
        }
        const QString value = source.StoredField(id);
        if (value.isEmpty())
            continue;
        const int index = fields.AddField(field);
        if (index < 0) {
            ++FDroppedFieldValues;
            continue;
        }
        SetStoredField(fields.Get(index)->idField(), value);
    }
    // Name fields that were cleared and not set again leave the subject to be derived anew.
    UpdateSubject();

    SetNotesHTML(source.NotesHTML());
    FGroupNames = source.FGroupNames;
    SetPicture(source.Picture());
    TKivoItem::Assign(contact, FullCopy);
    if (FullCopy)
        FPictureChanged = source.FPictureChanged;
}

// ---- Texts ----

QString TContact::GetShortText() const {
    const int index = FieldList().IndexOfField(kContactSecondLineField, /*EnabledOnly=*/true);
    return (FSubject + QStringLiteral("\r\n") + Field(index)).trimmed();
}

QString TContact::GetFullText() const {
    const TContactFieldList& fields = FieldList();
    auto shown = [&](int32_t id) { return Field(fields.IndexOfField(id, /*EnabledOnly=*/true)); };
    QString text;
    for (int i = 0; i < fields.EnabledCount(); ++i) {
        const TContactField& field = *fields.Get(i);
        QString piece;
        if (field.GetFieldType() == ftAddress) {
            if (!field.IsAddressHead())
                continue;  // components are part of their head's piece
            for (int32_t k = 0; k < 5; ++k) {
                const QString line = shown(field.idField() + k);
                if (!line.isEmpty())
                    piece += line + QStringLiteral("\r\n");
            }
            // The parts "Main 1" and "Bonn" have become "Main 1\r\nBonn\r\n"; the last break goes,
            // since one is added below for each non-empty piece.
            while (!piece.isEmpty() && (piece.back().isSpace()))
                piece.chop(1);
        } else {
            piece = Field(i);
        }
        if (!piece.isEmpty())
            text += piece + QStringLiteral("\r\n");
    }
    return text.trimmed();
}

// ---- Groups ----

void TContact::UpdateGroupNames() {
    QStringList names;
    // The test G.Status=0 also drops the rows for which the left join found no group. Without an
    // "order by", the names come in whatever order the database returns them.
    TSQL* query = DB().PrepareReadSQL(QStringLiteral(
        "select Subject from Assignees A left join GroupEditView G on idTask=G.idContact where A.idContact=:P0 and "
        "G.Status=0 and idTask in(select idContact from GroupEditView)"));
    TSQLCloser closer(query);
    query->SetInt64(0, FidItem);
    query->ExecQuery();
    for (; !query->Eof(); query->Next())
        names.append(query->AsUTF8String(0));
    FGroupNames = names.join(QStringLiteral(", "));
}

}  // namespace kivo
