#pragma once
// TBaseField: one custom-field definition of a database: ID, name, type, choice values, whether
// it is enabled, and the connected user's display position. Built-in fields have IDs below 1000
// and the same meaning in every database (their names come from the language file while their
// stored name is empty); user fields have random IDs from 1000 up. The kinds: contact fields
// (TContactField), task and to-do fields (TTaskField), password-entry fields (TPassEntryField).
//
// Change tracking: a setter goes through ChangeContent (items/ChangeTracked.h): nothing when the
// value does not really change; otherwise it assigns, stamps LastChanged with the current local
// time and sets Modified. The display
// position (Index) is per-user data: it sets UserDataModified and stamps nothing.
//
// Ownership: a field belongs to exactly one TBaseFieldList (its List), which creates, owns and
// frees it.
//
// Store: definitions run the update first and the insert when no row was touched, in write
// transaction 1 (started and committed here unless InTransaction). Without the right to edit
// field definitions in the list's database only the user's position is written; changed
// definitions stay Modified. Errors: EDatabaseError from the SQL, with the field named. Thread:
// the list's TDB thread only.

#include "db/RowDeclaration.h"
#include "items/ChangeTracked.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kivo {

class TBaseField;
class TBaseFieldList;
class TSQL;

// The row declarations of field definitions (db/RowDeclaration.h), over TBaseField.
using FieldRow = RowDeclaration<TBaseField>;
using FieldRowEntry = RowEntry<TBaseField>;
using FieldColumn = RowColumns<TBaseField>;

// The stored FIELDTYPE. Values outside the known ones are kept as they are and behave as text.
enum TFieldType : int16_t {
    ftText = 0,
    ftDate = 1,
    ftComboBox = 2,
    ftYesNo = 3,
    ftCheckBox = 4,
    ftPhone = 5,
    ftInternet = 6,
    ftAddress = 7,
};

// The first ID of user fields.
inline constexpr int32_t kFirstUserFieldID = 1000;

// The choice values as the FIELDVALUES column holds them: every line followed by CR LF.
QString ValuesToText(const QStringList& values);
// The lines of a FIELDVALUES text (CR LF, LF or CR end a line; a last line break adds no line).
QStringList TextToValues(const QString& text);

class TBaseField : public ChangeTracked<TBaseField> {
public:
    // A disabled field (Enabled -1: never stored as enabled) of type text with ID 0, changed now.
    // The list gives new definitions their ID (TBaseFieldList::NewField).
    explicit TBaseField(TBaseFieldList& list);
    virtual ~TBaseField();
    TBaseField(const TBaseField&) = delete;
    TBaseField& operator=(const TBaseField&) = delete;

    // ---- Virtual operations ----
    virtual TFieldType GetFieldType() const { return FType; }
    // The name shown: the stored name, or the language text of a built-in field.
    virtual QString GetName() const { return FName; }
    // Stores `value` as the name unless it is the name shown already or the stored name.
    virtual void SetName(const QString& value);
    // Reads the query's current row over the list's row (TBaseFieldList::Row); clears the change
    // flags. Kinds without a column set its value afterwards.
    virtual void LoadFromQuery(TSQL& query);
    // Takes the definition of `field` (of the same or another database): stored name, choice
    // values and type, through the setters. The ID and the enabled state stay.
    virtual void Assign(const TBaseField& field);

    // ---- Non-virtual operations ----
    void SetFieldType(TFieldType value);
    // The user's display position (per-user data).
    void SetIndex(int32_t value);
    void Store(bool InTransaction);

    // ---- Properties ----
    TBaseFieldList& List() const { return *FList; }
    int32_t idField() const { return FidField; }
    // Plain assignment (new definitions and loads).
    void SetidField(int32_t value) { FidField = value; }
    bool IsBuiltIn() const { return FidField < kFirstUserFieldID; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    bool UserDataModified() const { return FUserDataModified; }
    double LastChanged() const { return FLastChanged; }
    // Assigns without stamping; marks Modified when the value differs (a copy takes its
    // source's change time this way).
    void SetLastChanged(double value);
    // > 0 enabled, 0 disabled, -1 new and never enabled.
    int8_t Enabled() const { return FEnabled; }
    bool IsEnabled() const { return FEnabled > 0; }
    const QString& StoredName() const { return FName; }
    int32_t Index() const { return FIndex; }
    TFieldType StoredType() const { return FType; }
    const QStringList& Values() const { return FValues; }
    void SetValues(const QStringList& values);
    QString ValuesText() const { return ValuesToText(FValues); }
    void SetValuesText(const QString& text) { SetValues(TextToValues(text)); }

    // "field <ID> "<name>"", for messages that must say which definition failed.
    QString DescribeForError() const;

protected:
    friend class TBaseFieldList;
    friend class ChangeTracked<TBaseField>;
    // LastChanged := now, Modified.
    void MarkChanged();
    // Enables or disables the definition (the list keeps its order and count).
    void SetEnabled(int8_t value);
    // Runs `statement`, naming this field in a database error.
    void ExecuteNamingField(TSQL& statement);

    // ---- The columns the kinds share, for their row declarations ----
    static FieldRowEntry KeyColumn();  // idField
    static FieldRowEntry LastChangedColumn();
    static FieldRowEntry EnabledColumn();  // read clamped to a byte
    static FieldRowEntry NameColumn();
    static FieldRowEntry TypeColumn();    // FieldType
    static FieldRowEntry ValuesColumn();  // FieldValues: every choice followed by CR LF
    static FieldRowEntry IndexColumn();   // the connected user's FieldIndex

    TBaseFieldList* FList;
    bool FModified = false;
    bool FUserDataModified = false;
    int32_t FidField = 0;
    double FLastChanged = 0;
    int8_t FEnabled = -1;
    QString FName;
    int32_t FIndex = 0;
    TFieldType FType = ftText;
    QStringList FValues;
    RowNulls FRowNulls;  // the columns that were NULL when the definition was loaded

private:
    // Runs a statement of the row; the rows it touched.
    int64_t write(RowStatement which);
};

}  // namespace kivo
