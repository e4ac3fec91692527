// The compressed message columns: the stored bytes of known texts, and streams that must read as
// damaged (never as empty), including one that would inflate past its cap.

#include "mail/CompressedColumn.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

TEST(CompressedColumnTest, StoredBytesOfKnownTexts) {
    struct Case {
        QByteArray text;
        const char* hex;
    };
    const Case cases[] = {
        {QByteArray(), "789c030000000001"},
        {QByteArray("Hello\r\n"), "789cf348cdc9c9e7e50200099a020c"},
        {QByteArray("From: a@x\r\nSubject: Hi\r\n"),
         "789c732bcacfb5524874a8e0e50a2e4dca4a4d2eb152f0c8e4e502005e830711"},
        {QByteArray(".\r\nx\r\n"), "789cd3e3e5aae0e50200030f00d5"},
    };
    for (const Case& c : cases) {
        const QByteArray stored = CompressColumn(c.text);
        // The zlib header and the Adler-32 trailer do not depend on the deflate implementation;
        // the whole stream is the one zlib 1.2 writes at the default level.
        EXPECT_EQ(stored.toHex(), QByteArray(c.hex)) << c.text.constData();
        const TInflated back = InflateColumn(stored, InflateCap(0));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back.Bytes, c.text);
    }
}

TEST(CompressedColumnTest, DamagedStreamsAreNamedNotEmpty) {
    const QByteArray good = CompressColumn("Hello\r\n");
    struct Case {
        const char* what;
        QByteArray stream;
    };
    const Case cases[] = {
        {"not zlib", QByteArray("plain text, not compressed")},
        {"cut short", good.left(good.size() - 3)},
        {"trailing garbage", good + "xyz"},
        {"bad checksum", good.left(good.size() - 1) + char(good.back() ^ 1)},
        {"header only", QByteArray::fromHex("789c")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InflateColumn(c.stream, InflateCap(0)).Outcome, TInflateOutcome::Damaged) << c.what;
    // No bytes at all is an empty value (a NULL column), not damage.
    EXPECT_TRUE(InflateColumn(QByteArray(), InflateCap(0)).ok());
}

TEST(CompressedColumnTest, OutputStopsAtTheCap) {
    // 8 MiB of zeros compress to a few kilobytes; a cap of 1 MiB refuses them without making them.
    const QByteArray bomb = CompressColumn(QByteArray(8 << 20, '\0'));
    EXPECT_LT(bomb.size(), 64 * 1024);
    const TInflated capped = InflateColumn(bomb, 1 << 20);
    EXPECT_EQ(capped.Outcome, TInflateOutcome::TooLarge);
    EXPECT_TRUE(capped.Bytes.isEmpty());
    EXPECT_TRUE(InflateColumn(bomb, 8 << 20).ok());

    EXPECT_EQ(InflateCap(0), qsizetype(64) << 20);
    EXPECT_EQ(InflateCap(int64_t(20) << 20), qsizetype(160) << 20);
    EXPECT_EQ(InflateCap(int64_t(1) << 40), qsizetype(512) << 20);
}

}  // namespace
