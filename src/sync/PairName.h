#pragma once
// The name of a named pair (sync/NamedPairs.h): 1 to 64 letters, digits, '.', '-' and '_',
// starting with a letter or a digit, compared without regard to case. It also names the pair's
// timer (kivosync-sync@NAME.timer) and the lock of its runs. Thread: any.

#include <QString>

namespace kivo {

// Whether `name` may name a pair.
bool IsPairName(const QString& name);
// Why `name` may not name a pair, for a message: "'my pair' is not a pair name (…)".
QString PairNameProblem(const QString& name);
// The name of the lock of the pair's runs (shell/RunLock.h): "pair-" and the name in lower case.
QString PairLockName(const QString& name);

}  // namespace kivo
