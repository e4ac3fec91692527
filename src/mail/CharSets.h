#pragma once
// The character sets of mail text: a fixed table of the 27 sets the program offers (in the order
// whose index FindCharSetIndex gives), and decoding and encoding between their bytes and Unicode
// text through the C library's iconv.
//
// Decoding never gives up on a whole text: each sequence that cannot be decoded becomes one
// replacement and decoding goes on at the next byte. A multi-byte set gives "?" for such a byte
// (the byte itself when it is below 128), UTF-8 and UTF-7 give U+FFFD, and a byte that a
// single-byte set leaves undefined gives the character of the same value (U+0080-U+00FF). A set
// outside the table is decoded by iconv under its own name when iconv knows it; otherwise as UTF-8
// when the bytes are valid UTF-8, else as Windows-1252 (the system code page of the databases).
//
// Encoding is limited to the table; a set outside it encodes as Windows-1252. A character the set
// cannot hold becomes the default character, and the caller is told that it was used.
//
// Pure functions of their arguments; thread-safe (each call opens its own converter). No errors
// are thrown: every input has a result.

#include <QByteArray>
#include <QString>
#include <array>

namespace kivo {

struct TCharSet {
    const char* FullName;     // display name
    const char* Name;         // MIME name
    const char* DecodeIconv;  // iconv's name for decoding
    const char* EncodeIconv;  // iconv's name for encoding
    bool SingleByte;          // one byte per character: undefined bytes keep their value
};

inline constexpr int kCharSetCount = 27;
const std::array<TCharSet, kCharSetCount>& CharSetTable();

// The letters and digits of `name` in upper case, everything else dropped: "iso-8859-1",
// "ISO_8859_1" and "iso88591" give the same form.
QString ToCharSetName(const QString& name);
// The highest table index whose Name has the same ToCharSetName form, or -1.
int FindCharSetIndex(const QString& name);

// Unicode text of `bytes` in `charSet` (see the top of this file).
QString CharSetDecode(const QString& charSet, const QByteArray& bytes);

struct TEncoded {
    QByteArray Bytes;
    bool DefaultUsed = false;  // some character could not be encoded and became the default
};
// The bytes of `text` in `charSet`; characters the set cannot hold become `defaultChar` (one byte).
TEncoded CharSetEncode(const QString& charSet, const QString& text, char defaultChar = '?');

// One byte per character: the character's code when below 256, else "?".
QByteArray StringToRawByteString(const QString& text);
// One character per byte, with the byte's value.
QString RawByteStringToString(const QByteArray& bytes);
// CharSetDecode and CharSetEncode on texts that carry one byte per character (the forms above),
// with "?" as the default character.
QString CharSetDecode_2(const QString& charSet, const QString& text);
QString CharSetEncode_2(const QString& charSet, const QString& text);

}  // namespace kivo
