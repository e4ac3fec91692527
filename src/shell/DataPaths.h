#pragma once
// Where the program's data files are: the schema scripts ("schema") and the language files
// ("Languages"). Thread-safe.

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

}  // namespace kivo
