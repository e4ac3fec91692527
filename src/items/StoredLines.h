#pragma once
// Texts kept as stored, shown as lines: the parameters of a thread parameter and the text of a
// template are carried byte for byte between databases (other programs read the same columns), and
// their lists of lines are only a view of those bytes. A list of lines set here is written the way
// the main program writes one: every line followed by CR LF.
//
// Thread-safe.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kivo {

// The lines of a text: CR LF, LF and CR each end a line; a break at the end adds no empty line.
QStringList LinesOfText(const QString& text);
// Every line followed by CR LF ("" for no lines).
QString TextOfLines(const QStringList& lines);

}  // namespace kivo
