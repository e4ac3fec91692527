// The built kivosync-cli as a script or a user meets it: help, version and usage errors; one JSON
// object whatever happens; files that are no good databases; a create that is interrupted; and a
// signal at a prompt or at any moment of a run, which must end in a clean cancel.

#include "CliProcess.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "db/TDB.h"
#include "shell/ProgramVersion.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

// The one JSON object a --json run prints, or an empty object when the output is anything else.
QJsonObject onlyJsonObject(const QString& out) {
    const QString trimmed = out.trimmed();
    if (trimmed.contains('\n'))
        return {};
    return QJsonDocument::fromJson(trimmed.toUtf8()).object();
}

// Names and contents of every file of `folder` (hidden ones too), to show that nothing was written.
QMap<QString, QByteArray> folderContents(const QString& folder) {
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        contents.insert(name, file.open(QIODevice::ReadOnly)
                                  ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                  : QByteArray("unreadable"));
    }
    return contents;
}

struct UsageCase {
    const char* name;
    QStringList args;
    int exitCode;
    const char* stdoutHolds;  // "" when standard output stays empty
};

TEST(CliUsageTest, HelpVersionAndUsageErrors) {
    const QString version = QStringLiteral("kivosync-cli %1 (database schema ").arg(ProgramVersion);
    const UsageCase cases[] = {
        {"program help", {"--help"}, 0, "Usage: kivosync-cli COMMAND"},
        {"short help", {"-h"}, 0, "Usage: kivosync-cli COMMAND"},
        {"create help", {"create", "--help"}, 0, "Usage: kivosync-cli create"},
        {"info help", {"info", "-h"}, 0, "Usage: kivosync-cli info"},
        {"sync help", {"sync", "--help"}, 0, "kivosync-cli sync"},
        {"version", {"--version"}, 0, ""},
        {"help command", {"help"}, 0, "Usage: kivosync-cli COMMAND"},
        {"help of a command", {"help", "restore-item"}, 0, "Usage: kivosync-cli restore-item"},
        {"completion for bash", {"completion", "bash"}, 0, "complete -F _kivosync_cli kivosync-cli"},
        {"completion for zsh", {"completion", "zsh"}, 0, "#compdef kivosync-cli"},
        {"unknown option", {"--frobnicate"}, 2, ""},
        {"unknown command", {"frobnicate"}, 2, ""},
        {"help of an unknown command", {"help", "frobnicate"}, 2, ""},
        {"completion for another shell", {"completion", "fish"}, 2, ""},
        {"create without a database", {"create"}, 2, ""},
        {"create with two", {"create", "a.kivo", "b.kivo"}, 2, ""},
        {"create with an unknown cipher", {"create", "a.kivo", "--cipher", "rot13"}, 2, ""},
        {"create with a cipher missing", {"create", "a.kivo", "--cipher"}, 2, ""},
        {"info with an unknown option", {"info", "a.kivo", "--all"}, 2, ""},
        {"sync with one database", {"sync", "a.kivo"}, 2, ""},
        {"sync with an unknown option", {"sync", "a.kivo", "b.kivo", "--fast"}, 2, ""},
    };
    TempFolder folder;
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.setProcessEnvironment(cliEnvironment());
        process.setWorkingDirectory(folder.path());
        process.start(KIVOSYNC_CLI_PATH, c.args);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), c.exitCode) << err.toStdString();
        if (c.exitCode == 0) {
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            if (QString(c.stdoutHolds).isEmpty())
                EXPECT_TRUE(out.startsWith(version)) << out.toStdString();
            else
                EXPECT_TRUE(out.contains(c.stdoutHolds)) << out.toStdString();
        } else {
            // One line that says what is wrong and where help is.
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
            EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
            EXPECT_TRUE(err.startsWith("kivosync-cli")) << err.toStdString();
            EXPECT_TRUE(err.contains("--help")) << err.toStdString();
        }
    }
    // Nothing was created by any of them.
    EXPECT_TRUE(folderContents(folder.path()).isEmpty());
}

TEST(CliUsageTest, ABareCallShowsTheShortUsageAndMistypesNameTheNearestWord) {
    CliRun run = runCli({});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith("Usage: kivosync-cli COMMAND")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("restore-item")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("'kivosync-cli help'")) << run.err.toStdString();

    const struct {
        QStringList args;
        const char* said;
    } mistypes[] = {
        {{"snyc", "a.kivo", "b.kivo"}, "unknown command 'snyc' (did you mean 'sync'?)"},
        {{"--verison"}, "unknown option '--verison' (did you mean '--version'?)"},
        {{"sync", "a.kivo", "b.kivo", "--dryrun"}, "unknown option '--dryrun' (did you mean '--dry-run'?)"},
        {{"restore-item", "run", "1", "--froce"}, "unknown option '--froce' (did you mean '--force'?)"},
        {{"help", "inof"}, "unknown command 'inof' (did you mean 'info'?)"},
    };
    for (const auto& m : mistypes) {
        run = runCli(m.args);
        EXPECT_EQ(run.exitCode, 2) << m.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(m.said)) << run.err.toStdString();
    }
}

