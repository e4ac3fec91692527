#pragma once
// TCategoryList: all categories of one database in display order.
//
// Ownership: owns its categories; `DB` and `Rights` (the connected user's rights there) outlive
// the list. Without the right to edit categories, Store, AddCategory, DeleteCategory and the
// adding branch of FindCategory do nothing. Errors: EDatabaseError. Thread: the TDB's thread.

#include "items/OwningList.h"
#include "items/TCategory.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

class TDB;
struct TUserRights;

class TCategoryList : public OwningList<TCategory> {
public:
    TCategoryList(TDB& db, const TUserRights& rights);
    ~TCategoryList();
    TCategoryList(const TCategoryList&) = delete;
    TCategoryList& operator=(const TCategoryList&) = delete;

    TDB& DB() const { return *FDB; }
    const TUserRights& Rights() const { return *FRights; }
    // The connected user may edit categories.
    bool CanEdit() const;

    // A new category with a random ID of at least 100 that no category of the list has and, when
    // the list is not empty, the last category's Index + 1; appended.
    TCategory* AddNew();
    // The last position with this ID / whose Name equals `name` exactly; -1 when none.
    int IndexOfCategory(int32_t ID) const;
    int IndexOfCategory(const QString& name) const;
    TCategory* FindCategory(int32_t ID) const;
    // The ID of the category called `name`: 0 for an empty name or the "none" text (language
    // text 899); else the named category's; else, with AllowAdd and the edit right, a new
    // category of that name; else 0.
    int32_t FindCategory(const QString& name, bool AllowAdd);
    // Adds a modified copy of `category` (ID, name, colour) unless its ID is 0 or already here.
    void AddCategory(const TCategory& category);
    // Deletes the row (write transaction 1; the caller's when InTransaction) and the list entry.
    void DeleteCategory(int32_t idCategory, bool InTransaction);
    // The same for many, with one statement and one pass over the list (k of n cost k + n).
    void DeleteCategories(const std::vector<int32_t>& ids, bool InTransaction);

    // Clears and reads every row in index order; from the third category on, indexes are raised
    // to increase strictly (without stamping or marking anything modified).
    void Load();
    // Stores every category in one transaction 1 (unless InTransaction).
    void Store(bool InTransaction);

private:
    TDB* FDB;
    const TUserRights* FRights;
};

}  // namespace kivo
