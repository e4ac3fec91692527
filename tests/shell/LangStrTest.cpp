/*
 * Checks how language files are found, registered, chosen and read, and then whether the English
 * file and the program's sources agree on the text numbers. The language list, the current index
 * and Settings() are shared by the whole process, so the fixture resets the settings and
 * InitLang() builds the list anew from a temporary folder that stands for the program's.
 * InitLang() must run before texts are asked for: it picks a file by the setting or the locale and
 * writes the chosen path back to the setting. The tests on the English file use the data folder of
 * the source tree instead.
 */
#include "shell/LangStr.h"

#include "shell/DataPaths.h"
#include "shell/LocaleId.h"
#include "shell/Settings.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <map>

namespace {

// The hexadecimal forms matter to the tests: 1031 is 0x0407 with the low 8 bits 7, and 1036 is
// 0x040C with the low 8 bits 12.
constexpr quint32 kGermanGermany = 1031;
constexpr quint32 kFrenchFrance = 1036;

class LangStrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A LanguageFile left over from an earlier test would take precedence over the locale.
        kivo::Settings() = kivo::TSettings();
        ASSERT_TRUE(QDir().mkpath(languages()));
    }

    QString program() const { return folder_.path(); }
    QString languages() const { return folder_.path() + "/Languages"; }

    // Writes a language file; `id` is the "LanguageID" text as it stands in the file.
    static QString writeLanguage(const QString& path, const QString& name, const QString& id,
                                 const std::map<int, QString>& texts = {}) {
        QString content = "[Info]\n";
        // An empty name leaves the LanguageName line out, which makes a file that is not accepted
        // as a language file.
        if (!name.isEmpty())
            content += "LanguageName=" + name + "\n";
        content += "LanguageID=" + id + "\nTranslatorName=Translator of " + name +
                   "\nTranslatorURL=https://example.org/" + name + "\n\n[Texts]\n";
        for (const auto& [number, text] : texts)
            content += QString::number(number) + "=" + text + "\n";
        QFile file(path);
        // EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value.
        // The file is closed on return, so callers can read it at once.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.toUtf8());
        return path;
    }

    // English ("0409") and German ("07"), the German file first by name.
    void writeEnglishAndGerman() {
        writeLanguage(languages() + "/English.lng", "English", "0409", {{1717, "Finished."}});
        writeLanguage(languages() + "/Deutsch.lng", "Deutsch", "07", {{1717, QString::fromUtf8("Fertig.")}});
    }

    QString currentName() const {
        const int index = kivo::CurrentLanguage();
        return index < 0 ? QString() : kivo::Languages()[index].Name;
    }

    kivo::test::TempFolder folder_;
};

}  // namespace

TEST_F(LangStrTest, LocaleChoosesTheLanguageThroughItsLowBits) {
    writeEnglishAndGerman();
    // In the French case neither 0x040C nor 12 is on offer, and English is registered as 0x0409
    // rather than 9, so the choice ends at the first file, Deutsch.lng.
    const struct {
        quint32 locale;
        const char* expected;
        const char* why;
    } cases[] = {
        {kGermanGermany, "Deutsch", "0x0407 has no file; its low 8 bits 7 match \"07\""},
        {kivo::kEnglishUnitedStatesLocaleId, "English", "0x0409 matches \"0409\" exactly"},
        {kFrenchFrance, "Deutsch", "no French file and no file with identifier 9: the first file found"},
        {0, "Deutsch", "no locale at all"},
    };
    for (const auto& c : cases) {
        // InitLang() stores the chosen path here. Without the reset, the next case would follow
        // the setting and not its locale.
        kivo::Settings().LanguageFile.clear();
        kivo::InitLang(program(), c.locale);
        EXPECT_EQ(currentName(), c.expected) << c.why;
    }
}

