/*
 * Finds packet boundaries from header octets alone and reports faults as values. ReadPacket
 * decodes one header in either format and hands bodies in partial pieces to readPartialBody; both
 * check each length against the octets left before moving on. WalkPackets chains ReadPacket from
 * one packet's end to the next, while ReadPrimaryKeyPacket reads just the first packet and
 * ComparePrimaryKeys sets two such bodies side by side. Results hold offsets or views into the
 * caller's data, so that data must outlive any view taken from it.
 */
#include "pgp/PacketFraming.h"

namespace kivo {

namespace {

constexpr qsizetype kMinFirstPartial = 512;

// Truncated is the default kind, so a plain "return {}" in the reader below reports missing
// octets, with the position left unmoved.
struct BodyLength {
    enum Kind : uint8_t { Whole, Partial, Truncated } kind = Truncated;
    qsizetype value = 0;
};

// The cast keeps octets of 0x80 and above from turning negative where char is signed. The caller
// must have checked that the index is in range.
uint8_t octet(QByteArrayView data, qsizetype at) {
    return uint8_t(data[at]);
}

// A new-format length at `pos`, which is moved past it.
BodyLength readNewFormatLength(QByteArrayView data, qsizetype& pos) {
    const qsizetype left = data.size() - pos;
    if (left < 1)
        return {};
    const uint8_t first = octet(data, pos);
    if (first < 192) {
        pos += 1;
        return {BodyLength::Whole, first};
    }
    if (first < 224) {
        if (left < 2)
            return {};
        // Two octets cover 192 to 8383: 0xC1 0x0A gives (1 << 8) + 10 + 192 = 458. Adding 192
        // continues where the one-octet form stops.
        const qsizetype value = (qsizetype(first - 192) << 8) + octet(data, pos + 1) + 192;
        pos += 2;
        return {BodyLength::Whole, value};
    }
    if (first == 255) {
        if (left < 5)
            return {};
        qsizetype value = 0;
        for (int i = 1; i <= 4; ++i)
            value = (value << 8) | octet(data, pos + i);
        pos += 5;
        return {BodyLength::Whole, value};
    }
    pos += 1;
    // First octets 224 to 254 give a power of two from the low five bits: 0xE9 has 9 there, so the
    // piece is 512 octets long.
    return {BodyLength::Partial, qsizetype(1) << (first & 0x1F)};
}

TPacketRead fault(TPacketFault what) {
    TPacketRead read;
    read.fault = what;
    return read;
}

// The rest of a body in partial pieces, from the first piece at `pos` of `length` octets.
TPacketRead readPartialBody(QByteArrayView data, TPacketSpan packet, qsizetype pos, qsizetype length) {
    if (!MayHavePartialLength(packet.tag))
        return fault(TPacketFault::PartialLength);
    // The minimum applies to the first piece only; later pieces may be as short as one octet.
    if (length < kMinFirstPartial)
        return fault(TPacketFault::ShortFirstPartial);
    // Each turn steps over a partial piece and reads the length that follows it. An ordinary
    // length, even zero, ends the chain, and its piece is checked after the loop. A 512-octet
    // piece followed by the length octet 0x05 ends 512 + 1 + 5 = 518 octets after the first piece
    // began.
    for (;;) {
        // Comparing with what is left, instead of adding the length to the position first, avoids
        // an overflow on a huge length.
        if (length > data.size() - pos)
            return fault(TPacketFault::Truncated);
        pos += length;
        const BodyLength next = readNewFormatLength(data, pos);
        if (next.kind == BodyLength::Truncated)
            return fault(TPacketFault::Truncated);
        length = next.value;
        if (next.kind == BodyLength::Whole)
            break;
    }
    if (length > data.size() - pos)
        return fault(TPacketFault::Truncated);
    // Length octets lie between the pieces, so no single slice is the body; users of bodyLength
    // must check for -1, while end remains exact.
    packet.bodyLength = -1;
    packet.end = pos + length;
    return {TPacketFault::None, packet};
}

}  // namespace

bool MayHavePartialLength(int tag) {
    return tag == packet_tag::CompressedData || tag == packet_tag::SymmetricallyEncryptedData ||
           tag == packet_tag::LiteralData || tag == packet_tag::EncryptedProtectedData ||
           tag == packet_tag::AeadEncryptedData;
}

TPacketRead ReadPacket(QByteArrayView data, qsizetype offset) {
    // An offset equal to the size is a fault as well, so a caller going through the data has to
    // stop at the end itself.
    if (offset < 0 || offset >= data.size())
        return fault(TPacketFault::Truncated);
    const uint8_t first = octet(data, offset);
    if ((first & 0x80) == 0)
        return fault(TPacketFault::NotOpenPGP);
    TPacketSpan packet;
    packet.offset = offset;
    // Bit 6 selects the format: 0xC6 is a new-format header with tag 6, and 0x99 an old-format one
    // with the same tag, (0x99 >> 2) & 0x0F = 6, whose length type 1 means two length octets.
    packet.newFormat = (first & 0x40) != 0;
    qsizetype pos = offset + 1;
    qsizetype length = 0;
    if (packet.newFormat) {
        packet.tag = first & 0x3F;
        if (packet.tag == 0)
            return fault(TPacketFault::NotOpenPGP);
        const BodyLength read = readNewFormatLength(data, pos);
        if (read.kind == BodyLength::Truncated)
            return fault(TPacketFault::Truncated);
        packet.bodyOffset = pos;
        if (read.kind == BodyLength::Partial)
            return readPartialBody(data, packet, pos, read.value);
        length = read.value;
    } else {
        packet.tag = (first >> 2) & 0x0F;
        if (packet.tag == 0)
            return fault(TPacketFault::NotOpenPGP);
        const int lengthType = first & 0x03;
        if (lengthType == 3) {
            if (!MayHavePartialLength(packet.tag))
                return fault(TPacketFault::IndeterminateLength);
            // The body takes all remaining octets, so in a walk this packet is necessarily the
            // last.
            length = data.size() - pos;
        } else {
            const int octets = 1 << lengthType;  // 1, 2 or 4
            if (data.size() - pos < octets)
                return fault(TPacketFault::Truncated);
            for (int i = 0; i < octets; ++i)
                length = (length << 8) | octet(data, pos + i);
            pos += octets;
        }
        packet.bodyOffset = pos;
    }
    if (length > data.size() - pos)
        return fault(TPacketFault::Truncated);
    packet.bodyLength = length;
    packet.end = pos + length;
    return {TPacketFault::None, packet};
}

TPacketWalk WalkPackets(QByteArrayView data) {
    TPacketWalk walk;
    if (data.isEmpty()) {
        walk.fault = TPacketFault::Empty;
        return walk;
    }
    qsizetype offset = 0;
    while (offset < data.size()) {
        const TPacketRead read = ReadPacket(data, offset);
        if (read.fault != TPacketFault::None) {
            walk.fault = read.fault;
            walk.faultOffset = offset;
            break;
        }
        walk.packets.push_back(read.packet);
        offset = read.packet.end;  // a header has at least two octets: the walk always moves on
    }
    return walk;
}

TPrimaryKeyPacket ReadPrimaryKeyPacket(QByteArrayView keyData, int keyTag) {
    TPrimaryKeyPacket primary;
    if (keyData.isEmpty()) {
        primary.fault = TPacketFault::Empty;
        return primary;
    }
    const TPacketRead read = ReadPacket(keyData, 0);
    if (read.fault != TPacketFault::None) {
        primary.fault = read.fault;
        return primary;
    }
    // Set before the tag is compared, so a NotAKey answer still tells which tag was found.
    primary.tag = read.packet.tag;
    // Key packets never have partial or indeterminate lengths (refused above), so the body is one
    // piece.
    if (read.packet.tag != keyTag) {
        primary.fault = TPacketFault::NotAKey;
        return primary;
    }
    primary.body = keyData.sliced(read.packet.bodyOffset, read.packet.bodyLength);
    return primary;
}

// Both sides are read with the default public key tag, so secret key data gives Unreadable.
// Unreadable is kept apart from Different because a failed read says nothing about whether the
// keys are equal.
TPrimaryKeyComparison ComparePrimaryKeys(QByteArrayView publicData1, QByteArrayView publicData2) {
    const TPrimaryKeyPacket first = ReadPrimaryKeyPacket(publicData1);
    const TPrimaryKeyPacket second = ReadPrimaryKeyPacket(publicData2);
    if (first.fault != TPacketFault::None || second.fault != TPacketFault::None)
        return TPrimaryKeyComparison::Unreadable;
    return first.body == second.body ? TPrimaryKeyComparison::Same : TPrimaryKeyComparison::Different;
}

const char* packetFaultText(TPacketFault fault) {
    switch (fault) {
        case TPacketFault::None:
            return "readable";
        case TPacketFault::Empty:
            return "empty";
        case TPacketFault::NotOpenPGP:
            return "not OpenPGP data";
        case TPacketFault::Truncated:
            return "truncated packets";
        case TPacketFault::PartialLength:
            return "a partial length in a packet that cannot have one";
        case TPacketFault::ShortFirstPartial:
            return "a first partial length below 512 octets";
        case TPacketFault::IndeterminateLength:
            return "an indeterminate length in a packet that cannot have one";
        case TPacketFault::NotAKey:
            return "not key data (its first packet is no key packet)";
    }
    return "unreadable";
}

}  // namespace kivo
