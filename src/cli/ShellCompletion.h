#pragma once
// The completion scripts of kivosync-cli for bash and zsh, made from the table of commands and
// options (CliCommands.h): commands, each command's options, kind words and cipher names after the
// options that take them, .kivo files where a database goes, the logged runs where a run goes.
// The build installs them where the shells look (packaging/CMakeLists.txt). Thread: any.

#include <QString>

namespace kivo::cli {

// Defines _kivosync_cli and registers it with `complete -F` for kivosync-cli.
QString BashCompletionScript();
// A "#compdef kivosync-cli" function file.
QString ZshCompletionScript();

}  // namespace kivo::cli
