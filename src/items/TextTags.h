#pragma once
// Tag text: the inline-formatted text of every formatted title, note and text. It is plain text
// (line breaks CR LF) with a few inline tags for bold (<b>, <bold>, <strong>), italic (<i>,
// <italic>), underline (<u>, <underline>), strike-out (<s>, <strike>), colour
// (<font color="...">, see TagColor.h) and links (<a href="...">), where "<" and ">" of the text
// are written "&lt;" and "&gt;". Other programs read and write the same columns, so the format is
// kept exactly; tag names and attribute names are recognised without regard to (ASCII) case.
//
// Reading (TTagsList::SetTagText) turns a tag text into its plain `Text` with one TTag per
// character (style, colour, link). It never fails: an unknown tag, a "<" without ">", "<>", an
// attribute that does not parse, an entity other than "&lt;"/"&gt;" stay in the text as
// characters. Reading takes time linear in the length of the input.
//
// Writing (TTagsList::TagText) turns the characters and their tags back into tag text:
//   - a run of characters with the same attributes is enclosed by one pair of tags; the opening
//     tags come in the order b, i, u, s, font, a and the closing tags in the order a, font, s, u,
//     i, b, so the common forms are written the way they were read ("a<b>b</b>&lt;c");
//   - every tag it opens it closes, and the output reads back to the same plain text and the same
//     style, colour and link for every character that is not a control character;
//   - a link element implies its underline and its link colour (URLColor), which are therefore not
//     written; other colours or a missing underline inside a link are written inside the link
//     element, and explicit underline or colour on characters next to a link is written outside it;
//   - control characters (line breaks) that follow a character take its attributes: they are
//     written before the closing tags of its run, or after them at the end of the text;
//   - in a link target `"` is written "%22" and ">" "%3E", so a target can neither leave its
//     attribute nor end its tag early;
//   - an empty text gives the empty string.
// The output reads back the same under the default settings (DefColor 0, DefStyle empty), the
// form in which texts are stored.
//
// Ownership: a TTagsList owns its TTags, a TTags its TTag values. Not thread-safe; one list per
// thread. No global state: the free functions are pure and suitable for fuzzing.

#include "items/TagColor.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

// A set of font styles: bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out.
using TFontStyles = uint8_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

// The attributes of one character. `Default` (same style and colour as the previous character)
// and `CharSpace` serve a renderer; nothing here reads them.
struct TTag {
    TFontStyles Style = 0;
    TColor Color = 0;
    bool Default = true;
    int32_t CharSpace = 0;
    QString URL;  // link target, empty for none

    void Assign(const TTag& tag) { *this = tag; }
    bool operator==(const TTag&) const = default;
};

// The tags of one text line; the reader fills one TTags with a tag per character.
class TTags {
public:
    int Count() const { return int(tags_.size()); }
    const TTag& Get(int index) const { return tags_.at(size_t(index)); }
    TTag& Get(int index) { return tags_.at(size_t(index)); }
    void Add(const TTag& tag) { tags_.push_back(tag); }
    void Clear() { tags_.clear(); }
    void Reserve(qsizetype count) { tags_.reserve(size_t(count)); }
    const std::vector<TTag>& Tags() const { return tags_; }

    // The sum of CharSpace over StartPos … EndPos (clamped to the tags); 0 when EndPos < StartPos.
    int32_t Width(int StartPos, int EndPos) const;

    int32_t PosX = 0;

private:
    std::vector<TTag> tags_;
};

class TTagsList {
public:
    // AllowTags on, URLColor blue (0xFF0000), defaults 0 and no style, no TTags.
    TTagsList();
    ~TTagsList();
    TTagsList(const TTagsList&) = delete;
    TTagsList& operator=(const TTagsList&) = delete;

    // The plain text of the last read.
    const QString& Text() const { return FText; }

    // Reads a tag text: Text and the first TTags (created when there is none, its tags replaced)
    // describe it afterwards, with one tag per character and one tag for an empty text. The
    // running style and colour start from DefStyle/DefColor when the list holds at most one
    // TTags, else from LastStyle/LastColor; LastStyle/LastColor hold the state at the end.
    // With AllowTags off every character is text and takes the defaults.
    void SetTagText(const QString& value);
    // Writes the characters of Text with the tags of the first TTags (see the top of this file).
    // Characters beyond the tags count as plain.
    QString TagText() const;

    // Sets both defaults and removes every TTags.
    void SetDefaults(TColor color, TFontStyles style);

    int Count() const { return int(FLines.size()); }
    TTags& Get(int index) { return *FLines.at(size_t(index)); }
    const TTags& Get(int index) const { return *FLines.at(size_t(index)); }
    // Appends an empty TTags; returns it.
    TTags& Add();
    void Clear() { FLines.clear(); }

    // Replaces the plain text without reading tags (for lists built by hand; tags are kept).
    void SetText(const QString& text) { FText = text; }

    bool AllowTags = true;
    TColor DefColor = 0;
    TFontStyles DefStyle = 0;
    TColor LastColor = 0;
    TFontStyles LastStyle = 0;
    int32_t PosY = 0;
    int32_t LineHeight = 0;
    TColor URLColor = 0xFF0000;

private:
    QString FText;
    std::vector<std::unique_ptr<TTags>> FLines;
};

// The plain text of a tag text, as a fresh TTagsList reads it; "" for "".
QString TagTextToText(const QString& value);

// Plain text to tag text: every "<" becomes "&lt;", then every ">" becomes "&gt;"; nothing else
// changes (an "&" stays as it is, so a plain "&lt;" reads back as "<": a limit of the format).
QString TextToHTML(const QString& value);

// The writer's comparisons of a tag with the previous written one (none: `prev` null).
// The style bit / colour / link is set in T and differs from the previous one or there is none.
bool IsStyleChanged(TFontStyles bit, const TTag& T, const TTag* prev);
bool IsColorChanged(const TTag& T, const TTag* prev);
bool IsURLChanged(const TTag& T, const TTag* prev);

}  // namespace kivo
