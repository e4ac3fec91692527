#pragma once
// The commands of kivosync-cli and the options each takes: the one table that the parsing of every
// command, the suggestion for a mistyped option or command, the program's usage texts, `help` and
// the shell completion (ShellCompletion.h) read. A command's own help text stays with the command.
//
// Every command also takes --help and -h. Thread: any (the table is constant).

#include "cli/CliArguments.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kivo::cli {

struct CliCommandSpec {
    const char* name;                  // "sync"
    const char* synopsis;              // its arguments for the usage: "DB1 DB2 [OPTIONS]"
    const char* summary;               // one line: what it does
    std::vector<CliOption> options;    // every option but --help / -h
    std::vector<TCliValue> arguments;  // its positional arguments, in order (the last may be optional)
    QString (*usage)();                // its help text
    int (*run)(const QStringList& args);
};

// Every command, in the order the usage lists them.
const std::vector<CliCommandSpec>& CliCommands();
// The command of that name, or null.
const CliCommandSpec* FindCliCommand(const QString& name);
// The options the program itself takes before a command: --help, -h, --version.
const std::vector<CliOption>& ProgramOptions();

// The words of a value that completion offers (kind words, cipher names, commands, shells); empty
// for values that are files or run IDs, or anything.
QStringList CliValueWords(TCliValue value);

// The program's usage: every command with its summary, the options, the exit statuses.
QString ProgramUsageText();
// What a bare "kivosync-cli" prints on standard error: the usage line, the commands and where help is.
QString ShortUsageText();

// "unknown command 'snyc' (did you mean 'sync'?)".
QString UnknownCommandProblem(const QString& word);

// Reads the arguments of `command` by its entry in the table (CliArguments.h). An exit status when
// the command ends there: its help printed (0), or a usage error said (2; with the JSON object when
// --json was among them).
std::optional<int> ReadCommandArguments(const QString& command, const QStringList& args, CliArguments& parsed);

// "kivosync-cli help [COMMAND]": the program's usage or the command's.
int runHelp(const QStringList& args);
// "kivosync-cli completion bash|zsh": the completion script on standard output.
int runCompletion(const QStringList& args);

}  // namespace kivo::cli
