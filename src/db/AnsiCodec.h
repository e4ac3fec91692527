#pragma once
// The system's "ANSI code page" of the stored data: Windows-1252. Text read or written "as string"
// goes through these conversions; other code pages belong to the mail character sets.

#include <QByteArray>
#include <QString>

namespace kivo {

// Characters that Windows-1252 cannot hold become '?'.
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);
// True when every character of `text` has a Windows-1252 byte.
bool isAnsiRepresentable(const QString& text);

}  // namespace kivo
