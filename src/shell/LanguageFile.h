#pragma once
// What a language file says, read from its INI contents (shell/IniFile.h) without touching the
// process-wide language state: the "Info" section and the numbered texts of section "Texts".
//
// A file without "LanguageName" is not a language file. "LanguageID" is hexadecimal digits read
// two at a time ("09" = 9, "0409" = 1033); a character that is not a hexadecimal digit counts as 0
// and an odd last character is ignored. A text is looked up by its number written in decimal
// without leading zeros; "|" in a text is a line break or the boundary between a list's items.
//
// Pure functions on values; nothing throws. Thread-safe.

#include "shell/IniFile.h"

#include <QMap>
#include <QString>
#include <optional>

namespace kivo {

struct TLanguageInfo {
    QString Name;
    qint32 ID = 0;
    QString TranslatorName;
    QString TranslatorURL;
};

// Keyed by the text number as written, sorted as strings.
using TLanguageTexts = QMap<QString, QString>;

// The file's "Info" section; empty when it has no "LanguageName".
std::optional<TLanguageInfo> LanguageInfoOf(const IniFile& file);
// Every entry of the file's "Texts" section.
TLanguageTexts LanguageTextsOf(const IniFile& file);

qint32 languageIdFromHex(const QString& digits);

// The text with every "|" turned into a carriage return; empty when the number has no text.
QString LanguageText(const TLanguageTexts& texts, int number);
// Part `index` (from 0) of the text split at "|", as it stands; empty when there are fewer parts.
QString LanguageSubText(const TLanguageTexts& texts, int number, int index);

}  // namespace kivo
