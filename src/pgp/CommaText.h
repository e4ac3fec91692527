#pragma once
// A list of texts as one comma text, in the form other programs reading the same columns write it:
// items separated by commas; an item holding a blank, a control character, a comma or a double
// quote is written in double quotes with its quotes doubled, a list of one empty item as "". Reading also ends an
// unquoted item at a blank or a control character, skips blanks between items, takes a quoted item without its closing
// quote to the end, and ends the text at a NUL character.
//
// Pure functions; thread-safe. Linear in the length of the text.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kivo {

QStringList ReadCommaText(QStringView text);
QString WriteCommaText(const QStringList& items);

}  // namespace kivo
