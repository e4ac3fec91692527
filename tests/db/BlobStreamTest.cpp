// Blobs moved in pieces: a copy from one connection into another, each with its own cipher (or
// none), stores exactly the bytes that a one-piece write of the same value stores, for sizes
// around the block and piece boundaries; a NULL stays NULL; a cancel or a failing piece leaves
// nothing written; devices in and out.

#include "BackendTest.h"
#include "db/DatabaseError.h"
#include "db/TDB.h"
#include "db/WriteFaults.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

// Checks blobs written in pieces against a reference row that holds the same value written whole.
// Two connections to one database, each with a cipher setting of its own, act as source and
// target, so a copy has to decipher with one key and encipher with the other. Results are compared
// twice: as stored bytes, which must equal those of the reference, and as the value read back. The
// position of a cipher in this array is the number the pairs of the first test use.
const TABSCryptoAlgorithm kCiphers[] = {TABSCryptoAlgorithm::craRijndael_128, TABSCryptoAlgorithm::craRijndael_256,
                                        TABSCryptoAlgorithm::craDES_Single,   TABSCryptoAlgorithm::craDES_Triple,
                                        TABSCryptoAlgorithm::craBlowfish,     TABSCryptoAlgorithm::craTwofish_128,
                                        TABSCryptoAlgorithm::craTwofish_256,  TABSCryptoAlgorithm::craSquare};

// A small piece size, so that the sizes around it stay small.
constexpr int64_t kPiece = 2 * kFieldCipherPieceUnit;

// Makes repeatable test data: the same size and seed give the same bytes. The high byte of the
// generator's state is used because its low bits repeat after short periods.
QByteArray sample(int64_t size, int seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    char* out = bytes.data();
    uint32_t state = uint32_t(seed) * 2654435761u + 1;
    for (int64_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        out[i] = char(state >> 24);
    }
    return bytes;
}

class BlobStreamTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the location is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        name_ = location().newDatabase("blobs.kivo");
        // Both connections open the same database, so a row written through one can be read
        // through the other once it is committed.
        for (TDB* db : {&from_, &to_}) {
            location().setLogin(*db);
            db->Open(name_);
        }
        from_.ExecSQLStrings(1, "create table T (ID integer not null primary key, DATA blob sub_type 0);", false,
                             false);
    }

    // `data` written whole into row `id` through `db` (null: NULL).
    void writeWhole(TDB& db, int id, const QByteArray* data) {
        db.StartTransaction(1);
        StatementHold insert = db.PrepareWriteSQL(1, "insert into T (ID, DATA) values (:P0, :P1)");
        insert->SetInteger(0, id);
        // The pointer tells NULL from empty: a null pointer stores NULL, a pointer to an empty
        // array stores a blob of length zero.
        if (data)
            insert->SetRawBytes(1, *data);
        else
            insert->SetNull(1);
        insert->ExecQuery();
        db.CommitTransaction(1);
    }

    // Row `sourceId` read through `from_` and copied into row `id` through `to_`.
    TBlobCopied copy(int sourceId, int id, int64_t pieceSize = kPiece, const TBlobProgress& progress = {}) {
        // The source query has to be executed before CopyBlob reads its field, and CopyBlob has to
        // fill parameter 1 before the insert is executed. If it throws, the commit is not reached
        // and the transaction on to_ stays open for the caller to roll back.
        TSQL* source = from_.PrepareReadSQL("select DATA from T where ID=:P0");
        TSQLCloser closer(source);
        source->SetInteger(0, sourceId);
        source->ExecQuery();
        to_.StartTransaction(1);
        StatementHold insert = to_.PrepareWriteSQL(1, "insert into T (ID, DATA) values (:P0, :P1)");
        insert->SetInteger(0, id);
        const TBlobCopied copied = TDB::CopyBlob(*source, 0, *insert, 1, progress, pieceSize);
        insert->ExecQuery();
        to_.CommitTransaction(1);
        return copied;
    }

    // The stored bytes of a row ("<null>" for NULL, "<none>" without a row).
    QByteArray stored(int id) {
        // The marker in the SQL sets this query apart from the one in plain: it is used for the
        // bytes as they lie in the row, where plain gives the deciphered value.
        TSQL* query = to_.PrepareReadSQL("select DATA from T where ID=:P0 /*$Stored*/");
        TSQLCloser closer(query);
        query->SetInteger(0, id);
        query->ExecQuery();
        if (query->Eof())
            return "<none>";
        return query->IsNull(0) ? QByteArray("<null>") : query->AsRawBytes(0);
    }

    // The value as a reader with the connection's key gets it, for comparison with the original
    // data.
    QByteArray plain(TDB& db, int id) {
        TSQL* query = db.PrepareReadSQL("select DATA from T where ID=:P0");
        TSQLCloser closer(query);
        query->SetInteger(0, id);
        query->ExecQuery();
        return query->Eof() ? QByteArray("<none>") : query->AsRawBytes(0);
    }

    QString name_;
    TDB from_;
    TDB to_;
};

