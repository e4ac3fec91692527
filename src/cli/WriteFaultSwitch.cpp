/*
 * Reads one environment variable and, if it is set to a valid form, builds an object that counts
 * database writes or interrupts them at a chosen one. The effect lasts as long as the caller keeps
 * the returned object.
 */
#include "cli/WriteFaultSwitch.h"

#include <QTextStream>
#include <QtGlobal>

namespace kivo::cli {

namespace {

// The exit status of a process ended by the switch: not one the program gives otherwise.
constexpr int kInterruptedExit = 70;

}  // namespace

// `installed_` is built from `fault_`, so `fault_` must stay declared before it in the class.
WriteFaultSwitch::WriteFaultSwitch(int failAt, TCountingWriteFault::Action action, bool counting)
    : fault_(failAt, action, kInterruptedExit), installed_(fault_), counting_(counting) {}

std::unique_ptr<WriteFaultSwitch> WriteFaultSwitch::FromEnvironment(QString& problem) {
    if (!qEnvironmentVariableIsSet("KIVOSYNC_WRITE_FAULT"))
        return nullptr;
    const QString value = qEnvironmentVariable("KIVOSYNC_WRITE_FAULT").trimmed();
    // The constructor is private, so std::make_unique could not call it.
    if (value == QLatin1String("count"))
        return std::unique_ptr<WriteFaultSwitch>(new WriteFaultSwitch(0, TCountingWriteFault::Action::Fail, true));
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    bool ok = false;
    // "exit:3" has its colon at 4, so "3" is parsed and `at` is 3. Without a colon `ok` stays
    // false and the value is reported as a problem.
    const int at = colon > 0 ? value.mid(colon + 1).toInt(&ok) : 0;
    const QString mode = value.left(colon);
    if (ok && at > 0 && (mode == QLatin1String("exit") || mode == QLatin1String("fail"))) {
        const auto action =
            mode == QLatin1String("exit") ? TCountingWriteFault::Action::Exit : TCountingWriteFault::Action::Fail;
        return std::unique_ptr<WriteFaultSwitch>(new WriteFaultSwitch(at, action, false));
    }
    problem = QStringLiteral("KIVOSYNC_WRITE_FAULT must be \"count\", \"exit:N\" or \"fail:N\" (N from 1)");
    return nullptr;
}

void WriteFaultSwitch::report() const {
    if (counting_)
        QTextStream(stderr) << "kivosync-cli: write points: " << fault_.count() << "\n";
}

}  // namespace kivo::cli
