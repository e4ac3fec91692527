#pragma once
// What is wrong with a stored key's data, for the notes of whoever loads keys from a database that
// another program (or a damaged file) wrote: public and secret data whose packets cannot be read
// (not OpenPGP, truncated, lengths that cannot occur there, a first packet that is no key), data
// RNP cannot read as a key, and data of another key than the stored ID says. Nothing is changed:
// the key stays as stored, and the notes name it by its ID.
//
// Errors: EPGPError when RNP cannot even set up a keyring; otherwise none. Thread: any thread
// (a keyring of its own per call).

#include "pgp/PGPKeyNote.h"

#include <vector>

namespace kivo {

class TPGPKey;

// No notes: the key's data reads as the key its ID names.
[[nodiscard]] std::vector<TPGPKeyNote> InspectPGPKey(const TPGPKey& key);

}  // namespace kivo
