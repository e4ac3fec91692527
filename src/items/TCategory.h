#pragma once
// TCategory: one named, coloured label of the "Categories" table. IDs below 100 are the built-in
// categories, equal in every database (their names come from the language file until renamed);
// user categories get random IDs from 100 up. 0 means no category.
//
// Ownership: belongs to its TCategoryList, or to nobody (a task's category object). Errors:
// EDatabaseError from the SQL. Thread: the list's TDB thread.

#include "db/RowDeclaration.h"
#include "items/ChangeTracked.h"

#include <QString>
#include <cstdint>

namespace kivo {

class TCategoryList;
class TSQL;

// The system window colour, in the stored colour form of the format (a system-colour reference).
inline constexpr int32_t clWindow = int32_t(0xFF000005u);

class TCategory : public ChangeTracked<TCategory> {
public:
    // Colour: the window colour; LastChanged: now; Index: -1. `list` may be null.
    explicit TCategory(TCategoryList* list = nullptr);

    TCategoryList* List() const { return FList; }
    bool Modified() const { return FModified; }
    int32_t idCategory() const { return FidCategory; }
    double LastChanged() const { return FLastChanged; }
    // The stored name, or for a built-in category without one its language name (text 875,
    // part idCategory).
    QString Name() const;
    const QString& StoredName() const { return FName; }
    int32_t Color() const { return FColor; }
    int32_t Index() const { return FIndex; }

    // Each setter assigns a differing value, stamps LastChanged with now and sets Modified
    // (ChangeContent). Setting the ID to 0 also resets the colour to the window colour. SetName
    // compares with Name(): a built-in category's language name is no change.
    void SetidCategory(int32_t value);
    void SetName(const QString& value);
    // The stored name as it is (empty for a built-in category that shows its language name),
    // compared with the stored name.
    void SetStoredName(const QString& value);
    void SetColor(int32_t value) { ChangeContent(FColor, value); }
    void SetIndex(int32_t value) { ChangeContent(FIndex, value); }
    // Plain assignment (the sync engine gives a copy its source's change time this way).
    void SetLastChanged(double value) { FLastChanged = value; }
    // The ID as an item row holds it, or as a copy sets it when it keeps its source's change
    // time: assigned without stamping and without marking the category modified. 0 also resets
    // the colour.
    void SetidCategoryPlain(int32_t value);
    // Forgets a pending change (its holder has written it).
    void ClearModified() { FModified = false; }

    // ID, name (when the source has a stored name or is a user category), colour and index
    // through the setters; with FullCopy also Modified and LastChanged.
    void Assign(const TCategory& category, bool FullCopy);

    // Writes a modified category (update, then insert when no row was touched) when the
    // connected user may edit categories; otherwise nothing. Needs a list. Transaction 1 is
    // started and committed here unless InTransaction.
    void Store(bool InTransaction);

    // Reads a row of a query over DeclaredRow's select list without stamping. A row of category
    // 0 names no category: only its ID is taken (and the window colour).
    void LoadFromQuery(TSQL& query);

    // The declaration of the rows of "Categories": the ID (the key), the change time, the name,
    // the colour and the display position.
    static const RowDeclaration<TCategory>& DeclaredRow();

private:
    friend class TCategoryList;
    friend class ChangeTracked<TCategory>;
    // LastChanged := now, Modified.
    void MarkChanged();

    TCategoryList* FList;
    bool FModified = false;
    int32_t FidCategory = 0;
    double FLastChanged = 0;
    QString FName;
    int32_t FColor = clWindow;
    int32_t FIndex = -1;
    RowNulls FRowNulls;  // the columns that were NULL when the category was loaded
};

}  // namespace kivo
