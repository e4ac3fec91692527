#pragma once
// The commands of kivosync-cli. Each takes the arguments after the command word and returns the
// process exit status: 0 finished, 1 failed (reason on stderr), 2 usage, 3 cancelled, 4 finished
// with a kind refused (nothing of it was synchronised; the reason on stderr).

#include <QStringList>

namespace kivo::cli {

enum ExitStatus { exitOk = 0, exitFailed = 1, exitUsage = 2, exitCancelled = 3, exitRefused = 4 };

int runCreate(const QStringList& args);
int runInfo(const QStringList& args);
int runSync(const QStringList& args);

}  // namespace kivo::cli
