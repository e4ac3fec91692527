// The key store of a database: keys made with RNP (public only, with a secret part, protected,
// expired, revoked, with and without subkeys) go from a keyring into the database and back byte
// for byte, on both backends and in an enciphered database; what a copy between databases needs
// (one key only when the primary key packets agree, a secret part never emptied by a copy, a key
// another user holds recognised).

#include "PGPKeyDatabase.h"
#include "PgpTestKeys.h"
#include "db/DatabaseEncipherer.h"
#include "db/DatabaseError.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "pgp/KeyEmails.h"
#include "pgp/PGPKeyId.h"
#include "pgp/PGPKeyInspection.h"
#include "pgp/TPGPKeyList.h"
#include "pgp/TPGPKeyring.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

class PGPKeyStoreTest : public PGPKeyDatabaseTest {
protected:
    // Keys of every kind, with their secret parts except the last.
    void makeKeys(TPGPKeyring& keyring) {
        MakeTestKey(keyring, {.userIds = {"Alice Example <alice@example.org>"}, .subkey = true});
        MakeTestKey(keyring, {.userIds = {"Bob <bob@example.org>"}, .subkey = false});
        MakeTestKey(keyring, {.userIds = {"Carol <carol@example.org>"}, .expired = true});
        MakeTestKey(keyring, {.userIds = {"Dave <dave@example.org>"}, .revoked = true});
        MakeTestKey(keyring, {.userIds = {"Erin <erin@example.org>"}, .password = "erin's password"});
        TPGPKeyring other;
        MakeTestKey(other, {.userIds = {"Frank, public only <frank@example.org>"}});
        CopyPublicKeys(other, keyring);
    }

    // Every key of the keyring stored as it is, loaded back byte for byte; the keys loaded again
    // make the same keyring.
    void roundTrip() {
        TPGPKeyring keyring;
        makeKeys(keyring);
        TPGPKeyList list(db_);
        EXPECT_TRUE(list.LoadFromKeyring(keyring).empty());
        list.Store(/*InTransaction=*/false);

        TPGPKeyList loaded(db_);
        loaded.LoadAll();
        const std::vector<TPGPKeyringKey> keys = keyring.PublicKeys();
        ASSERT_EQ(loaded.Count(), int(keys.size()));
        for (const TPGPKeyringKey& key : keys) {
            SCOPED_TRACE(key.KeyIdText().toStdString());
            const TPGPKey* stored = loaded.FindKey(key.idKey());
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(stored->KeyIdText(), key.KeyIdText());
            EXPECT_EQ(stored->PublicData(), key.PublicPackets());
            EXPECT_EQ(stored->PrivateData(), key.SecretPackets());
            EXPECT_EQ(stored->HasSecretPart(), key.HasSecret());
            EXPECT_EQ(stored->Emails(), QStringList{UserIdAddress(key.UserIds().value(0))});
            EXPECT_FALSE(stored->Modified());
            EXPECT_TRUE(InspectPGPKey(*stored).empty());
        }

        TPGPKeyring again;
        EXPECT_TRUE(loaded.StoreToKeyring(again).empty());
        std::vector<TPGPKeyringKey> back = again.PublicKeys();
        ASSERT_EQ(back.size(), keys.size());
        for (const TPGPKeyringKey& key : back) {
            SCOPED_TRACE(key.KeyIdText().toStdString());
            const TPGPKey* stored = loaded.FindKey(key.idKey());
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(key.PublicPackets(), stored->PublicData());
            EXPECT_EQ(key.SecretPackets(), stored->PrivateData());
        }
        // What makes each key what it is came along.
        auto flag = [&](const char* userId, rnp_result_t (*ask)(rnp_key_handle_t, bool*)) {
            for (const TPGPKeyringKey& key : back)
                if (key.UserIds().value(0) == QLatin1String(userId)) {
                    bool result = false;
                    rnp::check(ask(key.Handle(), &result), "asking a key");
                    return result;
                }
            ADD_FAILURE() << "no key " << userId;
            return false;
        };
        EXPECT_TRUE(flag("Carol <carol@example.org>", rnp_key_is_expired));
        EXPECT_TRUE(flag("Dave <dave@example.org>", rnp_key_is_revoked));
        EXPECT_TRUE(flag("Erin <erin@example.org>", rnp_key_is_protected));
        EXPECT_FALSE(flag("Alice Example <alice@example.org>", rnp_key_is_protected));
        EXPECT_FALSE(flag("Frank, public only <frank@example.org>", rnp_key_have_secret));
    }
};

TEST_P(PGPKeyStoreTest, KeysOfEveryKindStoreAndLoadByteForByte) {
    roundTrip();
}

