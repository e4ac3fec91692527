#pragma once
// Another user at work on a database of the loopback test server: SQL run through the server's
// own interactive tool (isql) as the test login, in a connection of its own that commits at the
// end. The transaction does not wait for locks: a row another connection holds makes the script
// fail at once (status non-zero) instead of waiting for a program that waits for the script.
//
// Errors: none here; a command that fails says so through its exit status. Thread: any.

#include "TestEnv.h"

#include <QString>

namespace kivo::test {

// Whether the build found the tool.
bool HaveServerSqlTool();
// A /bin/sh command line that runs `statements` (";"-terminated) on `descriptor` and commits,
// for a program under test to run (KIVOSYNC_WRITE_FAULT=run:N:COMMAND). The script is written to
// `scriptFile`, which must outlive the command.
QString ServerSqlCommand(const TestServer& server, const QString& descriptor, const QString& statements,
                         const QString& scriptFile);

}  // namespace kivo::test
