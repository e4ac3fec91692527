// The embedded engine's lock folder of a user without XDG_RUNTIME_DIR: made private, and refused
// when someone else could have planted it.

#include "TestEnv.h"
#include "db/FirebirdClient.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Runs fb::PrivateLockFolder on paths below a fresh temporary folder and checks the permission
// bits it leaves or the EKivoError it throws. The refusal test is a table: a case plants something
// at the base path, then the call must fail with a message that holds the case's reason and the
// path. The mode is read with lstat, so a symbolic link would show its own mode and not its
// target's, and a path that can't be read gives 0, which matches no expected mode.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace

TEST(LockFolderTest, NewFolderIsMadePrivate) {
    TempFolder folder;
    const QString base = folder.file("kivosync-lock");
    const QString lock = fb::PrivateLockFolder(base, geteuid());
    EXPECT_EQ(lock, base + "/firebird");
    EXPECT_EQ(modeOf(base) & 0777, 0700u);
    EXPECT_EQ(modeOf(lock) & 0777, 0700u);
    // Using it again is fine.
    EXPECT_EQ(fb::PrivateLockFolder(base, geteuid()), lock);
}

TEST(LockFolderTest, FolderSomeoneElseCouldHavePlantedIsRefused) {
    const uid_t me = geteuid();
    struct Case {
        const char* what;
        std::function<void(const QString& base)> plant;
        const char* reason;
    } cases[] = {
        {"symbolic link to a folder elsewhere",
         [](const QString& base) {
             // The link points to a real folder, so a check that followed links would find nothing
             // odd. The last expectation of the loop looks into this target for an engine folder
             // made through the link.
             QDir().mkpath(base + ".target");
             ASSERT_TRUE(QFile::link(base + ".target", base));
         },
         "symbolic link"},
        {"world-writable folder",
         [](const QString& base) {
             QDir().mkpath(base);
             ::chmod(QFile::encodeName(base).constData(), 0777);
         },
         "write"},
        {"group-writable engine folder inside",
         [](const QString& base) {
             // The base is set to exactly 0700, whatever the umask, so the group-writable inner
             // folder alone can cause the refusal.
             QDir().mkpath(base + "/firebird");
             ::chmod(QFile::encodeName(base).constData(), 0700);
             ::chmod(QFile::encodeName(base + "/firebird").constData(), 0770);
         },
         "write"},
        {"a file where the folder should be",
         [](const QString& base) {
             QFile file(base);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         "not a folder"},
        {"folder of another user",
         [](const QString& base) {
             QDir().mkpath(base);
             ::chmod(QFile::encodeName(base).constData(), 0700);
             // Only root may give it away; the case is skipped for anybody else.
             if (::chown(QFile::encodeName(base).constData(), 65534, 65534) != 0 && ::geteuid() == 0)
                 ADD_FAILURE() << "root could not give the folder to another user";
         },
         "another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const QString base = folder.file("kivosync-lock");
        c.plant(base);
        // GTEST_SKIP returns from the whole test, not just this pass of the loop, so this case has
        // to stay last in the table or the cases after it would not run without root.
        if (QString(c.reason) == "another user" && me != 0)
            GTEST_SKIP() << "only root can give a folder to another user";
        try {
            fb::PrivateLockFolder(base, me);
            ADD_FAILURE() << "a lock folder that is not safely ours was accepted";
        } catch (const EKivoError& e) {
            // Both the reason and the path are checked, so a refusal for some other cause does not
            // pass.
            EXPECT_TRUE(e.message().contains(c.reason)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(base)) << e.message().toStdString();
        }
        // Nothing was changed in what was found.
        EXPECT_FALSE(QFileInfo::exists(base + ".target/firebird"));
    }
}
