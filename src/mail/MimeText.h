#pragma once
// Header texts through GMime: encoded words (RFC 2047), address lists, dates, parameters. The one
// place the mail model asks GMime about header values.
//
// Encoded words are decoded by GMime. Those in a character set of the program's table, or in one
// that iconv does not know, are first turned into UTF-8 words decoded by CharSetDecode, so that
// they read exactly as a body in the same set does (the table's own converters, and no text lost
// to a label nobody knows); adjacent such words of one set are joined before decoding, as a
// character may be split across them. Words in any other set iconv knows are GMime's. 8-bit
// text without an encoded word is read as UTF-8 when it is valid, else in the message's character
// set, else as Windows-1252.
//
// Thread-safe (GMime is initialised once, on first use). No errors: unreadable input gives what
// could be read (a date: 0).

#include <QByteArray>
#include <QList>
#include <QString>

namespace kivo {

// g_mime_init, once per process.
void InitMime();

// The decoded text of a header value (unfolded or not), in the message's character set `charSet`.
QString DecodeHeaderText(QByteArrayView raw, const QString& charSet);

struct TMailAddress {
    QString Name;     // display name, decoded; empty when there is none
    QString Address;  // the address as written (addr-spec)
};
// The mailboxes of an address header value; groups are flattened into their members.
QList<TMailAddress> ParseAddressList(QByteArrayView raw, const QString& charSet);

// An RFC 5322 date as a UTC day count; 0 when it cannot be read. A date without a zone is UTC.
double DecodeHeaderDate(QByteArrayView raw);

// The value of parameter `name` of a Content-Type value ("text/plain; charset=koi8-r"), or "".
QString ContentTypeParameter(QByteArrayView contentType, const char* name);

// The header value with the encoded words of the program's sets (see above) rewritten as UTF-8
// words; exposed for the tests and the charset fuzz target.
QByteArray NormalizeEncodedWords(QByteArrayView raw);

}  // namespace kivo
