/*
 * Streams blob values piece by piece between statements and Qt devices. TBlobReader opens the
 * column's blob and deciphers what it fetches; TBlobWriter creates a blob in the statement's
 * transaction, enciphers each piece and finally hands the blob's id to a parameter. The TDB copies
 * at the end drive them in one loop: fill a piece, pass it on, report progress, stop at the first
 * short piece. Reader and writer each keep their own cipher chain across calls, so pieces must go
 * through in order and exactly once.
 */
#include "db/BlobStream.h"

#include "db/FirebirdClient.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "db/WriteFaults.h"
#include "shell/KivoError.h"

#include <ibase.h>
#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <vector>

namespace kivo {

using fb::checked;

namespace {

// The client library moves at most this much per segment call.
constexpr int64_t kSegmentLimit = 65535;

// Zero must be refused as well: the copy loops stop when a read returns less than pieceSize, and
// with a size of 0 that would never happen.
void checkPieceSize(int64_t pieceSize) {
    if (pieceSize <= 0 || pieceSize % kFieldCipherPieceUnit != 0)
        throw EKivoError(QStringLiteral("A blob moves in pieces of a positive multiple of %1 bytes, not %2.")
                             .arg(kFieldCipherPieceUnit)
                             .arg(pieceSize));
}

// The id is carried as eight raw bytes, not as a number: fromQuad copies them back in the same
// order, so a round trip is exact, but the integer's value has no meaning of its own.
ISC_QUAD toQuad(uint64_t id) {
    ISC_QUAD quad;
    std::memcpy(&quad, &id, sizeof quad);
    return quad;
}

uint64_t fromQuad(const ISC_QUAD& quad) {
    uint64_t id = 0;
    std::memcpy(&id, &quad, sizeof id);
    return id;
}

// The total length of an open blob, from its information items.
int64_t totalLength(Firebird::IBlob* blob) {
    const unsigned char items[] = {isc_info_blob_total_length};
    unsigned char buffer[32] = {};
    checked([&](fb::Status* s) { blob->getInfo(s, sizeof items, items, sizeof buffer, buffer); });
    if (buffer[0] != isc_info_blob_total_length)
        return -1;
    // The answer is one item byte, a two-byte length with the low byte first, then the value in
    // that same byte order. The check below keeps the value inside the buffer and within 64 bits;
    // -1 means that the size is unknown.
    const int length = buffer[1] | (buffer[2] << 8);
    if (length <= 0 || length > 8 || 3 + length > int(sizeof buffer))
        return -1;
    int64_t value = 0;
    // Goes from the highest byte down. For the bytes A0 86 01 00 the value grows 0, 1, 0x186,
    // 0x186A0, which is 100000.
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | buffer[3 + i];
    return value;
}

// An empty progress function never cancels. The exception unwinds the copy, and the destructor of
// a writer that is not yet bound then cancels its blob.
void reportProgress(const TBlobProgress& progress, int64_t done, int64_t total) {
    if (progress && !progress(done, total))
        throw EKivoCancelled(QStringLiteral("The copy of a blob was cancelled after %1 bytes.").arg(done));
}

}  // namespace

// ---- TBlobReader ----

TBlobReader::TBlobReader(const TSQL& query, int column) : query_(query) {
    query.checkUsable();
    // Leaves blob_ null, which is how IsNull, Read and the destructor recognise a NULL column.
    if (query.IsNull(column))
        return;
    ISC_QUAD id = toQuad(query.blobIdAt(column));
    FirebirdTransaction& transaction = query.transaction_;
    const ConnectionInUse use(transaction.connection());
    Firebird::IAttachment* attachment = transaction.connection().attachment();
    blob_ = checked([&](fb::Status* s) { return attachment->openBlob(s, transaction.handle(), &id, 0, nullptr); });
    try {
        size_ = totalLength(blob_);
    } catch (...) {
        // A destructor does not run for an object whose constructor threw, so the open handle has
        // to be given up here.
        fb::finishOrReleaseQuietly(blob_, fb::closeHandle);
        throw;
    }
    // Without a cipher Read hands out the stored bytes unchanged.
    if (!query.blobsAsStored())
        cipher_ = query.db_.readCipher();
}

TBlobReader::~TBlobReader() {
    if (!blob_)
        return;
    const ConnectionInUse use(query_.transaction_.connection());
    fb::finishOrReleaseQuietly(blob_, fb::closeHandle);
}

int64_t TBlobReader::Read(uint8_t* buffer, int64_t capacity) {
    checkPieceSize(capacity);
    if (!blob_ || ended_)
        return 0;
    const ConnectionInUse use(query_.transaction_.connection());
    int64_t filled = 0;
    // One call may deliver less than was asked for, for instance at the end of a stored segment.
    // The loop goes on until the piece is full, so a short result always means the end of the
    // value and never a segment border.
    while (filled < capacity) {
        unsigned got = 0;
        const unsigned ask = unsigned(std::min(capacity - filled, kSegmentLimit));
        const int result = checked(
            [&](fb::Status* s) { return blob_->getSegment(s, ask, reinterpret_cast<char*>(buffer + filled), &got); });
        filled += got;
        if (result == Firebird::IStatus::RESULT_NO_DATA) {
            ended_ = true;
            break;
        }
    }
    // A full piece is a whole number of blocks of any cipher: deciphered as a piece that is not the
    // last, it gives the same bytes whether or not the value ends right after it. A short piece
    // ends the value.
    if (filled < capacity)
        ended_ = true;
    // With a capacity of 96, a value of 100 bytes comes as 96 bytes with last false, then 4 with
    // last true. A value of exactly 96 gives 96, then an empty last piece that only closes the
    // chain; later calls return before reaching the cipher.
    if (cipher_)
        cipher_->decodePiece(chain_, buffer, filled, /*last=*/ended_);
    return filled;
}

// ---- TBlobWriter ----

TBlobWriter::TBlobWriter(TSQL& statement) : statement_(statement) {
    statement.checkUsable();
    FirebirdTransaction& transaction = statement.transaction_;
    if (!transaction.active())
        throw EKivoError(QStringLiteral("A blob is written in pieces only inside an active transaction: %1")
                             .arg(statement.SQLText()));
    const ConnectionInUse use(transaction.connection());
    Firebird::IAttachment* attachment = transaction.connection().attachment();
    ISC_QUAD id{};
    blob_ = checked([&](fb::Status* s) { return attachment->createBlob(s, transaction.handle(), &id, 0, nullptr); });
    blobId_ = fromQuad(id);
    idTR_ = statement.db_.writeTransactionId(transaction);
    if (!statement.blobsAsStored())
        cipher_ = statement.db_.writeCipher();
}

TBlobWriter::~TBlobWriter() {
    if (!blob_)
        return;
    // Never bound: the engine drops a cancelled blob at once.
    const ConnectionInUse use(statement_.transaction_.connection());
    fb::finishOrReleaseQuietly(blob_, [](auto* b, auto* s) { b->cancel(s); });
}

void TBlobWriter::Write(uint8_t* piece, int64_t size, bool last) {
    if (!blob_ || ended_)
        throw EKivoError(QStringLiteral("A piece was written after the end of its blob: %1").arg(statement_.SQLText()));
    if (size < 0)
        throw EKivoError(QStringLiteral("A blob piece cannot have a negative size."));
    // With a piece unit of 48, a piece of 100 bytes leaves 4 over and so ends the value even if
    // the caller did not say so. An empty piece without last ends nothing.
    if (!last && size % kFieldCipherPieceUnit != 0)
        last = true;  // a short piece ends the value
    if (idTR_)
        CheckWriteFault(statement_.db_, idTR_, TWriteStep::BlobPiece, statement_.SQLText());
    // Enciphering overwrites the caller's buffer and moves the chain on. If a segment below then
    // fails, the same piece cannot be written again; the whole value has to be started anew.
    if (cipher_)
        cipher_->encodePiece(chain_, piece, size, last);
    const ConnectionInUse use(statement_.transaction_.connection());
    // A default piece of 786432 bytes goes out as twelve segments of 65535 bytes and one of 12.
    // Segment borders need not fall on cipher blocks, because the piece is already enciphered.
    for (int64_t offset = 0; offset < size; offset += kSegmentLimit) {
        const unsigned chunk = unsigned(std::min(kSegmentLimit, size - offset));
        checked([&](fb::Status* s) { blob_->putSegment(s, chunk, piece + offset); });
    }
    written_ += size;
    ended_ = last;
}

void TBlobWriter::BindTo(int param) {
    if (!blob_)
        throw EKivoError(QStringLiteral("A blob written in pieces is bound once: %1").arg(statement_.SQLText()));
    // An empty last piece stores no bytes but marks the value and its cipher chain as ended.
    if (!ended_)
        Write(nullptr, 0, /*last=*/true);
    {
        const ConnectionInUse use(statement_.transaction_.connection());
        // The blob is closed before its id is bound, since the engine accepts only a finished blob
        // as a column value. An error in closing is thrown, and the parameter then stays
        // untouched.
        fb::finishOrRelease(blob_, fb::closeHandle);
    }
    statement_.setBlobId(param, blobId_);
}

// ---- The copies ----

TBlobCopied TDB::CopyBlob(const TSQL& source, int column, TSQL& target, int param, const TBlobProgress& progress,
                          int64_t pieceSize) {
    checkPieceSize(pieceSize);
    TBlobReader reader(source, column);
    if (reader.IsNull()) {
        target.SetNull(param);
        return {.Null = true, .Bytes = 0};
    }
    TBlobWriter writer(target);
    std::vector<uint8_t> piece(static_cast<size_t>(pieceSize));
    const int64_t total = reader.Size();
    for (;;) {
        const int64_t got = reader.Read(piece.data(), pieceSize);
        // A value that fills its last piece exactly needs one more round with 0 bytes, so progress
        // is reported twice with the same count.
        const bool last = got < pieceSize;
        writer.Write(piece.data(), got, last);
        reportProgress(progress, writer.Written(), total);
        if (last)
            break;
    }
    // Binding comes after the last progress call, so a cancel at any piece leaves the parameter as
    // it was.
    writer.BindTo(param);
    return {.Null = false, .Bytes = writer.Written()};
}

int64_t TDB::WriteBlob(QIODevice& source, TSQL& target, int param, const TBlobProgress& progress, int64_t pieceSize) {
    checkPieceSize(pieceSize);
    TBlobWriter writer(target);
    std::vector<uint8_t> piece(static_cast<size_t>(pieceSize));
    // Counts from the device's current position, because the copy starts there and not at the
    // beginning.
    const int64_t total = source.isSequential() ? -1 : source.size() - source.pos();
    for (;;) {
        int64_t filled = 0;
        // A device may return less than was asked for; only a full piece may be passed on as not
        // the last, so reading goes on until it is full or the source ends.
        while (filled < pieceSize) {
            const qint64 got = source.read(reinterpret_cast<char*>(piece.data() + filled), pieceSize - filled);
            if (got < 0)
                throw EKivoError(QStringLiteral("Reading the data failed: %1").arg(source.errorString()));
            // A file ends where a read gives nothing; a pipe or socket may still be filling.
            if (got == 0 && !(source.isSequential() && source.waitForReadyRead(-1)))
                break;
            filled += got;
        }
        const bool last = filled < pieceSize;
        writer.Write(piece.data(), filled, last);
        reportProgress(progress, writer.Written(), total);
        if (last)
            break;
    }
    writer.BindTo(param);
    return writer.Written();
}

int64_t TDB::ReadBlob(const TSQL& source, int column, QIODevice& target, const TBlobProgress& progress,
                      int64_t pieceSize) {
    checkPieceSize(pieceSize);
    TBlobReader reader(source, column);
    // NULL and an empty blob both give 0; for NULL, progress is not called.
    if (reader.IsNull())
        return 0;
    std::vector<uint8_t> piece(static_cast<size_t>(pieceSize));
    int64_t done = 0;
    for (;;) {
        const int64_t got = reader.Read(piece.data(), pieceSize);
        // The device may take only part of the bytes, so the rest is offered again. A write that
        // takes nothing counts as a failure, otherwise this loop could spin forever.
        for (int64_t offset = 0; offset < got;) {
            const qint64 wrote = target.write(reinterpret_cast<const char*>(piece.data() + offset), got - offset);
            if (wrote <= 0)
                throw EKivoError(QStringLiteral("Writing the data failed: %1").arg(target.errorString()));
            offset += wrote;
        }
        done += got;
        reportProgress(progress, done, reader.Size());
        if (got < pieceSize)
            break;
    }
    return done;
}

}  // namespace kivo
