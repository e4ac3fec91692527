#include "app/Mnemonics.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStackedWidget>

namespace kivo {

namespace {

using Letters = QSet<QChar>;

QChar letterKey(QChar c) {
    return c.toCaseFolded();
}

// A text without its markers: the visible characters, and which of them the text marked.
struct VisibleText {
    QString chars;
    qsizetype marked = -1;
};

VisibleText visibleText(const QString& text) {
    VisibleText visible;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            if (text[i] != QLatin1Char('&') && visible.marked < 0)
                visible.marked = visible.chars.size();
        }
        visible.chars += text[i];
    }
    return visible;
}

// The visible text with "&" before character `index` (none for -1) and every "&" of its own doubled.
QString markedText(const QString& chars, qsizetype index) {
    QString text;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (i == index)
            text += QLatin1Char('&');
        if (chars[i] == QLatin1Char('&'))
            text += QLatin1Char('&');
        text += chars[i];
    }
    return text;
}

// The position of the letter to mark in `chars`, or -1 when every letter is taken.
qsizetype chooseLetter(const VisibleText& visible, const Letters& used, QChar preferred) {
    const QString& chars = visible.chars;
    auto freeAt = [&](qsizetype i) { return chars[i].isLetterOrNumber() && !used.contains(letterKey(chars[i])); };
    if (!preferred.isNull()) {
        for (qsizetype i = 0; i < chars.size(); ++i)
            if (letterKey(chars[i]) == preferred && freeAt(i))
                return i;
    }
    if (visible.marked >= 0 && freeAt(visible.marked))
        return visible.marked;
    for (qsizetype i = 0; i < chars.size(); ++i)
        if (freeAt(i) && (i == 0 || !chars[i - 1].isLetterOrNumber()))
            return i;
    for (qsizetype i = 0; i < chars.size(); ++i)
        if (freeAt(i))
            return i;
    return -1;
}

bool takesMnemonic(const QWidget* widget) {
    if (qobject_cast<const QAbstractButton*>(widget))
        return true;
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label && label->buddy();
}

QString textOf(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return static_cast<const QLabel*>(widget)->text();
}

void setTextOf(QWidget* widget, const QString& text) {
    if (textOf(widget) == text)
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else
        static_cast<QLabel*>(widget)->setText(text);
}

class Assigner {
public:
    explicit Assigner(const QList<QWidget*>& first) : first_(first) {}

    // Gives `widget` a letter not in `used` and adds it there. `remembered` holds the letters that
    // earlier pages of the same stack gave to each text.
    void assign(QWidget* widget, Letters& used, QHash<QString, QChar>* remembered) {
        const VisibleText visible = visibleText(textOf(widget));
        const QChar preferred = remembered ? remembered->value(visible.chars) : QChar();
        const qsizetype index = chooseLetter(visible, used, preferred);
        setTextOf(widget, markedText(visible.chars, index));
        if (index < 0)
            return;
        used.insert(letterKey(visible.chars[index]));
        if (remembered && !remembered->contains(visible.chars))
            remembered->insert(visible.chars, letterKey(visible.chars[index]));
    }

    // Every control under `parent` (in creation order) that is not one of `first_`.
    void walk(QWidget* parent, Letters& used, QHash<QString, QChar>* remembered) {
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget->isWindow() || qobject_cast<QMenu*>(widget) || qobject_cast<QMenuBar*>(widget))
                continue;
            if (takesMnemonic(widget) && !first_.contains(widget))
                assign(widget, used, remembered);
            if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
                walkStack(stack, used);
                continue;
            }
            walk(widget, used, remembered);
        }
    }

private:
    // Only one page shows at a time: each starts from what is taken outside the stack.
    void walkStack(QStackedWidget* stack, Letters& used) {
        const Letters outside = used;
        QHash<QString, QChar> remembered;
        for (int i = 0; i < stack->count(); ++i) {
            Letters page = outside;
            walk(stack->widget(i), page, &remembered);
            used.unite(page);
        }
    }

    const QList<QWidget*>& first_;
};

}  // namespace

QChar mnemonicOf(const QString& text) {
    const VisibleText visible = visibleText(text);
    return visible.marked < 0 ? QChar() : letterKey(visible.chars[visible.marked]);
}

void AssignMnemonics(QWidget* window, const QList<QWidget*>& first) {
    Letters used;
    if (auto* mainWindow = qobject_cast<QMainWindow*>(window)) {
        for (const QAction* action : mainWindow->menuBar()->actions()) {
            const QChar letter = mnemonicOf(action->text());
            if (!letter.isNull())
                used.insert(letter);
        }
    }
    Assigner assigner(first);
    for (QWidget* widget : first)
        assigner.assign(widget, used, nullptr);
    assigner.walk(window, used, nullptr);
}

}  // namespace kivo
