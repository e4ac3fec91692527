#pragma once
// Splitting the arguments of one command into options and positional arguments, by the options
// its entry in the table of commands (CliCommands.h) names:
//   - "--name" and its short form ("-n"); a value follows as the next argument or after "="
//     ("--kinds LIST", "--kinds=LIST"); short switches may be run together ("-nv");
//   - "--" ends the options: everything after it is positional, as are "-" and negative numbers;
//   - --help or -h anywhere before "--" asks for the command's help, whatever else is wrong.
// An unknown option is refused naming the nearest known one. Pure parsing. Thread: any.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace kivo::cli {

// What a value on the command line is: what completion offers for it.
enum class TCliValue {
    None,      // an option without a value (a switch)
    Database,  // a database: a local .kivo file or host:/path
    Kinds,     // a comma-separated list of kind words (--kinds)
    Cipher,    // the name of a field cipher (--cipher)
    Run,       // the ID of a logged run
    ItemId,    // the ID of an item
    Command,   // a command of this program (help COMMAND)
    Shell,     // bash or zsh (completion SHELL)
    Pair,      // the name of a named pair
    PairStep,  // what the pair command does: add, remove, remember
    Login,     // a server login
};

struct CliOption {
    const char* name;       // "--dry-run"
    const char* shortName;  // "-n", or nullptr
    TCliValue value;        // None for a switch, else what follows it ("--kinds LIST", "--kinds=LIST")
    const char* summary;    // a few words for completion menus
};

// The word by which the completion scripts name a kind of value ("database", "kinds", …).
QString CliValueName(TCliValue value);
// What a value is, for a message: "--kinds needs a list of kinds".
QString CliValueNoun(TCliValue value);

struct CliArguments {
    bool help = false;
    QStringList positional;
    // The options in the order given, each by its long name, with its value (empty for a switch).
    std::vector<std::pair<QString, QString>> options;

    bool has(const QString& name) const;
    // The value given last to option `name`, or empty.
    QString value(const QString& name) const;
};

// `options` are the command's, without --help and -h.
[[nodiscard]] bool ParseCliArguments(const std::vector<CliOption>& options, const QStringList& args,
                                     CliArguments& parsed, QString& error);

// "unknown option '--dryrun' (did you mean '--dry-run'?)": the problem of an argument that names
// none of `options` (--help and -h count as known).
QString UnknownOptionProblem(const QString& arg, const std::vector<CliOption>& options);

}  // namespace kivo::cli
