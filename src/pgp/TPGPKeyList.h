#pragma once
// TPGPKeyList: the connected user's OpenPGP keys in one database, and the way between them and a
// keyring (TPGPKeyring, RNP).
//
// Keyrings: StoreToKeyring puts every key's stored packets into a keyring; LoadFromKeyring takes
// every public key of a keyring into the list (an entry with the key's ID is updated, otherwise a
// new one is added). Neither stops at one bad key: a key whose stored data RNP cannot read stays
// out of the keyring, a keyring key whose ID the list holds for another key (their primary key
// packets differ: the table cannot hold both) stays out of the list, and addresses without room
// in a key's e-mail list are left out; each is answered as a note naming the key.
//
// Ownership: owns its keys; `DB` outlives the list. Errors: EDatabaseError; EPGPError from RNP
// (other than reading a stored key's data, which is a note). Thread: the TDB's thread.

#include "items/OwningList.h"
#include "pgp/PGPKeyNote.h"
#include "pgp/TPGPKey.h"

#include <cstdint>
#include <vector>

namespace kivo {

class TDB;
class TPGPKeyring;

class TPGPKeyList : public OwningList<TPGPKey> {
public:
    explicit TPGPKeyList(TDB& db) : FDB(&db) {}
    TPGPKeyList(const TPGPKeyList&) = delete;
    TPGPKeyList& operator=(const TPGPKeyList&) = delete;

    TDB& DB() const { return *FDB; }

    // A new, empty key (ID 0, LastChanged now), appended.
    TPGPKey* AddNew();
    // The last position of the key with this ID, or -1; the key, or nothing.
    int IndexOfKey(int64_t ID) const;
    TPGPKey* FindKey(int64_t ID) const;
    // Nothing when the ID is not in the list; otherwise deletes the row (write transaction 1, the
    // caller's when InTransaction) and then the entry.
    void DeleteKey(int64_t ID, bool InTransaction);

    // Clears and reads every key of the connected user, not modified.
    void LoadAll();
    // Stores every key in one transaction 1 (unless InTransaction); nothing when empty.
    void Store(bool InTransaction);

    // See the top of this file. Both answer the notes of the keys that did not go in whole.
    [[nodiscard]] std::vector<TPGPKeyNote> LoadFromKeyring(const TPGPKeyring& keyring);
    [[nodiscard]] std::vector<TPGPKeyNote> StoreToKeyring(TPGPKeyring& keyring) const;

private:
    TDB* FDB;
};

}  // namespace kivo
