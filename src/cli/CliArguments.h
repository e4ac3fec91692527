#pragma once
// Splitting the arguments of one command into options and positional arguments, by the command's
// entry in the table of commands (CliCommands.h):
//   - "--name" and its short form ("-n"); a value follows as the next argument or after "="
//     ("--kinds LIST", "--kinds=LIST"); short switches may be run together ("-nv");
//   - "--" ends the options: everything after it is positional, as are "-" and negative numbers;
//   - --help or -h anywhere before "--" asks for the command's help, whatever else is wrong.
// An unknown option is refused naming the nearest known one. Pure parsing. Thread: any.

#include "cli/CliCommands.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace kivo::cli {

struct CliArguments {
    bool help = false;
    QStringList positional;
    // The options in the order given, each by its long name, with its value (empty for a switch).
    std::vector<std::pair<QString, QString>> options;

    bool has(const QString& name) const;
    // The value given last to option `name`, or empty.
    QString value(const QString& name) const;
};

[[nodiscard]] bool ParseCliArguments(const CliCommandSpec& command, const QStringList& args, CliArguments& parsed,
                                     QString& error);

// "unknown option '--dryrun' (did you mean '--dry-run'?)": the problem of an argument that names
// none of `options` (--help and -h count as known).
QString UnknownOptionProblem(const QString& arg, const std::vector<CliOption>& options);

}  // namespace kivo::cli
