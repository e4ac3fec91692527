#pragma once
// Language texts of the desktop program's own windows that older language files do not carry
// yet: the run summary, the preview and the run log, the help page and the sync-button hints
// (their numbers are named in shell/LangTexts.h). `appText` gives the current language's text like GetLangStr and,
// while that language has none, the English text kept here, so an older language file never leaves a heading empty.
// Main thread only.

#include "shell/LangTexts.h"

#include <QString>

namespace kivo {

// The text, with "|" turned into line breaks like GetLangStr.
QString appText(int number);
// Part `index` of a "|"-separated text, like GetLangSubStr.
QString appSubText(int number, int index);

}  // namespace kivo
