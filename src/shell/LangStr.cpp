/*
 * Keeps one process-wide registry of language files together with the texts of the current one.
 * InitLang empties it, registers the files it finds, settles on an index and passes that to
 * SetLanguage, which opens the chosen file again for its texts; registering keeps only a file's
 * description. GetLangStr and GetLangSubStr then work on the loaded texts without touching the
 * disk. A language's index is its position in the registry and stays valid until InitLang runs
 * again.
 */
#include "shell/LangStr.h"

#include "shell/DataPaths.h"
#include "shell/IniFile.h"
#include "shell/LanguageFile.h"
#include "shell/LocaleId.h"
#include "shell/Settings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kivo {

namespace {

struct LanguageState {
    QVector<TLanguage> languages;
    int current = -1;
    TLanguageTexts texts;
};

LanguageState& state() {
    static LanguageState s;
    return s;
}

QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

ELanguageNotFound::ELanguageNotFound() : EKivoError(QStringLiteral("Language file not found or corrupted")) {}

const QVector<TLanguage>& Languages() {
    return state().languages;
}

int CurrentLanguage() {
    return state().current;
}

int AddLanguageFile(const QString& fileName) {
    LanguageState& s = state();
    for (int i = 0; i < s.languages.size(); ++i)
        if (s.languages[i].FileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return i;

    IniFile file;
    if (file.load(fileName) != IniFile::LoadResult::Loaded)
        return -1;
    const std::optional<TLanguageInfo> info = LanguageInfoOf(file);
    if (!info)
        return -1;
    TLanguage language;
    language.Name = info->Name;
    language.ID = info->ID;
    language.FileName = fileName;
    language.TranslatorName = info->TranslatorName;
    language.TranslatorURL = info->TranslatorURL;
    s.languages.append(language);
    return int(s.languages.size() - 1);
}

void LoadLangFiles(const QString& folder) {
    const QDir dir(folder);
    // Sorted by name: the order does not depend on the file system.
    const QStringList names = dir.entryList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        if (name.endsWith(QLatin1String(".lng"), Qt::CaseInsensitive))
            AddLanguageFile(withSeparator(folder) + name);
}

int GetLanguage(qint32 id) {
    const QVector<TLanguage>& languages = state().languages;
    for (int i = 0; i < languages.size(); ++i)
        if (languages[i].ID == id)
            return i;
    return -1;
}

void SetLanguage(int index) {
    LanguageState& s = state();
    if (index < 0 || index >= s.languages.size() || index == s.current)
        return;
    s.current = index;
    s.texts.clear();
    IniFile file;
    file.load(s.languages[index].FileName);
    s.texts = LanguageTextsOf(file);
    // The full path is stored, but InitLang later takes only its file name.
    Settings().LanguageFile = s.languages[index].FileName;
}

void InitLang() {
    InitLang(programDataFolder(), userDefaultLocaleId());
}

void InitLang(const QString& programFolder, quint32 userLocaleId) {
    LanguageState& s = state();
    // The current index must be reset too: SetLanguage ignores the index that is already current,
    // so a second start that chose the same number would be left with the emptied texts.
    s.languages.clear();
    s.current = -1;
    s.texts.clear();

    const QString programPath = withSeparator(programFolder);
    const QString languagesPath = programPath + QStringLiteral("Languages/");
    LoadLangFiles(languagesPath);
    if (s.languages.isEmpty())
        LoadLangFiles(programPath);

    int index = -1;
    // Only the name counts: the setting cannot point outside the program's folders.
    const QString setting = QFileInfo(Settings().LanguageFile).fileName();
    if (!setting.isEmpty() && setting != QLatin1String(".") && setting != QLatin1String("..")) {
        // A file that LoadLangFiles already registered comes back with its existing index; one
        // found only in the program's own folder is added to the list.
        index = AddLanguageFile(languagesPath + setting);
        if (index == -1)
            index = AddLanguageFile(programPath + setting);
    }
    if (index == -1) {
        // The low 16 bits are tried first, then the low byte alone: 0x0407 looks for 1031 and then
        // for 7, so a file with the ID "07" serves it.
        const quint32 low16 = userLocaleId & 0xFFFF;
        const quint32 low8 = userLocaleId & 0xFF;
        if (low16 != 0)
            index = GetLanguage(qint32(low16));
        if (index == -1 && low8 != 0)
            index = GetLanguage(qint32(low8));
    }
    if (index == -1) {
        // Both -1 (no English) and 0 end as the first language. With an empty registry
        // SetLanguage(0) does nothing, the current index stays -1 and the throw below follows.
        index = GetLanguage(9);
        if (index < 1)
            index = 0;
    }
    SetLanguage(index);
    if (s.current < 0)
        throw ELanguageNotFound();
}

QString GetLangStr(int number) {
    return LanguageText(state().texts, number);
}

QString GetLangSubStr(int number, int index) {
    return LanguageSubText(state().texts, number, index);
}

QVector<TLanguageMenuItem> CreateLanguagesMenu() {
    const LanguageState& s = state();
    QVector<TLanguageMenuItem> items;
    for (int i = 0; i < s.languages.size(); ++i)
        items.append({s.languages[i].Name, i, i == s.current});
    // Sorting moves the rows away from registry order, so each carries its index; the stable sort
    // leaves equal names in the order they were registered.
    std::stable_sort(items.begin(), items.end(), [](const TLanguageMenuItem& a, const TLanguageMenuItem& b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    return items;
}

}  // namespace kivo
