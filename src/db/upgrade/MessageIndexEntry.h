#pragma once
// What the message index holds of one message, taken from its header block: its Message-ID, the
// message it replies to, its references and thread ID, and its e-mail addresses with their kind
// (0 From, 1 To, 2 Cc, 3 Bcc), each address once with the kind of its first occurrence.
//
// Header values are found as the stored messages are read everywhere: the first line of the
// block that starts with "Name:" (any case) up to the first empty line, with its folded lines
// joined by one blank. Angle brackets are taken off IDs; References are split at every comma
// and every run of blanks or control characters, empty entries dropped, and its last entry left
// out when it equals In-Reply-To. IDs are cut to the 255 bytes their columns hold (at a UTF-8
// character boundary); addresses are parsed by GMime (groups give their members), lower-cased,
// and left out when longer than the 60 bytes of their column.
//
// Stateless; thread-safe once GMime is initialised (InitMessageParsing).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace kivo::upgrade {

struct TMessageIndexEntry {
    QByteArray messageId;
    QByteArray inReplyTo;
    QList<QByteArray> references;  // oldest first, at most the last 64
    QByteArray threadId;           // the first reference, else inReplyTo
    QList<QPair<QString, int>> addresses;
};

// Initialises GMime for the process (once; on the main thread before any worker parses).
void InitMessageParsing();

// Indexes one message from its (inflated) header block; an empty block gives an empty entry.
TMessageIndexEntry IndexMessageHeaders(const QByteArray& headers);

// The value of the first header `name` of a header block (see above); empty when there is none.
QByteArray HeaderValue(const QByteArray& headers, const QByteArray& name);

// `bytes` cut to at most `width` bytes, never inside a UTF-8 character.
QByteArray CutAtCharacter(const QByteArray& bytes, int width);

// Inflates a zlib stream; empty when it does not inflate completely (an error, bytes after its
// end, or more than `limit` bytes of output).
QByteArray InflateColumn(const QByteArray& compressed, int64_t limit);

}  // namespace kivo::upgrade
