// The packet framing read: a table of headers in both formats and every length form, partial and
// indeterminate lengths only where they can occur, and damaged data; then RNP's own keys, whose
// packet boundaries RNP's packet dump tells independently.

#include "PgpTestKeys.h"
#include "pgp/PacketFraming.h"
#include "pgp/Rnp.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kivo;

namespace {

// Key material stand-in: octets 1, 2, 3, … (the framing never looks at it).
QByteArray body(int length) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = char(i + 1);
    return bytes;
}

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

struct PrimaryCase {
    const char* what;
    QByteArray data;
    TPacketFault fault;
    int bodyLength;  // of the primary key packet when readable: its body is body(bodyLength)
    int keyTag = packet_tag::PublicKey;
};

TEST(PacketFramingTest, ReadsThePrimaryKeyPacketOfEveryHeaderForm) {
    const QByteArray userId = hex("cd03") + "Bob";
    const std::vector<PrimaryCase> cases = {
        {"old format, one-octet length", hex("9805") + body(5) + userId, TPacketFault::None, 5},
        {"old format, two-octet length", hex("990105") + body(261) + userId, TPacketFault::None, 261},
        {"old format, four-octet length", hex("9a00000005") + body(5), TPacketFault::None, 5},
        {"new format, one-octet length", hex("c6bf") + body(191) + userId, TPacketFault::None, 191},
        {"new format, two-octet length (smallest)", hex("c6c000") + body(192), TPacketFault::None, 192},
        {"new format, two-octet length (largest)", hex("c6dfff") + body(8383), TPacketFault::None, 8383},
        {"new format, five-octet length", hex("c6ff00002100") + body(8448), TPacketFault::None, 8448},
        {"a secret key packet asked for", hex("c505") + body(5), TPacketFault::None, 5, packet_tag::SecretKey},
        {"old format, indeterminate length", hex("9b") + body(5), TPacketFault::IndeterminateLength, 0},
        {"new format, partial length", hex("c6e9") + body(512) + hex("00"), TPacketFault::PartialLength, 0},
        {"body cut short", hex("9805") + body(4), TPacketFault::Truncated, 0},
        {"two-octet length cut short", hex("99"), TPacketFault::Truncated, 0},
        {"new two-octet length cut short", hex("c6c0"), TPacketFault::Truncated, 0},
        {"five-octet length cut short", hex("c6ff0000"), TPacketFault::Truncated, 0},
        {"four-octet length beyond any data", hex("9affffffff") + body(3), TPacketFault::Truncated, 0},
        {"five-octet length beyond any data", hex("c6ffffffffff") + body(3), TPacketFault::Truncated, 0},
        {"text, not packets", QByteArray("hello"), TPacketFault::NotOpenPGP, 0},
        {"armoured text", QByteArray("-----BEGIN PGP PUBLIC KEY BLOCK-----"), TPacketFault::NotOpenPGP, 0},
        {"old format tag 0", hex("800104"), TPacketFault::NotOpenPGP, 0},
        {"new format tag 0", hex("c00104"), TPacketFault::NotOpenPGP, 0},
        {"a user ID first", userId + hex("9805") + body(5), TPacketFault::NotAKey, 0},
        {"a secret key packet where a public one belongs", hex("c505") + body(5), TPacketFault::NotAKey, 0},
        {"nothing", QByteArray(), TPacketFault::Empty, 0},
    };
    for (const PrimaryCase& c : cases) {
        const TPrimaryKeyPacket primary = ReadPrimaryKeyPacket(c.data, c.keyTag);
        EXPECT_EQ(primary.fault, c.fault) << c.what;
        if (c.fault == TPacketFault::None)
            EXPECT_EQ(primary.body.toByteArray(), body(c.bodyLength)) << c.what;
        else
            EXPECT_TRUE(primary.body.isEmpty()) << c.what;
    }
}

struct WalkCase {
    const char* what;
    QByteArray data;
    TPacketFault fault;
    std::vector<int> tags;  // of the whole packets read
    qsizetype faultOffset = 0;
};

