#include "items/TPassEntryField.h"

#include "db/TSQL.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

namespace kivo {

TPassEntryField::TPassEntryField(TPassEntryFieldList& list) : TBaseField(list) {}

QString TPassEntryField::GetName() const {
    if (idField() == kPassEntryNotesField)
        return GetLangStr(LangText::NotesFieldName);
    // A stored name wins, so a renamed built-in field keeps the user's name; language text is used
    // only while the name is empty.
    if (StoredName().isEmpty() && IsBuiltIn())
        return GetLangStr(idField() + LangText::BuiltInPassEntryFieldNames);
    return StoredName();
}

void TPassEntryField::LoadFromQuery(TSQL& query) {
    TBaseField::LoadFromQuery(query);
    FType = ftText;
    FValues.clear();
}

const FieldRow& TPassEntryField::DeclaredRow() {
    static const FieldRow row(
        &TPassEntryField::FRowNulls,
        {.Table = QStringLiteral("PassEntryFields"), .UserDataTable = QStringLiteral("PassEntryFieldUserDataView")},
        {{KeyColumn(), LastChangedColumn(), EnabledColumn(), NameColumn(), IndexColumn()}});
    return row;
}

TPassEntryFieldList::TPassEntryFieldList(TDB& db, const TUserRights& rights) : TBaseFieldList(db, rights) {
    LoadTable = QStringLiteral("PassEntryFieldFullView");
    SetRow(TPassEntryField::DeclaredRow());
    SetNoteField(kPassEntryNotesField);
    Initialize();
}

std::unique_ptr<TBaseField> TPassEntryFieldList::CreateField() {
    return std::make_unique<TPassEntryField>(*this);
}

}  // namespace kivo
