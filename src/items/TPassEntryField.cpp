/*
 * Maps the field definitions of password entries between database rows and field objects. The
 * list's constructor hands the base class its view, columns and statements, and CreateField
 * supplies the objects. Fields are read and bound by position, so the order in LoadFields must
 * match LoadFromQuery, and the parameters of both SQL statements must match WriteRecord.
 */
#include "items/TPassEntryField.h"

#include "db/TSQL.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <algorithm>

namespace kivo {

namespace {}  // namespace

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
    // Clamped before narrowing: a stored 300 becomes 127, where a bare int8_t cast would wrap it
    // to 44.
    ReadCommon(query.AsInteger(0), query.AsDateTime(1), int8_t(std::clamp(query.AsInteger(2), -128, 127)),
               query.AsUTF8String(3), query.AsInteger(4), ftText, QString());
}

void TPassEntryField::WriteRecord(TSQL& statement) {
    statement.SetDateTime(0, FLastChanged);
    statement.SetInteger(1, FEnabled);
    statement.SetUTF8String(2, FName);
    statement.SetInteger(3, idField());
    ExecuteNamingField(statement);
    // Cleared only after the statement has returned, so an exception leaves the field marked as
    // modified.
    FModified = false;
}

TPassEntryFieldList::TPassEntryFieldList(TDB& db, const TUserRights& rights) : TBaseFieldList(db, rights) {
    LoadTable = QStringLiteral("PassEntryFieldFullView");
    LoadFields = QStringLiteral("idField,LastChanged,Enabled,Name,FieldIndex");
    UserDataTable = QStringLiteral("PassEntryFieldUserDataView");
    UpdateSQL = QStringLiteral("update PassEntryFields set LastChanged=:P0,Enabled=:P1,Name=:P2 where idField=:P3");
    InsertSQL =
        QStringLiteral("insert into PassEntryFields (LastChanged,Enabled,Name,idField) values(:P0,:P1,:P2,:P3)");
    DeleteTable = QStringLiteral("PassEntryFields");
    SetNoteField(kPassEntryNotesField);
    // Runs in this constructor's body, where a virtual call to CreateField already reaches the
    // override below.
    Initialize();
}

std::unique_ptr<TBaseField> TPassEntryFieldList::CreateField() {
    return std::make_unique<TPassEntryField>(*this);
}

}  // namespace kivo
