#pragma once
// TPassEntryField and TPassEntryFieldList: the field definitions of password entries in
// "PassEntryFields" (ID, change time, enabled flag, name and the user's position; no type and no
// choice values are stored, so every password field is text). Built-in fields: 801 title, 802 user
// name, 803 password, 804 its repeat, 805 web address; 899 is the notes pseudo-field.
//
// See TBaseField.h and TBaseFieldList.h for ownership, change tracking, rights and errors.

#include "items/TBaseField.h"
#include "items/TBaseFieldList.h"

namespace kivo {

inline constexpr int32_t kPassEntryTitleField = 801;
inline constexpr int32_t kPassEntryPasswordField = 803;
inline constexpr int32_t kPassEntryRepeatField = 804;
inline constexpr int32_t kPassEntryNotesField = 899;

class TPassEntryFieldList;

class TPassEntryField : public TBaseField {
public:
    explicit TPassEntryField(TPassEntryFieldList& list);

    // 899: the notes name (language text 226); a built-in field without a stored name: language
    // text ID + 6050.
    QString GetName() const override;
    // Reads the row; a password field is text and has no choice values.
    void LoadFromQuery(TSQL& query) override;

    // The declaration of the rows of "PassEntryFields" (the positions in
    // "PassEntryFieldUserDataView"): the ID, change time, enabled state and name.
    static const FieldRow& DeclaredRow();
};

class TPassEntryFieldList : public TBaseFieldList {
public:
    TPassEntryFieldList(TDB& db, const TUserRights& rights);

    TPassEntryField* Get(int index) const { return static_cast<TPassEntryField*>(TBaseFieldList::Get(index)); }
    TPassEntryField* FindField(int32_t ID) const {
        return static_cast<TPassEntryField*>(TBaseFieldList::FindField(ID));
    }

protected:
    std::unique_ptr<TBaseField> CreateField() override;
};

}  // namespace kivo
