#pragma once
// Colours of tag text. A colour is a 32-bit value in blue-green-red order (0x00BBGGRR, the order
// stored texts and categories use); 0 is the default colour. In tag text a colour is written as
// "#rrggbb" (red-green-blue, six lower-case hexadecimal digits) or as one of the named colours.
//
// Named colours: the sixteen standard colours (Black, Maroon, Green, Olive, Navy, Purple, Teal,
// Gray, Silver, Red, Lime, Yellow, Blue, Fuchsia, Aqua, White) and MoneyGreen, SkyBlue, Cream,
// MedGray, LtGray, DkGray, recognised without regard to case ("red", "Red", "RED"). Names of
// system colours (window, button face and the like) are not colours of tag text.
//
// Pure functions; thread-safe.

#include <QString>
#include <QStringView>
#include <cstdint>

namespace kivo {

using TColor = int32_t;

// Reads a colour of a font tag. "#" followed by one or more hexadecimal digits whose 32-bit value
// is not 0xFFFFFFFF (the "invalid" value of the format) gives that number with its red and blue
// bytes swapped; only the low 24 bits are kept, so the value can be written back as "#rrggbb".
// A named colour gives its value. Anything else (empty text, no digits, a digit that is not
// hexadecimal, a value beyond 32 bits, an unknown name) gives false and leaves `color` alone.
bool StrToColor(QStringView text, TColor& color);

// The colour's low 24 bits with the red and blue bytes swapped (blue-green-red <-> red-green-blue).
TColor SwapRedBlue(TColor color);

// "#rrggbb" for a colour in blue-green-red order (low 24 bits).
QString ColorToHashText(TColor color);

}  // namespace kivo
