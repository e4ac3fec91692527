#pragma once
// The user-interface texts, addressed by number, from the language file chosen at start-up.
//
// Language files are UTF-8 INI files "*.lng" in the "Languages" folder beside the program:
// section "Info" ("LanguageName", "LanguageID" in hexadecimal, "TranslatorName",
// "TranslatorURL") and section "Texts" (decimal text number = text, "|" for a line break or
// between the items of a list); shell/LanguageFile.h reads them.
//
// State: the process-wide language array and the current language's texts. `InitLang` and
// `SetLanguage` run on the main thread; the lookups may be called from any thread while neither
// runs. The current file is kept in the "LanguageFile" setting (shell/Settings.h).

#include "shell/KivoError.h"
#include "shell/LanguageFile.h"

#include <QString>
#include <QVector>

namespace kivo {

struct TLanguage {
    QString Name;
    qint32 ID = 0;
    QString FileName;  // full path
    QString TranslatorName;
    QString TranslatorURL;
};

// No language file could be loaded. The program shows the message with the caption
// `kLanguageErrorCaption` (there are no language texts to show it in) and ends.
class ELanguageNotFound : public EKivoError {
public:
    ELanguageNotFound();
};
inline constexpr const char kLanguageErrorCaption[] = "Error";

// The registered languages in the order they were found, and the current one's index (-1 when
// none is current).
const QVector<TLanguage>& Languages();
int CurrentLanguage();

// Chooses and loads the language at start-up, after the settings were read: the languages of
// `programFolder`/Languages (or, when there are none, of `programFolder` itself), then the one
// the "LanguageFile" setting names, else the one of `userLocaleId`, else English (identifier
// 9), else the first one found. Throws ELanguageNotFound when no language file is found at all.
// The first form uses programDataFolder() and userDefaultLocaleId().
void InitLang();
void InitLang(const QString& programFolder, quint32 userLocaleId);

// Registers one language file; its index, the index of an already registered file of the same
// path (compared without regard to case), or -1 when the file is not a language file.
int AddLanguageFile(const QString& fileName);
// Registers every "*.lng" file of `folder`, in the order of their names.
void LoadLangFiles(const QString& folder);
// The index of the first language with this identifier, or -1.
int GetLanguage(qint32 id);
// Makes a language current and loads its texts; nothing for an index outside the array or the
// current one. Sets the "LanguageFile" setting to its file.
void SetLanguage(int index);

// The text with every "|" turned into a carriage return; empty when the number has no text.
QString GetLangStr(int number);
// Part `index` (from 0) of the text split at "|", as it stands; empty when there are fewer parts.
QString GetLangSubStr(int number, int index);

// The language menu without widgets: one entry per language, by name in alphabetical order
// (names compared without regard to case), with its index and whether it is current.
struct TLanguageMenuItem {
    QString Name;
    int Index = -1;
    bool Checked = false;
};
QVector<TLanguageMenuItem> CreateLanguagesMenu();

}  // namespace kivo
