#pragma once
// Where the program's data files are (the schema scripts, "schema", and the language files,
// "Languages"), and the folders of the person's own files. Thread-safe.

#include <QString>

namespace kivo {

// The folder of the data files for the running program:
// - beside the program when it holds a "Languages" or "schema" folder (a built program, whose data
//   files the build copies beside it);
// - "../share/kivosync" from the program's folder (an installed program, wherever the prefix is);
// - the data folder of the source tree, only for programs that run inside the build tree they were
//   built in (the test programs). An installed program never reads the source tree.
// No trailing separator.
QString programDataFolder();

// programDataFolder() + "/Languages" and + "/schema".
QString languagesFolder();
QString schemaFolder();

// A base folder of the XDG rules: the variable's value when it is an absolute path (a relative one
// is ignored, as the rules ask), else the home folder followed by `fallback` (".config").
QString xdgBaseFolder(const char* variable, const char* fallback);
// The program's folder of the person's configuration, $XDG_CONFIG_HOME/kivosync (by default
// ~/.config/kivosync): the named pairs. Not created here.
QString userConfigFolder();
// The program's folder of what it keeps between runs, $XDG_STATE_HOME/kivosync (by default
// ~/.local/state/kivosync): the run logs and the locks of runs. Not created here.
QString userStateFolder();

}  // namespace kivo
