// Reading tag text (TTagsList::SetTagText and TagTextToText).
//
// The walk never deletes from the text it reads and never searches backwards: the next ">" and
// the next "=" are found by forward scans that are shared by all tags of the text, a tag name
// is looked at only as far as the longest known name, and a colour value only as far as its
// first character that cannot belong to a colour. So reading costs time linear in the input,
// also for texts made of many "<" without ">" or of many unknown tags.

#include "items/TextTags.h"

#include <algorithm>

namespace kivo {

namespace {

// The attributes in force while walking the text.
struct TRunState {
    TFontStyles style = 0;
    TColor color = 0;
    TColor saved = 0;  // the colour before the current link
    QString link;
};

// The position of the next occurrence of one character at or after a given position. Questions
// that move forward (the walk only moves forward) share one scan of the text.
class TNextChar {
public:
    TNextChar(QStringView text, QChar c) : text_(text), c_(c) {}

    // -1 when there is none.
    qsizetype from(qsizetype pos) {
        if (searched_ && pos >= from_ && (found_ < 0 || found_ >= pos))
            return found_;
        searched_ = true;
        from_ = pos;
        found_ = text_.indexOf(c_, pos);
        return found_;
    }

private:
    QStringView text_;
    QChar c_;
    bool searched_ = false;
    qsizetype from_ = 0;
    qsizetype found_ = -1;
};

enum class TTagKind { None, Bold, Italic, Underline, StrikeOut, Font, Link };

bool equalsIgnoringAsciiCase(QStringView text, const char* lower) {
    qsizetype i = 0;
    for (; lower[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        char16_t u = text[i].unicode();
        if (u >= 'A' && u <= 'Z')
            u = char16_t(u - 'A' + 'a');
        if (u != char16_t(lower[i]))
            return false;
    }
    return i == text.size();
}

TTagKind kindOfName(QStringView name) {
    struct TName {
        const char* name;
        TTagKind kind;
    };
    static constexpr TName names[] = {
        {"b", TTagKind::Bold},
        {"bold", TTagKind::Bold},
        {"strong", TTagKind::Bold},
        {"i", TTagKind::Italic},
        {"italic", TTagKind::Italic},
        {"u", TTagKind::Underline},
        {"underline", TTagKind::Underline},
        {"s", TTagKind::StrikeOut},
        {"strike", TTagKind::StrikeOut},
        {"font", TTagKind::Font},
        {"a", TTagKind::Link},
    };
    for (const TName& entry : names)
        if (equalsIgnoringAsciiCase(name, entry.name))
            return entry.kind;
    return TTagKind::None;
}

// The longest tag name with its "/": "/underline".
constexpr qsizetype kLongestTagName = 10;

// An attribute value with its surrounding double quotes removed and doubled quotes reduced; the
// value ends at the first single closing quote.
QString dequoted(QStringView value) {
    if (!value.startsWith(QLatin1Char('"')))
        return value.toString();
    QString result;
    for (qsizetype i = 1; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('"')) {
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

// Whether `dequoted(value)` is empty, looking at no more than three characters.
bool dequotesToEmpty(QStringView value) {
    if (value.isEmpty())
        return true;
    if (value[0] != QLatin1Char('"'))
        return false;
    if (value.size() == 1)
        return true;
    if (value[1] != QLatin1Char('"'))
        return false;
    return value.size() == 2 || value[2] != QLatin1Char('"');
}

bool isColorCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '#';
}

// A font tag's colour value, read only as far as a colour can reach: a colour consists of "#",
// letters and digits, so the first other character either ends a quoted value (a closing quote)
// or makes the value no colour.
bool readColorValue(QStringView raw, TColor& color) {
    QStringView value = raw;
    if (raw.startsWith(QLatin1Char('"'))) {
        qsizetype k = 1;
        while (k < raw.size() && isColorCharacter(raw[k]))
            ++k;
        if (k < raw.size()) {
            const bool closingQuote =
                raw[k] == QLatin1Char('"') && !(k + 1 < raw.size() && raw[k + 1] == QLatin1Char('"'));
            if (!closingQuote)
                return false;
        }
        value = raw.sliced(1, k - 1);
    } else {
        for (QChar c : raw)
            if (!isColorCharacter(c))
                return false;
    }
    return StrToColor(value, color);
}

class TTagTextWalker {
public:
    TTagTextWalker(QStringView text, TColor defColor, TColor urlColor)
        : in_(text),
          gt_(text, QLatin1Char('>')),
          eq_(text, QLatin1Char('=')),
          defColor_(defColor),
          urlColor_(urlColor) {}

    // Calls sink(character, state) for every character of the plain text.
    template <typename Sink>
    void walk(bool allowTags, TRunState& state, Sink&& sink) {
        const qsizetype n = in_.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = in_[i];
            if (allowTags) {
                if (c == QLatin1Char('<')) {
                    const qsizetype next = applyTag(i, state);
                    if (next > i) {
                        i = next;
                        continue;
                    }
                } else if (c == QLatin1Char('&') && i + 3 < n && in_[i + 2] == QLatin1Char('t') &&
                           in_[i + 3] == QLatin1Char(';') &&
                           (in_[i + 1] == QLatin1Char('l') || in_[i + 1] == QLatin1Char('g'))) {
                    sink(in_[i + 1] == QLatin1Char('l') ? QLatin1Char('<') : QLatin1Char('>'), state);
                    i += 4;
                    continue;
                }
            }
            sink(c, state);
            ++i;
        }
    }

private:
    // The attribute `wanted` of the tag whose name ends at `nameEnd` and whose ">" is at `j`.
    bool attribute(qsizetype nameEnd, qsizetype j, const char* wanted, QStringView& value) {
        if (nameEnd >= j)
            return false;
        const qsizetype equals = eq_.from(nameEnd + 1);
        if (equals < 0 || equals >= j)
            return false;
        if (!equalsIgnoringAsciiCase(in_.sliced(nameEnd + 1, equals - nameEnd - 1), wanted))
            return false;
        value = in_.sliced(equals + 1, j - equals - 1);
        return true;
    }

    // Applies the tag starting with the "<" at `i`; the position after it, or -1 when the "<"
    // starts no recognised tag.
    qsizetype applyTag(qsizetype i, TRunState& state) {
        const qsizetype j = gt_.from(i + 1);
        if (j < 0 || j - i <= 1)
            return -1;
        const qsizetype limit = std::min(j, i + 1 + kLongestTagName + 1);
        qsizetype nameEnd = i + 1;
        while (nameEnd < limit && in_[nameEnd] != QLatin1Char(' '))
            ++nameEnd;
        if (nameEnd == limit && limit < j)
            return -1;  // a name longer than any known one
        QStringView name = in_.sliced(i + 1, nameEnd - i - 1);
        const bool closing = name.startsWith(QLatin1Char('/'));
        if (closing)
            name = name.sliced(1);
        auto setStyle = [&](TFontStyles bit) {
            state.style = closing ? TFontStyles(state.style & ~bit) : TFontStyles(state.style | bit);
        };
        switch (kindOfName(name)) {
            case TTagKind::None:
                return -1;
            case TTagKind::Bold:
                setStyle(fsBold);
                break;
            case TTagKind::Italic:
                setStyle(fsItalic);
                break;
            case TTagKind::Underline:
                setStyle(fsUnderline);
                break;
            case TTagKind::StrikeOut:
                setStyle(fsStrikeOut);
                break;
            case TTagKind::Font: {
                if (closing) {
                    state.color = defColor_;
                    break;
                }
                QStringView value;
                TColor color = 0;
                if (!attribute(nameEnd, j, "color", value) || !readColorValue(value, color))
                    return -1;
                state.color = color;
                break;
            }
            case TTagKind::Link: {
                if (closing) {
                    state.style = TFontStyles(state.style & ~fsUnderline);
                    state.color = state.saved;
                    state.link.clear();
                    break;
                }
                QStringView value;
                if (!attribute(nameEnd, j, "href", value) || dequotesToEmpty(value))
                    return -1;
                state.style = TFontStyles(state.style | fsUnderline);
                state.saved = state.color;
                state.color = urlColor_;
                state.link = dequoted(value);
                break;
            }
        }
        return j + 1;
    }

    QStringView in_;
    TNextChar gt_;
    TNextChar eq_;
    TColor defColor_;
    TColor urlColor_;
};

}  // namespace

void TTagsList::SetTagText(const QString& value) {
    TRunState state;
    if (Count() <= 1) {
        state.style = DefStyle;
        state.color = DefColor;
    } else {
        state.style = LastStyle;
        state.color = LastColor;
    }
    state.saved = state.color;

    if (Count() == 0)
        Add();
    TTags& line = Get(0);
    line.Clear();
    line.Reserve(value.size());  // the text is never longer than its tag text
    FText.clear();
    FText.reserve(value.size());

    TFontStyles prevStyle = DefStyle;
    TColor prevColor = DefColor;
    const bool allowTags = AllowTags;
    auto add = [&](QChar c, const TRunState& s) {
        FText += c;
        TTag tag;
        tag.Style = s.style;
        tag.Color = s.color;
        tag.URL = s.link;
        tag.Default = !allowTags || (s.style == prevStyle && s.color == prevColor);
        prevStyle = s.style;
        prevColor = s.color;
        line.Add(tag);
    };
    TTagTextWalker(value, DefColor, URLColor).walk(allowTags, state, add);
    if (FText.isEmpty()) {
        TTag tag;
        tag.Style = state.style;
        tag.Color = state.color;
        tag.URL = state.link;
        line.Add(tag);
    }
    LastStyle = state.style;
    LastColor = state.color;
}

QString TagTextToText(const QString& value) {
    QString text;
    text.reserve(value.size());
    TRunState state;
    TTagTextWalker(value, 0, 0xFF0000).walk(/*allowTags=*/true, state, [&](QChar c, const TRunState&) { text += c; });
    return text;
}

}  // namespace kivo
