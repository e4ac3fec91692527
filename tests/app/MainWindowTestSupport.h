#pragma once
// Shared by the main window tests: a fresh settings state and a temporary "Languages" folder with
// an English and a German file holding the texts the window shows, and quick access to the
// window's controls by their names, and one value read from a database file the window wrote.

#include "app/DatabaseGroup.h"
#include "app/MainWindow.h"
#include "db/TDB.h"
#include "shell/LangStr.h"
#include "shell/Settings.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <map>

namespace kivo::test {

// One integer the statement reads from the local database `file` (opened and closed here).
inline int readInteger(const QString& file, const QString& sql) {
    TDB db;
    db.Open(file);
    const int value = db.ReadFieldAsInteger(sql);
    db.Close();
    return value;
}

// A button's or label's text as it shows: without the mark of its mnemonic.
inline QString withoutMnemonic(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('&'))
            text.remove(i, 1);  // the mark, or the first of a doubled "&"
    return text;
}

// Text numbers and their English wording, written to the file in ascending order. The map is built
// on the first call and shared from then on.
inline const std::map<int, QString>& englishWindowTexts() {
    static const std::map<int, QString> texts = {
        {10, "OK"},
        {11, "Cancel"},
        {80, "Error"},
        {83, "Information"},
        {94, "Remember password"},
        {100, "&File"},
        {109, "E&xit"},
        {155, "&Tools"},
        {156, "&Options..."},
        {158, "&Language"},
        {160, "&Help"},
        {161, "&Contents"},
        {162, "&Write to support"},
        {167, "&About..."},
        {121, "Tasks"},
        {122, "To-dos"},
        {123, "Notes"},
        {124, "Contacts"},
        {127, "Messages"},
        {128, "Passwords"},
        {1400, "Options"},
        {1470, "Synchronize deletions"},
        {1471, "Synchronization"},
        {1472, "Kinds of items:"},
        {1717, "Synchronization finished."},
        {1719, "Synchronization cancelled."},
        {3301, "Server:"},
        {3302, "Database file:"},
        {3303, "Login data"},
        {3304, "Select the database server"},
        {5000, "Local file"},
        {5001, "Database server"},
        {5002, "Data password:"},
        {5003, "Login:"},
        {5004, "Password:"},
        {5005, "Synchronize"},
        {5006, "Include private items"},
    };
    return texts;
}

// Holds only part of the English numbers; 5003 and 5004, for example, are absent. A check for
// German wording can rely only on the entries listed here.
inline const std::map<int, QString>& germanWindowTexts() {
    static const std::map<int, QString> texts = {
        {83, "Information"},
        {100, "&Datei"},
        {155, "&Extras"},
        {160, "&Hilfe"},
        {1717, "Synchronisation beendet."},
        {3302, "Datenbankdatei:"},
        {5000, "Lokale Datei"},
        {5001, "Datenbankserver"},
        {5005, "Synchronisieren"},
    };
    return texts;
}

class MainWindowTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        Settings() = TSettings();
        ASSERT_TRUE(QDir().mkpath(languages_.path() + "/Languages"));
        writeLanguage("English.lng", "English", "0409", "Test translator", "https://translator.example.org/",
                      englishWindowTexts());
        writeLanguage("Deutsch.lng", "Deutsch", "0407", "", "", germanWindowTexts());
        // 0x0409 matches the LanguageID of the English file, so each test starts in English even
        // though a German file lies beside it.
        InitLang(languages_.path(), 0x0409);
    }

    // Writes a head with the language's name, ID and translator, then one line for each text, such
    // as "5005=Synchronize". The file is closed when the function returns, so its content is
    // complete before InitLang reads it.
    void writeLanguage(const QString& fileName, const QString& name, const QString& id, const QString& translator,
                       const QString& translatorUrl, const std::map<int, QString>& texts) {
        QString content = "[Info]\nLanguageName=" + name + "\nLanguageID=" + id + "\nTranslatorName=" + translator +
                          "\nTranslatorURL=" + translatorUrl + "\n[Texts]\n";
        for (const auto& [number, text] : texts)
            content += QString::number(number) + "=" + text + "\n";
        QFile file(languages_.path() + "/Languages/" + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.toUtf8());
    }

    // Gives the position in the loaded list, which is what switchLanguage() takes and
    // CurrentLanguage() returns, or -1 if no language has that name.
    int languageIndex(const QString& name) const {
        for (int i = 0; i < Languages().size(); ++i)
            if (Languages().at(i).Name == name)
                return i;
        return -1;
    }

    // Also finds menus and actions, since findChild works on any QObject below the window. The
    // type has to fit as well as the name; otherwise the result is null and the failure names the
    // control.
    template <typename T>
    static T* control(const QWidget* window, const char* name) {
        T* widget = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << "no control " << name;
        return widget;
    }

    // The three buttons follow one rule, so the state of the middle one is returned and the other
    // two must agree with it. A disagreement fails the test even if the returned value is the
    // expected one.
    static bool syncButtonsEnabled(const MainWindow& window) {
        const bool two = window.syncButton()->isEnabled();
        EXPECT_EQ(window.oneWayTo2Button()->isEnabled(), two);
        EXPECT_EQ(window.oneWayTo1Button()->isEnabled(), two);
        return two;
    }

    TempFolder languages_;
};

}  // namespace kivo::test
