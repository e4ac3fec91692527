#pragma once
// Keyboard mnemonics (Alt+letter) for the buttons and the labelled fields of a window, whatever
// language its texts are in. Each control gets a letter of its own text, unique among everything
// that can be reached at one time: the titles of the window's menu bar (which keep their own
// letters) and every button and label shown. The pages of a stack show one at a time, so a text on
// two pages of one stack (the same field on the local and the server page) shares its letter there.
//
// As many controls as the letters allow get one (a matching of controls to letters); each prefers
// the letter its text marks with "&", then the initial of one of its words, then any of its letters.
// Where the letters of the texts run out, a control is left without one, check boxes first (the
// two groups of the main window in English need one letter more than their texts have). Run again
// after the texts changed (another language). Main thread only.

#include <QChar>
#include <QList>
#include <QString>

class QWidget;

namespace kivo {

// The mnemonic letter of a Qt text ("&Save" gives 's', lower case), or a null character.
QChar mnemonicOf(const QString& text);

// Gives every button and every label with a buddy inside `window` its mnemonic; the controls of
// `first` choose before all others (the main commands keep their natural letters where they can).
void AssignMnemonics(QWidget* window, const QList<QWidget*>& first = {});

}  // namespace kivo