TEST(PacketFramingTest, PartialAndIndeterminateLengthsOnlyInDataPackets) {
    const QByteArray key = hex("9803") + body(3);
    const std::vector<WalkCase> cases = {
        {"literal data in partial pieces",
         hex("cbe9") + body(512) + hex("e0") + body(1) + hex("03") + body(3),
         TPacketFault::None,
         {packet_tag::LiteralData}},
        {"literal data, first piece below 512 octets",
         hex("cbe8") + body(256) + hex("00"),
         TPacketFault::ShortFirstPartial,
         {}},
        {"literal data, pieces cut short", hex("cbe9") + body(100), TPacketFault::Truncated, {}},
        {"literal data, no length after the last piece", hex("cbe9") + body(512), TPacketFault::Truncated, {}},
        {"compressed data of indeterminate length after a key",
         key + hex("a3") + body(20),
         TPacketFault::None,
         {packet_tag::PublicKey, packet_tag::CompressedData}},
        {"a user ID in partial pieces",
         key + hex("cde9") + body(512) + hex("00"),
         TPacketFault::PartialLength,
         {packet_tag::PublicKey},
         key.size()},
        {"a signature of indeterminate length",
         key + hex("8b") + body(4),
         TPacketFault::IndeterminateLength,
         {packet_tag::PublicKey},
         key.size()},
        {"a damaged header after a key", key + hex("ff"), TPacketFault::Truncated, {packet_tag::PublicKey}, key.size()},
        {"text after a key", key + "trailing", TPacketFault::NotOpenPGP, {packet_tag::PublicKey}, key.size()},
    };
    for (const WalkCase& c : cases) {
        const TPacketWalk walk = WalkPackets(c.data);
        EXPECT_EQ(walk.fault, c.fault) << c.what;
        std::vector<int> tags;
        for (const TPacketSpan& packet : walk.packets)
            tags.push_back(packet.tag);
        EXPECT_EQ(tags, c.tags) << c.what;
        if (c.fault != TPacketFault::None)
            EXPECT_EQ(walk.faultOffset, c.faultOffset) << c.what;
        else
            EXPECT_EQ(walk.packets.back().end, c.data.size()) << c.what;
    }
}

TEST(PacketFramingTest, ComparesKeyBodiesWhateverTheirHeaderForm) {
    const QByteArray oldFormat = hex("9805") + body(5) + hex("cd03") + "Bob";
    const QByteArray newFormat = hex("c605") + body(5) + hex("cd05") + "Alice";
    QByteArray otherBody = body(5);
    otherBody[4] = 'x';
    const QByteArray other = hex("c605") + otherBody;
    EXPECT_EQ(ComparePrimaryKeys(oldFormat, newFormat), TPrimaryKeyComparison::Same);
    EXPECT_EQ(ComparePrimaryKeys(newFormat, other), TPrimaryKeyComparison::Different);
    EXPECT_EQ(ComparePrimaryKeys(newFormat, QByteArray("junk")), TPrimaryKeyComparison::Unreadable);
    EXPECT_EQ(ComparePrimaryKeys(QByteArray(), QByteArray()), TPrimaryKeyComparison::Unreadable);
}

// RNP's account of the packets: offset, header length, body length and tag of each.
struct DumpedPacket {
    int tag;
    qsizetype offset;
    qsizetype headerLength;
    qsizetype bodyLength;
};

std::vector<DumpedPacket> dumpPackets(const QByteArray& data) {
    rnp::MemoryInput input(data);
    rnp::Text json;
    rnp::check(rnp_dump_packets_to_json(input.get(), 0, json.out()), "dumping packets");
    std::vector<DumpedPacket> packets;
    for (const QJsonValue& value : QJsonDocument::fromJson(json.get()).array()) {
        const QJsonObject header = value.toObject().value("header").toObject();
        packets.push_back({header.value("tag").toInt(), qsizetype(header.value("offset").toInteger()),
                           qsizetype(header.value("raw").toString().size() / 2),
                           qsizetype(header.value("length").toInteger())});
    }
    return packets;
}

TEST(PacketFramingTest, FindsThePacketsRnpWrites) {
    TPGPKeyring keyring;
    const TPGPKeyringKey key = test::MakeTestKey(
        keyring, {.userIds = {"Alice <alice@example.org>", "Alice at work <alice@work.example>"}, .subkey = true});
    for (const QByteArray& data : {key.PublicPackets(), key.SecretPackets()}) {
        const std::vector<DumpedPacket> dumped = dumpPackets(data);
        const TPacketWalk walk = WalkPackets(data);
        ASSERT_EQ(walk.fault, TPacketFault::None);
        ASSERT_EQ(walk.packets.size(), dumped.size());
        for (size_t i = 0; i < dumped.size(); ++i) {
            EXPECT_EQ(walk.packets[i].tag, dumped[i].tag) << i;
            EXPECT_EQ(walk.packets[i].offset, dumped[i].offset) << i;
            EXPECT_EQ(walk.packets[i].bodyOffset, dumped[i].offset + dumped[i].headerLength) << i;
            EXPECT_EQ(walk.packets[i].bodyLength, dumped[i].bodyLength) << i;
        }
        EXPECT_EQ(walk.packets.back().end, data.size());
    }
    // A new user ID changes the public data but not the primary key packet: still one key. Another
    // key is another.
    const QByteArray before = key.PublicPackets();
    rnp::check(rnp_key_add_uid(key.Handle(), "Alice at home <alice@home.example>", "SHA256", 0, 0, false),
               "adding a user ID");
    const QByteArray after = key.PublicPackets();
    EXPECT_NE(before, after);
    EXPECT_EQ(ComparePrimaryKeys(before, after), TPrimaryKeyComparison::Same);
    const TPGPKeyringKey other = test::MakeTestKey(keyring);
    EXPECT_EQ(ComparePrimaryKeys(before, other.PublicPackets()), TPrimaryKeyComparison::Different);
}

}  // namespace
