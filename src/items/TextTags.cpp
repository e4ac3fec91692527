/*
 * Holds the list and width helpers of tag text, the tests that compare a tag with its predecessor,
 * and the escaping of plain text. The tests report only an attribute being switched on or
 * replaced, not one ending.
 */
#include "items/TextTags.h"

#include <algorithm>

namespace kivo {

int32_t TTags::Width(int StartPos, int EndPos) const {
    StartPos = std::max(StartPos, 0);
    EndPos = std::min(EndPos, Count() - 1);
    int32_t width = 0;
    for (int i = StartPos; i <= EndPos; ++i)
        width += tags_[size_t(i)].CharSpace;
    return width;
}

TTagsList::TTagsList() = default;
TTagsList::~TTagsList() = default;

void TTagsList::SetDefaults(TColor color, TFontStyles style) {
    DefColor = color;
    DefStyle = style;
    Clear();
}

TTags& TTagsList::Add() {
    FLines.push_back(std::make_unique<TTags>());
    return *FLines.back();
}

bool IsStyleChanged(TFontStyles bit, const TTag& T, const TTag* prev) {
    return (T.Style & bit) != 0 && (!prev || (prev->Style & bit) == 0);
}

// Colour 0 counts as no colour: 0 to 0xFF is a change, 0xFF back to 0 is not.
bool IsColorChanged(const TTag& T, const TTag* prev) {
    return T.Color != 0 && (!prev || prev->Color != T.Color);
}

bool IsURLChanged(const TTag& T, const TTag* prev) {
    return !T.URL.isEmpty() && (!prev || prev->URL != T.URL);
}

QString TextToHTML(const QString& value) {
    QString result = value;
    result.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    result.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return result;
}

}  // namespace kivo
