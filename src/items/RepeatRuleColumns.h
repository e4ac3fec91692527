#pragma once
// The columns of a recurrence rule row in "RepeatInfo", declared once: the statements that read
// and write a rule are made from this list, and a rule row is read by these names. The row's key
// is "idTask", the item that owns the series. Other programs read the same rows: the names and
// their order are part of the stored format. Thread: any (constant data).

#include <QString>
#include <QStringList>

namespace kivo {

inline const QStringList& RepeatRuleColumns() {
    static const QStringList columns{
        QStringLiteral("RepeatType"), QStringLiteral("RepeatEndType"), QStringLiteral("OccurCount"),
        QStringLiteral("EndDate"),    QStringLiteral("Number"),        QStringLiteral("NDay"),
        QStringLiteral("WeekMask"),   QStringLiteral("WeekNumber"),    QStringLiteral("NWeekDay"),
        QStringLiteral("NMonth"),     QStringLiteral("Regenerate")};
    return columns;
}

// The same columns as a select list: "RepeatType,RepeatEndType,…,Regenerate".
inline QString RepeatRuleSelectList() {
    return RepeatRuleColumns().join(QLatin1Char(','));
}

}  // namespace kivo