// Enciphered at rest (the secret part and the addresses are not stored in clear), plain again
// when read through the cipher, after a new connection too.
TEST_P(PGPKeyStoreTest, KeysOfEveryKindInAnEncipheredDatabase) {
    EncipherDatabase(db_, QStringLiteral("data password"), TABSCryptoAlgorithm::craTwofish_256);
    roundTrip();

    TPGPKeyList list(db_);
    list.LoadAll();
    db_.Close();
    open();
    db_.SetPassword("data password", TABSCryptoAlgorithm::craTwofish_256);
    TPGPKeyList reopened(db_);
    reopened.LoadAll();
    ASSERT_EQ(reopened.Count(), list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const TPGPKey* key = list.Get(i);
        const TPGPKey* again = reopened.FindKey(key->idKey());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->PublicData(), key->PublicData());
        EXPECT_EQ(again->PrivateData(), key->PrivateData());
        EXPECT_EQ(again->EmailsText(), key->EmailsText());
        EXPECT_NE(storedColumn("Emails", key->idKey()), key->EmailsText());
        if (key->HasSecretPart()) {
            const QByteArray stored = storedColumn("PrivateData", key->idKey());
            EXPECT_EQ(stored.size(), key->PrivateData().size());
            EXPECT_NE(stored, key->PrivateData());
        }
    }
}

// A keyring loaded again updates the entries it has, adds none, and changes nothing that did not
// change; a user ID added in the keyring comes with the next load. An address in two user IDs is
// listed once. A key without secret part stores none.
TEST_P(PGPKeyStoreTest, LoadingAKeyringAgainChangesOnlyWhatChanged) {
    TScopedClock clock(45000.25);
    TPGPKeyring keyring;
    const TPGPKeyringKey alice =
        MakeTestKey(keyring, {.userIds = {"Alice <alice@example.org>", "Alice (home) <ALICE@example.org>",
                                          "Alice at work", "Alice <alice@work.example>"}});
    TPGPKeyring publicOnly;
    const int64_t bobId = MakeTestKey(publicOnly, {.userIds = {"Bob <bob@example.org>"}}).idKey();
    CopyPublicKeys(publicOnly, keyring);

    TPGPKeyList list(db_);
    ASSERT_TRUE(list.LoadFromKeyring(keyring).empty());
    list.Store(/*InTransaction=*/false);
    const TPGPKey* stored = list.FindKey(alice.idKey());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->EmailsText(), "alice@example.org,alice@work.example");
    ASSERT_NE(list.FindKey(bobId), nullptr);
    EXPECT_FALSE(list.FindKey(bobId)->HasSecretPart());
    EXPECT_EQ(db_.ReadFieldAsInteger(
                  QStringLiteral("select coalesce(octet_length(PrivateData), 0) from PGPKeys where idKey=:P0"), bobId),
              0);

    const QStringList before = StoredTables(db_);
    clock.Set(45001.5);
    ASSERT_TRUE(list.LoadFromKeyring(keyring).empty());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(stored->Modified());
    list.Store(/*InTransaction=*/false);
    EXPECT_EQ(StoredTables(db_), before);

    rnp::check(rnp_key_add_uid(alice.Handle(), "Alice <alice@new.example>", "SHA256", 0, 0, false), "adding a user ID");
    ASSERT_TRUE(list.LoadFromKeyring(keyring).empty());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(stored->Modified());
    EXPECT_EQ(stored->LastChanged(), 45001.5);
    list.Store(/*InTransaction=*/false);
    TPGPKeyList loaded(db_);
    loaded.LoadAll();
    EXPECT_EQ(loaded.FindKey(alice.idKey())->Emails(),
              (QStringList{"alice@example.org", "alice@work.example", "alice@new.example"}));
    EXPECT_EQ(loaded.FindKey(alice.idKey())->PublicData(), alice.PublicPackets());
}

TEST_P(PGPKeyStoreTest, DeletingAKey) {
    TPGPKeyring keyring;
    const int64_t kept = MakeTestKey(keyring).idKey();
    const int64_t gone = MakeTestKey(keyring).idKey();
    TPGPKeyList list(db_);
    ASSERT_TRUE(list.LoadFromKeyring(keyring).empty());
    list.Store(/*InTransaction=*/false);

    list.DeleteKey(gone ^ 1, /*InTransaction=*/false);  // not in the list: nothing happens
    EXPECT_EQ(list.Count(), 2);
    list.DeleteKey(gone, /*InTransaction=*/false);
    EXPECT_EQ(list.FindKey(gone), nullptr);
    TPGPKeyList loaded(db_);
    loaded.LoadAll();
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.Get(0)->idKey(), kept);
}

