/*
 * Translates a field value between storage and screen by switching on the field's type. Dates go
 * through a day number and the date text functions, choices are matched against the field's own
 * list, and types without a case pass unchanged. The two directions are not exact inverses: the
 * second choice of a yes/no field is stored as an empty text when typed back.
 */
#include "items/FieldValueForms.h"

#include "items/ContactDates.h"
#include "items/TBaseField.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <cmath>

namespace kivo {

namespace {}  // namespace

QString DateToStoredValue(double date) {
    // The fraction goes before the test for 0, so 0.75 gives an empty text. Infinities and NaN are
    // refused because casting them to qint64 is undefined.
    const double day = std::trunc(date);
    if (day == 0 || !std::isfinite(day))
        return QString();
    return QString::number(qint64(day));
}

double StoredValueToDate(const QString& stored) {
    return StrToIntDef(stored, 0);
}

QString ReplaceControlCharacters(const QString& text) {
    QString result = text;
    for (QChar& c : result)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    return result;
}

QString FieldDisplayValue(const TBaseField& field, const QString& stored) {
    switch (field.GetFieldType()) {
        case ftDate:
            return FormatContactDate(StoredValueToDate(stored));
        case ftYesNo:
            // Both choices must exist before at(0) or at(1) is called.
            if (stored.isEmpty() || field.Values().size() < 2)
                return QString();
            return stored == QLatin1String("1") ? field.Values().at(0) : field.Values().at(1);
        case ftCheckBox:
            return stored.isEmpty() ? QString() : GetLangSubStr(LangText::YesNo, 0);
        case ftComboBox:
            return field.Values().contains(stored) ? stored : QString();
        default:
            return stored;
    }
}

QString FieldStoredValue(const TBaseField& field, const QString& typed) {
    switch (field.GetFieldType()) {
        case ftDate:
            return DateToStoredValue(StrToContactDate(typed));
        case ftYesNo:
            return !typed.isEmpty() && !field.Values().isEmpty() && typed == field.Values().at(0) ? QStringLiteral("1")
                                                                                                  : QString();
        default:
            return typed;
    }
}

}  // namespace kivo
