#pragma once
// The arguments of "kivosync-cli sync": two database descriptors and the options of a run.
// Secrets are never arguments; they come from the environment or the terminal.
//
// Pure parsing, no side effects. Thread: any.

#include "cli/CliArguments.h"
#include "sync/SyncDirection.h"
#include "sync/SyncOptions.h"

#include <QString>
#include <QStringList>

namespace kivo::cli {

struct SyncCommandLine {
    QString db1;
    QString db2;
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

// Parses the arguments after the command word, starting from `defaults` (the settings' options:
// what the command line says wins). False on a usage error, with `error` telling why in one line.
[[nodiscard]] bool ParseSyncCommandLine(const QStringList& args, const TSyncOptions& defaults, SyncCommandLine& line,
                                        QString& error);
// The same from the built-in defaults.
[[nodiscard]] bool ParseSyncCommandLine(const QStringList& args, SyncCommandLine& line, QString& error);

// "contacts,notes,…" (any order, blanks allowed, empty for none) into the kinds of a run.
// Words: those of the kinds the options offer (sync/SyncKinds.h): contacts, notes, tasks, todos,
// mail, passwords. False with `error` on an unknown word.
[[nodiscard]] bool ParseSyncKinds(const QString& list, TItemTypes& kinds, QString& error);

// The words of --kinds, in their order: contacts, notes, tasks, todos, mail, passwords.
QStringList SyncKindWords();

// The options of the command (its entry in the table of commands, cli/CliCommands.h).
const std::vector<CliOption>& SyncCommandOptions();

// The help text of the command.
QString SyncUsageText();

}  // namespace kivo::cli
