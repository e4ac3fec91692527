#pragma once
// Rows written the way another program (or a person with the database's own tool) writes them:
// a script run by isql-fb on a database that no connection of this process holds open. Local
// files are opened through the embedded engine with this process's lock folder, server databases
// as the location's login.
//
// Errors: std::runtime_error with the tool's output when it is missing or the script fails (the
// script stops at its first error). Thread: any.

#include "TestDatabase.h"

#include <QString>

namespace kivo::test {

void RunIsql(const DatabaseLocation& location, const QString& descriptor, const QString& script);

}  // namespace kivo::test