TEST_P(BlobStreamTest, PiecewiseCopyStoresTheBytesOfAOnePieceWriteUnderEveryCipher) {
    // Plain, then each cipher as the target with another one (or none) as the source.
    std::vector<std::pair<int, int>> pairs;  // source, target; -1: no cipher
    // The formula shifts the source by two places through the nine settings, so source and target
    // differ: target 0 gives 3 % 9 - 1 = 2, target 6 gives 9 % 9 - 1 = -1, no cipher, and target 7
    // gives 0. The plain target gets cipher 3.
    for (int target = -1; target < 8; ++target)
        pairs.emplace_back(target == -1 ? 3 : (target + 3) % 9 - 1, target);
    // Multiples of 8 and 16 with their neighbours one byte below and above, where an incomplete
    // last block would be handled wrongly first.
    const int64_t sizes[] = {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 47, 48, 49, 95, 96, 97, 143, 191, 192, 193, 1000};
    int id = 0;
    for (const auto& [source, target] : pairs) {
        from_.SetPassword(source < 0 ? QByteArray() : "from-key", source < 0 ? kCiphers[0] : kCiphers[source]);
        to_.SetPassword(target < 0 ? QByteArray() : "to-key", target < 0 ? kCiphers[0] : kCiphers[target]);
        for (int64_t size : sizes) {
            SCOPED_TRACE(testing::Message()
                         << "source cipher " << source << ", target cipher " << target << ", " << size << " bytes");
            const QByteArray value = sample(size, int(size) + target);
            // Each size takes three consecutive ids: the source row, the reference row and the
            // copy. That is why the copy below reads from reference - 1.
            writeWhole(from_, ++id, &value);
            const int reference = ++id;
            writeWhole(to_, reference, &value);
            const int copied = ++id;
            const TBlobCopied outcome = copy(reference - 1, copied);
            EXPECT_FALSE(outcome.Null);
            EXPECT_EQ(outcome.Bytes, size);
            // Equal stored bytes are the stricter check: a copy could read back correctly and
            // still be stored differently from a whole write.
            ASSERT_EQ(stored(copied), stored(reference));
            EXPECT_EQ(plain(to_, copied), value);
        }
    }
}

TEST_P(BlobStreamTest, LargeValuesCrossSegmentsAndPiecesOfTheDefaultSize) {
    from_.SetPassword("from-key", TABSCryptoAlgorithm::craTwofish_256);
    to_.SetPassword("to-key", TABSCryptoAlgorithm::craDES_Triple);
    // Two full pieces and a rest of 70001 bytes, which is more than the 65535 a single Firebird
    // segment can hold.
    const QByteArray value = sample(2 * kBlobPieceSize + 70001, 5);
    writeWhole(from_, 1, &value);
    writeWhole(to_, 2, &value);
    std::vector<int64_t> reported;
    const TBlobCopied copied = copy(1, 3, kBlobPieceSize, [&](int64_t done, int64_t total) {
        EXPECT_EQ(total, value.size());
        reported.push_back(done);
        return true;
    });
    EXPECT_EQ(copied.Bytes, value.size());
    // Progress is reported once after each piece with the running total, and the last report
    // equals the full size although that piece is shorter.
    EXPECT_EQ(reported, (std::vector<int64_t>{kBlobPieceSize, 2 * kBlobPieceSize, value.size()}));
    EXPECT_EQ(stored(3), stored(2));
}

TEST_P(BlobStreamTest, NullStaysNullAndEmptyStaysEmpty) {
    to_.SetPassword("to-key", TABSCryptoAlgorithm::craRijndael_128);
    writeWhole(from_, 1, nullptr);
    const QByteArray empty;
    // The array is empty but its address is not null, so this row gets an empty blob and not NULL.
    writeWhole(from_, 2, &empty);
    EXPECT_TRUE(copy(1, 11).Null);
    EXPECT_FALSE(copy(2, 12).Null);
    EXPECT_EQ(stored(11), "<null>");
    // Nothing is stored for an empty value even though the target has a cipher.
    EXPECT_EQ(stored(12), "");
}

