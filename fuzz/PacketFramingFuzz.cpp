// The OpenPGP packet framing from arbitrary bytes: reading never fails and never reads past the
// input (AddressSanitizer sees to that, as the input buffer is exactly its size), the packets
// walked lie end to end from the first octet and account for the bytes read, the primary key
// packet is the walk's first packet, and its body framed anew in either header format reads back
// the same.

#include "FuzzCheck.h"
#include "pgp/PacketFraming.h"

#include <QByteArray>

using namespace kivo;

namespace {

// A header of the new format with a five-octet length, or of the old format with a four-octet one.
QByteArray framed(int tag, QByteArrayView body, bool newFormat) {
    QByteArray packet;
    const auto length = uint32_t(body.size());
    if (newFormat)
        packet += char(0xC0 | tag) + QByteArray(1, char(0xFF));
    else
        packet += char(0x80 | (tag << 2) | 2);
    for (int shift = 24; shift >= 0; shift -= 8)
        packet += char((length >> shift) & 0xFF);
    return packet + body.toByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const TPacketWalk walk = WalkPackets(input);
    qsizetype at = 0;
    for (const TPacketSpan& packet : walk.packets) {
        check(packet.offset == at, "packets lie end to end");
        check(packet.offset < packet.bodyOffset && packet.bodyOffset <= packet.end && packet.end <= input.size(),
              "a packet lies inside the data");
        check(packet.bodyLength < 0 ? MayHavePartialLength(packet.tag)
                                    : packet.bodyOffset + packet.bodyLength == packet.end,
              "a body in pieces only where pieces may occur, else in one piece");
        at = packet.end;
    }
    if (walk.fault == TPacketFault::None)
        check(at == input.size() && !walk.packets.empty(), "a walk without fault reads every byte");
    else
        check(walk.faultOffset == at, "the fault is where the walk stopped");
    check((walk.fault == TPacketFault::Empty) == input.isEmpty(), "only no data is empty");

    for (int tag : {packet_tag::PublicKey, packet_tag::SecretKey}) {
        const TPrimaryKeyPacket primary = ReadPrimaryKeyPacket(input, tag);
        if (primary.fault != TPacketFault::None) {
            check(primary.body.isEmpty(), "no body without a key packet");
            continue;
        }
        check(!walk.packets.empty(), "the walk read the key packet too");
        const TPacketRead first = ReadPacket(input, 0);
        check(first.fault == TPacketFault::None && first.packet.tag == tag, "the key packet is the first packet");
        check(primary.body.data() == input.data() + first.packet.bodyOffset &&
                  primary.body.size() == first.packet.bodyLength,
              "the body is the first packet's");
        for (bool newFormat : {true, false}) {
            const QByteArray again = framed(tag, primary.body, newFormat);
            const TPrimaryKeyPacket reread = ReadPrimaryKeyPacket(again, tag);
            check(reread.fault == TPacketFault::None && reread.body == primary.body,
                  "framed anew, the body reads back");
            check(ComparePrimaryKeys(again, framed(tag, primary.body, !newFormat)) ==
                      (tag == packet_tag::PublicKey ? TPrimaryKeyComparison::Same : TPrimaryKeyComparison::Unreadable),
                  "the same body in either header form is one key");
        }
    }
    return 0;
}
