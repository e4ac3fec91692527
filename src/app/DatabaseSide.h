#pragma once
// One side of a run as the main window describes it: the values of one group of controls, held
// in the same form as that side's settings (TDatabaseSettings). Plain functions; main thread only.

#include "db/DatabaseDescriptor.h"
#include "shell/Settings.h"

#include <QString>

namespace kivo {

// Whether the controls name a database completely: the local page with a file name, or the
// server page with server, server file, login and password all filled in.
bool isSideComplete(const TDatabaseSettings& side);

// The server as handed to the client: without a leading "\\".
QString serverHostName(const QString& typedServer);

// The file on the server. A name typed as "\\host\rest" (a network path) names the file by what
// follows the host, "rest"; the host part is dropped because the server box names the server.
// Any other name is used as typed.
QString serverFilePath(const QString& typedFile);

// The descriptor that TDatabase.Open receives: the local file name, or server + ":" + file.
DatabaseDescriptor databaseDescriptor(const TDatabaseSettings& side);

// Puts a side that was opened successfully into the histories of `settings`:
// local: the file into the file history (its data password is remembered with the side, never in
// the login history); server: the server as typed into the server history, the file into the file history,
// and the login's entry (with its passwords when remembered) at the top of the login history,
// replacing the login's older entry.
void rememberOpenedDatabase(const TDatabaseSettings& side, TSettings& settings);

}  // namespace kivo