TEST_F(LangStrTest, EnglishWithIdentifierNineWinsWhenTheLocaleHasNoFile) {
    // The prefixes put the German file first, so English can win only through its identifier 9 and
    // not through its position.
    writeLanguage(languages() + "/A-Deutsch.lng", "Deutsch", "07");
    writeLanguage(languages() + "/B-English.lng", "English", "09");
    kivo::InitLang(program(), kFrenchFrance);
    EXPECT_EQ(currentName(), "English");
}

TEST_F(LangStrTest, SettingChoosesTheFileAndOnlyItsNameCounts) {
    writeEnglishAndGerman();
    // This folder plays no part: "English.lng" is looked for in the known folders, and it wins
    // over the German locale.
    kivo::Settings().LanguageFile = "/somewhere/else/English.lng";
    kivo::InitLang(program(), kGermanGermany);
    EXPECT_EQ(currentName(), "English");
    // The setting now holds the full path of the file really used.
    EXPECT_EQ(kivo::Settings().LanguageFile, languages() + "/English.lng");

    // A relative path is likewise reduced to its file name.
    kivo::Settings().LanguageFile = "../Languages/English.lng";
    kivo::InitLang(program(), kGermanGermany);
    EXPECT_EQ(currentName(), "English");
}

TEST_F(LangStrTest, SettingNamingAMissingFileFallsBackToTheLocale) {
    writeEnglishAndGerman();
    kivo::Settings().LanguageFile = "Removed.lng";
    kivo::InitLang(program(), kGermanGermany);
    EXPECT_EQ(currentName(), "Deutsch");
    // The name of the missing file does not stay in the setting; the fallback overwrites it.
    EXPECT_EQ(kivo::Settings().LanguageFile, languages() + "/Deutsch.lng");
}

TEST_F(LangStrTest, SettingMayNameAFileBesideTheProgram) {
    writeEnglishAndGerman();
    writeLanguage(program() + "/Private.lng", "Private", "0409");
    kivo::Settings().LanguageFile = "Private.lng";
    kivo::InitLang(program(), kGermanGermany);
    EXPECT_EQ(currentName(), "Private");
    // The named file joins the two from the Languages folder instead of replacing them.
    EXPECT_EQ(kivo::Languages().size(), 3);
}

TEST_F(LangStrTest, FilesBesideTheProgramServeWhenTheLanguagesFolderHasNone) {
    // SetUp() has created the Languages folder, but it is empty here. The only file found serves
    // even though the locale is German.
    writeLanguage(program() + "/English.lng", "English", "0409", {{10, "OK"}});
    kivo::InitLang(program(), kGermanGermany);
    EXPECT_EQ(currentName(), "English");
    EXPECT_EQ(kivo::GetLangStr(10), "OK");
}

TEST_F(LangStrTest, NoLanguageFileAtAllIsFatal) {
    // Neither file counts: one has no LanguageName, the other has the wrong extension.
    writeLanguage(languages() + "/NoName.lng", "", "0409");
    writeLanguage(languages() + "/English.txt", "English", "0409");
    // The exception is caught by hand because its message is tested too, which EXPECT_THROW cannot
    // do.
    try {
        kivo::InitLang(program(), kGermanGermany);
        FAIL() << "InitLang did not fail";
    } catch (const kivo::ELanguageNotFound& error) {
        EXPECT_EQ(error.message(), "Language file not found or corrupted");
    }
    // After the failure no language is current, so code that indexes Languages() must check for -1
    // first.
    EXPECT_EQ(kivo::CurrentLanguage(), -1);
    EXPECT_STREQ(kivo::kLanguageErrorCaption, "Error");
}

