#pragma once
// Where the program's data files are: the schema scripts ("schema") and the language files
// ("Languages"). Thread-safe.

#include <QString>

namespace kivo {

// The folder of the running program when it holds a "Languages" or "schema" folder (an
// installed or built program, whose data files are copied beside it); otherwise the data folder
// of the source tree the program was built from. No trailing separator.
QString programDataFolder();

// programDataFolder() + "/Languages" and + "/schema".
QString languagesFolder();
QString schemaFolder();

}  // namespace kivo
