// Keys as other programs or damaged files leave them: data that is not OpenPGP, truncated packets,
// the data of another key, a key with 1,000 user IDs, an e-mail list longer than its column. None
// of them stops the store, each is kept as stored, and a note names the key.

#include "PGPKeyDatabase.h"
#include "PgpTestKeys.h"
#include "db/DatabaseError.h"
#include "db/TDB.h"
#include "pgp/PGPKeyId.h"
#include "pgp/PGPKeyInspection.h"
#include "pgp/TPGPKeyList.h"
#include "pgp/TPGPKeyring.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

using PGPKeyBadInputTest = PGPKeyDatabaseTest;

struct BadKey {
    const char* what;
    QByteArray publicData;
    QByteArray privateData;
    TPGPKeyProblem problem;
    TPacketFault fault = TPacketFault::None;
    bool refusedByKeyring = true;  // StoreToKeyring leaves it out (with a note)
};

TEST_P(PGPKeyBadInputTest, DamagedKeyDataIsKeptAsStoredAndNoted) {
    TPGPKeyring keyring;
    const TPGPKeyringKey good = MakeTestKey(keyring);
    const TPGPKeyringKey other = MakeTestKey(keyring, {.userIds = {"Mallory <mallory@example.org>"}});
    const QByteArray publicData = good.PublicPackets();
    const QByteArray secretData = good.SecretPackets();
    const std::vector<BadKey> cases = {
        {"text, not OpenPGP",
         "This is not a key at all",
         {},
         TPGPKeyProblem::PublicDataFraming,
         TPacketFault::NotOpenPGP},
        {"armoured",
         "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nmDMEZ\n",
         {},
         TPGPKeyProblem::PublicDataFraming,
         TPacketFault::NotOpenPGP},
        {"no public data", {}, {}, TPGPKeyProblem::PublicDataFraming, TPacketFault::Empty},
        {"truncated packets",
         publicData.first(publicData.size() / 2),
         {},
         TPGPKeyProblem::PublicDataFraming,
         TPacketFault::Truncated},
        {"a key packet of nonsense", QByteArray::fromHex("c605ffffffffff"), {}, TPGPKeyProblem::PublicDataRefused},
        {"truncated secret packets", publicData, secretData.first(secretData.size() - 7),
         TPGPKeyProblem::PrivateDataFraming, TPacketFault::Truncated},
        {"another key's data",
         other.PublicPackets(),
         {},
         TPGPKeyProblem::IdMismatch,
         TPacketFault::None,
         /*refusedByKeyring=*/false},
    };
    TPGPKeyList list(db_);
    std::vector<int64_t> ids;
    for (size_t i = 0; i < cases.size(); ++i) {
        TPGPKey* key = list.AddNew();
        // The key with the damaged secret part is the good key; the others are stored under IDs
        // of their own.
        const bool goodPublic = cases[i].publicData == publicData;
        key->SetidKey(goodPublic ? good.idKey() : good.idKey() + int64_t(i) + 1);
        key->SetPublicData(cases[i].publicData);
        key->SetPrivateData(cases[i].privateData);
        key->SetEmailsText(QByteArray("a@x.org\0junk,\"unterminated", 26));
        ids.push_back(key->idKey());
    }
    list.Store(/*InTransaction=*/false);

    TPGPKeyList loaded(db_);
    loaded.LoadAll();
    TPGPKeyring out;
    const std::vector<TPGPKeyNote> keyringNotes = loaded.StoreToKeyring(out);
    for (size_t i = 0; i < cases.size(); ++i) {
        const BadKey& c = cases[i];
        SCOPED_TRACE(c.what);
        const TPGPKey* key = loaded.FindKey(ids[i]);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->PublicData(), c.publicData);
        EXPECT_EQ(key->PrivateData(), c.privateData);
        EXPECT_EQ(key->EmailsText(), QByteArray("a@x.org\0junk,\"unterminated", 26));
        EXPECT_EQ(key->Emails(), QStringList{"a@x.org"});

        const std::vector<TPGPKeyNote> notes = InspectPGPKey(*key);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].problem, c.problem);
        EXPECT_EQ(notes[0].fault, c.fault);
        EXPECT_TRUE(notes[0].Text().contains(KeyIdHex(ids[i]))) << notes[0].Text().toStdString();
        if (c.problem == TPGPKeyProblem::IdMismatch) {
            EXPECT_TRUE(notes[0].Text().contains(other.KeyIdText())) << notes[0].Text().toStdString();
        }

        const auto noted = std::count_if(keyringNotes.begin(), keyringNotes.end(),
                                         [&](const TPGPKeyNote& note) { return note.idKey == ids[i]; });
        EXPECT_EQ(noted, c.refusedByKeyring ? 1 : 0);
    }
    // The readable keys went into the keyring all the same: the public part of the key with the
    // damaged secret part, the other key's data.
    EXPECT_TRUE(out.Contains(good.idKey()));
    EXPECT_TRUE(out.Contains(other.idKey()));
    EXPECT_EQ(out.PublicKeyCount(), 2);
}

