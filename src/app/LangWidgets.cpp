/*
 * Puts language texts onto a form and the widgets, menus and actions below it, guided by a number
 * kept as a property on each object. setLangTag stores the number, and SetLangStr walks the form's
 * descendants, reads it back and picks the way of setting the text by the object's type. Calling
 * SetLangStr again after a change of language replaces the texts in place. The language menu is
 * built separately, from the list of languages.
 */
#include "app/LangWidgets.h"

#include "shell/LangStr.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace kivo {

namespace {

const char kLanguageGroupName[] = "kivoLanguageGroup";
// Added to a caption's number to get the number of its hint: caption 80 has its hint at 10080.
constexpr int kHintOffset = 10000;

// Qt breaks lines at "\n"; the language texts break them at carriage returns.
QString widgetText(int number) {
    QString text = GetLangStr(number);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString labelText(const QLabel* label, int number) {
    QString text = widgetText(number);
    if (!label->buddy()) {
        // Without a buddy the label shows "&" as it is, so a doubled one would show twice.
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        // Looks at the first "&" only: "Q&&A" becomes "Q&A", while a single "&" is left alone.
        if (amp >= 0 && amp + 1 < text.size() && text[amp + 1] == QLatin1Char('&'))
            text.remove(amp, 1);
    }
    return text;
}

QStringList comboItems(int number) {
    // Like a list's text: one item per line, and a final line break adds no empty item.
    QStringList items = GetLangStr(number).split(QLatin1Char('\r'));
    // "a\rb\r" splits into "a", "b" and an empty part, and gives two items. An empty text splits
    // into one empty part and so gives none.
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

void translateCombo(QComboBox* combo, int number) {
    // The list of an editable box is not made of language texts, so its items stay and the text
    // becomes the placeholder of the empty edit.
    if (combo->isEditable()) {
        if (QLineEdit* edit = combo->lineEdit())
            edit->setPlaceholderText(widgetText(number));
        return;
    }
    // Clearing loses the selection, so it is kept as a row number: the same row is chosen in the
    // new language, or none when the new list is too short.
    const int selected = combo->currentIndex();
    const QSignalBlocker blocker(combo);  // the selection ends where it was
    combo->clear();
    combo->addItems(comboItems(number));
    combo->setCurrentIndex(selected < combo->count() ? selected : -1);
}

// A QTabWidget keeps its pages in an inner QStackedWidget, so it is the page's grandparent. A page
// of a plain stack, as in DatabaseGroup, gives null.
QTabWidget* owningTabWidget(const QWidget* page) {
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

// Reaches the property by name, so widget classes with no branch of their own work too. True means
// the property exists as a writable string, even when the value was already equal and nothing was
// written.
bool setStringProperty(QObject* object, const char* name, const QString& value) {
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0)
        return false;
    const QMetaProperty property = meta->property(index);
    if (!property.isWritable() || property.metaType().id() != QMetaType::QString)
        return false;
    if (property.read(object).toString() != value)
        property.write(object, value);
    return true;
}

// The order of the cases matters: a group box used as a tab page gets its title set, not the tab's
// text. Menus and labels return early and get no hint; for the others an empty hint text clears
// the tool tip.
void translateWidget(QWidget* widget, int number) {
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        menu->setTitle(widgetText(number));
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QString text = labelText(label, number);
        if (label->text() != text)
            label->setText(text);
        return;
    }
    const QString text = widgetText(number);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        translateCombo(combo, number);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (group->title() != text)
            group->setTitle(text);
    } else if (QTabWidget* tabs = owningTabWidget(widget)) {
        tabs->setTabText(tabs->indexOf(widget), text);
    } else if (widget->isWindow()) {
        if (widget->windowTitle() != text)
            widget->setWindowTitle(text);
    } else if (!setStringProperty(widget, "text", text)) {
        setStringProperty(widget, "title", text);
    }
    widget->setToolTip(widgetText(kHintOffset + number));
}

}  // namespace

// The number must be above zero. It is stored negated, 80 as -80, because langTagNumber reads zero
// and positive values as no tag.
void setLangTag(QObject* object, int number) {
    object->setProperty(kLangTagProperty, -number);
}

int langTagNumber(const QObject* object) {
    const QVariant tag = object->property(kLangTagProperty);
    bool ok = false;
    const int value = tag.toInt(&ok);
    return ok && value < 0 ? -value : 0;
}

void SetLangStr(QWidget* form) {
    if (!form)
        return;
    // The form is handled on its own because findChildren returns only its descendants.
    if (const int number = langTagNumber(form)) {
        const QString title = widgetText(number);
        if (form->windowTitle() != title)
            form->setWindowTitle(title);
        form->setToolTip(widgetText(kHintOffset + number));
    }
    const QList<QObject*> owned = form->findChildren<QObject*>();
    for (QObject* object : owned) {
        const int number = langTagNumber(object);
        if (number == 0)
            continue;
        if (auto* action = qobject_cast<QAction*>(object)) {
            const QString text = widgetText(number);
            if (action->text() != text)
                action->setText(text);
        } else if (auto* widget = qobject_cast<QWidget*>(object)) {
            translateWidget(widget, number);
        }
    }
}

void CreateLanguagesMenu(QMenu* menu, QObject* context, std::function<void(int languageIndex)> onClick) {
    menu->clear();
    // Clearing the menu removes the actions but not their group, which is a child of the menu;
    // without this each rebuild would leave another group behind.
    for (QActionGroup* old :
         menu->findChildren<QActionGroup*>(QLatin1String(kLanguageGroupName), Qt::FindDirectChildrenOnly))
        delete old;
    auto* group = new QActionGroup(menu);
    group->setObjectName(QLatin1String(kLanguageGroupName));
    group->setExclusive(true);

    for (const TLanguageMenuItem& item : CreateLanguagesMenu()) {
        QString caption = item.Name;
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));  // a name is no mnemonic
        QAction* action = menu->addAction(caption);
        action->setCheckable(true);
        action->setChecked(item.Checked);
        action->setData(item.Index);
        // A value of zero or more reads as no tag, so SetLangStr leaves the language's name as it
        // is.
        action->setProperty(kLangTagProperty, item.Index);
        group->addAction(action);
        const int index = item.Index;
        // The handler holds its own copies and is disconnected when the context object is
        // destroyed.
        QObject::connect(action, &QAction::triggered, context, [onClick, index] {
            if (onClick)
                onClick(index);
        });
    }
}

}  // namespace kivo
