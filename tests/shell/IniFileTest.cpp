/*
 * Feeds INI text to the parser from memory and from files, then checks what is read, what is
 * refused and what is written back. Parsing is all or nothing: bytes that are not valid UTF-8, or
 * a NUL, leave no keys behind. Reading takes a default for what is missing or is no number, and
 * writing changes keys in place so that the rest of the text keeps its order. Loading reports its
 * outcome as a result code and saving as a bool.
 */
#include "shell/IniFile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using kivo::IniFile;

using kivo::test::fileMode;
using kivo::test::readFileBytes;

namespace {

// ASSERT_TRUE returns from this helper alone, so a failed open is reported but the calling test
// goes on. The file closes on return, which puts the bytes on disk before they are loaded.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace

TEST(IniFile, ParsesSectionsKeysAndValuesLikeTheWindowsReader) {
    IniFile ini;
    ASSERT_TRUE(
        ini.parse("\xEF\xBB\xBF"
                  "stray=outside any section\r\n"
                  "; a comment\r\n"
                  "[Options]\r\n"
                  "  DBType1 = 1\r\n"
                  "Server1=  host.example  \r\n"
                  "not a key line\r\n"
                  "dbtype1=7\r\n"
                  "Empty=\r\n"
                  "[Texts]\n"
                  "1717=Done|Really done\n"));
    EXPECT_EQ(ini.readInteger("options", "DBTYPE1", 0), 1)
        << "names are compared without regard to case, and the first of two equal keys counts";
    EXPECT_EQ(ini.readString("Options", "Server1"), "  host.example") << "the value keeps blanks after '='";
    EXPECT_TRUE(ini.hasKey("Options", "Empty"));
    EXPECT_EQ(ini.readString("Options", "Empty", "default"), "");
    EXPECT_EQ(ini.readString("Options", "stray", "none"), "none");
    // The repeated dbtype1 adds no second entry, and the line without '=' is passed over.
    EXPECT_EQ(ini.keys("Options"), QStringList({"DBType1", "Server1", "Empty"}));
    EXPECT_EQ(ini.readString("Texts", "1717"), "Done|Really done");
    EXPECT_TRUE(ini.keys("Missing").isEmpty());
}

TEST(IniFile, ReadsIntegersAndBooleansWithDefaultsForNonNumbers) {
    IniFile ini;
    // $1F is 16 + 15 = 31 and 0x20 is 2 * 16 = 32, while 12abc is refused whole instead of being
    // read as 12.
    ASSERT_TRUE(ini.parse("[S]\nd=-1234\nh1=$1F\nh2=0x20\nbad=12abc\nt=1\nf=0\nword=true\n"));
    EXPECT_EQ(ini.readInteger("S", "d", 0), -1234);
    EXPECT_EQ(ini.readInteger("S", "h1", 0), 31);
    EXPECT_EQ(ini.readInteger("S", "h2", 0), 32);
    EXPECT_EQ(ini.readInteger("S", "bad", 99), 99);
    EXPECT_EQ(ini.readInteger("S", "missing", 42), 42);
    EXPECT_TRUE(ini.readBool("S", "t", false));
    EXPECT_FALSE(ini.readBool("S", "f", true));
    EXPECT_TRUE(ini.readBool("S", "word", true)) << "a non-number gives the default";
    EXPECT_FALSE(ini.readBool("S", "word", false));
}

TEST(IniFile, RefusesTextThatIsNotUtf8OrHoldsNulBytes) {
    IniFile ini;
    // The length is given because the text would otherwise end at the first NUL. The readable part
    // is 14 bytes, so 15 takes in exactly one NUL.
    EXPECT_FALSE(ini.parse(QByteArray("[Options]\nA=1\n\0\0\0", 15)));
    EXPECT_TRUE(ini.keys("Options").isEmpty()) << "nothing of a corrupt file is taken";
    EXPECT_FALSE(
        ini.parse("[Options]\nLocDBFile1=C:\\Daten\\M\xfc"
                  "ller.kivo\n"));
    EXPECT_FALSE(ini.parse("[Options]\nLocDBFile1=/home/m\xc3")) << "a character cut off at the end (found by fuzzing)";
    // 0xC3 opens a two-byte character that 0xBC completes as ü. The lone 0xFC above is the Latin-1
    // ü, which UTF-8 does not allow.
    EXPECT_TRUE(
        ini.parse("[Options]\nLocDBFile1=/home/m\xc3\xbc"
                  "ller/a.kivo\n"));
    EXPECT_EQ(ini.readString("Options", "LocDBFile1"), QString::fromUtf8("/home/müller/a.kivo"));
}

TEST(IniFile, WritingKeepsOrderOtherKeysAndSingleLines) {
    IniFile ini;
    ASSERT_TRUE(ini.parse("[Tasks]\nWorkDays=63\n[Options]\nUnknown=kept\nDBType1=0\n"));
    // The key is found despite its case, and keeps both its place and the spelling it has in the
    // file.
    ini.writeInteger("Options", "dbtype1", 1);
    ini.writeBool("Options", "AllowDelete", false);
    // Each line break becomes a blank. Written as it is, this value would open a second [Options]
    // section and set DBType1 to 5.
    ini.writeString("Servers", "1", "evil\n[Options]\nDBType1=5");
    EXPECT_EQ(ini.serialize(),
              "[Tasks]\nWorkDays=63\n\n"
              "[Options]\nUnknown=kept\nDBType1=1\nAllowDelete=0\n\n"
              "[Servers]\n1=evil [Options] DBType1=5\n");
    ini.eraseSection("servers");
    EXPECT_FALSE(ini.hasKey("Servers", "1"));
}

TEST(IniFile, LoadTellsMissingUnreadableAndCorruptFilesApart) {
    kivo::test::TempFolder folder;
    IniFile ini;
    EXPECT_EQ(ini.load(folder.file("none.ini")), IniFile::LoadResult::Missing);
    EXPECT_EQ(ini.load(folder.path()), IniFile::LoadResult::Unreadable) << "a folder is no file";
    writeFile(folder.file("bad.ini"), QByteArray("\x00\x01\x02garbage", 10));
    EXPECT_EQ(ini.load(folder.file("bad.ini")), IniFile::LoadResult::Corrupt);
    writeFile(folder.file("good.ini"), "[A]\nb=c\n");
    EXPECT_EQ(ini.load(folder.file("good.ini")), IniFile::LoadResult::Loaded);
    EXPECT_EQ(ini.readString("A", "b"), "c");
}

TEST(IniFile, SaveReplacesTheFileWholeWithTheGivenMode) {
    kivo::test::TempFolder folder;
    const QString path = folder.file("s.ini");
    writeFile(path, "old contents");
    // The old file has mode 0604, so the 0600 expected below can only come from the mode handed to
    // save.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

    IniFile ini;
    // Nothing was loaded into this object, so the old contents must be gone after saving, not
    // merged.
    ini.writeString("Options", "LocDBFile1", QString::fromUtf8("/tmp/ä.kivo"));
    ASSERT_TRUE(ini.save(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(readFileBytes(path), QString::fromUtf8("[Options]\nLocDBFile1=/tmp/ä.kivo\n").toUtf8());
    EXPECT_EQ(fileMode(path), 0600u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"s.ini"})) << "no temporary file is left";

    // Folders are not created on the way; saving reports the failure by its return value.
    EXPECT_FALSE(ini.save(folder.file("no/such/folder/s.ini"), QFileDevice::ReadOwner));
}
