/*
 * Checks the public data of a stored key, and its secret data when there is some, in stages:
 * packet framing, the tag of the first packet, an import into a temporary keyring, and the
 * resulting key ID. The first stage that fails ends the check of that part, so each part adds at
 * most one note.
 */
#include "pgp/PGPKeyInspection.h"

#include "pgp/PacketFraming.h"
#include "pgp/TPGPKey.h"
#include "pgp/TPGPKeyring.h"

namespace kivo {

namespace {

struct PartProblems {
    TPGPKeyProblem framing;
    TPGPKeyProblem refused;
};

// The notes of one part (public or secret data) of a key.
void inspectPart(const TPGPKey& key, const QByteArray& data, TKeyPackets packets, std::vector<TPGPKeyNote>& notes) {
    const bool isPublic = packets == TKeyPackets::Public;
    const PartProblems problems =
        isPublic ? PartProblems{TPGPKeyProblem::PublicDataFraming, TPGPKeyProblem::PublicDataRefused}
                 : PartProblems{TPGPKeyProblem::PrivateDataFraming, TPGPKeyProblem::PrivateDataRefused};
    TPGPKeyNote note;
    note.idKey = key.idKey();
    // The walk covers all packets, the primary key check only the first, so a framing fault
    // anywhere is reported ahead of a wrong first packet.
    TPacketFault fault = WalkPackets(data).fault;
    if (fault == TPacketFault::None)
        fault = ReadPrimaryKeyPacket(data, isPublic ? packet_tag::PublicKey : packet_tag::SecretKey).fault;
    if (fault != TPacketFault::None) {
        note.problem = problems.framing;
        note.fault = fault;
        notes.push_back(note);
        return;
    }
    // Constructed outside the try block, so a failure here reaches the caller instead of being
    // noted against the key.
    TPGPKeyring keyring;
    std::vector<TPGPKeyringKey> keys;
    try {
        keyring.Import(data, packets);
        keys = keyring.PublicKeys();
    } catch (const EPGPError&) {
        keys.clear();
    }
    if (keys.empty()) {
        note.problem = problems.refused;
        notes.push_back(note);
        return;
    }
    if (keys.front().idKey() != key.idKey()) {
        note.problem = TPGPKeyProblem::IdMismatch;
        note.otherKeyId = keys.front().KeyIdText();
        notes.push_back(note);
    }
}

}  // namespace

std::vector<TPGPKeyNote> InspectPGPKey(const TPGPKey& key) {
    std::vector<TPGPKeyNote> notes;
    inspectPart(key, key.PublicData(), TKeyPackets::Public, notes);
    if (key.HasSecretPart())
        inspectPart(key, key.PrivateData(), TKeyPackets::Secret, notes);
    return notes;
}

}  // namespace kivo
