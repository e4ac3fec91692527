#include "pgp/CommaText.h"

namespace kivo {

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kDelimiter = u',';

bool isBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

bool needsQuotes(const QString& item) {
    for (QChar c : item)
        if (c.unicode() <= u' ' || c == kQuote || c == kDelimiter)
            return true;
    return false;
}

// The quoted item that starts at `pos` (on its opening quote); `pos` moves past its closing quote,
// or to the end when it has none.
QString readQuoted(QStringView text, qsizetype& pos) {
    QString item;
    ++pos;
    while (pos < text.size()) {
        if (text[pos] == kQuote) {
            if (pos + 1 < text.size() && text[pos + 1] == kQuote) {
                item += kQuote;
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        item += text[pos++];
    }
    return item;
}

void skipBlanks(QStringView text, qsizetype& pos) {
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
}

}  // namespace

QStringList ReadCommaText(QStringView text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text = text.first(nul);
    QStringList items;
    qsizetype pos = 0;
    skipBlanks(text, pos);
    while (pos < text.size()) {
        if (text[pos] == kQuote) {
            items.append(readQuoted(text, pos));
        } else {
            const qsizetype start = pos;
            while (pos < text.size() && !isBlank(text[pos]) && text[pos] != kDelimiter)
                ++pos;
            items.append(text.sliced(start, pos - start).toString());
        }
        skipBlanks(text, pos);
        if (pos < text.size() && text[pos] == kDelimiter) {
            // A delimiter at the very end stands for one more, empty item.
            if (pos + 1 == text.size())
                items.append(QString());
            ++pos;
            skipBlanks(text, pos);
        }
    }
    return items;
}

QString WriteCommaText(const QStringList& items) {
    // One empty item would read back as none.
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList written;
    written.reserve(items.size());
    for (const QString& item : items) {
        if (!needsQuotes(item)) {
            written.append(item);
            continue;
        }
        QString quoted = item;
        quoted.replace(kQuote, QStringLiteral("\"\""));
        written.append(kQuote + quoted + kQuote);
    }
    return written.join(kDelimiter);
}

}  // namespace kivo
