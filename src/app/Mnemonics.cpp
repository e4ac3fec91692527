#include "app/Mnemonics.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStackedWidget>

#include <algorithm>
#include <vector>

namespace kivo {

namespace {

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

bool wordStart(const QString& chars, qsizetype i) {
    return i == 0 || !chars[i - 1].isLetterOrNumber();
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

// The controls that share one letter: one control, or the controls of one text on the pages of one
// stack.
struct Slot {
    int rank = 0;  // the order of choosing
    VisibleText text;
    QList<QWidget*> widgets;
    QList<QChar> candidates;  // in the order of preference
    QChar letter;
};

class Assigner {
public:
    Assigner(const QSet<QChar>& reserved, const QList<QWidget*>& first) : reserved_(reserved) {
        for (QWidget* widget : first)
            addSlot(widget, nullptr, /*rank=*/0);
    }

    // Every control under `parent`, in creation order; `stack` holds the slots by text of the
    // stack the walk is in.
    void collect(QWidget* parent, QHash<QString, int>* stack) {
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget->isWindow() || qobject_cast<QMenu*>(widget) || qobject_cast<QMenuBar*>(widget))
                continue;
            if (takesMnemonic(widget) && !placed_.contains(widget))
                addSlot(widget, stack, qobject_cast<QCheckBox*>(widget) ? 2 : 1);
            if (qobject_cast<QStackedWidget*>(widget)) {
                QHash<QString, int> pages;
                collect(widget, &pages);
            } else {
                collect(widget, stack);
            }
        }
    }

    // A maximum matching of slots to letters (augmenting paths). A slot that has a letter keeps
    // one while later slots look for theirs, so the order is the priority: the first controls,
    // then fields and choices, then check boxes (the first to go without where letters run out).
    void match() {
        std::stable_sort(slots_.begin(), slots_.end(), [](const Slot& a, const Slot& b) { return a.rank < b.rank; });
        for (int s = 0; s < int(slots_.size()); ++s) {
            QSet<QChar> visited;
            augment(s, visited);
        }
    }

    // Then, in the same order, each slot takes the most preferred letter it can without any
    // earlier slot giving up its letter or any slot going without: the letter's holder moves on
    // to another (an augmenting path through the later slots only).
    void improve() {
        for (int s = 0; s < int(slots_.size()); ++s) {
            for (const QChar letter : slots_[size_t(s)].candidates) {
                if (letter == slots_[size_t(s)].letter)
                    break;
                if (takeOver(s, letter))
                    break;
            }
        }
    }

    void apply() {
        for (const Slot& slot : slots_) {
            const qsizetype index = positionOf(slot);
            for (QWidget* widget : slot.widgets)
                setTextOf(widget, markedText(slot.text.chars, index));
        }
    }

private:
    void addSlot(QWidget* widget, QHash<QString, int>* stack, int rank) {
        placed_.insert(widget);
        const VisibleText text = visibleText(textOf(widget));
        if (stack) {
            if (const auto found = stack->constFind(text.chars); found != stack->constEnd()) {
                slots_[size_t(*found)].widgets << widget;
                return;
            }
            stack->insert(text.chars, int(slots_.size()));
        }
        Slot slot;
        slot.rank = rank;
        slot.text = text;
        slot.widgets << widget;
        const QString& chars = text.chars;
        auto offer = [&](qsizetype i) {
            const QChar key = letterKey(chars[i]);
            if (chars[i].isLetterOrNumber() && !reserved_.contains(key) && !slot.candidates.contains(key))
                slot.candidates << key;
        };
        if (text.marked >= 0)
            offer(text.marked);
        for (qsizetype i = 0; i < chars.size(); ++i)
            if (wordStart(chars, i))
                offer(i);
        for (qsizetype i = 0; i < chars.size(); ++i)
            offer(i);
        slots_.push_back(slot);
    }

    bool takeOver(int s, QChar letter) {
        const QHash<QChar, int> owners = owners_;
        std::vector<QChar> letters;
        for (const Slot& slot : slots_)
            letters.push_back(slot.letter);
        const QChar old = slots_[size_t(s)].letter;
        const auto holder = owners_.constFind(letter);
        const int displaced = holder == owners_.constEnd() ? -1 : *holder;
        if (!old.isNull())
            owners_.remove(old);
        owners_.insert(letter, s);
        slots_[size_t(s)].letter = letter;
        if (displaced < 0)
            return true;
        slots_[size_t(displaced)].letter = QChar();
        // The letters of this slot and the earlier ones stay where they are.
        QSet<QChar> visited;
        for (int earlier = 0; earlier <= s; ++earlier)
            if (!slots_[size_t(earlier)].letter.isNull())
                visited.insert(slots_[size_t(earlier)].letter);
        if (augment(displaced, visited))
            return true;
        owners_ = owners;
        for (size_t i = 0; i < slots_.size(); ++i)
            slots_[i].letter = letters[i];
        return false;
    }

    bool augment(int s, QSet<QChar>& visited) {
        for (const QChar letter : slots_[size_t(s)].candidates) {
            if (visited.contains(letter))
                continue;
            visited.insert(letter);
            const auto owner = owners_.constFind(letter);
            if (owner == owners_.constEnd() || augment(*owner, visited)) {
                owners_.insert(letter, s);
                slots_[size_t(s)].letter = letter;
                return true;
            }
        }
        return false;
    }

    // Where in its text the slot's letter is marked: the text's own mark, else a word's initial,
    // else its first place; -1 without a letter.
    static qsizetype positionOf(const Slot& slot) {
        const QString& chars = slot.text.chars;
        if (slot.letter.isNull())
            return -1;
        if (slot.text.marked >= 0 && letterKey(chars[slot.text.marked]) == slot.letter)
            return slot.text.marked;
        qsizetype first = -1;
        for (qsizetype i = 0; i < chars.size(); ++i) {
            if (letterKey(chars[i]) != slot.letter)
                continue;
            if (wordStart(chars, i))
                return i;
            if (first < 0)
                first = i;
        }
        return first;
    }

    const QSet<QChar>& reserved_;
    QSet<QWidget*> placed_;
    std::vector<Slot> slots_;
    QHash<QChar, int> owners_;
};

}  // namespace

QChar mnemonicOf(const QString& text) {
    const VisibleText visible = visibleText(text);
    return visible.marked < 0 ? QChar() : letterKey(visible.chars[visible.marked]);
}

void AssignMnemonics(QWidget* window, const QList<QWidget*>& first) {
    QSet<QChar> reserved;
    if (auto* mainWindow = qobject_cast<QMainWindow*>(window)) {
        for (const QAction* action : mainWindow->menuBar()->actions()) {
            const QChar letter = mnemonicOf(action->text());
            if (!letter.isNull())
                reserved.insert(letter);
        }
    }
    Assigner assigner(reserved, first);
    assigner.collect(window, nullptr);
    assigner.match();
    assigner.improve();
    assigner.apply();
}

}  // namespace kivo
