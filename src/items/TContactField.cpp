#include "items/TContactField.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <algorithm>

namespace kivo {

namespace {

// The order counts: AddressName uses the position as an offset into the language texts, so head 44
// at position 2 takes BuiltInAddressNames + 2.
constexpr int32_t kBuiltInHeads[] = {6, 27, 44, 85};
constexpr int32_t kPhoneFields[] = {3, 4, 23, 24, 32, 38, 39, 40, 41, 42, 50, 56, 57, 58, 59, 81, 82};
constexpr int32_t kInternetFields[] = {5,  11, 12, 13, 14, 18, 25, 26, 33, 34, 35, 36,
                                       49, 51, 52, 53, 54, 55, 61, 62, 63, 83, 84};

template <size_t N>
bool contains(const int32_t (&ids)[N], int32_t id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

}  // namespace

// A built-in address covers its head and the next four IDs: 29 lies within 27 to 31 and gives 27,
// while 11 lies just past 6 to 10 and gives 0.
int32_t BuiltInAddressHead(int32_t idField) {
    for (int32_t head : kBuiltInHeads)
        if (idField >= head && idField <= head + 4)
            return head;
    return 0;
}

// ---- TContactField ---------------------------------------------------------------------------

TContactField::TContactField(TContactFieldList& list) : TBaseField(list) {}

TContactFieldList& TContactField::ContactList() const {
    return static_cast<TContactFieldList&>(List());
}

TFieldType TContactField::GetFieldType() const {
    const int32_t id = idField();
    if (BuiltInAddressHead(id) != 0)
        return ftAddress;
    if (contains(kPhoneFields, id))
        return ftPhone;
    // IDs from 1000 are user fields, which may well be addresses.
    if (FType == ftAddress && id < kFirstUserFieldID)
        return ftText;
    if (contains(kInternetFields, id))
        return ftInternet;
    return FType;
}

// A user address has no stored link to its head, only its run of IDs. For 5003 with address fields
// 5000 to 5002 before it and no 4999, the walk goes down to 5000 and stops. Two user addresses
// without a gap between them would be read as one.
int32_t TContactField::idParent() const {
    if (GetFieldType() != ftAddress)
        return 0;
    int32_t head = BuiltInAddressHead(idField());
    if (head == 0) {
        // Walk down through the consecutive address fields before this one; a chain longer than
        // an address (damaged definitions) cannot make it loop, as IDs only decrease.
        head = idField();
        for (;;) {
            const TContactField* before = ContactList().FindField(head - 1);
            if (!before || before->GetFieldType() != ftAddress)
                break;
            const int32_t builtIn = BuiltInAddressHead(before->idField());
            if (builtIn != 0) {
                head = builtIn;
                break;
            }
            --head;
        }
    }
    return head;
}

QString TContactField::AddressName() const {
    if (GetFieldType() != ftAddress)
        return QString();
    const int32_t head = idParent();
    const TContactField* headField = head == idField() ? this : ContactList().FindField(head);
    const QString name = headField ? headField->StoredName() : QString();
    if (!name.isEmpty())
        return name;
    for (int i = 0; i < 4; ++i)
        if (kBuiltInHeads[i] == head)
            return GetLangStr(LangText::BuiltInAddressNames + i);
    return QString();
}

// The comparison is with the shown name, so passing the language text of an unnamed built-in
// address stores nothing. The name goes straight into the head's FName, because SetName would cut
// the present address name out of the value.
void TContactField::SetAddressName(const QString& value) {
    if (value == AddressName())
        return;
    const int32_t head = idParent();
    TContactField* headField = head == idField() ? this : ContactList().FindField(head);
    if (headField)
        headField->ChangeContent(headField->FName, value);
}

// Valid for address fields only: 5002 under head 5000 gives offset 2, but for another type
// idParent is 0 and the whole ID would be added.
QString TContactField::DefaultComponentName() const {
    return GetLangStr(LangText::AddressComponentNames + (idField() - idParent()));
}

QString TContactField::GetName() const {
    const int32_t id = idField();
    if (id == kContactNotesField)
        return GetLangStr(LangText::NotesFieldName);
    const bool address = GetFieldType() == ftAddress;
    QString name = address && idParent() == id ? QString() : StoredName();
    if (name.isEmpty() && id < kFirstUserFieldID)
        name = GetLangStr(id + LangText::BuiltInContactFieldNames);
    if (address) {
        if (name.isEmpty())
            name = DefaultComponentName();
        // Component 5002 of a user address "Office" without a stored name shows "Office" and the
        // component text for offset 2. The trim removes the leading space when the address has no
        // name.
        if (idParent() >= kFirstUserFieldID)
            name = (AddressName() + QLatin1Char(' ') + name).trimmed();
    }
    return name;
}

void TContactField::SetName(const QString& value) {
    if (GetFieldType() != ftAddress) {
        TBaseField::SetName(value);
        return;
    }
    QString name = value;
    const QString addressName = AddressName();
    if (!addressName.isEmpty()) {
        // Undoes the prefix that GetName adds: for address "Office" the value "Office City" leaves
        // "City" once the space is trimmed. Only the first occurrence is removed.
        const qsizetype at = name.indexOf(addressName);
        if (at >= 0)
            name.remove(at, addressName.size());
    }
    name = name.trimmed();
    if (name == DefaultComponentName())
        name.clear();
    TBaseField::SetName(name);
}

const FieldRow& TContactField::DeclaredRow() {
    static const FieldRow row(
        &TContactField::FRowNulls,
        {.Table = QStringLiteral("ContactFields"), .UserDataTable = QStringLiteral("ContactFieldUserDataView")},
        {{KeyColumn(), LastChangedColumn(), EnabledColumn(), NameColumn(),
          FieldColumn::Custom<TContactField>({"GrIndex"}, RowRole::Stored, {},
                                             [](TContactField& field, FieldColumn::Values values) {
                                                 values[0].SetInteger(field.ContactList().Group() ? -1 : 0);
                                             }),
          TypeColumn(),
          FieldColumn::Custom<TContactField>(
              {"TaskCategory"}, RowRole::Stored,
              [](TContactField& field, FieldColumn::Cells cells) {
                  field.FTaskCategory = cells[0].IsNull() ? -1 : cells[0].AsInteger();
              },
              [](TContactField& field, FieldColumn::Values values) {
                  values[0].SetInteger(field.FTaskCategory, /*nullReadsAs=*/-1);
              }),
          FieldColumn::Boolean("ShowAtBottom", &TContactField::FShowAtBottom), IndexColumn(), ValuesColumn()}});
    return row;
}

void TContactField::Assign(const TBaseField& field) {
    TBaseField::Assign(field);
    // A source of another field class gives only the base part; these two values then stay as they
    // are.
    if (const auto* contactField = dynamic_cast<const TContactField*>(&field)) {
        SetTaskCategory(contactField->FTaskCategory);
        SetShowAtBottom(contactField->FShowAtBottom);
    }
}

// ---- TContactFieldList -----------------------------------------------------------------------

TContactFieldList::TContactFieldList(TDB& db, const TUserRights& rights, bool Group)
    : TBaseFieldList(db, rights), FGroup(Group) {
    LoadTable = QStringLiteral("ContactFieldFullView");
    SelectStr = Group ? QStringLiteral("GrIndex<0") : QStringLiteral("GrIndex>=0");
    SetRow(TContactField::DeclaredRow());
    SetNoteField(kContactNotesField);
    Initialize();
}

std::unique_ptr<TBaseField> TContactFieldList::CreateField() {
    return std::make_unique<TContactField>(*this);
}

// The neighbours must be free too: next to an address at 5000 to 5004 the ID 5005 is refused,
// because idParent would count a field there into that address once it had the address type.
int32_t TContactFieldList::NewFieldID() const {
    for (;;) {
        const int32_t id = CreateID(kFirstUserFieldID);
        if (!FindField(id) && !FindField(id - 1) && !FindField(id + 1))
            return id;
    }
}

int TContactFieldList::IndexOfField(const QString& Name, TFieldType FieldType, bool EnabledOnly) const {
    // The shorter loop relies on enabled definitions holding the first positions. For ftAddress
    // all components answer with the same address name, so the result is the first match in list
    // order, not necessarily the head.
    const int count = EnabledOnly ? EnabledCount() : Count();
    for (int i = 0; i < count; ++i) {
        const TContactField* field = Get(i);
        if (field->GetFieldType() != FieldType)
            continue;
        if ((FieldType == ftAddress ? field->AddressName() : field->GetName()) == Name)
            return i;
    }
    return -1;
}

int TContactFieldList::AddField(const QString& AName, TFieldType AFieldType) {
    if (AFieldType == ftAddress)
        return AddAddress(AName, 0);
    if (!CanEdit())
        return -1;
    // Disabled definitions are searched too, so a field that was switched off comes back under its
    // ID instead of being defined twice.
    int index = IndexOfField(AName, AFieldType, /*EnabledOnly=*/false);
    if (index < 0) {
        TBaseField* field = NewField();
        field->SetName(AName);
        field->SetFieldType(AFieldType);
        field->SetIndex(Count() - 1);
        index = Count() - 1;
    }
    return EnableAt(index);
}

int TContactFieldList::AddAddress(const QString& AName, int32_t AID) {
    if ((AName.isEmpty() && AID == 0) || !CanEdit())
        return -1;
    // The unused ID on each side keeps idParent from joining this address to another one.
    if (AID == 0) {
        // Seven free IDs: the one before the address, the five of it, and the one after it.
        auto free = [&](int32_t id) {
            for (int32_t i = id - 1; i <= id + 5; ++i)
                if (FindField(i))
                    return false;
            return true;
        };
        do
            AID = CreateID(kFirstUserFieldID);
        while (AID > 0x7FFFFFFF - 5 || !free(AID));
    }
    const TContactField* head = FindField(AID);
    int headIndex = (!head || head->AddressName() != AName) ? AddField(AName, AID) : AddField(QString(), AID);
    Get(headIndex)->SetFieldType(ftAddress);
    const int32_t headID = Get(headIndex)->idField();
    for (int32_t i = 1; i <= 4; ++i) {
        const int index = AddField(QString(), headID + i);
        Get(index)->SetFieldType(ftAddress);
    }
    // Enabling the components may have moved the head, so its position is looked up again by ID.
    return IndexOfField(headID, /*EnabledOnly=*/false);
}

void TContactFieldList::DeleteField(int32_t idField, bool DeleteInDB, bool InTransaction) {
    if (!CanEdit())
        return;
    const TContactField* field = FindField(idField);
    if (!field)
        return;
    if (field->GetFieldType() != ftAddress) {
        DeleteOneField(idField, DeleteInDB, InTransaction);
        return;
    }
    // Removing a component would break the run of IDs: without 5002, idParent of 5003 would find
    // no address field before it and make it a head of its own.
    if (!field->IsAddressHead()) {
        const int index = IndexOfField(idField, /*EnabledOnly=*/false);
        DisableAt(index);
        return;
    }
    TDB& db = DB();
    // The commit is reached only when all five deletions went through. The loop works by ID, as
    // field may no longer be valid once the head is gone.
    TOwnTransaction transaction(db, InTransaction);
    for (int32_t id = idField; id <= idField + 4; ++id)
        DeleteOneField(id, DeleteInDB, /*InTransaction=*/true);
    transaction.commit();
}

}  // namespace kivo
