// The INI file a person writes and the program edits: what the program does not change stays as it
// was, byte for byte, and what it changes goes where a person would put it.

#include "shell/CommentedIniFile.h"

#include <gtest/gtest.h>

using kivo::CommentedIniFile;

namespace {

const QByteArray kHandWritten =
    "# My pairs.\r\n"
    "\r\n"
    "; the laptop\r\n"
    "[laptop]\r\n"
    "  DB1 = /home/ann/a.kivo\r\n"
    "db2=/home/ann/b.kivo\r\n"
    "# Kinds = notes\r\n"
    "\r\n"
    "# The office, since May.\r\n"
    "[office]\r\n"
    "DB1 = srv:/x.kivo\r\n"
    "Kinds = \r\n";

CommentedIniFile parsed(const QByteArray& text) {
    CommentedIniFile ini;
    EXPECT_TRUE(ini.parse(text));
    return ini;
}

}  // namespace

TEST(CommentedIniFile, ReadsWhatAPersonWritesAndGivesItBackUnchanged) {
    const CommentedIniFile ini = parsed(kHandWritten);
    EXPECT_EQ(ini.serialize(), QByteArray(kHandWritten).replace("\r\n", "\n"));
    EXPECT_EQ(ini.sections(), QStringList({"laptop", "office"}));
    EXPECT_EQ(ini.keys("LAPTOP"), QStringList({"DB1", "db2"})) << "a commented-out key is no key";
    EXPECT_EQ(ini.value("laptop", "DB2"), "/home/ann/b.kivo");
    EXPECT_EQ(ini.value("laptop", "db1"), "/home/ann/a.kivo") << "names and values are trimmed";
    EXPECT_TRUE(ini.hasKey("office", "kinds"));
    EXPECT_EQ(ini.value("office", "Kinds", "default"), "");
    EXPECT_EQ(ini.lineNumber("office", "DB1"), 11);
    EXPECT_EQ(ini.lineNumber("office"), 10);
    EXPECT_EQ(ini.lineNumber("office", "DB2"), 0);
    EXPECT_TRUE(ini.strayLines().isEmpty());
}

TEST(CommentedIniFile, EditsKeepEveryOtherLineWhereItWas) {
    CommentedIniFile ini = parsed(kHandWritten);
    ini.setValue("laptop", "DB1", "/home/ann/new.kivo");  // in place, indentation and blanks kept
    ini.setValue("laptop", "db2", "/b\n[evil]");          // one line, whatever it holds
    ini.setValue("laptop", "Direction", "to2");           // after the last key, before the comment
    ini.setValue("office", "Kinds", "notes");
    ini.setValue("home", "DB1", "/h.kivo");  // a new section at the end
    EXPECT_EQ(ini.serialize(),
              "# My pairs.\n"
              "\n"
              "; the laptop\n"
              "[laptop]\n"
              "  DB1 = /home/ann/new.kivo\n"
              "db2=/b [evil]\n"
              "Direction = to2\n"
              "# Kinds = notes\n"
              "\n"
              "# The office, since May.\n"
              "[office]\n"
              "DB1 = srv:/x.kivo\n"
              "Kinds = notes\n"
              "\n"
              "[home]\n"
              "DB1 = /h.kivo\n");

    // A section goes with its description; the next one keeps its own.
    ini.removeSection("Laptop");
    ini.removeKey("office", "kinds");
    EXPECT_EQ(ini.serialize(),
              "# My pairs.\n"
              "\n"
              "# The office, since May.\n"
              "[office]\n"
              "DB1 = srv:/x.kivo\n"
              "\n"
              "[home]\n"
              "DB1 = /h.kivo\n");
    ini.removeSection("home");
    ini.removeSection("office");
    EXPECT_EQ(ini.serialize(), "# My pairs.\n") << "no blank line is left at the end";
    ini.appendComment("two\nlines");
    EXPECT_EQ(ini.serialize(), "# My pairs.\n\n# two\n# lines\n");
}

TEST(CommentedIniFile, ListsTheLinesThatAreNoneOfTheFormat) {
    const CommentedIniFile ini = parsed("stray before any section\n[a]\nkey = 1\nno equals sign\n = no key\n");
    EXPECT_EQ(ini.strayLines(), QList<int>({1, 4, 5}));
    EXPECT_EQ(ini.serialize(), "stray before any section\n[a]\nkey = 1\nno equals sign\n = no key\n");
    CommentedIniFile bad;
    EXPECT_FALSE(bad.parse(QByteArray("[a]\nk=\xff\n")));
    EXPECT_TRUE(bad.sections().isEmpty());
}
