#pragma once
// TPGPKey: one OpenPGP key a database user keeps (a row of "PGPKeys", read and written through
// "PGPKeyView", which shows the connected user's rows only; the insert trigger fills IDUSER).
// A key is stored as
//   - its ID (IDKEY, PGPKeyId.h),
//   - its public key packets (PUBLICDATA), unarmoured,
//   - its secret key packets (PRIVATEDATA), unarmoured and protected as RNP wrote them, empty when
//     the user does not own the secret key,
//   - the distinct e-mail addresses of its user IDs (EMAILS, a comma text of at most 200 bytes),
//   - its change time (LASTCHANGED).
// The stored bytes are kept as they are: loading and storing a key, and copying it between
// databases (CopyFrom), never rewrite its data or its e-mail text, however they are formed. Only
// filling a key from a keyring (RNP) writes new data.
//
// Change tracking: every setter changes nothing unless the value differs; a change stamps
// LastChanged with now and sets Modified (ChangeContent). Store writes only a modified key.
//
// Secrets: the secret key packets are wiped from memory when they are replaced or the key is
// dropped; no message, note or title ever holds key data (Title names the key by its key ID and
// first address).
//
// Ownership: belongs to its TPGPKeyList, or to nobody (a list-less key cannot be stored).
// Errors: EDatabaseError from the SQL (a store's message names the key by its key ID; a store
// refused because another user of the database holds the same key keeps the server's code, see
// IsKeyOfAnotherUser); EPGPError from RNP. Thread: the list's TDB thread.

#include "db/RowDeclaration.h"
#include "items/ChangeTracked.h"
#include "pgp/PGPKeyNote.h"
#include "pgp/PacketFraming.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kivo {

class EDatabaseError;
class TPGPKeyList;
class TPGPKeyringKey;
class TSQL;

// Adding an address to a key's e-mail list.
enum class TEmailAdded : uint8_t { Added, Present, Empty, NoRoom };

class TPGPKey : public ChangeTracked<TPGPKey> {
public:
    // LastChanged: now. `list` may be null.
    explicit TPGPKey(TPGPKeyList* list = nullptr);
    ~TPGPKey();
    TPGPKey(const TPGPKey&) = delete;
    TPGPKey& operator=(const TPGPKey&) = delete;

    TPGPKeyList* List() const { return FList; }
    int64_t idKey() const { return FidKey; }
    // The key ID the stored ID stands for, 16 hexadecimal digits.
    QString KeyIdText() const;
    double LastChanged() const { return FLastChanged; }
    bool Modified() const { return FModified; }
    const QByteArray& PublicData() const { return FPublicData; }
    // A secret: never show, log or put it into a message.
    const QByteArray& PrivateData() const { return FPrivateData; }
    bool HasSecretPart() const { return !FPrivateData.isEmpty(); }
    // The e-mail list as stored, byte for byte, and read as a list.
    const QByteArray& EmailsText() const { return FEmails; }
    QStringList Emails() const;
    // "5F7361E6AC3A7EAA <alice@example.org>", or the key ID alone: what a summary or a log shows.
    QString Title() const;

    void SetidKey(int64_t value) { ChangeContent(FidKey, value); }
    void SetPublicData(const QByteArray& value) { ChangeContent(FPublicData, value); }
    // The old secret part is wiped.
    void SetPrivateData(const QByteArray& value);
    void SetEmailsText(const QByteArray& value) { ChangeContent(FEmails, value); }
    // Appends an address to the e-mail list unless it is empty, present already (compared without
    // regard to case) or would take the list over its 200 bytes; only Added changes the key.
    TEmailAdded AddEmail(const QString& address);
    // Plain assignment, without stamping.
    void SetLastChanged(double value) { FLastChanged = value; }
    // Forgets a pending change (its holder has written it).
    void ClearModified() { FModified = false; }

    // Fills the key from a key of a keyring: idKey := its ID, the e-mail list emptied, then
    // UpdateFromPublicKey. A keyring key is public and secret in one, so this also serves a
    // secret key.
    void LoadFromPublicKey(const TPGPKeyringKey& key, std::vector<TPGPKeyNote>& notes);
    void LoadFromSecretKey(const TPGPKeyringKey& key, std::vector<TPGPKeyNote>& notes) {
        LoadFromPublicKey(key, notes);
    }
    // Takes the key's public packets, its secret packets (emptied when the keyring has no secret
    // key for it) and, to the e-mail list, the address of each user ID (UserIdAddress). Addresses
    // without room are left out and noted.
    void UpdateFromPublicKey(const TPGPKeyringKey& key, std::vector<TPGPKeyNote>& notes);

    // How this key's primary key packet compares with another key's: two keys with the same ID
    // are one key only when these are the same.
    TPrimaryKeyComparison ComparePrimaryKey(const TPGPKey& other) const {
        return ComparePrimaryKeys(FPublicData, other.FPublicData);
    }

    struct TCopy {
        // The source had no secret part and the destination's was kept.
        bool keptSecretPart = false;
    };
    // A copy of another database's key, through the setters: its ID, its public data, its secret
    // data and its e-mail text, byte for byte. A source without a secret part never empties this
    // key's secret part: it is kept (and the answer says so). The change time is not copied.
    TCopy CopyFrom(const TPGPKey& source);

    // Writes a modified key (update through the view, then insert when no row was touched).
    // Needs a list. Transaction 1 is started and committed here unless InTransaction.
    void Store(bool InTransaction);

    // Reads a row of a query over DeclaredRow's select list; not modified afterwards.
    void LoadFromQuery(const TSQL& query);

    // The declaration of the rows of "PGPKeyView": the ID (the key), the change time, the public
    // and the secret data and the e-mail text, all bytes as stored.
    static const RowDeclaration<TPGPKey>& DeclaredRow();

private:
    friend class ChangeTracked<TPGPKey>;
    friend class TPGPKeyList;
    void MarkChanged();

    TPGPKeyList* FList;
    int64_t FidKey = 0;
    double FLastChanged = 0;
    bool FModified = false;
    QByteArray FPublicData;
    QByteArray FPrivateData;
    QByteArray FEmails;
    RowNulls FRowNulls;  // the columns that were NULL when the key was loaded
};

// A store the database refused because another of its users holds a key with the same ID (the
// table is keyed by the ID alone, and the view shows each user only their own keys).
bool IsKeyOfAnotherUser(const EDatabaseError& error);

}  // namespace kivo