// 1,000 user IDs: the e-mail list keeps the whole addresses that fit its 200 bytes, in the key's
// order, and notes how many did not; the key itself is stored and read back whole.
TEST_P(PGPKeyBadInputTest, AKeyWithAThousandUserIds) {
    TestKeyOptions options{.subkey = false};
    options.userIds.clear();
    QStringList addresses;
    for (int i = 0; i < 1000; ++i) {
        addresses << QStringLiteral("user.%1@example.org").arg(i);
        options.userIds << QStringLiteral("User %1 <%2>").arg(i).arg(addresses.last());
    }
    TPGPKeyring keyring;
    const TPGPKeyringKey key = MakeTestKey(keyring, options);
    ASSERT_EQ(key.UserIds().size(), 1000);

    TPGPKeyList list(db_);
    const std::vector<TPGPKeyNote> notes = list.LoadFromKeyring(keyring);
    ASSERT_EQ(list.Count(), 1);
    const QStringList kept = list.Get(0)->Emails();
    EXPECT_LE(list.Get(0)->EmailsText().size(), 200);
    EXPECT_GT(list.Get(0)->EmailsText().size(), 200 - 21);  // no room left for the next address
    EXPECT_EQ(kept, addresses.first(kept.size()));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].problem, TPGPKeyProblem::EmailsCut);
    EXPECT_EQ(notes[0].count, 1000 - kept.size());
    EXPECT_TRUE(notes[0].Text().contains(key.KeyIdText())) << notes[0].Text().toStdString();
    list.Store(/*InTransaction=*/false);

    TPGPKeyList loaded(db_);
    loaded.LoadAll();
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.Get(0)->Emails(), kept);
    EXPECT_EQ(loaded.Get(0)->PublicData(), key.PublicPackets());
    TPGPKeyring back;
    EXPECT_TRUE(loaded.StoreToKeyring(back).empty());
    EXPECT_EQ(back.PublicKeys().front().UserIds().size(), 1000);
}

// An e-mail text that does not fit its column is refused as a whole, naming the key; nothing is
// written and the key keeps its text to be dealt with.
TEST_P(PGPKeyBadInputTest, AnEmailTextOverItsColumnIsRefused) {
    TPGPKeyring keyring;
    const TPGPKeyringKey made = MakeTestKey(keyring);
    TPGPKeyList list(db_);
    ASSERT_TRUE(list.LoadFromKeyring(keyring).empty());
    TPGPKey* key = list.Get(0);
    const QByteArray tooLong = QByteArray(201, 'a');
    key->SetEmailsText(tooLong);
    try {
        list.Store(/*InTransaction=*/false);
        ADD_FAILURE() << "an e-mail text of 201 bytes was stored";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.message().contains(made.KeyIdText())) << error.message().toStdString();
    }
    EXPECT_EQ(key->EmailsText(), tooLong);
    EXPECT_EQ(db_.ReadFieldAsInteger(QStringLiteral("select count(*) from PGPKeys")), 0);
}

// A keyring key whose ID the list holds for another key (different primary key packets) is left
// out and noted: the stored key is not replaced.
TEST_P(PGPKeyBadInputTest, AKeyringKeyWithTheIdOfAnotherStoredKey) {
    TPGPKeyring keyring;
    const TPGPKeyringKey incoming = MakeTestKey(keyring);
    TPGPKeyring elsewhere;
    const TPGPKeyringKey storedKey = MakeTestKey(elsewhere, {.userIds = {"Mallory <mallory@example.org>"}});
    TPGPKeyList list(db_);
    TPGPKey* stored = list.AddNew();
    stored->SetidKey(incoming.idKey());
    stored->SetPublicData(storedKey.PublicPackets());
    stored->SetPrivateData(storedKey.SecretPackets());
    stored->SetEmailsText("mallory@example.org");
    list.Store(/*InTransaction=*/false);

    const std::vector<TPGPKeyNote> notes = list.LoadFromKeyring(keyring);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].problem, TPGPKeyProblem::IdCollision);
    EXPECT_TRUE(notes[0].Text().contains(incoming.KeyIdText()));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(stored->Modified());
    EXPECT_EQ(stored->PublicData(), storedKey.PublicPackets());
    EXPECT_EQ(stored->PrivateData(), storedKey.SecretPackets());
}

KIVO_INSTANTIATE_EMBEDDED(PGPKeyBadInputTest);

}  // namespace
