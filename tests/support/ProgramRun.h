#pragma once
// Running a built program of this project as a process in a test: its exit status and what it
// wrote on standard output and standard error.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kivo::test {

struct ProgramRun {
    int exitCode = -1;  // -1: ended by a signal (an abort, say)
    QString out;
    QString err;
};

// Runs `program` with `args` in `env` to its end (five minutes at most).
inline ProgramRun runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    process.waitForFinished(300000);
    ProgramRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace kivo::test
