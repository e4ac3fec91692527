/*
 * Packs column bytes into a zlib stream and unpacks them under a size limit. The limit is checked
 * while unpacking, so a small stream that expands enormously is stopped early. A stream that fails
 * gives an outcome without partial bytes.
 */
#include "mail/CompressedColumn.h"

#include <zlib.h>
#include <algorithm>
#include <new>

namespace kivo {

QByteArray CompressColumn(QByteArrayView bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int result =
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  uLong(bytes.size()), Z_DEFAULT_COMPRESSION);
    if (result != Z_OK)
        throw std::bad_alloc();  // compress2 fails only for want of memory with a bound-sized buffer
    // compress2 has replaced the bound in `size` with the length actually written.
    out.truncate(qsizetype(size));
    return out;
}

// Eight times the message size, kept within 64 MiB and 512 MiB: 1 MiB gives 64 MiB, 20 MiB gives
// 160 MiB, 100 MiB gives 512 MiB. A negative size counts as 0.
qsizetype InflateCap(int64_t messageSize) {
    constexpr int64_t kFloor = int64_t(64) << 20;
    constexpr int64_t kCeiling = int64_t(512) << 20;
    return qsizetype(std::clamp(std::max<int64_t>(messageSize, 0) * 8, kFloor, kCeiling));
}

TInflated InflateColumn(QByteArrayView stream, qsizetype cap) {
    if (stream.isEmpty())
        return {};
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw std::bad_alloc();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());  // columns are far below 4 GiB
    QByteArray out;
    out.reserve(std::min<qsizetype>(cap, stream.size() * 4 + 64));
    char chunk[65536];
    int result = Z_OK;
    TInflateOutcome outcome = TInflateOutcome::Ok;
    // Truncated input ends the loop too: with nothing left to read, inflate returns Z_BUF_ERROR
    // instead of Z_OK.
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof chunk - z.avail_out);
        // Checked before appending, so `out` never exceeds `cap`; exactly `cap` bytes still pass.
        if (out.size() + produced > cap) {
            outcome = TInflateOutcome::TooLarge;
            break;
        }
        out.append(chunk, produced);
    }
    // Z_BUF_ERROR: the input ended before the stream did; other codes: not a valid stream.
    if (outcome == TInflateOutcome::Ok && (result != Z_STREAM_END || z.avail_in != 0))
        outcome = TInflateOutcome::Damaged;
    inflateEnd(&z);
    if (outcome != TInflateOutcome::Ok)
        return {outcome, {}};
    return {TInflateOutcome::Ok, out};
}

}  // namespace kivo
