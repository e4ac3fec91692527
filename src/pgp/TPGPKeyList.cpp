#include "pgp/TPGPKeyList.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "pgp/TPGPKeyring.h"

namespace kivo {

TPGPKey* TPGPKeyList::AddNew() {
    return Add(std::make_unique<TPGPKey>(this));
}

int TPGPKeyList::IndexOfKey(int64_t ID) const {
    return LastIndexWhere([ID](const TPGPKey& key) { return key.idKey() == ID; });
}

TPGPKey* TPGPKeyList::FindKey(int64_t ID) const {
    const int index = IndexOfKey(ID);
    return index >= 0 ? Get(index) : nullptr;
}

void TPGPKeyList::DeleteKey(int64_t ID, bool InTransaction) {
    const int index = IndexOfKey(ID);
    if (index < 0)
        return;
    TOwnTransaction transaction(*FDB, InTransaction);
    StatementHold statement = FDB->PrepareWriteSQL(1, TPGPKey::DeclaredRow().DeleteSQL());
    statement->SetInt64(0, ID);
    statement->ExecQuery();
    transaction.commit();
    Delete(index);
}

void TPGPKeyList::LoadAll() {
    Clear();
    TSQL* query =
        FDB->PrepareReadSQL(QStringLiteral("select %1 from PGPKeyView").arg(TPGPKey::DeclaredRow().SelectList()));
    TSQLCloser closer(query);
    query->ExecQuery();
    for (; !query->Eof(); query->Next())
        Add(std::make_unique<TPGPKey>(this))->LoadFromQuery(*query);
}

void TPGPKeyList::Store(bool InTransaction) {
    if (Empty())
        return;
    TOwnTransaction transaction(*FDB, InTransaction);
    for (const auto& key : Entries())
        key->Store(/*InTransaction=*/true);
    transaction.commit();
}

std::vector<TPGPKeyNote> TPGPKeyList::LoadFromKeyring(const TPGPKeyring& keyring) {
    std::vector<TPGPKeyNote> notes;
    for (const TPGPKeyringKey& key : keyring.PublicKeys()) {
        const int64_t id = key.idKey();
        TPGPKey* entry = FindKey(id);
        if (!entry) {
            AddNew()->LoadFromPublicKey(key, notes);
            continue;
        }
        if (ComparePrimaryKeys(entry->PublicData(), key.PublicPackets()) == TPrimaryKeyComparison::Different) {
            TPGPKeyNote note;
            note.idKey = id;
            note.problem = TPGPKeyProblem::IdCollision;
            notes.push_back(note);
            continue;
        }
        entry->UpdateFromPublicKey(key, notes);
    }
    return notes;
}

std::vector<TPGPKeyNote> TPGPKeyList::StoreToKeyring(TPGPKeyring& keyring) const {
    keyring.Clear();
    std::vector<TPGPKeyNote> notes;
    auto refused = [&notes](const TPGPKey& key, TPGPKeyProblem problem) {
        TPGPKeyNote note;
        note.idKey = key.idKey();
        note.problem = problem;
        notes.push_back(note);
    };
    for (const auto& key : Entries()) {
        try {
            keyring.Import(key->PublicData(), TKeyPackets::Public);
        } catch (const EPGPError&) {
            refused(*key, TPGPKeyProblem::PublicDataRefused);
            continue;
        }
        if (!key->HasSecretPart())
            continue;
        try {
            keyring.Import(key->PrivateData(), TKeyPackets::Secret);
        } catch (const EPGPError&) {
            refused(*key, TPGPKeyProblem::PrivateDataRefused);
        }
    }
    return notes;
}

}  // namespace kivo
