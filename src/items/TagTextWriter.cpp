// Writing tag text (TTagsList::TagText).
//
// The writer follows what a reader of its output will have in force (style, colour, link) and
// which tags it has opened, and before each character writes only the tags that bring the
// reader to that character's attributes. The reader's rules that shape the output:
//   - "<a ...>" turns underline on and the colour to the link colour and remembers the colour
//     before it; "</a>" turns underline off and restores that colour;
//   - "</font>" sets the default colour, whatever colour was in force before.
// So colour and explicit underline never reach across the edge of a link element: they are
// closed before a link opens and opened again after it closes, and inside a link they are
// written inside the link element.

#include "items/TextTags.h"

namespace kivo {

namespace {

class TTagTextWriter {
public:
    // `tags` may be null: every character is plain.
    TTagTextWriter(const QString& text, const std::vector<TTag>* tags, TColor urlColor)
        : text_(text), tags_(tags), urlColor_(urlColor) {}

    QString write() {
        const qsizetype n = text_.size();
        out_.reserve(n + n / 4);
        qsizetype i = 0;
        while (i < n) {
            const TTag& t = tagAt(i);
            open(t);
            writeCharacter(i);
            ++i;
            const qsizetype controlStart = i;
            while (i < n && text_[i].unicode() < 32)
                ++i;
            const QStringView control = QStringView(text_).sliced(controlStart, i - controlStart);
            const bool more = i < n;
            if (more)
                out_ += control;
            close(t, more ? &tagAt(i) : nullptr);
            if (!more)
                out_ += control;
        }
        return out_;
    }

private:
    const TTag& tagAt(qsizetype i) const { return tags_ && size_t(i) < tags_->size() ? (*tags_)[size_t(i)] : plain_; }

    static TColor rgb24(TColor color) { return TColor(uint32_t(color) & 0xFFFFFFu); }

    void openFont(TColor color) {
        out_ += QLatin1String("<font color=\"") + ColorToHashText(color) + QLatin1String("\">");
        fontOpen_ = true;
        color_ = color;
    }
    void closeFont() {
        out_ += QLatin1String("</font>");
        fontOpen_ = false;
        color_ = 0;  // the reader sets its default colour
    }
    void openUnderline() {
        out_ += QLatin1String("<u>");
        underlineOpen_ = true;
        underline_ = true;
    }
    void closeUnderline() {
        out_ += QLatin1String("</u>");
        underlineOpen_ = false;
        underline_ = false;
    }

    void open(const TTag& t) {
        const bool inLink = !t.URL.isEmpty();
        const TColor color = rgb24(t.Color);
        if ((t.Style & fsBold) && !bold_) {
            out_ += QLatin1String("<b>");
            bold_ = true;
        }
        if ((t.Style & fsItalic) && !italic_) {
            out_ += QLatin1String("<i>");
            italic_ = true;
        }
        if (!inLink && (t.Style & fsUnderline) && !underline_)
            openUnderline();
        if ((t.Style & fsStrikeOut) && !strikeOut_) {
            out_ += QLatin1String("<s>");
            strikeOut_ = true;
        }
        if (!inLink && color != color_) {
            if (fontOpen_)
                closeFont();
            if (color != color_)
                openFont(color);
        }
        if (!inLink)
            return;
        if (!linkOpen_) {
            QString target = t.URL;
            target.replace(QLatin1Char('"'), QLatin1String("%22"));
            target.replace(QLatin1Char('>'), QLatin1String("%3E"));
            out_ += QLatin1String("<a href=\"") + target + QLatin1String("\">");
            linkOpen_ = true;
            link_ = t.URL;
            underline_ = true;
            colorBeforeLink_ = color_;
            color_ = rgb24(urlColor_);
        }
        const bool underline = (t.Style & fsUnderline) != 0;
        if (underline != underline_) {
            if (underline) {
                openUnderline();
            } else if (underlineOpen_) {
                closeUnderline();
            } else {
                // Only "</u>" turns the link's underline off; the pair keeps the tags balanced.
                out_ += QLatin1String("<u></u>");
                underline_ = false;
            }
        }
        if (color != color_) {
            if (fontOpen_)
                closeFont();
            if (color != color_)
                openFont(color);
        }
    }

    void writeCharacter(qsizetype i) {
        const QChar c = text_[i];
        if (c == QLatin1Char('<')) {
            out_ += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            out_ += QLatin1String("&gt;");
        } else {
            out_ += c;
            // An "&" that the next characters would turn into an entity is kept apart from them
            // by a tag pair that changes nothing.
            if (c == QLatin1Char('&') && i + 3 < text_.size() && text_[i + 2] == QLatin1Char('t') &&
                text_[i + 3] == QLatin1Char(';') &&
                (text_[i + 1] == QLatin1Char('l') || text_[i + 1] == QLatin1Char('g')))
                out_ += bold_ ? QLatin1String("</b><b>") : QLatin1String("<b></b>");
        }
    }

    // Closes what does not continue into the next written character `next` (none at the end).
    void close(const TTag& t, const TTag* next) {
        const bool nextInLink = next && !next->URL.isEmpty();
        if (linkOpen_) {
            const bool linkEnds = !next || next->URL != link_;
            if (fontOpen_ && (linkEnds || rgb24(next->Color) != rgb24(t.Color)))
                closeFont();
            if (underlineOpen_ && (linkEnds || !(next->Style & fsUnderline)))
                closeUnderline();
            if (linkEnds) {
                out_ += QLatin1String("</a>");
                linkOpen_ = false;
                link_.clear();
                underline_ = false;
                color_ = colorBeforeLink_;
            }
        } else if (fontOpen_ && (!next || nextInLink || rgb24(next->Color) != rgb24(t.Color))) {
            closeFont();
        }
        if (strikeOut_ && (!next || !(next->Style & fsStrikeOut))) {
            out_ += QLatin1String("</s>");
            strikeOut_ = false;
        }
        if (!linkOpen_ && underlineOpen_ && (!next || nextInLink || !(next->Style & fsUnderline)))
            closeUnderline();
        if (italic_ && (!next || !(next->Style & fsItalic))) {
            out_ += QLatin1String("</i>");
            italic_ = false;
        }
        if (bold_ && (!next || !(next->Style & fsBold))) {
            out_ += QLatin1String("</b>");
            bold_ = false;
        }
    }

    const QString& text_;
    const std::vector<TTag>* tags_;
    const TColor urlColor_;
    const TTag plain_;
    QString out_;
    // What the reader of the output has in force.
    bool bold_ = false;
    bool italic_ = false;
    bool strikeOut_ = false;
    bool underline_ = false;
    TColor color_ = 0;
    TColor colorBeforeLink_ = 0;
    QString link_;
    // Which tags are open.
    bool underlineOpen_ = false;
    bool fontOpen_ = false;
    bool linkOpen_ = false;
};

}  // namespace

QString TTagsList::TagText() const {
    if (FText.isEmpty())
        return QString();
    return TTagTextWriter(FText, FLines.empty() ? nullptr : &FLines.front()->Tags(), URLColor).write();
}

}  // namespace kivo
