/*
 * Holds the values of a dated item in memory, decides whether a change is a real one, and maps the
 * values to and from a database row. The setters pass a built-in value to ChangeContent and adjust
 * related values only when it reports a change; custom-field values go through ChangeField
 * instead. Links in title and text stay collapsed after a load until SubjectHTML or TextHTML runs,
 * so code that compares or writes the formatted texts calls those first. A reminder can sit in two
 * places, the object read with the row and the set made on demand, and MergeRowReminder carries
 * the first into the second.
 */
#include "items/TBaseTask.h"

#include "db/TSQL.h"
#include "items/FieldDataColumns.h"
#include "items/FieldValueForms.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"
#include "items/TBaseTaskList.h"
#include "items/TCategory.h"
#include "items/TReminder.h"
#include "items/TReminderList.h"
#include "items/TTaskField.h"
#include "items/TextTags.h"
#include "shell/Settings.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace kivo {

namespace {

// The formatted text is stored as its first bytes in TEXT and the rest in the blob TEXT2.
constexpr int kTextColumnBytes = 2000;

// Cuts at the first CR or LF, so "a\r\nb" gives "a" and a text that starts with a line break gives
// an empty string.
QString firstLine(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n'))
            return text.left(i);
    return text;
}

// The values by which two reminder sets are compared (never the IDs or per-user state).
using TReminderValues = std::tuple<double, int, QString, int, QString, QString>;

// Sorting makes the comparison independent of row order, while a repeated reminder still counts:
// 8:00 and 9:00 equals 9:00 and 8:00, but not 8:00, 8:00 and 9:00.
std::vector<TReminderValues> valuesOf(const TReminderList& reminders) {
    std::vector<TReminderValues> values;
    values.reserve(size_t(reminders.Count()));
    for (int i = 0; i < reminders.Count(); ++i) {
        const TReminder& r = *reminders.Get(i);
        if (r.Time() == 0)
            continue;  // dropped when the set is stored
        values.emplace_back(r.Time(), r.SoundType(), r.SoundFile(), r.MessageType(), r.MessageText(), r.RunProgram());
    }
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace

// The category gets a null list because it belongs to this task alone; the reminder gets this task
// as its parent.
TBaseTask::TBaseTask(TBaseTaskList& list, TItemType itemType)
    : TKivoItem(list, itemType),
      FCategory(std::make_unique<TCategory>(nullptr)),
      FReminder(std::make_unique<TReminder>(this)) {
    FCompletion = -1;
}

// Defined here because the header only forward-declares TCategory, TReminder and TReminderList,
// and unique_ptr needs the complete types to delete them.
TBaseTask::~TBaseTask() = default;

// The cast is unchecked; it holds because the constructor accepts nothing but a TBaseTaskList.
TBaseTaskList& TBaseTask::List() const {
    return static_cast<TBaseTaskList&>(TKivoItem::List());
}

// Replaces one for one, so the length stays the same: a CR LF pair becomes two blanks, and a tab
// becomes one.
QString TBaseTask::WithoutControls(const QString& value) {
    QString result = value;
    for (QChar& c : result)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    return result;
}

// ---- Reading properties ----

QString TBaseTask::Title() const {
    return FSubject.isEmpty() ? firstLine(FText) : FSubject;
}

// The fallback goes through TextHTML, so its links are expanded too. The cut is made at line-break
// characters, not at tags.
QString TBaseTask::TitleHTML() {
    const QString title = SubjectHTML();
    return title.isEmpty() ? firstLine(TextHTML()) : title;
}

// Changes the member on first use, which is why it is not const. The flag is set even when no link
// was found, so the search is not repeated until a load clears the flag.
QString TBaseTask::TextHTML() {
    if (!FTextHTMLLinksLoaded && FTextHTML.contains(QLatin1String("<a href")))
        FTextHTML = ExpandHTMLLinks(FTextHTML);
    FTextHTMLLinksLoaded = true;
    return FTextHTML;
}

QString TBaseTask::GetShortText() const {
    const QString format = Settings().ShortDateFormat + QStringLiteral(" hh:mm");
    const QString start = DayCountToDateTime(FStartTime).toString(format);
    // The whole part of a day count is the date. 45000.25 and 45000.75 both floor to 45000, so the
    // end is shown as "18:00" without repeating the date.
    const bool sameDay = std::floor(FStartTime) == std::floor(FEndTime);
    const QString end = DayCountToDateTime(FEndTime).toString(sameDay ? QStringLiteral("hh:mm") : format);
    // Trimming also removes the line break left at the end when there is no title.
    return (start + QStringLiteral(" - ") + end + QStringLiteral("\r\n") + Title()).trimmed();
}

// ---- Setters ----

void TBaseTask::SetStartTime(double value) {
    // ChangeContent has already stored the new start when the end is compared with it. With 10:00
    // to 11:00, a start of 12:00 gives 12:00 to 12:00; the duration is not kept. An end of 0
    // counts as no end and stays 0.
    if (ChangeContent(FStartTime, value) && FEndTime != 0 && FEndTime < FStartTime)
        FEndTime = FStartTime;
}

void TBaseTask::SetEndTime(double value) {
    // The mirror of SetStartTime: with 10:00 to 11:00, an end of 9:00 pulls the start back to
    // 9:00. Clearing the end with 0 leaves the start alone.
    if (ChangeContent(FEndTime, value) && value != 0 && value < FStartTime)
        FStartTime = value;
}

void TBaseTask::SetTitle(const QString& value) {
    const QString title = WithoutControls(value);
    // The formatted title is made from plain text here, so it holds no link IDs waiting to be
    // expanded and can be flagged as loaded.
    if (ChangeContent(FSubject, title, FSubjectHTML, [&title] { return TextToHTML(title); }))
        FSubjectHTMLLinksLoaded = true;
}

void TBaseTask::SetTitleHTML(const QString& value) {
    // Tested before SubjectHTML, so that a refused change does not expand the links for nothing.
    if (!AcceptsChange())
        return;
    SubjectHTML();  // compared with the title as the user sees it (full links)
    if (ChangeContent(FSubjectHTML, value, FSubject, [&value] { return TagTextToText(value); }))
        FSubjectHTMLLinksLoaded = true;
}

void TBaseTask::SetText(const QString& value) {
    if (ChangeContent(FText, value, FTextHTML, [&value] { return TextToHTML(value); }))
        FTextHTMLLinksLoaded = true;
}

void TBaseTask::SetTextHTML(const QString& value) {
    if (!AcceptsChange())
        return;
    // Compared with the text as the user sees it (full links), so an unchanged text with links
    // is not taken for a change.
    TextHTML();
    if (ChangeContent(FTextHTML, value, FText, [&value] { return TagTextToText(value); }))
        FTextHTMLLinksLoaded = true;
}

void TBaseTask::SetLocation(const QString& value) {
    ChangeContent(FLocation, WithoutControls(value));
}

void TBaseTask::SetPriority(int value) {
    // Clamped before narrowing: 300 becomes 3, whereas casting first would wrap it to 44.
    ChangeContent(FPriority, int8_t(std::clamp(value, -3, 3)));
}

// Example: 150 is clamped to 100 and completes the task, and -5 becomes -1. Setting 100 on a task
// already at 100 returns early, so its completion time is kept.
void TBaseTask::SetCompletion(int value) {
    const int8_t completion = int8_t(std::clamp(value, -1, 100));
    if (!ChangeContent(FCompletion, completion))
        return;
    if (completion == 100) {
        // A completed task reminds nobody.
        FReminder->SetTime(0);
        // Marked as modified so that MergeRowReminder carries the cleared time into a set that is
        // made later.
        FReminder->SetModified(true);
        FReminders.reset();
        // Relies on ChangeContent having just stamped FLastChanged, so completion and change carry
        // the same time.
        FCompleted = FLastChanged;
    } else {
        FCompleted = 0;
    }
}

void TBaseTask::SetCompleted(double value) {
    if (!ChangeContent(FCompleted, value))
        return;
    // SetCompletion(100) writes its own time into FCompleted when the percentage changes, so the
    // given value has to be put back after the call. When the task was already at 100,
    // SetCompletion returns early and the value is simply stored again.
    if (value != 0) {
        SetCompletion(100);
        FCompleted = value;  // the time given, not the time of completing
    } else if (FCompletion == 100) {
        // Only a finished task is reopened; one at 40 % keeps its 40 when the completion time is
        // cleared.
        SetCompletion(0);
    }
}

// ---- Reminders ----

TReminderList& TBaseTask::Reminders() {
    if (FReminders)
        return *FReminders;
    // The list query serves just the item that FindItem returns for an ID. A task outside the
    // list, or an earlier one with the same ID, loads its set by itself below.
    if (FIsStored && !FNoStoredReminders && List().FindItem(FidItem) == this) {
        // One query for the whole list instead of one per item.
        static_cast<TBaseTaskList&>(List()).LoadReminders();
        // Still empty when the query found no rows for this task, or when the list had already run
        // its query, for instance before FreeReminders dropped this set. The code below then makes
        // the set, and reads it from the database unless it is known to have no rows.
        if (FReminders)
            return *FReminders;
    }
    FReminders = std::make_unique<TReminderList>(this);
    if (FIsStored && !FNoStoredReminders)
        FReminders->Load(/*IncludeViewed=*/true);
    MergeRowReminder();
    return *FReminders;
}

void TBaseTask::TakeLoadedReminders(std::unique_ptr<TReminderList> set) {
    // A set already in use may hold changes, so it is never replaced by one read from the
    // database.
    if (FReminders)
        return;
    if (!set) {
        // Remembers the absence without making an object; Reminders then creates an empty set and
        // skips the query.
        FNoStoredReminders = true;
        return;
    }
    if (set->ParentItem() != this)
        return;
    FReminders = std::move(set);
    MergeRowReminder();
}

void TBaseTask::MergeRowReminder() {
    // The reminder read with the row, when it was changed here or belongs to a new task, goes
    // into the set.
    if (FReminder->Modified() || (!FIsStored && FReminder->Time() != 0)) {
        // Matched by reminder ID, so a changed reminder updates its own entry instead of appearing
        // twice. Without a match it is added only if it has a time, since a cleared reminder has
        // nothing to add.
        TReminder* entry = nullptr;
        for (int i = 0; i < FReminders->Count() && !entry; ++i)
            if (FReminders->Get(i)->idReminder() == FReminder->idReminder())
                entry = FReminders->Get(i);
        if (entry)
            entry->Assign(*FReminder, /*FullCopy=*/false);
        else if (FReminder->Time() != 0)
            FReminders->AddNew()->Assign(*FReminder, /*FullCopy=*/true);
    }
}

void TBaseTask::FreeReminders() {
    FReminders.reset();
    // Without this, the next call to Reminders would make an empty set without asking the
    // database.
    FNoStoredReminders = false;
}

// Calls Reminders on both tasks, so either side may run a query here. The const_cast is needed
// because that first use creates the source's set.
void TBaseTask::AssignReminders(const TBaseTask& task) {
    TReminderList& source = const_cast<TBaseTask&>(task).Reminders();
    TReminderList& own = Reminders();
    if (valuesOf(source) == valuesOf(own))
        return;
    // New rows with IDs of their own; the reminders' setters stamp this task.
    own.Assign(source, /*FullCopy=*/false);
    own.SetModified(true);
}

// ---- Copying ----

void TBaseTask::Assign(const TBaseTask& task, bool FullCopy) {
    if (NetworkReadOnly() && !FullCopy)
        return;
    TBaseTask& source = const_cast<TBaseTask&>(task);
    // The fields are taken as they are (no stamp); a copy is written when one of them differs.
    bool differs = false;
    // Only fields passed through here count towards "differs"; the category, reminders and field
    // values keep track of their own changes.
    const auto take = [&differs](auto& field, const auto& value) {
        if (!(field == value)) {
            field = value;
            differs = true;
        }
    };
    // Links still held as IDs would never equal the source's full links, and an unchanged title
    // would be taken for a different one.
    if (!FSubjectHTMLLinksLoaded)
        SubjectHTML();  // the destination's own formatted title, to compare with
    if (!FTextHTMLLinksLoaded)
        TextHTML();
    take(FSubject, task.FSubject);
    take(FSubjectHTML, source.SubjectHTML());
    FSubjectHTMLLinksLoaded = true;
    take(FText, task.FText);
    take(FTextHTML, source.TextHTML());
    FTextHTMLLinksLoaded = true;
    take(FStartTime, task.FStartTime);
    take(FEndTime, task.FEndTime);
    take(FLocation, task.FLocation);
    take(FPriority, task.FPriority);
    take(FCompletion, task.FCompletion);
    take(FCompleted, task.FCompleted);
    FCategory->Assign(*task.FCategory, FullCopy);
    AssignReminders(task);
    AssignFieldValues(task);
    TKivoItem::Assign(task, FullCopy);
    // A full copy leaves the flag to TKivoItem::Assign; otherwise one differing field is enough to
    // get the copy written.
    if (!FullCopy && differs)
        FModified = true;
}

// ---- Custom fields ----

TTaskFieldList& TBaseTask::FieldList() const {
    return List().Fields(TableKind());
}

QString TBaseTask::Field(int index) const {
    const TTaskFieldList& fields = FieldList();
    if (index < 0 || index >= fields.Count())
        return {};
    return FieldDisplayValue(*fields.Get(index), FFields.Get(fields.Get(index)->idField()));
}

QString TBaseTask::FieldByID(int32_t idField) const {
    const TTaskField* field = FieldList().FindField(idField);
    return field ? FieldDisplayValue(*field, FFields.Get(idField)) : QString();
}

// The one way in for a single field value. Equality is tested first, so DoBeforeChange runs only
// for a real change, and it runs while the old value is still in place.
void TBaseTask::ChangeField(int32_t idField, const QString& stored) {
    if (NetworkReadOnly() || FFields.Get(idField) == stored)
        return;
    DoBeforeChange();
    FFields.Set(idField, stored);
    MarkChanged();
}

void TBaseTask::SetField(int index, const QString& value) {
    const TTaskFieldList& fields = FieldList();
    if (index >= 0 && index < fields.Count())
        SetFieldByID(fields.Get(index)->idField(), value);
}

void TBaseTask::SetFieldByID(int32_t idField, const QString& value) {
    const TTaskField* field = FieldList().FindField(idField);
    // The typed value is converted to its stored form before it is compared, so another spelling
    // of the same value changes nothing.
    if (field)
        ChangeField(idField, ReplaceControlCharacters(FieldStoredValue(*field, value)));
}

// Takes the ID without looking up a definition, unlike SetFieldByID.
void TBaseTask::SetStoredField(int32_t idField, const QString& stored) {
    ChangeField(idField, ReplaceControlCharacters(stored));
}

void TBaseTask::AssignFieldValues(const TBaseTask& task) {
    FDroppedFieldValues = 0;
    // Collects a complete new set before touching FFields. A value the source lacks is therefore
    // removed here, and an empty source clears them all.
    TFieldValues values;
    if (task.FFields.Unparsed()) {
        values = task.FFields;
    } else if (!task.FFields.IsEmpty()) {
        const TTaskFieldList& sourceFields = task.FieldList();
        TTaskFieldList& fields = FieldList();
        for (int32_t sourceID : task.FFields.IDs()) {
            const TTaskField* definition = sourceFields.FindField(sourceID);
            if (!definition)
                continue;  // a value the source's own definitions do not know
            // Field IDs are local to a definition list, so name and type decide. A value under
            // source ID 7 whose match here has ID 12 is stored under 12. Disabled definitions
            // match too, which avoids adding a second one of the same name and type.
            int index = fields.IndexOfField(definition->GetName(), definition->GetFieldType(), /*EnabledOnly=*/false);
            if (index < 0)
                index = fields.AddField(*definition);
            if (index < 0) {
                ++FDroppedFieldValues;
                continue;
            }
            values.Set(fields.Get(index)->idField(), task.FFields.Get(sourceID));
        }
    }
    if (values == FFields)
        return;
    DoBeforeChange();
    FFields = values;
    MarkChanged();
}

// ---- Rows ----

ItemRowPart TBaseTask::SharedTaskColumns() {
    const auto readTexts = [](TBaseTask& task, ItemColumn::Cells cells) {
        task.FSubjectHTML = WithoutControls(cells[0].AsUTF8String());
        task.FSubject = TagTextToText(task.FSubjectHTML);
        // The bytes are joined before decoding because the split at 2000 may fall inside a
        // multi-byte character; decoding each part alone would damage it.
        task.FTextHTML = QString::fromUtf8(cells[1].AsRawBytes() + cells[2].AsRawBytes());
        task.FText = TagTextToText(task.FTextHTML);
        task.FSubjectHTMLLinksLoaded = false;
        task.FTextHTMLLinksLoaded = false;
    };
    const auto writeTexts = [](TBaseTask& task, ItemColumn::Values values) {
        // Read both texts with full links first: the link table is rebuilt from them.
        const QString title = task.SubjectHTML();
        const QString text = task.TextHTML();
        task.LinksTable().Clear();
        values[0].SetUTF8String(task.CollapseHTMLLinks(title));
        const QByteArray bytes = task.CollapseHTMLLinks(text).toUtf8();
        // Counts bytes, not characters: 2500 bytes go out as 2000 in Text and 500 in Text2. A
        // shorter text sets Text2 to null, so that no old remainder is appended at the next load.
        values[1].SetRawBytes(bytes.left(kTextColumnBytes));
        if (bytes.size() > kTextColumnBytes)
            values[2].SetRawBytes(bytes.mid(kTextColumnBytes));
        else
            values[2].SetNull();
    };
    return {
        ItemColumn::DateTime("StartTime", &TBaseTask::FStartTime),
        ItemColumn::DateTime("EndTime", &TBaseTask::FEndTime),
        ItemColumn::Custom<TBaseTask>({"Title", "Text", "Text2"}, RowRole::Stored, readTexts, writeTexts),
        ItemColumn::Utf8("Location", &TBaseTask::FLocation),
        ItemColumn::Int16("Priority", &TBaseTask::FPriority),
        ItemColumn::Int16("Completion", &TBaseTask::FCompletion),
        ItemColumn::DateTime("Completed", &TBaseTask::FCompleted),
        ItemColumn::Custom<TBaseTask>(
            {"Category"}, RowRole::Stored,
            [](TBaseTask& task, ItemColumn::Cells cells) { task.FCategory->SetidCategoryPlain(cells[0].AsInteger()); },
            [](TBaseTask& task, ItemColumn::Values values) { values[0].SetInteger(task.FCategory->idCategory()); }),
        FieldDataEntry<TKivoItem, TBaseTask>(
            kTaskFieldsDataBytes, [](TBaseTask& task, const QByteArray& data) { task.ReadFieldsData(data); },
            [](TBaseTask& task) { return task.FieldDataToWrite(); }),
        ItemColumn::Custom<TBaseTask>(TReminder::DeclaredRow().LoadedColumns(), RowRole::ReadOnly,
                                      [](TBaseTask& task, ItemColumn::Cells cells) {
                                          // The reminder gets the query and the position of its
                                          // first column, and reads its values from there by
                                          // itself.
                                          task.FReminder->ReadRow(cells[0].Query(), cells[0].Column());
                                      },
                                      {}),
    };
}

void TBaseTask::ReadFieldsData(const QByteArray& data) {
    // Another program's row whose ID names another kind: its values are not read with this
    // kind's definitions, and go back as they came.
    if (GetItemType(FidItem) != TableKind())
        FFields.ReadUnparsed(data);
    else
        static_cast<void>(FFields.Read(data));  // a damaged end is left out; the records before it stay
}

QByteArray TBaseTask::FieldDataToWrite() const {
    // The test for Unparsed keeps field data that was not interpreted from being written as empty.
    return FFields.IsEmpty() && !FFields.Unparsed() ? QByteArray() : FFields.Write(FieldList(), DescribeForError());
}

bool TBaseTask::HasKindChanges() const {
    // Both keep a modified flag of their own, which has to be asked here for a change made
    // directly on them to be noticed.
    return FCategory->Modified() || (FReminders && FReminders->Modified());
}

void TBaseTask::StoreDependents(bool InTransaction) {
    TKivoItem::StoreDependents(InTransaction);
    FCategory->ClearModified();  // written with the record
    // Once the set exists it holds the row's reminder as well, so only one of the two is stored.
    if (FReminders)
        FReminders->Store(/*InTransaction=*/true);
    else
        FReminder->Store(/*InTransaction=*/true);
}

}  // namespace kivo
