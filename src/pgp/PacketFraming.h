#pragma once
// The packet framing of OpenPGP data (RFC 4880, section 4.2): where each packet begins and ends and
// what its tag is, read from the packet headers alone. Nothing here looks inside a packet body; the
// key material is RNP's business. The framing is what tells two keys with the same 64-bit ID apart
// without parsing them: the body of the first packet (the primary key packet) is the key itself.
//
// Header forms: the old format (tag in bits 5-2, a length of one, two or four octets, or an
// indeterminate length running to the end of the data) and the new format (tag in bits 5-0, a
// length of one, two or five octets, or a partial body length). Partial lengths and the
// indeterminate length can only occur in data packets (compressed, encrypted and literal data):
// in any other packet they are refused. The first partial length of a packet must be at least 512
// octets; the chain of partial lengths ends with an ordinary length.
//
// Reading never reads outside the bytes it is given and never fails with an exception: a fault is
// an answer (TPacketFault) with the offset where it was found. Linear in the length of the data.
// Pure functions; thread-safe.

#include <QByteArrayView>
#include <cstdint>
#include <vector>

namespace kivo {

// Packet tags this code needs by name.
namespace packet_tag {
inline constexpr int SecretKey = 5;
inline constexpr int PublicKey = 6;
inline constexpr int CompressedData = 8;
inline constexpr int SymmetricallyEncryptedData = 9;
inline constexpr int LiteralData = 11;
inline constexpr int UserId = 13;
inline constexpr int EncryptedProtectedData = 18;
inline constexpr int AeadEncryptedData = 20;
}  // namespace packet_tag

enum class TPacketFault : uint8_t {
    None,
    Empty,                // no data at all
    NotOpenPGP,           // the first octet of a header is not a packet tag (bit 7 clear), or tag 0
    Truncated,            // a header or body runs past the end of the data
    PartialLength,        // a partial body length in a packet that cannot have one
    ShortFirstPartial,    // a first partial body length below 512 octets
    IndeterminateLength,  // an old-format indeterminate length in a packet that cannot have one
    NotAKey,              // the first packet is not the key packet asked for
};

// One packet's place in the data.
struct TPacketSpan {
    int tag = 0;
    bool newFormat = false;
    qsizetype offset = 0;      // first octet of its header
    qsizetype end = 0;         // one past its last octet
    qsizetype bodyOffset = 0;  // first octet of its body (after the first length, for partial bodies)
    // The body's length when it is one piece (always so outside data packets; an indeterminate
    // length runs to the end of the data); -1 for a body in partial pieces.
    qsizetype bodyLength = 0;
};

struct TPacketRead {
    TPacketFault fault = TPacketFault::None;
    TPacketSpan packet;  // valid when fault is None
};

// The packet whose header starts at `offset`.
[[nodiscard]] TPacketRead ReadPacket(QByteArrayView data, qsizetype offset);

// Whether packets with this tag may have partial or indeterminate lengths.
bool MayHavePartialLength(int tag);

struct TPacketWalk {
    std::vector<TPacketSpan> packets;  // every whole packet before the fault, in order
    TPacketFault fault = TPacketFault::None;
    qsizetype faultOffset = 0;  // where the packet that could not be read begins
};

// Every packet of the data, up to the first fault.
[[nodiscard]] TPacketWalk WalkPackets(QByteArrayView data);

struct TPrimaryKeyPacket {
    TPacketFault fault = TPacketFault::None;
    int tag = 0;
    QByteArrayView body;  // a view into the data given; empty unless fault is None
};

// The first packet of key data, which must be a key packet with the tag asked for (a public key
// packet for public key data, a secret key packet for secret key data). Only the first header is
// read: what follows it is not looked at.
[[nodiscard]] TPrimaryKeyPacket ReadPrimaryKeyPacket(QByteArrayView keyData, int keyTag = packet_tag::PublicKey);

// How the primary key packets of two public key data compare.
enum class TPrimaryKeyComparison : uint8_t {
    Same,        // both readable, bodies byte for byte equal: one key
    Different,   // both readable, bodies differ: two keys
    Unreadable,  // at least one has no readable primary key packet
};

// Compares the bodies (not the headers: the same key may be framed in either header format).
[[nodiscard]] TPrimaryKeyComparison ComparePrimaryKeys(QByteArrayView publicData1, QByteArrayView publicData2);

// "not OpenPGP data", "truncated packets", … for notes.
const char* packetFaultText(TPacketFault fault);

}  // namespace kivo
