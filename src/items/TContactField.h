#pragma once
// TContactField and TContactFieldList: the field definitions of contacts (or of contact groups)
// in "ContactFields", with the contact-specific rules:
//   - built-in IDs with a fixed role: 1 and 2 the name parts, 21 the second line, 80 a group's
//     name, 99 the notes pseudo-field; phone and internet IDs whose type is fixed;
//   - addresses: five consecutive IDs of type address, the head (its own idParent) and four
//     components; the built-in heads are 6, 27, 44 and 85. A user address is named by its head's
//     name (AddressName); its components show "<address name> <component name>".
//
// See TBaseField.h and TBaseFieldList.h for ownership, change tracking, rights and errors.

#include "items/TBaseField.h"
#include "items/TBaseFieldList.h"

namespace kivo {

// The IDs with a fixed role.
inline constexpr int32_t kContactFirstNameField = 1;
inline constexpr int32_t kContactLastNameField = 2;
inline constexpr int32_t kContactSecondLineField = 21;
inline constexpr int32_t kGroupNameField = 80;
inline constexpr int32_t kContactNotesField = 99;

// The built-in address head of a built-in ID (6, 27, 44, 85), or 0.
int32_t BuiltInAddressHead(int32_t idField);

class TContactFieldList;

class TContactField : public TBaseField {
public:
    explicit TContactField(TContactFieldList& list);

    // Addresses, phones and internet fields of the built-in IDs have a fixed type; a stored
    // address type on another built-in ID reads as text.
    TFieldType GetFieldType() const override;
    // 99: the notes name (language text 226); an address head shows its component name (the
    // head's stored name is the address name); a built-in field without a stored name shows its
    // language text (ID + 250), an address component its component name (256 + offset); the
    // components of a user address are prefixed with the address name.
    QString GetName() const override;
    // For an address the address name is taken out of the value first, and the default
    // component name is stored as an empty name.
    void SetName(const QString& value) override;
    // Also the anniversary category and the bottom flag of another contact field.
    void Assign(const TBaseField& field) override;

    // The address head's ID for an address field, else 0: the built-in head of a built-in
    // address, else the head of the address field just before this one, else this field's ID.
    // Computed from the list each time, so it stays true while definitions come and go.
    int32_t idParent() const;
    bool IsAddressHead() const { return GetFieldType() == ftAddress && idParent() == idField(); }
    // The name of the address this field belongs to: the head's stored name, or the language
    // text of a built-in head (616-619); "" for other fields.
    QString AddressName() const;
    void SetAddressName(const QString& value);

    // The category of the anniversary tasks made from a date field (-1 none).
    int32_t TaskCategory() const { return FTaskCategory; }
    void SetTaskCategory(int32_t value) { ChangeContent(FTaskCategory, value); }
    bool ShowAtBottom() const { return FShowAtBottom; }
    void SetShowAtBottom(bool value) { ChangeContent(FShowAtBottom, value); }

    // The declaration of the rows of "ContactFields" (the positions in
    // "ContactFieldUserDataView"): the shared columns, GrIndex (-1 for the definitions of groups,
    // written only), the type, the anniversary category (NULL reads as -1) and the bottom flag.
    static const FieldRow& DeclaredRow();

private:
    TContactFieldList& ContactList() const;
    // The language name of an address component (its offset from the head + 256).
    QString DefaultComponentName() const;

    int32_t FTaskCategory = -1;
    bool FShowAtBottom = false;
};

class TContactFieldList : public TBaseFieldList {
public:
    // Loads the definitions of contacts, or of groups when `Group`.
    TContactFieldList(TDB& db, const TUserRights& rights, bool Group);

    bool Group() const { return FGroup; }
    TContactField* Get(int index) const { return static_cast<TContactField*>(TBaseFieldList::Get(index)); }
    TContactField* FindField(int32_t ID) const { return static_cast<TContactField*>(TBaseFieldList::FindField(ID)); }

    // Also neither ID − 1 nor ID + 1 in the list.
    int32_t NewFieldID() const override;
    int IndexOfField(const QString& Name, TFieldType FieldType, bool EnabledOnly) const override;
    using TBaseFieldList::AddField;
    using TBaseFieldList::IndexOfField;
    // An address (AName with ftAddress) through AddAddress; otherwise the definition of that
    // name and type, or a new one, enabled. Position, or -1.
    int AddField(const QString& AName, TFieldType AFieldType);
    // Enables (or creates) the five definitions of an address: with AID 0 under fresh IDs none of
    // which nor the ID before them is in the list. The head is named AName when it is new or its
    // address name differs. Returns the head's position; -1 when AName and AID are both empty or
    // without the right.
    int AddAddress(const QString& AName, int32_t AID);
    // Deleting an address head deletes the whole address (built-in addresses are disabled);
    // deleting an address component only disables it.
    void DeleteField(int32_t idField, bool DeleteInDB, bool InTransaction) override;

protected:
    std::unique_ptr<TBaseField> CreateField() override;

private:
    bool FGroup;
};

}  // namespace kivo
