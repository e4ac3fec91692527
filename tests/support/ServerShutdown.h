#pragma once
// Cutting the connections to a database of the loopback test server the way its administrator
// would: the server's own tool (gfix), run as the test login, which owns the test databases.
// "-shut full -force 0" closes every attachment at once and lets nobody attach until the database
// is brought online again.
//
// Errors: RunServerTool and BringServerDatabaseOnline throw std::runtime_error when the tool fails. Thread: any.

#include "TestEnv.h"

#include <QString>
#include <QStringList>

namespace kivo::test {

// Whether the build found the server's tool.
bool HaveServerTool();
// Runs the tool with `arguments` and waits for it; std::runtime_error with its message when it fails.
void RunServerTool(const QStringList& arguments);
// A /bin/sh command line that shuts `descriptor` down at once, for a program under test to run
// (KIVOSYNC_WRITE_FAULT=run:N:COMMAND).
QString ServerShutdownCommand(const TestServer& server, const QString& descriptor);
void BringServerDatabaseOnline(const TestServer& server, const QString& descriptor);

}  // namespace kivo::test
