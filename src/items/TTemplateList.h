#pragma once
// TTemplateList: the connected user's templates of one database (TemplateView).
//
// Ownership: owns its entries (OwningList); lookups search from the last entry. Errors:
// EDatabaseError from the SQL. Thread: the TDB's thread.

#include "items/OwningList.h"
#include "items/TTemplate.h"

namespace kivo {

class TDB;

class TTemplateList : public OwningList<TTemplate> {
public:
    explicit TTemplateList(TDB& db) : FDB(&db) {}
    TDB& DB() const { return *FDB; }

    // A new template; its Index is the count before it.
    TTemplate* AddNew();
    int IndexOfTemplate(int32_t ID) const;
    // The last template with exactly this name, or -1.
    int IndexOfTemplate(const QString& name) const;
    TTemplate* FindTemplate(int32_t ID) const;
    // Nothing for an empty name; the template with that name, else with AllowAdd a new one of that
    // name, else nothing.
    TTemplate* FindTemplate(const QString& name, bool AllowAdd);
    // Deletes the listed template's row and frees it, in write transaction 1 (started and
    // committed here unless InTransaction). Nothing for an ID not in the list.
    void DeleteTemplate(int32_t ID, bool InTransaction);

    // Clears, then reads every template.
    void LoadAll();
    // Clears, then reads the templates of one type in their order.
    void Load(TTemplateType templateType);
    // Writes every modified entry in one write transaction 1 (unless InTransaction).
    void Store(bool InTransaction);

private:
    TDB* FDB;
};

}  // namespace kivo
