#include "pgp/TPGPKey.h"

#include "db/DatabaseError.h"
#include "db/OwnTransaction.h"
#include "db/RowWrite.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/FieldValueForms.h"
#include "items/ItemTime.h"
#include "pgp/CommaText.h"
#include "pgp/KeyEmails.h"
#include "pgp/PGPKeyId.h"
#include "pgp/TPGPKeyList.h"
#include "pgp/TPGPKeyring.h"
#include "shell/SecretWipe.h"

#include <ibase.h>

namespace kivo {

TPGPKey::TPGPKey(TPGPKeyList* list) : FList(list) {
    FLastChanged = NowDayCount();
}

TPGPKey::~TPGPKey() {
    wipe(FPrivateData);
}

void TPGPKey::MarkChanged() {
    FLastChanged = NowDayCount();
    FModified = true;
}

QString TPGPKey::KeyIdText() const {
    return KeyIdHex(FidKey);
}

QStringList TPGPKey::Emails() const {
    return ReadCommaText(QString::fromUtf8(FEmails));
}

QString TPGPKey::Title() const {
    const QStringList emails = Emails();
    if (emails.isEmpty() || emails.first().isEmpty())
        return KeyIdText();
    return QStringLiteral("%1 <%2>").arg(KeyIdText(), ReplaceControlCharacters(emails.first()));
}

void TPGPKey::SetPrivateData(const QByteArray& value) {
    if (value == FPrivateData)
        return;
    QByteArray old = FPrivateData;
    ChangeContent(FPrivateData, value);
    wipe(old);
}

TEmailAdded TPGPKey::AddEmail(const QString& address) {
    if (address.isEmpty())
        return TEmailAdded::Empty;
    for (const QString& present : Emails())
        if (present.compare(address, Qt::CaseInsensitive) == 0)
            return TEmailAdded::Present;
    // Appended to the text as stored, which stays as it is.
    const QByteArray item = WriteCommaText({address}).toUtf8();
    const QByteArray text = FEmails.isEmpty() ? item : FEmails + ',' + item;
    if (text.size() > kEmailsColumnBytes)
        return TEmailAdded::NoRoom;
    SetEmailsText(text);
    return TEmailAdded::Added;
}

void TPGPKey::LoadFromPublicKey(const TPGPKeyringKey& key, std::vector<TPGPKeyNote>& notes) {
    SetidKey(key.idKey());
    SetEmailsText({});
    UpdateFromPublicKey(key, notes);
}

void TPGPKey::UpdateFromPublicKey(const TPGPKeyringKey& key, std::vector<TPGPKeyNote>& notes) {
    SetPublicData(key.PublicPackets());
    QByteArray secret = key.SecretPackets();
    SetPrivateData(secret);
    wipe(secret);
    int leftOut = 0;
    for (const QString& userId : key.UserIds())
        if (AddEmail(UserIdAddress(userId)) == TEmailAdded::NoRoom)
            ++leftOut;
    if (leftOut > 0) {
        TPGPKeyNote note;
        note.idKey = FidKey;
        note.problem = TPGPKeyProblem::EmailsCut;
        note.count = leftOut;
        notes.push_back(note);
    }
}

TPGPKey::TCopy TPGPKey::CopyFrom(const TPGPKey& source) {
    TCopy copy;
    SetidKey(source.FidKey);
    SetPublicData(source.FPublicData);
    if (source.HasSecretPart())
        SetPrivateData(source.FPrivateData);
    else
        copy.keptSecretPart = HasSecretPart();
    SetEmailsText(source.FEmails);
    // A NULL of the source arrives as NULL (a kept secret part is not empty, so it is written).
    DeclaredRow().CopyNulls(source, *this);
    return copy;
}

const RowDeclaration<TPGPKey>& TPGPKey::DeclaredRow() {
    using Column = RowColumns<TPGPKey>;
    static const RowDeclaration<TPGPKey> row(
        &TPGPKey::FRowNulls, {.Table = QStringLiteral("PGPKeyView")},
        {{Column::Int64("idKey", &TPGPKey::FidKey, RowRole::Key),
          Column::DateTime("LastChanged", &TPGPKey::FLastChanged), Column::Bytes("PublicData", &TPGPKey::FPublicData),
          Column::Bytes("PrivateData", &TPGPKey::FPrivateData), Column::Bytes("Emails", &TPGPKey::FEmails)}});
    return row;
}

void TPGPKey::LoadFromQuery(const TSQL& query) {
    DeclaredRow().Read(*this, query);
    FModified = false;
}

void TPGPKey::Store(bool InTransaction) {
    if (!FModified || !FList)
        return;
    TDB& db = FList->DB();
    TOwnTransaction transaction(db, InTransaction);
    UpdateOrInsertRow(db, DeclaredRow(), *this, [this] { return QStringLiteral("PGP key: %1").arg(KeyIdText()); });
    transaction.commit();
    FModified = false;
}

bool IsKeyOfAnotherUser(const EDatabaseError& error) {
    return error.has(isc_unique_key_violation) || error.has(isc_no_dup);
}

}  // namespace kivo