TEST(CliUsageTest, JsonIsOneObjectAlsoForUsageErrorsAndFailures) {
    TempFolder folder;
    CliRun run = runCli({"info", "--json"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(onlyJsonObject(run.out)["outcome"].toString(), "failed") << run.out.toStdString();

    run = runCli({"info", folder.file("missing.kivo"), "--json"});
    EXPECT_EQ(run.exitCode, 1);
    const QJsonObject failure = onlyJsonObject(run.out);
    EXPECT_EQ(failure["outcome"].toString(), "failed") << run.out.toStdString();
    EXPECT_TRUE(failure["error"].toString().contains("missing.kivo")) << run.out.toStdString();

    run = runCli({"sync", folder.file("missing.kivo"), folder.file("other.kivo"), "--json"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(onlyJsonObject(run.out)["outcome"].toString(), "failed") << run.out.toStdString();
    EXPECT_TRUE(folderContents(folder.path()).isEmpty());
}

// A file that is no good database, made in `folder` under `name`.
struct BadFileCase {
    const char* name;
    std::function<void(const QString& path)> make;
    const char* message;  // the clear sentence, before the engine's details
    bool needsNonRoot = false;
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray randomBytes(int size) {
    QByteArray bytes(size, '\0');
    quint32 seed = 12345;
    for (char& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = char(seed >> 16);
    }
    return bytes;
}

QByteArray truncatedDatabase() {
    TempFolder folder;
    NewLocalDatabase(folder.file("whole.kivo"));
    QFile whole(folder.file("whole.kivo"));
    if (!whole.open(QIODevice::ReadOnly))
        return {};
    return whole.readAll().left(int(whole.size() / 3));
}

TEST(CliBadFileTest, EachBadFileGetsItsClearMessageAndNothingIsWritten) {
    const QByteArray truncated = truncatedDatabase();
    ASSERT_FALSE(truncated.isEmpty());
    const BadFileCase cases[] = {
        {"missing", [](const QString&) {}, "does not exist"},
        {"unreadable",
         [](const QString& path) {
             NewLocalDatabase(path);
             ::chmod(QFile::encodeName(path).constData(), 0);
         },
         "you may not read and write it", /*needsNonRoot=*/true},
        {"empty", [](const QString& path) { writeFile(path, {}); }, "is incomplete or damaged"},
        {"random bytes", [](const QString& path) { writeFile(path, randomBytes(64 * 1024)); }, "is not a database"},
        {"truncated copy", [&](const QString& path) { writeFile(path, truncated); }, "is incomplete or damaged"},
        {"text file",
         [](const QString& path) { writeFile(path, QByteArray("BEGIN:VCARD\nFN:Anna\nEND:VCARD\n").repeated(200)); },
         "is not a database"},
    };
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && ::geteuid() == 0)
            continue;  // the superuser reads every file
        TempFolder folder;
        const QString bad = folder.file("bad.kivo");
        const QString good = folder.file("good.kivo");
        c.make(bad);
        NewLocalDatabase(good);
        const auto before = folderContents(folder.path());

        // info: the sentence names the file and says what to do; the engine's text follows.
        CliRun run = runCli({"info", bad});
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("kivosync-cli: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("bad.kivo")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();

        // sync: the same message, and the good side is left as it was.
        run = runCli({"sync", bad, good});
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_EQ(folderContents(folder.path()), before);
    }
}

// Waits until a file whose name ends in `suffix` appears in `folder` (or the process ends).
bool waitForFile(const QString& folder, const QString& suffix, QProcess& process) {
    for (int i = 0; i < 12000; ++i) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (name.endsWith(suffix))
                return true;
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForFinished(10);
    }
    return false;
}

TEST(CliCreateTest, AnInterruptedCreateLeavesNothingUnderTheName) {
    TempFolder folder;
    const QString target = folder.file("new.kivo");
    // SIGTERM while the schema is being built: cancelled, and the half-made file is gone.
    {
        QProcess process;
        process.setProcessEnvironment(cliEnvironment());
        process.start(KIVOSYNC_CLI_PATH, {"create", target});
        ASSERT_TRUE(waitForFile(folder.path(), ".making", process));
        ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(process.exitCode(), 3) << err.toStdString();
        EXPECT_EQ(err, "kivosync-cli: cancelled\n");
        EXPECT_TRUE(folderContents(folder.path()).isEmpty())
            << folderContents(folder.path()).keys().join(' ').toStdString();
    }
    // Killed outright: a hidden leftover at most, never a file under the name.
    {
        QProcess process;
        process.setProcessEnvironment(cliEnvironment());
        process.start(KIVOSYNC_CLI_PATH, {"create", target});
        ASSERT_TRUE(waitForFile(folder.path(), ".making", process));
        QThread::msleep(300);
        process.kill();
        ASSERT_TRUE(process.waitForFinished(120000));
        EXPECT_FALSE(QFile::exists(target));
    }
    // The name is free: the next create makes a whole database that info describes.
    CliRun run = runCli({"create", target});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = runCli({"info", target, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(onlyJsonObject(run.out)["outcome"].toString(), "finished");
}

class CliSignalTest : public TwoLocalDatabasesTest {
protected:
    // Both databases still open and describe themselves: nothing was left half-done or locked.
    void expectBothOpen() {
        for (const QString& db : {one, two}) {
            const CliRun run = runCli({"info", db, "--json"});
            EXPECT_EQ(run.exitCode, 0) << db.toStdString() << ": " << run.err.toStdString();
        }
    }
};

TEST_F(CliSignalTest, SignalAtTheDataPasswordPromptCancelsAtOnce) {
    const QString secret = folder.file("secret.kivo");
    QProcessEnvironment env = cliEnvironment();
    env.insert("KIVOSYNC_DATA_PASSWORD", "Kennwort 1");
    CliRun run = runCli({"create", secret, "--cipher", "aes128"}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Opening a database writes its header; the other side is never opened.
    const auto before = folderContents(folder.path());

    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        PseudoTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        QProcess process;
        process.setProcessEnvironment(cliEnvironment());
        process.setStandardInputFile(terminal.slavePath());
        process.start(KIVOSYNC_CLI_PATH, {"sync", secret, two});
        ASSERT_TRUE(process.waitForStarted());
        QString err;
        ASSERT_TRUE(waitForError(process, err, "Data password for ")) << err.toStdString();
        // Nothing typed: the signal alone ends the wait, without an Enter.
        ASSERT_EQ(::kill(pid_t(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(60000)) << "the prompt ignored the signal";
        err += QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(process.exitCode(), 3) << err.toStdString();
        EXPECT_EQ(err.count("kivosync-cli: cancelled\n"), 1) << err.toStdString();
        EXPECT_FALSE(err.contains("terminate")) << err.toStdString();
    }
    const auto after = folderContents(folder.path());
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_EQ(after["two.kivo"], before["two.kivo"]);
    expectBothOpen();
    EXPECT_EQ(runCli({"info", secret}).exitCode, 0);
}

TEST_F(CliSignalTest, SignalAtAnyMomentOfARunEndsCleanly) {
    // A first run gives the second something to compare; the signals hit the second at
    // different moments: opening, reading, merging, closing, or after it finished.
    ASSERT_EQ(runCli({"sync", one, two}).exitCode, 0);
    for (int delayMs : {0, 50, 200, 500, 1000, 2000}) {
        SCOPED_TRACE(delayMs);
        // The progress line goes to a terminal, where the test sees the run begin.
        PseudoTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        QProcess process;
        process.setProcessEnvironment(cliEnvironment());
        process.setStandardErrorFile(terminal.slavePath());
        process.start(KIVOSYNC_CLI_PATH, {"sync", one, two, "--json"});
        // Counted from the first progress line: a signal before the program started at all ends
        // it the default way, which is not what is tested here.
        ASSERT_TRUE(terminal.waitFor("Opening DB1", process)) << terminal.seen().toStdString();
        QThread::msleep(delayMs);
        ::kill(pid_t(process.processId()), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = terminal.seen();
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
        const QJsonObject summary = onlyJsonObject(out);
        if (process.exitCode() == 0) {
            EXPECT_EQ(summary["outcome"].toString(), "finished") << out.toStdString();
        } else {
            EXPECT_EQ(process.exitCode(), 3) << err.toStdString();
            EXPECT_EQ(err.count("cancelled"), 1) << err.toStdString();
            EXPECT_FALSE(summary.isEmpty()) << out.toStdString();
        }
        expectBothOpen();
    }
}

}  // namespace
