#pragma once
// Translating Qt windows with the language texts (shell/LangStr.h).
//
// A widget, QAction or QMenu that carries the dynamic property "kivoTag" with a negative value
// -N shows text N; a widget's tooltip is text 10000 + N. Objects without the property, or with
// 0 or more, are left alone. Main thread only.

#include <QString>

#include <functional>

class QMenu;
class QObject;
class QWidget;

namespace kivo {

inline constexpr char kLangTagProperty[] = "kivoTag";

// Marks `object` to show text `number` (sets "kivoTag" to -number).
void setLangTag(QObject* object, int number);
// The text number an object shows, or 0 when it carries none.
int langTagNumber(const QObject* object);

// Translates `form` and every object it owns, in creation order:
// - the form: window title := text N (when different), tooltip := text 10000 + N;
// - a label: text N; when the label shows no mnemonic (it has no buddy) and the text's first
//   "&" is doubled, one "&" of the pair is removed; its tooltip is not touched;
// - a combo box that is not editable: its items become the lines of text N, keeping the selected
//   index (none when the new list is shorter); an editable one gets text N as placeholder;
// - a group box: its title; a page of a tab widget: its tab text; a window: its title;
// - any other widget with a writable "text" (buttons, check boxes, …): that text, when different;
// - every widget but labels and menus: tooltip := text 10000 + N;
// - an action: its text; a menu: its title.
// Carriage returns of the texts become Qt line breaks.
void SetLangStr(QWidget* form);

// Replaces the items of `menu` by one checkable item per language, in alphabetical order, the
// current one checked, all in one exclusive group. Choosing an item calls `onClick` with the
// language's index (also kept as the item's data and "kivoTag"); the connection lives as long
// as `context`.
void CreateLanguagesMenu(QMenu* menu, QObject* context, std::function<void(int languageIndex)> onClick);

}  // namespace kivo
