#include "items/TBaseTask.h"

#include "db/NamedColumns.h"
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

#include <QDataStream>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace kivo {

namespace {

// The formatted text is stored as its first bytes in TEXT and the rest in the blob TEXT2.
constexpr int kTextColumnBytes = 2000;

QString firstLine(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n'))
            return text.left(i);
    return text;
}

// The values by which two reminder sets are compared (never the IDs or per-user state).
using TReminderValues = std::tuple<double, int, QString, int, QString, QString>;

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

TBaseTask::TBaseTask(TBaseTaskList& list, TItemType itemType)
    : TKivoItem(list, itemType),
      FCategory(std::make_unique<TCategory>(nullptr)),
      FReminder(std::make_unique<TReminder>(this)) {
    FCompletion = -1;
}

TBaseTask::~TBaseTask() = default;

TBaseTaskList& TBaseTask::List() const {
    return static_cast<TBaseTaskList&>(TKivoItem::List());
}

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

QString TBaseTask::TitleHTML() {
    const QString title = SubjectHTML();
    return title.isEmpty() ? firstLine(TextHTML()) : title;
}

QString TBaseTask::TextHTML() {
    if (!FTextHTMLLinksLoaded && FTextHTML.contains(QLatin1String("<a href")))
        FTextHTML = ExpandHTMLLinks(FTextHTML);
    FTextHTMLLinksLoaded = true;
    return FTextHTML;
}

QString TBaseTask::GetShortText() const {
    const QString format = Settings().ShortDateFormat + QStringLiteral(" hh:mm");
    const QString start = DayCountToDateTime(FStartTime).toString(format);
    const bool sameDay = std::floor(FStartTime) == std::floor(FEndTime);
    const QString end = DayCountToDateTime(FEndTime).toString(sameDay ? QStringLiteral("hh:mm") : format);
    return (start + QStringLiteral(" - ") + end + QStringLiteral("\r\n") + Title()).trimmed();
}

// ---- Setters ----

void TBaseTask::SetStartTime(double value) {
    if (NetworkReadOnly() || value == FStartTime)
        return;
    DoBeforeChange();
    FStartTime = value;
    if (FEndTime != 0 && FEndTime < FStartTime)
        FEndTime = FStartTime;
    MarkChanged();
}

void TBaseTask::SetEndTime(double value) {
    if (NetworkReadOnly() || value == FEndTime)
        return;
    DoBeforeChange();
    FEndTime = value;
    if (value != 0 && value < FStartTime)
        FStartTime = value;
    MarkChanged();
}

void TBaseTask::SetTitle(const QString& value) {
    const QString title = WithoutControls(value);
    if (NetworkReadOnly() || title == FSubject)
        return;
    DoBeforeChange();
    FSubject = title;
    FSubjectHTML = TextToHTML(title);
    FSubjectHTMLLinksLoaded = true;
    MarkChanged();
}

void TBaseTask::SetTitleHTML(const QString& value) {
    if (NetworkReadOnly() || value == SubjectHTML())
        return;
    DoBeforeChange();
    FSubjectHTML = value;
    FSubject = TagTextToText(value);
    FSubjectHTMLLinksLoaded = true;
    MarkChanged();
}

void TBaseTask::SetText(const QString& value) {
    if (NetworkReadOnly() || value == FText)
        return;
    DoBeforeChange();
    FText = value;
    FTextHTML = TextToHTML(value);
    FTextHTMLLinksLoaded = true;
    MarkChanged();
}

void TBaseTask::SetTextHTML(const QString& value) {
    // Compared with the text as the user sees it (full links), so an unchanged text with links
    // is not taken for a change.
    if (NetworkReadOnly() || value == TextHTML())
        return;
    DoBeforeChange();
    FTextHTML = value;
    FText = TagTextToText(value);
    FTextHTMLLinksLoaded = true;
    MarkChanged();
}

void TBaseTask::SetLocation(const QString& value) {
    ChangeContent(FLocation, WithoutControls(value));
}

void TBaseTask::SetPriority(int value) {
    ChangeContent(FPriority, int8_t(std::clamp(value, -3, 3)));
}

void TBaseTask::SetCompletion(int value) {
    const int8_t completion = int8_t(std::clamp(value, -1, 100));
    if (!ChangeContent(FCompletion, completion))
        return;
    if (completion == 100) {
        // A completed task reminds nobody.
        FReminder->SetTime(0);
        FReminder->SetModified(true);
        FReminders.reset();
        FCompleted = FLastChanged;
    } else {
        FCompleted = 0;
    }
}

void TBaseTask::SetCompleted(double value) {
    if (!ChangeContent(FCompleted, value))
        return;
    if (value != 0) {
        SetCompletion(100);
        FCompleted = value;  // the time given, not the time of completing
    } else if (FCompletion == 100) {
        SetCompletion(0);
    }
}

// ---- Reminders ----

TReminderList& TBaseTask::Reminders() {
    if (FReminders)
        return *FReminders;
    if (FIsStored && !FNoStoredReminders && List().FindItem(FidItem) == this) {
        // One query for the whole list instead of one per item.
        static_cast<TBaseTaskList&>(List()).LoadReminders();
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
    if (FReminders)
        return;
    if (!set) {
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
    FNoStoredReminders = false;
}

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
    const auto take = [&differs](auto& field, const auto& value) {
        if (!(field == value)) {
            field = value;
            differs = true;
        }
    };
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
    if (field)
        ChangeField(idField, ReplaceControlCharacters(FieldStoredValue(*field, value)));
}

void TBaseTask::SetStoredField(int32_t idField, const QString& stored) {
    ChangeField(idField, ReplaceControlCharacters(stored));
}

void TBaseTask::AssignFieldValues(const TBaseTask& task) {
    FDroppedFieldValues = 0;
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

void TBaseTask::ReadTexts(const NamedRow& row) {
    FSubjectHTML = WithoutControls(row.AsUTF8String(u"Title"));
    FSubject = TagTextToText(FSubjectHTML);
    FTextHTML = QString::fromUtf8(row.AsRawBytes(u"Text") + row.AsRawBytes(u"Text2"));
    FText = TagTextToText(FTextHTML);
    FSubjectHTMLLinksLoaded = false;
    FTextHTMLLinksLoaded = false;
}

void TBaseTask::ReadFieldsData(const NamedRow& row) {
    const QByteArray data = ReadFieldDataColumns(row);
    // Another program's row whose ID names another kind: its values are not read with this
    // kind's definitions, and go back as they came.
    if (GetItemType(FidItem) != TableKind())
        FFields.ReadUnparsed(data);
    else
        static_cast<void>(FFields.Read(data));  // a damaged end is left out; the records before it stay
}

void TBaseTask::BindTexts(NamedRecord& record) {
    // Read both texts with full links first: the link table is rebuilt from them.
    const QString title = SubjectHTML();
    const QString text = TextHTML();
    LinksTable().Clear();
    record.SetUTF8String(u"Title", CollapseHTMLLinks(title));
    const QByteArray bytes = CollapseHTMLLinks(text).toUtf8();
    record.SetRawBytes(u"Text", bytes.left(kTextColumnBytes));
    if (bytes.size() > kTextColumnBytes)
        record.SetRawBytes(u"Text2", bytes.mid(kTextColumnBytes));
    else
        record.SetNull(u"Text2");
}

void TBaseTask::BindFieldsData(NamedRecord& record) const {
    const QByteArray data =
        FFields.IsEmpty() && !FFields.Unparsed() ? QByteArray() : FFields.Write(FieldList(), DescribeForError());
    BindFieldData(record, data, kTaskFieldsDataBytes);
}

bool TBaseTask::HasKindChanges() const {
    return FCategory->Modified() || (FReminders && FReminders->Modified());
}

void TBaseTask::StoreDependents(bool InTransaction) {
    TKivoItem::StoreDependents(InTransaction);
    FCategory->ClearModified();  // written with the record
    if (FReminders)
        FReminders->Store(/*InTransaction=*/true);
    else
        FReminder->Store(/*InTransaction=*/true);
}

// ---- Streams ----

void TBaseTask::StoreToStream(QDataStream& stream) const {
    TKivoItem::StoreToStream(stream);
    stream << FStartTime << FEndTime << FText << FTextHTML << FLocation << qint8(FPriority) << qint8(FCompletion)
           << FCompleted << qint32(FCategory->idCategory()) << qint32(FFields.Count());
    for (int32_t id : FFields.IDs())
        stream << qint32(id) << FFields.GetBytes(id);
}

void TBaseTask::LoadFromStream(QDataStream& stream) {
    TKivoItem::LoadFromStream(stream);
    qint8 priority = 0, completion = -1;
    qint32 category = 0, fieldCount = 0;
    stream >> FStartTime >> FEndTime >> FText >> FTextHTML >> FLocation >> priority >> completion >> FCompleted >>
        category >> fieldCount;
    FFields.Clear();
    for (qint32 i = 0; i < fieldCount && stream.status() == QDataStream::Ok; ++i) {
        qint32 id = 0;
        QByteArray value;
        stream >> id >> value;
        FFields.Set(id, QString::fromUtf8(value));
    }
    FPriority = priority;
    FCompletion = completion;
    FCategory->SetidCategoryPlain(category);
    FTextHTMLLinksLoaded = false;
}

}  // namespace kivo
