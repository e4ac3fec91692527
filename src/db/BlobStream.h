#pragma once
// Blobs moved in pieces of bounded size, so that memory use does not grow with the value: a file of
// several hundred megabytes goes from one database into another (or between a database and a
// file) holding one piece at a time.
//
// Ciphers: a piece read is deciphered with the read cipher of the statement's database and a piece
// written enciphered with the write cipher of the statement's database, in the chained form of
// the field ciphers (db/FieldCipher.h): the feedback register goes on from piece to piece and only
// the end of the value has a tail, so the stored bytes are exactly those of the same value read or
// written whole. Statements marked "/*$Stored*/" move the stored bytes as they are.
//
// Pieces: every piece but the last holds the full piece size, a multiple of
// kFieldCipherPieceUnit (which every cipher's block size divides); a short piece ends the value.
//
// The copies themselves are TDB::CopyBlob, WriteBlob and ReadBlob (db/TDB.h).
//
// Progress and cancellation: the copies call `progress` after every piece with the bytes done so far
// and the whole size (-1 when unknown); when it answers false the copy ends with EKivoCancelled and
// the blob being written is cancelled, so nothing half-written remains and the target parameter
// is left as it was.
//
// Lifetime: a reader uses the current row of its statement; the statement must stay on that row
// while the reader lives. A writer's blob belongs to its statement's transaction; bound to the
// statement, it becomes the value of the row the statement writes, and it can be bound once. A
// writer that is never bound cancels its blob. Destructors never throw.
//
// Errors: EDatabaseError from the client library; EKivoError for a piece size that is not a
// positive multiple of kFieldCipherPieceUnit, a piece written after the last, a column that is not
// a blob, a target statement of another database, an inactive transaction; EKivoCancelled.
// Thread: the statements' TDB threads (a copy between two databases uses both on the calling
// thread).

#include "db/FieldCipher.h"

#include <QByteArray>
#include <cstdint>
#include <functional>

class QIODevice;

namespace Firebird {
class IBlob;
}

namespace kivo {

class TSQL;
class FieldCipher;

// Called after each piece: the bytes done and the whole size (-1: not known). False cancels.
using TBlobProgress = std::function<bool(int64_t done, int64_t total)>;

// The size of the pieces a blob moves in: 768 KiB, a multiple of kFieldCipherPieceUnit.
inline constexpr int64_t kBlobPieceSize = kFieldCipherPieceUnit * 16384;

// The outcome of a copy: whether the source was NULL (the target is bound NULL then) and the
// bytes copied.
struct TBlobCopied {
    bool Null = false;
    int64_t Bytes = 0;
};

// Reads a blob column of the current row of a statement in pieces, deciphered.
class TBlobReader {
public:
    TBlobReader(const TSQL& query, int column);
    ~TBlobReader();
    TBlobReader(const TBlobReader&) = delete;
    TBlobReader& operator=(const TBlobReader&) = delete;

    // The column is NULL: there is nothing to read.
    bool IsNull() const { return blob_ == nullptr; }
    // The stored length of the blob (0 for NULL).
    int64_t Size() const { return size_; }
    // Fills `buffer` with the next bytes: `capacity` of them (a positive multiple of
    // kFieldCipherPieceUnit), fewer only at the end of the value. 0 at the end.
    int64_t Read(uint8_t* buffer, int64_t capacity);

private:
    const TSQL& query_;
    Firebird::IBlob* blob_ = nullptr;
    int64_t size_ = 0;
    FieldCipher* cipher_ = nullptr;
    FieldCipherChain chain_;
    bool ended_ = false;
};

// Writes a new blob in pieces, enciphered, in the transaction of a write statement, and binds it
// to a parameter of that statement.
class TBlobWriter {
public:
    // The statement's transaction must be active.
    explicit TBlobWriter(TSQL& statement);
    ~TBlobWriter();
    TBlobWriter(const TBlobWriter&) = delete;
    TBlobWriter& operator=(const TBlobWriter&) = delete;

    // Enciphers `size` bytes in place and writes them. Every piece but the last is a multiple of
    // kFieldCipherPieceUnit; a piece shorter than that, or `last`, ends the value.
    void Write(uint8_t* piece, int64_t size, bool last);
    // Ends the value (when no last piece ended it), closes the blob and binds it to `param`.
    void BindTo(int param);
    int64_t Written() const { return written_; }

private:
    TSQL& statement_;
    Firebird::IBlob* blob_ = nullptr;
    uint64_t blobId_ = 0;
    FieldCipher* cipher_ = nullptr;
    FieldCipherChain chain_;
    int idTR_ = 0;
    int64_t written_ = 0;
    bool ended_ = false;
};

}  // namespace kivo
