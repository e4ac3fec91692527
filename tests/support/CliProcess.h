#pragma once
// Running the built kivosync-cli as a process in a test: its exit status and output, an
// environment without the caller's credentials and settings, waiting for a prompt on its standard
// error, and a pseudo-terminal to type into or to read its progress line from. For the test
// programs built with KIVOSYNC_CLI_PATH (tests/CMakeLists.txt).

#include "ProgramRun.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kivo::test {

using CliRun = ProgramRun;

// The caller's environment without credentials, with settings of its own (an empty folder unless
// `configHome` names one) and a state folder of its own for the run logs (one for the whole test
// program unless `stateHome` names one).
inline QProcessEnvironment cliEnvironment(const QString& configHome = {}, const QString& stateHome = {}) {
    static TempFolder emptyConfig;
    static TempFolder sharedState;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", stateHome.isEmpty() ? sharedState.path() : stateHome);
    for (const char* name :
         {"KIVOSYNC_LOGIN", "KIVOSYNC_PASSWORD", "KIVOSYNC_DATA_PASSWORD", "KIVOSYNC_LOGIN1", "KIVOSYNC_PASSWORD1",
          "KIVOSYNC_DATA_PASSWORD1", "KIVOSYNC_LOGIN2", "KIVOSYNC_PASSWORD2", "KIVOSYNC_DATA_PASSWORD2"})
        env.remove(name);
    env.insert("XDG_CONFIG_HOME", configHome.isEmpty() ? emptyConfig.path() : configHome);
    return env;
}

inline CliRun runCliProgram(const QString& program, const QStringList& args,
                            const QProcessEnvironment& env = cliEnvironment()) {
    return runProgram(program, args, env);
}

inline CliRun runCli(const QStringList& args, const QProcessEnvironment& env = cliEnvironment()) {
    return runCliProgram(KIVOSYNC_CLI_PATH, args, env);
}

// Two new local databases, `one` and `two`, in a folder of their own: what a run of "sync" needs.
class TwoLocalDatabasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        one = folder.file("one.kivo");
        two = folder.file("two.kivo");
        NewLocalDatabase(one);
        NewLocalDatabase(two);
    }
    TempFolder folder;
    QString one, two;
};

// Reads the standard error of `process` into `seen` until `marker` shows up; false when the
// process ends, or writes nothing for two minutes, before that.
inline bool waitForError(QProcess& process, QString& seen, const QString& marker) {
    process.setReadChannel(QProcess::StandardError);
    while (!seen.contains(marker)) {
        if (!process.waitForReadyRead(120000))
            return seen.contains(marker);
        seen += QString::fromUtf8(process.readAllStandardError());
    }
    return true;
}

// A pseudo-terminal: a child process gets its slave end as standard input (to be asked) and/or
// standard error (to draw its progress line); the test types into and reads from the master.
// The master does not block: reading takes what was written so far, and typing a line always
// fits the terminal's buffer.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            char name[128];
            if (ptsname_r(master_, name, sizeof name) == 0)
                slave_ = QString::fromLocal8Bit(name);
            ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        }
    }
    ~PseudoTerminal() {
        if (master_ >= 0)
            ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return !slave_.isEmpty(); }
    QString slavePath() const { return slave_; }
    void type(const QByteArray& text) {
        ASSERT_EQ(::write(master_, text.constData(), size_t(text.size())), text.size());
    }
    // Waits until the reader has switched echo off (the line settings are shared by both ends):
    // input typed before that would be flushed away with the switch.
    bool waitForEchoOff() const {
        for (int i = 0; i < 100000; ++i) {
            termios settings{};
            if (tcgetattr(master_, &settings) != 0)
                return false;
            if (!(settings.c_lflag & ECHO))
                return true;
            usleep(1000);
        }
        return false;
    }
    // Everything written to the terminal so far.
    const QString& seen() {
        char buffer[4096];
        for (ssize_t got; (got = ::read(master_, buffer, sizeof buffer)) > 0;)
            seen_ += QString::fromLocal8Bit(buffer, int(got));
        return seen_;
    }
    // Waits until `marker` was written to the terminal (or `process` ended, or two minutes passed).
    bool waitFor(const QString& marker, QProcess& process) {
        QDeadlineTimer deadline(120000);
        while (!seen().contains(marker)) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return seen().contains(marker);
            process.waitForFinished(50);
        }
        return true;
    }

private:
    int master_ = -1;
    QString slave_;
    QString seen_;
};

}  // namespace kivo::test
