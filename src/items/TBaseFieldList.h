#pragma once
// TBaseFieldList: all custom-field definitions of one item kind of one database, the enabled
// ones first. Item values are addressed through these definitions (see FieldValues.h). The
// kinds: TContactFieldList (contacts or contact groups), TTaskFieldList (tasks or to-dos),
// TPassEntryFieldList (password entries).
//
// Invariant: entries 0 … EnabledCount() − 1 are exactly the definitions with Enabled > 0, in
// the user's display order; the disabled ones follow. Lists with a notes pseudo-field (contacts
// 99, password entries 899) end their enabled part with it after every load; it is never
// stored as a definition.
//
// Rights: AddField, AddAddress and DeleteField need the right to edit field definitions in the
// list's own database (`Rights`); without it they return -1 or do nothing. Store then writes only
// the user's positions.
//
// Ownership: the list owns its definitions; Delete, DeleteField and Clear free them. `DB` and
// `Rights` outlive the list. Errors: EDatabaseError from the SQL. Thread: the TDB's thread only.

#include "items/OwningList.h"
#include "items/TBaseField.h"

#include <QString>
#include <memory>
#include <vector>

namespace kivo {

class TDB;
class TSQL;
struct TUserRights;

class TBaseFieldList : public OwningList<TBaseField> {
public:
    TBaseFieldList(TDB& db, const TUserRights& rights);
    virtual ~TBaseFieldList();
    TBaseFieldList(const TBaseFieldList&) = delete;
    TBaseFieldList& operator=(const TBaseFieldList&) = delete;

    TDB& DB() const { return *FDB; }
    const TUserRights& Rights() const { return *FRights; }
    // The connected user may add, change and delete definitions in this database.
    bool CanEdit() const;

    // ---- The owning list ----
    int EnabledCount() const { return FEnabledCount; }
    // Removes and frees the entry, keeping EnabledCount true.
    void Delete(int AIndex) override;
    void Clear() override;

    // ---- Loading ----
    // Clears and reads every definition (LoadSQL), enabled ones first, then adds the notes
    // pseudo-field.
    virtual void LoadAll();
    // The same with the enabled definitions only.
    virtual void LoadEnabled();
    virtual void LoadFromQuery(TSQL& query);

    // ---- New definitions ----
    // A new disabled definition of the list's kind with a fresh ID (NewFieldID), appended.
    TBaseField* NewField();
    // A random ID of at least 1000 that no definition of the list has (for contact fields
    // neither ID − 1 nor ID + 1, so that it cannot continue or start an address by chance).
    virtual int32_t NewFieldID() const;

    // ---- Lookups ----
    TBaseField* FindField(int32_t ID) const;
    // Position of the definition with this ID among the enabled ones or all, searched from the
    // end; -1 when none.
    int IndexOfField(int32_t ID, bool EnabledOnly = false) const;
    // First position whose shown name (GetName) equals Name exactly; -1 when none.
    virtual int IndexOfFieldByName(const QString& Name) const;
    // First position (among the enabled ones or all) of the given type whose shown name equals
    // Name exactly; -1 when none. Contact addresses compare their address name.
    virtual int IndexOfField(const QString& Name, TFieldType FieldType, bool EnabledOnly) const;
    // The IDs of the enabled definitions in decimal, joined by ",".
    QString GetEnabledID() const;
    bool IsNoteField(const TBaseField& field) const { return FidNoteField != 0 && field.idField() == FidNoteField; }

    // ---- Changing the definitions ----
    // Enables the definition with ID AID (when not 0) or else the one named AName, creating it
    // when there is none (with ID AID when given, else a fresh one; position at the end). A
    // non-empty AName becomes its name. An enabled definition keeps its place; a newly enabled
    // one moves to the end of the enabled part. Returns its position, or -1 without the right.
    int AddField(const QString& AName, int32_t AID);
    // Takes over a definition of another database: found by ID for a built-in field and by
    // shown name and type for a user field, else created (a built-in field with its own ID, a
    // user field with a fresh ID); then Assign and enable. Position, or -1 without the right.
    int AddField(const TBaseField& Field);
    // Disables an enabled definition (moving it to the end of the enabled part). Built-in
    // definitions stay in the list; a user definition leaves it and, with DeleteInDB, its row is
    // deleted in write transaction 1 (the caller's when InTransaction). Nothing without the right
    // or for an unknown ID.
    virtual void DeleteField(int32_t idField, bool DeleteInDB, bool InTransaction);

    // Writes every changed definition and position except the notes pseudo-field, in one
    // write transaction 1 (unless InTransaction).
    void Store(bool InTransaction);

    // ---- Kind settings (set by the kind's constructor before Initialize) ----
    QString LoadTable;
    QString SelectStr;
    QString LoadSQL;

    // The declaration of the kind's definition rows: the columns read (its select list), the
    // definition's statements and the per-user position's (FieldIndex in the per-user view).
    const FieldRow& Row() const { return *FRow; }

protected:
    // The kind's declaration (a function-local static of the kind), before Initialize.
    void SetRow(const FieldRow& row) { FRow = &row; }
    // A new definition object of the list's kind, not yet in the list.
    virtual std::unique_ptr<TBaseField> CreateField() = 0;
    // Completes LoadSQL from the kind settings when the kind left it empty, and loads.
    void Initialize();
    void SetNoteField(int32_t id) { FidNoteField = id; }
    // Enables the definition at `index` (stamped) and moves it to the end of the enabled part;
    // its new position. An enabled one stays where it is.
    int EnableAt(int index);
    // Disables the enabled definition at `index` (stamped) and moves it to the new end of the
    // enabled part; its new position.
    int DisableAt(int index);
    // The shared part of DeleteField for one definition.
    void DeleteOneField(int32_t idField, bool DeleteInDB, bool InTransaction);

private:
    friend class TBaseField;
    TDB* FDB;
    const TUserRights* FRights;
    const FieldRow* FRow = nullptr;
    int FEnabledCount = 0;
    int32_t FidNoteField = 0;
};

}  // namespace kivo