TEST_F(LangStrTest, TextsAreLookedUpByNumber) {
    writeLanguage(languages() + "/English.lng", "English", "0409",
                  {{89, "first|second|third"}, {1717, "Line one|Line two"}, {10, "OK"}, {100, "&File"}});
    kivo::InitLang(program(), kivo::kEnglishUnitedStatesLocaleId);
    // The '|' in the file separates parts: GetLangStr() returns them all joined by carriage
    // returns, while GetLangSubStr() returns one by its index from 0.
    EXPECT_EQ(kivo::GetLangStr(1717), "Line one\rLine two");
    EXPECT_EQ(kivo::GetLangSubStr(1717, 0), "Line one");
    EXPECT_EQ(kivo::GetLangSubStr(1717, 1), "Line two");
    // Text 1717 has the parts 0 and 1; an index on either side of that range gives an empty text
    // and no error.
    EXPECT_EQ(kivo::GetLangSubStr(1717, 2), "");
    EXPECT_EQ(kivo::GetLangSubStr(1717, -1), "");
    EXPECT_EQ(kivo::GetLangSubStr(89, 2), "third");
    // A text without '|' is its own part 0.
    EXPECT_EQ(kivo::GetLangSubStr(10, 0), "OK");
    EXPECT_EQ(kivo::GetLangStr(100), "&File");
    EXPECT_EQ(kivo::GetLangStr(4242), "") << "a missing text is empty";
    EXPECT_EQ(kivo::GetLangSubStr(4242, 0), "");
}

TEST_F(LangStrTest, SetLanguageSwitchesTextsAndSetting) {
    writeEnglishAndGerman();
    kivo::InitLang(program(), kivo::kEnglishUnitedStatesLocaleId);
    EXPECT_EQ(kivo::GetLangStr(1717), "Finished.");
    // GetLanguage() turns an identifier into an index of Languages(), or -1 if none fits. Here 7
    // finds the file with "07".
    const int german = kivo::GetLanguage(7);
    ASSERT_GE(german, 0);
    kivo::SetLanguage(german);
    EXPECT_EQ(kivo::CurrentLanguage(), german);
    EXPECT_EQ(kivo::GetLangStr(1717), QString::fromUtf8("Fertig."));
    EXPECT_EQ(kivo::Settings().LanguageFile, languages() + "/Deutsch.lng");

    // Two languages are registered, so only the indexes 0 and 1 are valid.
    kivo::SetLanguage(5);
    kivo::SetLanguage(-1);
    EXPECT_EQ(kivo::CurrentLanguage(), german) << "an index outside the array changes nothing";
    // No file has the identifier 0x0C0C or its low 8 bits, 12.
    EXPECT_EQ(kivo::GetLanguage(0x0C0C), -1);
}

TEST_F(LangStrTest, AddLanguageFileRegistersEachFileOnce) {
    writeEnglishAndGerman();
    kivo::InitLang(program(), kivo::kEnglishUnitedStatesLocaleId);
    const int english = kivo::GetLanguage(0x0409);
    ASSERT_GE(english, 0);
    const kivo::TLanguage& language = kivo::Languages()[english];
    // The "0409" in the file is hexadecimal: 4 * 256 + 9 = 1033.
    EXPECT_EQ(language.ID, 1033);
    EXPECT_EQ(language.FileName, languages() + "/English.lng");
    EXPECT_EQ(language.TranslatorName, "Translator of English");
    EXPECT_EQ(language.TranslatorURL, "https://example.org/English");

    // The entry must be found by its path before the file is opened, since on a case-sensitive
    // file system no file has this spelling.
    EXPECT_EQ(kivo::AddLanguageFile(languages() + "/ENGLISH.LNG"), english) << "paths compare without case";
    EXPECT_EQ(kivo::Languages().size(), 2);
    EXPECT_EQ(kivo::AddLanguageFile(writeLanguage(languages() + "/x.lng", "", "0409")), -1)
        << "a file without LanguageName is not a language file";
    EXPECT_EQ(kivo::AddLanguageFile(languages() + "/missing.lng"), -1);
    // The two refused files have left the list as it was.
    EXPECT_EQ(kivo::Languages().size(), 2);
}

