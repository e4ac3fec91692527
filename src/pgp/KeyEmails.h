#pragma once
// The e-mail addresses of a stored key (PGPKEYS.EMAILS): the distinct addresses of its user IDs as
// one comma text (CommaText.h) of at most 200 bytes of UTF-8, the column's size.
//
// Pure functions; thread-safe.

#include <QString>

namespace kivo {

inline constexpr qsizetype kEmailsColumnBytes = 200;

// The address of a user ID ("Alice Example <alice@example.org>", or a bare address): the first
// address of it, read as an address list (mail/MimeText.h), that has an "@"; empty when it has
// none (a name alone).
QString UserIdAddress(const QString& userId);

}  // namespace kivo
