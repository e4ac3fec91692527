#pragma once
// A note about one key that is kept as it is although something about it is wrong: its stored
// data cannot be read as a key, its e-mail list had no room for every address, it could not go
// into a keyring. A note names the key by its key ID and says what is wrong; it never holds key
// data. Callers show notes (the run summary, a program's messages); nothing is lost because of one.
//
// Plain value type; thread-safe.

#include "pgp/PacketFraming.h"

#include <QString>
#include <cstdint>

namespace kivo {

enum class TPGPKeyProblem : uint8_t {
    PublicDataFraming,   // the public key data's packets cannot be read (detail: the fault)
    PrivateDataFraming,  // the same for the secret key data
    PublicDataRefused,   // RNP cannot read the public key data as a key
    PrivateDataRefused,  // RNP cannot read the secret key data as a key
    IdMismatch,          // the data is of another key than the stored ID says (detail: its key ID)
    EmailsCut,           // addresses left out: the e-mail list holds at most 200 bytes (detail: how many)
    IdCollision,         // another key with the same ID is stored; this one was not taken in
};

struct TPGPKeyNote {
    int64_t idKey = 0;
    TPGPKeyProblem problem = TPGPKeyProblem::PublicDataFraming;
    TPacketFault fault = TPacketFault::None;  // the framing problems
    int count = 0;                            // EmailsCut: addresses left out
    QString otherKeyId;                       // IdMismatch: the key ID the data holds

    // "PGP key 5F7361E6AC3A7EAA: its public key data holds truncated packets; kept as stored".
    QString Text() const;
};

}  // namespace kivo
