#pragma once
// Overwrites a secret (a password, a key) in memory before the string lets go of it, so that it
// does not linger in freed memory. Implicitly shared Qt strings are wiped in place when this copy
// is the only one; a shared buffer is left to its other holders (detaching would only wipe a new
// copy). The string is empty afterwards. Thread: any; no state.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

namespace kivo {

void wipe(QString& secret) noexcept;
void wipe(QByteArray& secret) noexcept;
void wipe(std::string& secret) noexcept;
// Every entry, and the list.
void wipe(QStringList& secrets) noexcept;

}  // namespace kivo
