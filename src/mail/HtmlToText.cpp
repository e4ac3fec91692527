#include "mail/HtmlToText.h"

#include <QStringList>
#include <QTextDocument>
#include <QVariant>

namespace kivo {

namespace {

constexpr qsizetype kDocumentLimit = qsizetype(8) << 20;
constexpr int kDepthLimit = 256;

// A document that loads no resource at all.
class OfflineDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

QChar entityChar(QStringView name) {
    if (name == u"amp")
        return u'&';
    if (name == u"lt")
        return u'<';
    if (name == u"gt")
        return u'>';
    if (name == u"quot")
        return u'"';
    if (name == u"apos")
        return u'\'';
    if (name == u"nbsp")
        return u' ';
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.sliced(2).toUInt(&ok, 16)
                                                                                  : name.sliced(1).toUInt(&ok, 10);
        if (ok && code > 0 && code < 0x10000 && !QChar::isSurrogate(code))
            return QChar(char16_t(code));
    }
    return {};
}

bool isBlockTag(QStringView tag) {
    static const char16_t* const kBlocks[] = {u"p",  u"br", u"div",   u"tr", u"li", u"h1",         u"h2",  u"h3", u"h4",
                                              u"h5", u"h6", u"table", u"ul", u"ol", u"blockquote", u"pre", u"hr"};
    for (const char16_t* block : kBlocks)
        if (tag.compare(QStringView(block), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One pass over the text: tags dropped (block tags become line breaks), the content of script
// and style elements dropped, entities decoded.
QString stripTags(const QString& html) {
    QString out;
    out.reserve(html.size() / 2);
    QStringView skipUntil;  // the closing tag of a script or style element being skipped
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const QChar c = html[i];
        if (c == u'<') {
            const qsizetype close = html.indexOf(u'>', i + 1);
            if (close < 0)
                break;
            QStringView tag = QStringView(html).mid(i + 1, close - i - 1);
            const bool closing = tag.startsWith(u'/');
            if (closing)
                tag = tag.sliced(1);
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() && tag[nameEnd].isLetterOrNumber())
                ++nameEnd;
            const QStringView name = tag.left(nameEnd);
            if (!skipUntil.isEmpty()) {
                if (closing && name.compare(skipUntil, Qt::CaseInsensitive) == 0)
                    skipUntil = {};
            } else if (!closing && (name.compare(u"script", Qt::CaseInsensitive) == 0 ||
                                    name.compare(u"style", Qt::CaseInsensitive) == 0)) {
                skipUntil =
                    name.compare(u"script", Qt::CaseInsensitive) == 0 ? QStringView(u"script") : QStringView(u"style");
            } else if (isBlockTag(name) && !out.endsWith(u'\n') && !out.isEmpty()) {
                out.append(u'\n');
            }
            i = close + 1;
            continue;
        }
        if (!skipUntil.isEmpty()) {
            ++i;
            continue;
        }
        if (c == u'&') {
            const qsizetype semi = html.indexOf(u';', i + 1);
            if (semi > i && semi - i <= 10) {
                const QChar decoded = entityChar(QStringView(html).mid(i + 1, semi - i - 1));
                if (!decoded.isNull()) {
                    out.append(decoded);
                    i = semi + 1;
                    continue;
                }
            }
        }
        if (c == u'\r' || c == u'\n' || c == u'\t')
            out.append(u' ');
        else
            out.append(c);
        ++i;
    }
    return out.trimmed();
}

// Whether the elements nest deeper than `limit`, estimated in one pass: a start tag opens a level,
// an end tag closes one; empty elements and those whose end tag is usually left out open none.
bool nestsDeeperThan(const QString& html, int limit) {
    static const QStringList kNoLevel = {u"br"_qs,    u"img"_qs,  u"hr"_qs,  u"meta"_qs,  u"link"_qs,  u"input"_qs,
                                         u"area"_qs,  u"base"_qs, u"col"_qs, u"embed"_qs, u"param"_qs, u"source"_qs,
                                         u"track"_qs, u"wbr"_qs,  u"p"_qs,   u"li"_qs,    u"td"_qs,    u"th"_qs,
                                         u"tr"_qs,    u"dt"_qs,   u"dd"_qs,  u"option"_qs};
    int depth = 0;
    qsizetype i = html.indexOf(u'<');
    while (i >= 0 && i + 1 < html.size()) {
        const QChar first = html[i + 1];
        if (first == u'/') {
            depth = std::max(0, depth - 1);
        } else if (first.isLetter()) {
            qsizetype end = i + 1;
            while (end < html.size() && html[end].isLetterOrNumber())
                ++end;
            const QStringView name = QStringView(html).sliced(i + 1, end - i - 1);
            const qsizetype close = html.indexOf(u'>', end);
            const bool selfClosing = close > 0 && html[close - 1] == u'/';
            bool opens = !selfClosing;
            for (const QString& empty : kNoLevel)
                if (name.compare(empty, Qt::CaseInsensitive) == 0)
                    opens = false;
            if (opens && ++depth > limit)
                return true;
        }
        i = html.indexOf(u'<', i + 1);
    }
    return false;
}

// Blanks at the end of a line are not visible text.
QString withoutTrailingBlanks(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (QStringView line : QStringView(text).split(u'\n')) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        result.append(line).append(u'\n');
    }
    result.chop(1);
    return result;
}

}  // namespace

QString HTMLToText(const QString& html) {
    if (html.isEmpty())
        return {};
    // The document reader's time grows with the square of the nesting depth (10,000 nested tables
    // take seconds): deep or very long HTML goes through the tag stripper.
    if (html.size() > kDocumentLimit || nestsDeeperThan(html, kDepthLimit))
        return withoutTrailingBlanks(stripTags(html));
    OfflineDocument document;
    document.setHtml(html);
    QString text = document.toPlainText();
    text.remove(QChar(QChar::ObjectReplacementCharacter));
    return withoutTrailingBlanks(text);
}

}  // namespace kivo
