#pragma once
// A database error that says the connection itself is gone (the server stopped or was shut down,
// the network failed, the database was shut down under the attachment), recognised by the
// engine's status codes, never by the wording of its messages; and the text a user sees for it:
// which database, what may have happened, and that the next run finishes what this one began.
//
// Stateless; thread-safe once the language texts are loaded.

#include <QString>

#include <exception>

namespace kivo {

class EDatabaseError;

bool IsLostConnection(const EDatabaseError& error);
// False for anything that is not an EDatabaseError.
bool IsLostConnection(const std::exception& error);

// The sentence for a lost connection to `database` (empty when it is not known which one), with
// the engine's text after it on a line of its own.
QString LostConnectionMessage(const QString& database, const QString& engineText);

}  // namespace kivo
