#include "items/TTask.h"

#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/TBaseTaskList.h"
#include "items/TCategory.h"
#include "items/TReminder.h"
#include "items/TTaskRepeatInfo.h"
#include "shell/LangStr.h"

#include <QDataStream>
#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Language texts of the full text.
constexpr int kStartText = 1918;
constexpr int kEndText = 833;
constexpr int kLocationText = 1938;
constexpr int kPriorityText = 1915;
constexpr int kPriorityNames = 865;  // Highest|…|Lowest for priorities 3 … -3
constexpr int kCompletionText = 1903;
constexpr int kCategoryText = 1916;

}  // namespace

TTask::TTask(TBaseTaskList& list) : TBaseTask(list, itTask), FRepeatInfo(std::make_unique<TTaskRepeatInfo>(this)) {}

TTask::~TTask() = default;

// ---- Rows ----

void TTask::LoadFromQuery(TSQL& query) {
    SetidItem(query.AsInt64(0));
    FidParent = query.AsInt64(1);
    FCreated = query.AsDateTime(2);
    FLastChanged = query.AsDateTime(3);
    FStartTime = query.AsDateTime(4);
    FEndTime = query.AsDateTime(5);
    ReadTexts(query, /*title*/ 6, /*text*/ 8, /*text2*/ 21);
    FLocation = query.AsUTF8String(7);
    FPriority = int8_t(query.AsInteger(9));
    FCompletion = int8_t(query.AsInteger(10));
    FExclusive = query.AsInteger(11) > 0;
    FRepeating = int8_t(query.AsInteger(12));
    FAllDay = query.AsInteger(13) > 0;
    FCompleted = query.AsDateTime(14);
    FCategory->SetidCategoryPlain(query.AsInteger(15));
    FidContact = query.AsInt64(16);
    FidField = query.AsInteger(17);
    FidEditor = query.AsInteger(18);
    FReadAccess = TAccessMask(query.AsInt64(19));
    FWriteAccess = TAccessMask(query.AsInt64(20));
    FTags = query.AsUTF8String(22);
    ReadFieldsData(query, 23, 24);
    FReminder->LoadFromQuery(query);
    FreeReminders();
    FModified = false;
    FUserDataModified = false;
    FAttNamesLoaded = false;
    FIsStored = true;  // read from its table
}

void TTask::WriteRecord(TSQL& statement, bool) {
    statement.SetInt64(0, FidParent);
    statement.SetDateTime(1, FCreated);
    statement.SetDateTime(2, FLastChanged);
    statement.SetDateTime(3, FStartTime);
    statement.SetDateTime(4, FEndTime);
    BindTexts(statement, /*title*/ 5, /*text*/ 7, /*text2*/ 19);
    statement.SetUTF8String(6, FLocation);
    statement.SetInteger(8, FPriority);
    statement.SetInteger(9, FCategory->idCategory());
    statement.SetInteger(10, FCompletion);
    statement.SetBoolean(11, FExclusive);
    statement.SetInteger(12, FRepeating);
    statement.SetBoolean(13, FAllDay);
    statement.SetDateTime(14, FCompleted);
    statement.SetInt64(15, FidContact);
    statement.SetInteger(16, FidField);
    statement.SetInt64(17, int64_t(FReadAccess));
    statement.SetInt64(18, int64_t(FWriteAccess));
    statement.SetUTF8String(20, FTags);
    BindFieldsData(statement, 21, 22);
    statement.SetInt64(23, FidItem);
}

void TTask::Store(bool InTransaction) {
    // A category set since the load is a change of the task, stamped when it is written.
    if (FCategory->Modified())
        MarkChanged();
    TBaseTask::Store(InTransaction);
}

// ---- Setters ----

void TTask::MarkOccurrenceEdited(bool changed) {
    if (changed && FRepeating == 1 && IsOccurrence())
        FRepeating = 2;
}

double TTask::AdjustedEndTime(double value) const {
    if (FAllDay)
        return std::max(std::floor(value), FStartTime + 1);
    return std::max(value, FStartTime);
}

void TTask::SetStartTime(double value) {
    if (FAllDay)
        value = std::floor(value);
    const double before = FStartTime;
    TBaseTask::SetStartTime(value);
    SetEndTime(FEndTime);
    MarkOccurrenceEdited(FStartTime != before);
}

void TTask::SetEndTime(double value) {
    const double before = FEndTime;
    TBaseTask::SetEndTime(AdjustedEndTime(value));
    MarkOccurrenceEdited(FEndTime != before);
}

void TTask::SetTitle(const QString& value) {
    const QString before = FSubject;
    TBaseTask::SetTitle(value);
    MarkOccurrenceEdited(FSubject != before);
}

