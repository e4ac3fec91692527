/*
 * Turns the sections of a loaded INI file into plain values and answers lookups on them;
 * LangStr.cpp keeps the results, so nothing is remembered here between calls.
 */
#include "shell/LanguageFile.h"

#include <QStringList>

namespace kivo {

namespace {

const QString kInfo = QStringLiteral("Info");
const QString kTexts = QStringLiteral("Texts");

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return 0;
}

}  // namespace

std::optional<TLanguageInfo> LanguageInfoOf(const IniFile& file) {
    TLanguageInfo info;
    info.Name = file.readString(kInfo, QStringLiteral("LanguageName"));
    if (info.Name.isEmpty())
        return std::nullopt;
    info.ID = languageIdFromHex(file.readString(kInfo, QStringLiteral("LanguageID")));
    info.TranslatorName = file.readString(kInfo, QStringLiteral("TranslatorName"));
    info.TranslatorURL = file.readString(kInfo, QStringLiteral("TranslatorURL"));
    return info;
}

TLanguageTexts LanguageTextsOf(const IniFile& file) {
    TLanguageTexts texts;
    for (const QString& number : file.keys(kTexts))
        texts.insert(number, file.readString(kTexts, number));
    return texts;
}

qint32 languageIdFromHex(const QString& digits) {
    // Unsigned: a long run of digits wraps instead of overflowing.
    quint32 value = 0;
    // "0409" gives 4, then 4 * 256 + 9 = 1033. The bound needs a whole pair, so "409" gives only
    // 0x40 = 64.
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        value = value * 256 + quint32(hexDigit(digits[i]) * 16 + hexDigit(digits[i + 1]));
    return qint32(value);
}

QString LanguageText(const TLanguageTexts& texts, int number) {
    // The key is the plain decimal form: number 7 finds the entry "7" but not "007".
    QString text = texts.value(QString::number(number));
    text.replace(QLatin1Char('|'), QLatin1Char('\r'));
    return text;
}

QString LanguageSubText(const TLanguageTexts& texts, int number, int index) {
    // Empty parts are kept, so positions do not shift: "a||c" has "c" at index 2. An unknown
    // number splits into one empty part, which index 0 returns.
    const QStringList parts = texts.value(QString::number(number)).split(QLatin1Char('|'));
    return index >= 0 && index < parts.size() ? parts[index] : QString();
}

}  // namespace kivo
