// The field-data text without a database: records, damaged texts, the length limit, the column
// split, and the values an item keeps (stored forms, values of unknown fields).

#include "items/FieldData.h"
#include "items/FieldDataColumns.h"

#include <gtest/gtest.h>

#include <random>

using namespace kivo;

namespace {

std::vector<TFieldRecord> records(std::initializer_list<std::pair<int32_t, const char*>> list) {
    std::vector<TFieldRecord> result;
    for (const auto& [id, value] : list)
        result.push_back({id, QByteArray(value)});
    return result;
}

}  // namespace

TEST(FieldDataTest, WorkedExamples) {
    // "Café" is five bytes of UTF-8.
    EXPECT_EQ(WriteFieldData({{0x3E9, QString::fromUtf8("Café").toUtf8()}}), QByteArray("000003E90005Caf\xc3\xa9"));
    EXPECT_EQ(WriteFieldData(records({{801, "a"}, {803, "b"}})), QByteArray("000003210001a000003230001b"));
    // A date is stored as its day number.
    EXPECT_EQ(WriteFieldData(records({{19, "27484"}})), QByteArray("0000001300052748"
                                                                   "4"));
    EXPECT_EQ(FieldRecordHead(int32_t(0xFFFFFFFFu), 65535), QByteArray("FFFFFFFFFFFF"));
}

TEST(FieldDataTest, ReadsWhatWasWritten) {
    const auto written = records({{1, "Vara"}, {2, "Adov"}, {21, ""}, {0x7FFFFFFF, "x"}, {1000, "\x01\x02"}});
    const TFieldDataReading reading = ReadFieldData(WriteFieldData(written));
    EXPECT_FALSE(reading.truncated);
    // The empty value is not written.
    EXPECT_EQ(reading.records, records({{1, "Vara"}, {2, "Adov"}, {0x7FFFFFFF, "x"}, {1000, "\x01\x02"}}));
}

TEST(FieldDataTest, DamagedTextsAreReadAsFarAsTheyGo) {
    struct Case {
        const char* name;
        QByteArray data;
        std::vector<TFieldRecord> records;
        bool truncated;
    } cases[] = {
        {"empty", "", {}, false},
        {"head cut", "000000010001a0000", records({{1, "a"}}), true},
        {"value cut", "000000010001a000000020005ab", records({{1, "a"}}), true},
        {"only a head", "000000010005", {}, true},
        {"lower-case digits", "000003e90001x", records({{0x3E9, "x"}}), false},
        // A digit that is not hexadecimal counts as 0; reading goes on after the length read.
        {"non-hex ID", "0000zz010001a000000020001b", records({{1, "a"}, {2, "b"}}), false},
        {"non-hex length", "00000001zz02ab000000020001c", records({{1, "ab"}, {2, "c"}}), false},
        {"length beyond the end", "00000001FFFFab", {}, true},
        {"zero length", "000000010000000000020001b", records({{1, ""}, {2, "b"}}), false},
        {"value with record-like bytes", "000000010010000000020001b...", records({{1, "000000020001b..."}}), false},
        {"binary garbage", QByteArray("\x00\xff\x80<>&\n", 7), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFieldDataReading reading = ReadFieldData(c.data);
        EXPECT_EQ(reading.records, c.records);
        EXPECT_EQ(reading.truncated, c.truncated);
        EXPECT_LE(reading.readBytes, c.data.size());
    }
}

TEST(FieldDataTest, ReadingNeverLooksPastTheBytesGiven) {
    // Every prefix of a valid text, read from a buffer of exactly that size, keeps the whole
    // records before the cut (run under AddressSanitizer this also proves no byte beyond is read).
    const QByteArray full = WriteFieldData(records({{1, "alpha"}, {2, "\xc3\xa9t\xc3\xa9"}, {3, "z"}}));
    for (qsizetype cut = 0; cut <= full.size(); ++cut) {
        const QByteArray exact = full.left(cut);  // its own allocation of `cut` bytes
        const TFieldDataReading reading = ReadFieldData(QByteArrayView(exact.constData(), cut));
        size_t whole = 0;
        qsizetype end = 0;
        for (qsizetype size : {12 + 5, 12 + 5 + 12 + 5, 12 + 5 + 12 + 5 + 12 + 1})
            if (cut >= size) {
                ++whole;
                end = size;
            }
        EXPECT_EQ(reading.records.size(), whole) << cut;
        EXPECT_EQ(reading.truncated, cut != end) << cut;
        EXPECT_EQ(reading.readBytes, end) << cut;
    }
}

TEST(FieldDataTest, RandomBytesNeverFail) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        QByteArray data;
        const int length = int(random() % 64);
        for (int i = 0; i < length; ++i)
            data += char(random() % 3 == 0 ? "0123456789ABCDEFxyz"[random() % 19] : char(random() % 256));
        const TFieldDataReading reading = ReadFieldData(data);
        qsizetype consumed = 0;
        for (const TFieldRecord& record : reading.records)
            consumed += 12 + record.value.size();
        ASSERT_EQ(consumed, reading.readBytes);
        ASSERT_LE(reading.readBytes, data.size());
        // What was read is written back the same way (records with empty values aside).
        std::vector<TFieldRecord> nonEmpty;
        for (const TFieldRecord& record : reading.records)
            if (!record.value.isEmpty())
                nonEmpty.push_back(record);
        ASSERT_EQ(ReadFieldData(WriteFieldData(reading.records)).records, nonEmpty);
    }
}

TEST(FieldDataTest, AValueTooLongIsRefusedNamingItemAndField) {
    const QByteArray limit(65535, 'x');
    EXPECT_EQ(WriteFieldData({{5, limit}}).size(), 12 + 65535);
    const QByteArray tooLong(65536, 'x');
    try {
        WriteFieldData({{1, "a"}, {1234, tooLong}}, QStringLiteral("task 42 \"Plan\""),
                       [](int32_t id) { return id == 1234 ? QStringLiteral("Remarks") : QString(); });
        FAIL() << "no error";
    } catch (const EFieldValueTooLong& error) {
        EXPECT_EQ(error.idField(), 1234);
        EXPECT_EQ(error.bytes(), 65536);
        EXPECT_TRUE(error.message().contains("task 42 \"Plan\"")) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains("Remarks")) << error.message().toStdString();
    }
}

TEST(FieldDataTest, ColumnSplitIsByBytes) {
    const QByteArray text(3500, 'a');
    const TFieldDataColumns columns = SplitFieldData(text, kContactFieldsDataBytes);
    EXPECT_EQ(columns.first.size(), 3000);
    EXPECT_EQ(columns.rest.size(), 500);
    EXPECT_EQ(SplitFieldData("abc", 1000).rest, "");
    EXPECT_EQ(SplitFieldData("abc", 1000).first, "abc");
    // Inside a UTF-8 sequence: the bytes are cut, joined they are whole again.
    const QByteArray utf8 = QString::fromUtf8("\xc3\xa9\xc3\xa9").toUtf8();
    const TFieldDataColumns cut = SplitFieldData(utf8, 1);
    EXPECT_EQ(cut.first, "\xc3");
    EXPECT_EQ(cut.first + cut.rest, utf8);
}