void TTask::SetTitleHTML(const QString& value) {
    const QString before = FSubjectHTML;
    TBaseTask::SetTitleHTML(value);
    MarkOccurrenceEdited(FSubjectHTML != before);
}

void TTask::SetText(const QString& value) {
    const QString before = FText;
    TBaseTask::SetText(value);
    MarkOccurrenceEdited(FText != before);
}

void TTask::SetTextHTML(const QString& value) {
    const QString before = FTextHTML;
    TBaseTask::SetTextHTML(value);
    MarkOccurrenceEdited(FTextHTML != before);
}

void TTask::SetLocation(const QString& value) {
    const QString before = FLocation;
    TBaseTask::SetLocation(value);
    MarkOccurrenceEdited(FLocation != before);
}

void TTask::SetPriority(int value) {
    const int8_t before = FPriority;
    TBaseTask::SetPriority(value);
    MarkOccurrenceEdited(FPriority != before);
}

void TTask::SetCompletion(int value) {
    const int8_t before = FCompletion;
    TBaseTask::SetCompletion(value);
    MarkOccurrenceEdited(FCompletion != before);
}

void TTask::SetExclusive(bool value) {
    MarkOccurrenceEdited(ChangeContent(FExclusive, value));
}

void TTask::SetAllDay(bool value) {
    if (!ChangeContent(FAllDay, value) || !value)
        return;
    FStartTime = std::floor(FStartTime);
    FEndTime = std::max(std::floor(FEndTime), FStartTime + 1);
}

void TTask::SetRepeating(int8_t value) {
    if (ChangeContent(FRepeating, value) && value == 0)
        FidParent = 0;
}

void TTask::SetidContact(int64_t value) {
    ChangeContent(FidContact, value);
}

void TTask::SetidField(int32_t value) {
    ChangeContent(FidField, value);
}

void TTask::TakeNewMaster(int64_t idMaster, double stamp) {
    FidParent = idMaster;
    FLastChanged = stamp;
}

// ---- Copying ----

void TTask::Assign(const TBaseTask& task, bool FullCopy) {
    if (NetworkReadOnly() && !FullCopy)
        return;
    const TTask* source = dynamic_cast<const TTask*>(&task);
    if (source) {
        FExclusive = source->FExclusive;
        FAllDay = source->FAllDay;
        FidContact = source->FidContact;
        FidField = source->FidField;
        // An occurrence keeps its master's rule out of a copy of that master.
        if (FullCopy || FidParent != source->FidItem)
            FRepeatInfo->Assign(*source->FRepeatInfo);
    }
    TBaseTask::Assign(task, FullCopy);
    if (FullCopy && source)
        FRepeating = source->FRepeating;
}

// ---- Texts ----

QString TTask::GetFullText() const {
    const QString lineEnd = QStringLiteral("\r\n");
    const auto dateTimeText = [](double value) {
        return DayCountToDateTime(value).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    };
    QString text = FSubject + lineEnd;
    text += GetLangStr(kStartText) + QStringLiteral(": ") + dateTimeText(FStartTime) + lineEnd;
    text += GetLangStr(kEndText) + QStringLiteral(": ") + dateTimeText(FAllDay ? FEndTime - 1 : FEndTime) + lineEnd;
    if (!FLocation.isEmpty())
        text += GetLangStr(kLocationText) + QStringLiteral(": ") + FLocation + lineEnd;
    if (FPriority != 0)
        text +=
            GetLangStr(kPriorityText) + QStringLiteral(": ") + GetLangSubStr(kPriorityNames, 3 - FPriority) + lineEnd;
    if (FCompletion >= 0)
        text +=
            GetLangStr(kCompletionText) + QStringLiteral(": ") + QString::number(FCompletion) + QStringLiteral("%\r\n");
    if (FCategory->idCategory() != 0)
        text += GetLangStr(kCategoryText) + QStringLiteral(": ") + FCategory->Name() + lineEnd;
    text += FText;
    return text.trimmed();
}

// ---- Streams ----

void TTask::StoreToStream(QDataStream& stream) const {
    TBaseTask::StoreToStream(stream);
    stream << FExclusive << qint8(FRepeating) << FAllDay << qint64(FidContact) << qint32(FidField);
}

void TTask::LoadFromStream(QDataStream& stream) {
    TBaseTask::LoadFromStream(stream);
    qint8 repeating = 0;
    qint64 contact = 0;
    qint32 field = 0;
    stream >> FExclusive >> repeating >> FAllDay >> contact >> field;
    FRepeating = repeating;
    FidContact = contact;
    FidField = field;
}

}  // namespace kivo
