#pragma once
// Why a database could not be opened, recognised by the engine's error codes (never by the
// wording of its messages), and the one sentence that tells the user which file is concerned and
// what to do, followed by the engine's own text for the expert.
//
// Stateless; thread-safe once the language texts are loaded.

#include <QString>

#include <exception>

namespace kivo {

class EDatabaseError;

enum class TOpenFailure {
    Other,             // nothing this module knows: the engine's message is shown as it is
    Missing,           // no such file
    Unreadable,        // the file exists but this user may not read and write it, or it is a folder
    NotADatabase,      // random bytes, a text file, a file of another program
    Damaged,           // shorter than its contents say, or its structure is broken
    OlderStructure,    // written by an older engine: open a backup instead
    NewerStructure,    // written by a newer engine: needs a newer program
    NotOfThisProgram,  // a database, but without this program's tables (or one never finished)
    LoginRefused,      // the server refused the login and password
};

// The kind of an open failure. `error` may be any exception of the open.
TOpenFailure ClassifyOpenFailure(const EDatabaseError& error);
TOpenFailure ClassifyOpenFailure(const std::exception& error);

// The sentence for a failure of `fileName`, with the engine's text after it (on a line of its own)
// when there is one. For Other it is the engine's text alone.
QString OpenFailureMessage(TOpenFailure failure, const QString& fileName, const QString& engineText);

// ClassifyOpenFailure and OpenFailureMessage in one: the text a user sees when opening
// `fileName` failed with `error`.
QString DescribeOpenFailure(const std::exception& error, const QString& fileName);

}  // namespace kivo