TEST_P(BlobStreamTest, ACancelOrAFailingPieceLeavesNothingWritten) {
    // Five full pieces and three bytes, so that stopping at the second or third piece leaves data
    // still to be copied.
    const QByteArray value = sample(5 * kPiece + 3, 9);
    writeWhole(from_, 1, &value);

    // Cancelled after the second piece: nothing reaches the row, and the transaction goes on.
    {
        TSQL* source = from_.PrepareReadSQL("select DATA from T where ID=1");
        TSQLCloser closer(source);
        source->ExecQuery();
        to_.StartTransaction(1);
        StatementHold insert = to_.PrepareWriteSQL(1, "insert into T (ID, DATA) values (:P0, :P1)");
        insert->SetInteger(0, 2);
        // Sets a known value first. If the cancelled copy had changed the parameter, the insert
        // below would store something other than NULL.
        insert->SetNull(1);
        int pieces = 0;
        // The callback returns true after the first piece (1 < 2) and false after the second (2 <
        // 2 fails), which makes CopyBlob throw.
        EXPECT_THROW(TDB::CopyBlob(
                         *source, 0, *insert, 1, [&](int64_t, int64_t) { return ++pieces < 2; }, kPiece),
                     EKivoCancelled);
        EXPECT_EQ(pieces, 2);
        insert->ExecQuery();  // the parameter is as it was: NULL
        to_.CommitTransaction(1);
        EXPECT_EQ(stored(2), "<null>");
    }

    // A piece that fails (a write fault, as a lost connection would be) ends the copy; rolled back,
    // nothing remains.
    struct FailThirdPiece : TWriteFaultHook {
        int pieces = 0;
        void beforeWrite(TDB&, int, TWriteStep step, const QString&) override {
            // Other write steps do not raise the counter, so the exception comes at the third blob
            // piece however many statements run before it.
            if (step == TWriteStep::BlobPiece && ++pieces == 3)
                throw EDatabaseError("piece refused");
        }
    } hook;
    {
        // The hook is active in this block only; the rollback and the reads after it run without
        // the fault.
        TInstalledWriteFault installed(hook);
        EXPECT_THROW(copy(1, 3), EDatabaseError);
    }
    // The count stops at three, so no further piece was tried after the failure.
    EXPECT_EQ(hook.pieces, 3);
    // The exception left copy before its commit, so the transaction is still open and has to be
    // ended here.
    to_.RollbackTransaction(1);
    EXPECT_EQ(stored(3), "<none>");
}

TEST_P(BlobStreamTest, DevicesInAndOut) {
    to_.SetPassword("to-key", TABSCryptoAlgorithm::craBlowfish);
    int id = 100;
    // No piece at all, one byte less than a piece, exactly one piece, and three pieces with one
    // byte over.
    for (int64_t size : {int64_t(0), kPiece - 1, kPiece, 3 * kPiece + 1}) {
        SCOPED_TRACE(size);
        // Steps of ten give the ids 110 to 140 and leave id + 1 free for the reference row.
        id += 10;
        const QByteArray value = sample(size, 3);
        QBuffer in;
        in.setData(value);
        in.open(QIODevice::ReadOnly);
        to_.StartTransaction(1);
        StatementHold insert = to_.PrepareWriteSQL(1, "insert into T (ID, DATA) values (:P0, :P1)");
        insert->SetInteger(0, id);
        EXPECT_EQ(TDB::WriteBlob(in, *insert, 1, {}, kPiece), size);
        insert->ExecQuery();
        to_.CommitTransaction(1);

        writeWhole(to_, id + 1, &value);
        EXPECT_EQ(stored(id), stored(id + 1));

        TSQL* query = to_.PrepareReadSQL("select DATA from T where ID=:P0");
        TSQLCloser closer(query);
        query->SetInteger(0, id);
        query->ExecQuery();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // Reading returns the number of bytes of the original value, and the device receives them
        // deciphered.
        EXPECT_EQ(TDB::ReadBlob(*query, 0, out, {}, kPiece), size);
        EXPECT_EQ(out.data(), value);
    }
}

TEST_P(BlobStreamTest, RefusesPiecesThatBreakACipherBlock) {
    const QByteArray value = sample(100, 1);
    writeWhole(from_, 1, &value);
    // ID is field 0 and DATA field 1, so one row offers both a blob and a field that is none.
    TSQL* source = from_.PrepareReadSQL("select ID, DATA from T where ID=1");
    TSQLCloser closer(source);
    source->ExecQuery();
    to_.StartTransaction(1);
    StatementHold insert = to_.PrepareWriteSQL(1, "insert into T (ID, DATA) values (:P0, :P1)");
    // 50 is not a multiple of 8, so pieces of that size would cut through a cipher block.
    EXPECT_THROW(TDB::CopyBlob(*source, 1, *insert, 1, {}, 50), EKivoError);
    EXPECT_THROW(TDB::CopyBlob(*source, 0, *insert, 1), EDatabaseError);  // not a blob column
    // The insert was never executed; the rollback only ends the transaction started for it.
    to_.RollbackTransaction(1);
}

KIVO_INSTANTIATE_BACKENDS(BlobStreamTest);

}  // namespace
