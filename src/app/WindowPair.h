#pragma once
// The window's current pair as a named pair (sync/NamedPairs.h) and back: what "Save pair as…"
// writes and "Load pair" fills in. Plain functions; main thread only.

#include "shell/Settings.h"
#include "sync/NamedPairs.h"
#include "sync/PairSecrets.h"

namespace kivo {

// The pair of the window's two sides named `name`: each side's database (a local file by its
// absolute path) and, for a server database, its login; the options of `settings` (kinds,
// deletions, private items); `direction`.
TNamedPair NamedPairOfSides(const QString& name, const TDatabaseSettings& first, const TDatabaseSettings& second,
                            const TSettings& settings, TSyncDirection direction);
// The passwords a side remembers (its remember box checked), for the pair's runs.
TPairSideSecrets RememberedSecretsOf(const TDatabaseSettings& side);
// The entries of a side that names the pair's database `side` with its login, and the passwords
// remembered for it (the remember box checked where there are some).
TDatabaseSettings SideOfPair(const TNamedPair& pair, TSyncSide side, const TPairSideSecrets& secrets);
// `settings` with the options the pair sets.
void ApplyPairOptions(const TNamedPair& pair, TSettings& settings);

}  // namespace kivo