TEST(LanguageId, HexadecimalDigitsAreReadTwoAtATime) {
    // Each pair of digits adds one byte, so "0409" gives 4 * 256 + 9. A pair that is not
    // hexadecimal counts as 0, as in "0G09", and a single digit at the end is dropped: "407" gives
    // 0x40 and "7" gives 0.
    const struct {
        const char* digits;
        qint32 id;
    } cases[] = {
        {"09", 9}, {"0409", 1033}, {"07", 7},   {"040c", 0x040C}, {"040C", 0x040C}, {"0C0A", 0x0C0A},
        {"7", 0},  {"407", 0x40},  {"0G09", 9}, {"", 0},          {"zz", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kivo::languageIdFromHex(QString::fromLatin1(c.digits)), c.id) << c.digits;
}

TEST_F(LangStrTest, LanguagesMenuListsEveryFileSortedByName) {
    writeLanguage(languages() + "/1.lng", "English", "0409");
    writeLanguage(languages() + "/2.lng", "deutsch", "07");
    writeLanguage(languages() + "/3.lng", "English", "0809");
    // The third file matches 0x0809 exactly, which makes index 2 the current language and the
    // checked item below.
    kivo::InitLang(program(), 0x0809);

    const QVector<kivo::TLanguageMenuItem> items = kivo::CreateLanguagesMenu();
    ASSERT_EQ(items.size(), 3) << "two files with the same name are both listed";
    // Sorting ignores case; by character code the small "d" would come after the capital "E".
    EXPECT_EQ(items[0].Name, "deutsch");
    // Index points into Languages(), not at the row of the menu, so it is the value to hand to
    // SetLanguage().
    EXPECT_EQ(items[0].Index, 1);
    EXPECT_EQ(items[1].Name, "English");
    // Items with equal names keep the order of their files, here index 0 before index 2.
    EXPECT_EQ(items[1].Index, 0);
    EXPECT_EQ(items[2].Name, "English");
    EXPECT_EQ(items[2].Index, 2);
    EXPECT_FALSE(items[0].Checked);
    EXPECT_FALSE(items[1].Checked);
    EXPECT_TRUE(items[2].Checked);
}

TEST(DataPaths, TestProgramsUseTheDataOfTheSourceTree) {
    // The test programs have no "Languages" or "schema" folder beside them.
    EXPECT_EQ(kivo::programDataFolder(), QStringLiteral(KIVO_SOURCE_DATA_DIR));
    // KIVO_SOURCE_DATA_DIR is set by the build, so these paths hold only while the source tree
    // stays where it was built.
    EXPECT_EQ(kivo::languagesFolder(), QStringLiteral(KIVO_SOURCE_DATA_DIR "/Languages"));
    EXPECT_EQ(kivo::schemaFolder(), QStringLiteral(KIVO_SOURCE_DATA_DIR "/schema"));
}

TEST(EnglishLanguageFile, IsTheLanguageOfAnEnglishUser) {
    // There is no fixture here, so the setting is reset by hand; a file name left by an earlier
    // test would be tried before the locale.
    kivo::Settings() = kivo::TSettings();
    kivo::InitLang(kivo::programDataFolder(), kivo::localeIdFromName("en_US.UTF-8"));
    ASSERT_GE(kivo::CurrentLanguage(), 0);
    const kivo::TLanguage& english = kivo::Languages()[kivo::CurrentLanguage()];
    EXPECT_EQ(english.Name, "English");
    EXPECT_EQ(english.ID, 1033);
    EXPECT_EQ(QFileInfo(english.FileName).fileName(), "English.lng");
    EXPECT_FALSE(english.TranslatorName.isEmpty());
    EXPECT_FALSE(english.TranslatorURL.isEmpty());
    // The full text is compared, so rewording entry 1717 in English.lng means changing this line
    // as well.
    EXPECT_EQ(kivo::GetLangStr(1717), "Synchronization finished.");
}

TEST(EnglishLanguageFile, HoldsEveryTextTheProgramAsksFor) {
    kivo::Settings() = kivo::TSettings();
    kivo::InitLang(kivo::programDataFolder(), kivo::kEnglishUnitedStatesLocaleId);
    ASSERT_EQ(kivo::Languages()[kivo::CurrentLanguage()].Name, "English");

    // Every number the registry names has a text, except the first numbers of a series ("+ n").
    const QString sources = QStringLiteral(KIVO_SOURCE_DATA_DIR "/../src");
    QFile registry(sources + "/shell/LangTexts.h");
    ASSERT_TRUE(registry.open(QIODevice::ReadOnly)) << registry.fileName().toStdString();
    // The captures are the name, the number and the rest of the line. A declaration laid out
    // differently is passed over silently.
    const QRegularExpression entry(R"(inline constexpr int (\w+) = (\d+);([^\n]*))");
    std::map<QString, int> named;
    QSet<int> numbers;
    for (auto match = entry.globalMatch(QString::fromUtf8(registry.readAll())); match.hasNext();) {
        const auto m = match.next();
        const int number = m.captured(2).toInt();
        // A number may have one name only, so that each text has a single entry to look up.
        EXPECT_FALSE(numbers.contains(number)) << "text " << number << " has two names";
        numbers.insert(number);
        named.emplace(m.captured(1), number);
        if (!m.captured(3).contains(QLatin1String("// +"))) {
            EXPECT_FALSE(kivo::GetLangStr(number).isEmpty())
                << "text " << number << " (" << m.captured(1).toStdString() << ") is missing from English.lng";
        }
    }
    // If the pattern stopped matching, the loop above would check nothing and still pass; this
    // lower bound catches that.
    EXPECT_GT(named.size(), 50u);

    // Code asks for texts by those names only: GetLangStr(N), GetLangSubStr(N, …), setLangTag(x, N)
    // and the "kivoTag" property take a LangText name or a variable, never a number or a constant
    // of their own.
    const QRegularExpression calls[] = {
        QRegularExpression(R"(\bGetLangStr\s*\(\s*([\w:]+)\s*[)+])"),
        QRegularExpression(R"(\bGetLangSubStr\s*\(\s*([\w:]+)\s*[,+])"),
        QRegularExpression(R"(\bsetLangTag\s*\([^,()]+,\s*([\w:]+)\s*\))"),
        QRegularExpression(R"(\bapp(?:Sub)?Text\s*\(\s*([\w:]+)\s*[,)])"),
        QRegularExpression(R"("kivoTag"\s*,\s*-\s*([\w:]+))"),
        QRegularExpression(R"(<property name="kivoTag">\s*<number>-(\d+)</number>)"),
    };
    // Collects a file's own integer constants, because passing such a name to GetLangStr() hides a
    // bare number just as well as writing it there.
    const QRegularExpression constant(R"(\b(?:constexpr|const)\s+int\s+(\w+)\s*=\s*\d+\s*;)");
    int files = 0;
    QDirIterator it(sources, {"*.cpp", "*.h", "*.ui"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (it.fileName() == "LangTexts.h")
            continue;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++files;
        const QString text = QString::fromUtf8(file.readAll());
        QSet<QString> constants;
        for (auto match = constant.globalMatch(text); match.hasNext();)
            constants.insert(match.next().captured(1));
        // The last pattern captures only digits, so a negative kivoTag number in a .ui file is
        // treated as a literal and fails.
        for (const QRegularExpression& call : calls) {
            for (auto match = call.globalMatch(text); match.hasNext();) {
                const QString argument = match.next().captured(1);
                bool literal = false;
                // toInt() sets the flag only if the whole argument is a number.
                argument.toInt(&literal);
                if (argument.startsWith(QLatin1String("LangText::"))) {
                    // mid(10) cuts off "LangText::", which is ten characters long, and leaves the
                    // name as it stands in the registry.
                    EXPECT_TRUE(named.count(argument.mid(10)))
                        << argument.toStdString() << " in " << it.filePath().toStdString() << " is not in the registry";
                } else {
                    // Any other name is taken for a variable and passes: GetLangStr(1717) fails,
                    // GetLangStr(number) does not.
                    EXPECT_FALSE(literal || constants.contains(argument))
                        << "text " << argument.toStdString() << " in " << it.filePath().toStdString()
                        << ": name it in shell/LangTexts.h";
                }
            }
        }
    }
    // Guards against a wrong source path, with which the search would find no files and report no
    // faults.
    EXPECT_GT(files, 10);
}
