/*
 * Finds the link elements in tag text and either replaces their targets or collects them. Both
 * public functions run the same walk, which cuts the text into pieces and hands each one to a text
 * callback or a link callback. The pieces arrive in order and together make up the whole input, so
 * appending them unchanged reproduces it. Entities are not decoded here; they pass through as
 * ordinary characters.
 */
#include "items/TagTextLinks.h"

namespace kivo {

namespace {

// A value with its surrounding double quotes removed and doubled quotes reduced.
QString dequoted(const QString& value) {
    // A value that does not start with a quote is returned as it is, including any quotes further
    // on.
    if (!value.startsWith(QLatin1Char('"')))
        return value;
    QString result;
    for (qsizetype i = 1; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('"')) {
            // A doubled quote stands for one quote and a single one ends the value: "a""b"c gives
            // a"b and drops the c. Without a closing quote the value runs to the end.
            if (i + 1 < value.size() && value[i + 1] == QLatin1Char('"')) {
                result += QLatin1Char('"');
                ++i;
                continue;
            }
            break;
        }
        result += value[i];
    }
    return result;
}

// Whether a font tag's color value is one the tag-text reader accepts.
bool isColorText(const QString& text) {
    if (text.isEmpty())
        return false;
    if (text.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        // The conversion fails on an empty string, so "#" alone is not a colour.
        const qlonglong value = text.mid(1).toLongLong(&ok, 16);
        return ok && value != -1;
    }
    static const char* const names[] = {"black",
                                        "maroon",
                                        "green",
                                        "olive",
                                        "navy",
                                        "purple",
                                        "teal",
                                        "gray",
                                        "silver",
                                        "red",
                                        "lime",
                                        "yellow",
                                        "blue",
                                        "fuchsia",
                                        "aqua",
                                        "ltgray",
                                        "dkgray",
                                        "white",
                                        "moneygreen",
                                        "skyblue",
                                        "cream",
                                        "medgray",
                                        "none",
                                        "default",
                                        "scrollbar",
                                        "background",
                                        "activecaption",
                                        "inactivecaption",
                                        "menu",
                                        "window",
                                        "windowframe",
                                        "menutext",
                                        "windowtext",
                                        "captiontext",
                                        "activeborder",
                                        "inactiveborder",
                                        "appworkspace",
                                        "highlight",
                                        "highlighttext",
                                        "btnface",
                                        "btnshadow",
                                        "graytext",
                                        "btntext",
                                        "inactivecaptiontext",
                                        "btnhighlight",
                                        "3ddkshadow",
                                        "3dlight",
                                        "infotext",
                                        "infobk",
                                        "hotlight",
                                        "gradientactivecaption",
                                        "gradientinactivecaption",
                                        "menuhighlight",
                                        "menubar"};
    const QString lower = text.toLower();
    for (const char* name : names)
        if (lower == QLatin1String(name))
            return true;
    return false;
}

// isLink is set only together with recognised, and target is filled only then.
struct TParsedTag {
    bool recognised = false;
    bool isLink = false;  // an opening link element with a target
    QString target;
};

TParsedTag parseTag(const QString& content) {
    TParsedTag tag;
    // Only the first blank and the first "=" split the content, so a tag has at most one
    // attribute. A HREF="x=1" gives the name a, the attribute href and the value x=1; with
    // class="x" before the href, the attribute is class and the tag is no link.
    const qsizetype blank = content.indexOf(QLatin1Char(' '));
    QString name = blank < 0 ? content : content.left(blank);
    const QString rest = blank < 0 ? QString() : content.mid(blank + 1);
    QString attribute;
    QString value;
    const qsizetype equals = rest.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        attribute = rest.left(equals).toLower();
        value = dequoted(rest.mid(equals + 1));
    }
    const bool closing = name.startsWith(QLatin1Char('/'));
    // With the slash removed, opening and closing tags share the name checks below.
    if (closing)
        name.remove(0, 1);
    name = name.toLower();

    static const char* const styleNames[] = {"b", "bold", "strong", "i", "italic", "u", "underline", "s", "strike"};
    for (const char* style : styleNames)
        if (name == QLatin1String(style))
            tag.recognised = true;
    // A closing font tag needs no attribute, but an opening one counts only with a color value
    // that isColorText accepts.
    if (name == QLatin1String("font"))
        tag.recognised = closing || (attribute == QLatin1String("color") && isColorText(value));
    if (name == QLatin1String("a")) {
        if (closing) {
            // A closing tag is recognised but is no link, so the walk passes it on as text and a
            // rewrite leaves it alone.
            tag.recognised = true;
        } else if (attribute == QLatin1String("href") && !value.isEmpty()) {
            tag.recognised = true;
            tag.isLink = true;
            tag.target = value;
        }
    }
    return tag;
}

// Walks the text as the tag-text reader does and reports every link element.
template <typename OnText, typename OnLink>
void walkTagText(const QString& text, OnText onText, OnLink onLink) {
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('<')) {
            const qsizetype j = text.indexOf(QLatin1Char('>'), i + 1);
            // A "<" with no ">" after it, and the empty "<>", are ordinary characters.
            if (j >= 0 && j - i > 1) {
                const TParsedTag tag = parseTag(text.mid(i + 1, j - i - 1));
                if (tag.isLink) {
                    onLink(tag.target, text.mid(i, j - i + 1));
                    i = j + 1;
                    continue;
                }
                // A recognised tag is passed over whole, so a "<" inside it starts nothing: <b <a
                // href="u"> is one bold tag and holds no link.
                if (tag.recognised) {
                    onText(text.mid(i, j - i + 1));
                    i = j + 1;
                    continue;
                }
            }
        }
        // After an unrecognised tag the walk moves on by one character only, so a tag can still
        // begin inside it: in <x <a href="u"> the link is found at the second "<".
        onText(QString(text[i]));
        ++i;
    }
}

}  // namespace

QString RewriteTagTextLinks(const QString& tagText, const std::function<QString(const QString&)>& rewrite) {
    QString result;
    result.reserve(tagText.size());
    walkTagText(
        tagText, [&](const QString& piece) { result += piece; },
        [&](const QString& target, const QString& element) {
            const QString newTarget = rewrite(target);
            // An unchanged target keeps the element's own spelling, such as <A HREF=u>. A changed
            // one gets a newly built element, without anything that followed the quoted value.
            if (newTarget == target) {
                result += element;
                return;
            }
            QString escaped = newTarget;
            escaped.replace(QLatin1Char('"'), QStringLiteral("%22"));
            escaped.replace(QLatin1Char('>'), QStringLiteral("%3E"));
            // The escaped target must go in with the last arg call: a further one would take the
            // "%22" or "%3E" in it for place markers.
            result += QStringLiteral("<a href=\"%1\">").arg(escaped);
        });
    return result;
}

QStringList TagTextLinkTargets(const QString& tagText) {
    QStringList targets;
    // Uses the same walk as the rewrite, so it lists exactly the targets that rewrite would
    // receive: with quotes removed, and repeated when a link occurs twice.
    walkTagText(
        tagText, [](const QString&) {}, [&](const QString& target, const QString&) { targets.append(target); });
    return targets;
}

}  // namespace kivo
