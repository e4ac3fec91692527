#pragma once
// The arguments of "kivosync-cli sync": two database descriptors, or a named pair ("@laptop",
// sync/NamedPairs.h), and the options of a run. Secrets are never arguments; they come from the
// environment, what a named pair remembers, or the terminal.
//
// What a run is made with, from the weakest to the strongest: the built-in defaults, the window's
// settings, the named pair, the command line. The options that choose a run's direction, kinds,
// deletions and private items (`RunChoiceOptions`) are shared with "pair add", which writes them
// into the pair.
//
// Pure parsing, no side effects. Thread: any.

#include "cli/CliArguments.h"
#include "sync/RunChoices.h"
#include "sync/SyncDirection.h"
#include "sync/SyncKindWords.h"
#include "sync/SyncOptions.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kivo::cli {

struct SyncCommandLine {
    QString db1;
    QString db2;
    QString pair;                        // "@laptop": the pair's name; db1 and db2 are then empty
    TSyncDirection direction = dirBoth;  // --to2: ">>", --to1: "<<"
    TSyncOptions options;                // --kinds, --[no-]delete, --[no-]private, --force-delete
    bool json = false;                   // --json
    bool dryRun = false;                 // --dry-run, -n: a preview, nothing written
    bool verbose = false;                // --verbose, -v: every item as it is written
    bool quiet = false;                  // --quiet, -q: nothing but errors
    bool yes = false;                    // --yes: every question of the run answered yes
    bool upgrade = false;                // --upgrade: an older database is upgraded first
    bool help = false;                   // --help / -h
};

// Parses the arguments after the command word, starting from `defaults` and `defaultDirection`
// (the settings' options, and a named pair's: what the command line says wins). False on a usage
// error, with `error` telling why in one line.
[[nodiscard]] bool ParseSyncCommandLine(const QStringList& args, const TSyncOptions& defaults,
                                        TSyncDirection defaultDirection, SyncCommandLine& line, QString& error);
[[nodiscard]] bool ParseSyncCommandLine(const QStringList& args, const TSyncOptions& defaults, SyncCommandLine& line,
                                        QString& error);
// The same from the built-in defaults.
[[nodiscard]] bool ParseSyncCommandLine(const QStringList& args, SyncCommandLine& line, QString& error);

// The run choices among the options given (`parsed` by any command whose options include
// RunChoiceOptions()): --to2, --to1, --both-ways; --kinds; --delete, --no-delete and --private,
// --no-private, of which the later wins. False with `error` on an unknown kind or two directions.
[[nodiscard]] bool ReadRunChoices(const CliArguments& parsed, TRunChoices& choices, QString& error);

// "contacts,notes,…" (any order, blanks allowed, empty for none) into the kinds of a run
// (sync/SyncKindWords.h). False with `error` on an unknown word.
[[nodiscard]] bool ParseSyncKinds(const QString& list, TItemTypes& kinds, QString& error);

// --to2, --to1, --both-ways, --kinds, --[no-]delete, --[no-]private.
const std::vector<CliOption>& RunChoiceOptions();
// The options of the command (its entry in the table of commands, cli/CliCommands.h).
const std::vector<CliOption>& SyncCommandOptions();

// The help text of the command.
QString SyncUsageText();

}  // namespace kivo::cli
