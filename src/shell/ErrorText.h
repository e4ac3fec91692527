#pragma once
// The one place where an exception becomes the text a user sees: the message of an EKivoError
// (a server's message or a language text), the what() of any other exception in the local
// encoding, and a fixed sentence for anything else. Stateless; thread-safe.

#include <QString>

#include <exception>

namespace kivo {

QString errorText(const std::exception& error);
// The text of the exception being handled; call it only inside a catch block.
QString currentErrorText();

}  // namespace kivo
