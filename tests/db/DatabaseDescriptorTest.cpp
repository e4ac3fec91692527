// How a database is named: the split of a descriptor into server and path, the forms made from
// it (the client's name for a network path, another file name in the same folder, the name a run
// log keeps), and that the text is kept as given.

#include "db/DatabaseDescriptor.h"

#include <gtest/gtest.h>
#include <QDir>

using namespace kivo;

// The first colon splits only from index 2 on, so a drive letter is not taken for a server:
// "C:\x.kivo" has its colon at index 1 and stays local, while "srv:C:\x.kivo" splits at index 3
// and keeps the second colon in the path. A one-letter server name therefore can't be written, as
// "a:b" shows.
TEST(DatabaseDescriptorTest, SplitsServerAndPathAtAColonBeyondTheSecondCharacter) {
    struct Case {
        QString text, server, path, fileName;
    } cases[] = {
        {"C:\\x.kivo", "", "C:\\x.kivo", "x.kivo"},
        {"srv:C:\\x.kivo", "srv", "C:\\x.kivo", "x.kivo"},
        {"a:b", "", "a:b", "a:b"},
        {"localhost:/var/db/x.kivo", "localhost", "/var/db/x.kivo", "x.kivo"},
        {"srv:x.kivo", "srv", "x.kivo", "x.kivo"},
        {"/home/u/x.kivo", "", "/home/u/x.kivo", "x.kivo"},
        {"relative.kivo", "", "relative.kivo", "relative.kivo"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const DatabaseDescriptor d(c.text);
        EXPECT_EQ(d.text(), c.text);
        EXPECT_EQ(d.server(), c.server) << c.text.toStdString();
        EXPECT_EQ(d.path(), c.path) << c.text.toStdString();
        EXPECT_EQ(d.isServer(), !c.server.isEmpty()) << c.text.toStdString();
        EXPECT_EQ(d.fileName(), c.fileName) << c.text.toStdString();
    }
    EXPECT_EQ(DatabaseDescriptor::onServer("srv", "/d/x.kivo").text(), "srv:/d/x.kivo");
    // Only the server parts count here, not the paths; two descriptors without a server are both
    // local and so match.
    EXPECT_TRUE(DatabaseDescriptor("srv:/a").sameMachine(DatabaseDescriptor("srv:/b")));
    EXPECT_FALSE(DatabaseDescriptor("srv:/a").sameMachine(DatabaseDescriptor("/a")));
    EXPECT_TRUE(DatabaseDescriptor("/a").sameMachine(DatabaseDescriptor("b")));
}

TEST(DatabaseDescriptorTest, AnotherFileNameStaysInTheFolderAndOnTheServer) {
    EXPECT_EQ(DatabaseDescriptor("srv:/d/x.fbk").withFileName("y.kivo").text(), "srv:/d/y.kivo");
    // With no folder in the path, the new name must start right after the server's colon, or the
    // server would be lost.
    EXPECT_EQ(DatabaseDescriptor("srv:x.fbk").withFileName("y.kivo").text(), "srv:y.kivo");
    EXPECT_EQ(DatabaseDescriptor("C:\\d\\x.fbk").withFileName("y.kivo").text(), "C:\\d\\y.kivo");
    EXPECT_EQ(DatabaseDescriptor("x.fbk").withFileName("y.kivo").text(), "y.kivo");
    EXPECT_TRUE(DatabaseDescriptor("srv:/d/x.fbk").withFileName("y.kivo").isServer());
}

TEST(DatabaseDescriptorTest, NetworkPathsReachTheClientWithTheShareAsDriveLetter) {
    EXPECT_EQ(DatabaseDescriptor("\\\\srv\\D\\dir\\x.kivo").forClient().text(), "srv:D:\\dir\\x.kivo");
    // The colon goes in after the first character of the share, whatever its length: "data\x.kivo"
    // becomes "d:ata\x.kivo", just as "D\dir" becomes "D:\dir".
    EXPECT_EQ(DatabaseDescriptor("\\\\srv\\data\\x.kivo").forClient().text(), "srv:d:ata\\x.kivo");
    EXPECT_TRUE(DatabaseDescriptor("\\\\srv\\D\\dir\\x.kivo").forClient().isServer());
    EXPECT_FALSE(DatabaseDescriptor("\\\\srv\\D\\dir\\x.kivo").isServer());  // as given: a local name
    // Without a share there is no letter to use as a drive, so the text stays unchanged.
    EXPECT_EQ(DatabaseDescriptor("\\\\srv").forClient().text(), "\\\\srv");
    EXPECT_EQ(DatabaseDescriptor("/home/u/x.kivo").forClient().text(), "/home/u/x.kivo");
    EXPECT_EQ(DatabaseDescriptor("x.kivo").forClient().text(), "x.kivo");
}

TEST(DatabaseDescriptorTest, ARunLogNamesLocalFilesByTheirAbsolutePath) {
    // The expected path is built from the current directory, so the test holds wherever it is run.
    EXPECT_EQ(DatabaseDescriptor("x.kivo").loggedName(), QDir::current().absoluteFilePath("x.kivo"));
    EXPECT_EQ(DatabaseDescriptor("/d/x.kivo").loggedName(), "/d/x.kivo");
    // A relative path on a server is not completed, because the local current directory means
    // nothing there.
    EXPECT_EQ(DatabaseDescriptor("srv:rel/x.kivo").loggedName(), "srv:rel/x.kivo");
}
