#pragma once
// The compressed message columns (headers, body, body text): a zlib stream (deflate with the
// zlib wrapper, default level) of the bytes. An empty input compresses to 8 bytes, so a stored
// body of at most 8 bytes is an empty body.
//
// Reading inflates with an output cap, so that a stream from another database cannot fill the
// memory (a few megabytes of zeros inflate to gigabytes). A stream that does not inflate -
// an error, bytes after its end, a missing end, more output than the cap - is damaged: the
// caller gets no bytes and the reason, and must never take it for an empty value.
//
// Pure functions; thread-safe.

#include <QByteArray>
#include <cstdint>

namespace kivo {

// zlib stream of `bytes` at the default level.
QByteArray CompressColumn(QByteArrayView bytes);

enum class TInflateOutcome { Ok, Damaged, TooLarge };

struct TInflated {
    TInflateOutcome Outcome = TInflateOutcome::Ok;
    QByteArray Bytes;  // empty unless Ok
    bool ok() const { return Outcome == TInflateOutcome::Ok; }
};

// The cap for a message of `messageSize` bytes: max(64 MiB, 8 x its size), never above 512 MiB.
qsizetype InflateCap(int64_t messageSize);
// The bytes of a zlib stream, at most `cap` of them. A NULL or empty column (no bytes at all) is
// an empty value; anything else must be one whole stream.
TInflated InflateColumn(QByteArrayView stream, qsizetype cap);

}  // namespace kivo