// Two users of one database who keep the same key: the table is keyed by the ID alone, so the
// second user's store is refused, recognisably, and the first user's row stays.
TEST_P(PGPKeyStoreTest, AKeyAnotherUserHoldsIsRecognised) {
    TPGPKeyring keyring;
    const TPGPKeyringKey key = MakeTestKey(keyring);
    TPGPKeyList list(db_);
    ASSERT_TRUE(list.LoadFromKeyring(keyring).empty());
    list.Store(/*InTransaction=*/false);
    // The row becomes another user's: this user's view no longer shows it.
    db_.ExecWriteSQL(1, QStringLiteral("update PGPKeys set idUser=idUser+1"), /*inTransaction=*/false);
    const QByteArray othersData = storedColumn("PublicData", key.idKey());

    TPGPKeyList mine(db_);
    mine.LoadAll();
    EXPECT_EQ(mine.Count(), 0);
    ASSERT_TRUE(mine.LoadFromKeyring(keyring).empty());
    try {
        mine.Store(/*InTransaction=*/false);
        ADD_FAILURE() << "stored a key another user holds";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(IsKeyOfAnotherUser(error)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(key.KeyIdText())) << error.message().toStdString();
    }
    EXPECT_EQ(storedColumn("PublicData", key.idKey()), othersData);
    EXPECT_EQ(db_.ReadFieldAsInteger(QStringLiteral("select count(*) from PGPKeys")), 1);
}

KIVO_INSTANTIATE_BACKENDS(PGPKeyStoreTest);

// What a copy from another database does to a key: it takes the source's data byte for byte,
// never empties a secret part, and stamps the copy with its own time.
TEST(PGPKeyCopyTest, ACopyNeverEmptiesASecretPart) {
    TScopedClock clock(45100.0);
    TPGPKeyring keyring;
    const TPGPKeyringKey made = MakeTestKey(keyring);
    std::vector<TPGPKeyNote> notes;
    TPGPKey own;
    own.LoadFromSecretKey(made, notes);
    ASSERT_TRUE(own.HasSecretPart());
    const QByteArray secret = own.PrivateData();

    // A refreshed public copy of the same key: another user ID, the same primary key packet.
    rnp::check(rnp_key_add_uid(made.Handle(), "Alice <alice@new.example>", "SHA256", 0, 0, false), "adding a user ID");
    TPGPKeyring publicRing;
    CopyPublicKeys(keyring, publicRing);
    TPGPKey refreshed;
    refreshed.LoadFromPublicKey(publicRing.PublicKeys().front(), notes);
    ASSERT_FALSE(refreshed.HasSecretPart());
    ASSERT_NE(refreshed.PublicData(), own.PublicData());
    EXPECT_EQ(own.ComparePrimaryKey(refreshed), TPrimaryKeyComparison::Same);

    clock.Set(45101.0);
    refreshed.SetLastChanged(45000.0);
    const TPGPKey::TCopy copy = own.CopyFrom(refreshed);
    EXPECT_TRUE(copy.keptSecretPart);
    EXPECT_EQ(own.PrivateData(), secret);
    EXPECT_EQ(own.PublicData(), refreshed.PublicData());
    EXPECT_EQ(own.EmailsText(), "alice@example.org,alice@new.example");
    EXPECT_EQ(own.LastChanged(), 45101.0);

    // The other way a secret part arrives whole.
    TPGPKey destination;
    EXPECT_FALSE(destination.CopyFrom(own).keptSecretPart);
    EXPECT_EQ(destination.idKey(), own.idKey());
    EXPECT_EQ(destination.PrivateData(), secret);
    EXPECT_TRUE(destination.Modified());
    EXPECT_TRUE(notes.empty());
}

TEST(PGPKeyCopyTest, KeyIdsReadAsTheStoredNumber) {
    // The first octet of the key ID is the lowest byte of the stored number.
    EXPECT_EQ(KeyIdFromHex(u"0123456789ABCDEF"), int64_t(0xEFCDAB8967452301));
    EXPECT_EQ(KeyIdFromHex(u"efcdab8967452301"), int64_t(0x0123456789ABCDEF));
    EXPECT_EQ(KeyIdHex(int64_t(0xEFCDAB8967452301)), "0123456789ABCDEF");
    EXPECT_EQ(KeyIdHex(-1), "FFFFFFFFFFFFFFFF");
    for (const char16_t* bad :
         {u"", u"0123456789ABCDE", u"0123456789ABCDEF0", u"0123456789ABCDEG", u"+123456789ABCDEF", u" 123456789ABCDEF"})
        EXPECT_FALSE(KeyIdFromHex(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    TPGPKeyring keyring;
    const TPGPKeyringKey key = MakeTestKey(keyring);
    EXPECT_EQ(KeyIdHex(key.idKey()), key.KeyIdText());
}

}  // namespace
