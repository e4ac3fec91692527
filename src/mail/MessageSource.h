#pragma once
// A message source taken apart the way it is stored: the header block, the body lines after the
// empty line that ends it, and everything the columns derive from them (sizes, times, subject,
// identifiers, character set, the plain body text and its PGP flags). Storing a message from a
// source, an index rebuild and the tests use this one function.
//
// The source is read as lines (TRawByteStringList: CR, LF or CR LF end a line; the stored form
// ends every line with CR LF). Bad input never fails: a source that is not MIME gives its header
// lines and body as they are, with what could be read, and says so (MimeReadable false).
//
// Pure function; thread-safe.

#include "mail/MessageHeaders.h"
#include "mail/RawByteStringList.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kivo {

struct TParsedSource {
    TRawByteStringList Headers;  // the lines before the first empty line
    QByteArray HeaderText;       // their text form (every line followed by CR LF)
    QByteArray BodyText;         // the text form of the lines after the empty line that ends the header block
    int64_t Size = 0;            // bytes of the whole source in its text form
    int64_t BodyLength = 0;      // bytes of the body lines after leading empty lines, without line ends
    THeaderValues Values;        // decoded with CharSet
    QString CharSet;             // the stored one when given, else the body part's, else Content-Type's, ...
    QString PlainText;           // the plain text of the body, lines ending in CR LF
    int PGPFlags = 0;
    bool MimeReadable = false;  // GMime read a message from it
};

// `storedCharSet`: the message's own character set when it has one (it then decodes the texts).
TParsedSource ParseMessageSource(QByteArrayView source, const QString& storedCharSet = {});

}  // namespace kivo
