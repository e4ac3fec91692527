#pragma once
// The user's locale as a numeric language identifier (LCID: primary language in bits 0-9,
// sub-language above), the numbers the "LanguageID" of a language file is matched against.
// Thread-safe.

#include <QString>

namespace kivo {

constexpr quint32 kEnglishUnitedStatesLocaleId = 0x0409;

// The identifier of a POSIX locale name such as "de_DE.UTF-8" or "fr_CA@euro": the exact
// language and territory when known, else the language's main territory; 0x0409 for "C",
// "POSIX", an empty name and languages not in the table.
quint32 localeIdFromName(const QString& localeName);

// The identifier of the user's locale, from the first of LC_ALL, LC_MESSAGES and LANG that is
// set and not empty.
quint32 userDefaultLocaleId();

}  // namespace kivo
