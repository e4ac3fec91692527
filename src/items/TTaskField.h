#pragma once
// TTaskField and TTaskFieldList: the custom-field definitions of tasks or of to-dos (one table,
// "TaskFields", told apart by ITEMTYPE). Task fields are user fields only and always enabled;
// their order is the connected user's.
//
// See TBaseField.h and TBaseFieldList.h for ownership, change tracking, rights and errors.

#include "items/ItemTypes.h"
#include "items/TBaseField.h"
#include "items/TBaseFieldList.h"

namespace kivo {

class TTaskFieldList;

class TTaskField : public TBaseField {
public:
    explicit TTaskField(TTaskFieldList& list);

    // Reads the row; a task field is always enabled.
    void LoadFromQuery(TSQL& query) override;

    // The declaration of the rows of "TaskFields" (the positions in "TaskFieldUserDataView"):
    // the shared columns but Enabled, the item kind of the list (written only), the type and the
    // choice values.
    static const FieldRow& DeclaredRow();
};

class TTaskFieldList : public TBaseFieldList {
public:
    // Loads the definitions of `ParentItemType` (itTask or itToDo).
    TTaskFieldList(TDB& db, const TUserRights& rights, TItemType ParentItemType);

    TItemType ParentItemType() const { return FParentItemType; }
    TTaskField* Get(int index) const { return static_cast<TTaskField*>(TBaseFieldList::Get(index)); }
    TTaskField* FindField(int32_t ID) const { return static_cast<TTaskField*>(TBaseFieldList::FindField(ID)); }

    // Task fields are always enabled: the same as LoadAll.
    void LoadEnabled() override;

protected:
    std::unique_ptr<TBaseField> CreateField() override;

private:
    TItemType FParentItemType;
};

}  // namespace kivo
