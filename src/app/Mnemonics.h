#pragma once
// Keyboard mnemonics (Alt+letter) for the buttons and the labelled fields of a window, whatever
// language its texts are in. Each gets a letter of its own text: the one its text marks with "&"
// when that is free, else the first free initial of a word, else the first free letter. Letters are
// unique among what can be reached at one time: the titles of the window's menu bar (which keep
// their own) and every button and label outside stacked pages, while the pages of one stack, of
// which only one is ever shown, may use the same letters among themselves; the same text on two
// pages of a stack gets the same letter where it can. A control left without a free letter gets no
// mnemonic. Run again after the texts changed (another language). Main thread only.

#include <QChar>
#include <QList>
#include <QString>

class QWidget;

namespace kivo {

// The mnemonic letter of a Qt text ("&Save" gives 's', lower case), or a null character.
QChar mnemonicOf(const QString& text);

// Gives every button and every label with a buddy inside `window` its mnemonic; the controls of
// `first` choose before all others (the main commands keep their natural letters).
void AssignMnemonics(QWidget* window, const QList<QWidget*>& first = {});

}  // namespace kivo
