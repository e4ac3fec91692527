/*
 * Turns the text of KIVOSYNC_WRITE_FAULT into a counting write fault and keeps it installed for as
 * long as the switch object lives. FromEnvironment parses the value and picks one of two private
 * constructors: one for counting, failing or exiting, one for running a command. The caller keeps
 * the object during the command and calls report() after it.
 */
#include "cli/WriteFaultSwitch.h"

#include "db/TDB.h"

#include <QProcess>
#include <QTextStream>
#include <QtGlobal>

namespace kivo::cli {

namespace {

// The exit status of a process ended by the switch: not one the program gives otherwise.
constexpr int kInterruptedExit = 70;

void runCommand(const QString& command) {
    QProcess process;
    // The command's output appears on the program's own standard output and error.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    // No time limit: a command that hangs shows as a hanging test, which is what it is.
    const bool finished = process.waitForFinished(-1);
    // A status is added only after a normal exit; a shell that did not start or was ended by a
    // signal has none to show.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        QTextStream(stderr) << "kivosync-cli: the write-fault command failed"
                            << (finished && process.exitStatus() == QProcess::NormalExit
                                    ? QStringLiteral(" (status %1)").arg(process.exitCode())
                                    : QString())
                            << ": " << command << "\n";
}

}  // namespace

// fault_ is declared before installed_, which refers to it, so it is built first and destroyed
// last. Keep that order.
WriteFaultSwitch::WriteFaultSwitch(int failAt, TCountingWriteFault::Action action, bool counting, bool listing)
    : fault_(failAt, action, kInterruptedExit), installed_(fault_), counting_(counting) {
    if (listing)
        fault_.observeEach([](int number, TDB& db, TWriteStep step, const QString& sqlText) {
            // Line breaks in the SQL become spaces, so each write stays on one line.
            QString what = step == TWriteStep::Commit ? QStringLiteral("commit") : sqlText.left(200);
            what.replace(QLatin1Char('\n'), QLatin1Char(' '));
            QTextStream(stderr) << "kivosync-cli: write " << number << ": " << db.DatabaseName() << ": " << what
                                << "\n";
        });
}

// The command is captured by value because it runs long after the constructor's argument is gone.
WriteFaultSwitch::WriteFaultSwitch(int runAt, const QString& command)
    : fault_(runAt, [command] { runCommand(command); }), installed_(fault_), counting_(false) {}

std::unique_ptr<WriteFaultSwitch> WriteFaultSwitch::FromEnvironment(QString& problem) {
    if (!qEnvironmentVariableIsSet("KIVOSYNC_WRITE_FAULT"))
        return nullptr;
    const QString value = qEnvironmentVariable("KIVOSYNC_WRITE_FAULT").trimmed();
    // Counting passes 0 as the write number, which the forms below refuse.
    if (value == QLatin1String("count") || value == QLatin1String("list"))
        return std::unique_ptr<WriteFaultSwitch>(new WriteFaultSwitch(0, TCountingWriteFault::Action::Fail, true,
                                                                      value == QLatin1String("list")));
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    const QString mode = value.left(colon);
    bool ok = false;
    if (colon > 0 && mode == QLatin1String("run")) {
        // Only the first two colons separate: "run:3:echo a:b" has them at 3 and 5, giving write 3
        // and the command "echo a:b".
        const qsizetype second = value.indexOf(QLatin1Char(':'), colon + 1);
        const int at = second > colon ? value.mid(colon + 1, second - colon - 1).toInt(&ok) : 0;
        const QString command = second > colon ? value.mid(second + 1).trimmed() : QString();
        if (ok && at > 0 && !command.isEmpty())
            return std::unique_ptr<WriteFaultSwitch>(new WriteFaultSwitch(at, command));
    } else {
        const int at = colon > 0 ? value.mid(colon + 1).toInt(&ok) : 0;
        if (ok && at > 0 && (mode == QLatin1String("exit") || mode == QLatin1String("fail"))) {
            const auto action =
                mode == QLatin1String("exit") ? TCountingWriteFault::Action::Exit : TCountingWriteFault::Action::Fail;
            return std::unique_ptr<WriteFaultSwitch>(new WriteFaultSwitch(at, action, false));
        }
    }
    // Reached by every value that fits no form, such as "exit", "fail:0" or "run:3:". `problem` is
    // set only here, so the caller can tell a bad value from an unset variable.
    problem = QStringLiteral(
        "KIVOSYNC_WRITE_FAULT must be \"count\", \"list\", \"exit:N\", \"fail:N\" or \"run:N:COMMAND\" (N from 1)");
    return nullptr;
}

void WriteFaultSwitch::report() const {
    if (counting_)
        QTextStream(stderr) << "kivosync-cli: write points: " << fault_.count() << "\n";
}

}  // namespace kivo::cli
