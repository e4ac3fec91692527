#pragma once
// TThreadParamList: the connected user's thread parameters of one database (ThreadView).
//
// Ownership: owns its entries (OwningList); lookups search from the last entry. Errors:
// EDatabaseError from the SQL. Thread: the TDB's thread.

#include "items/OwningList.h"
#include "items/TThreadParam.h"

namespace kivo {

class TDB;

class TThreadParamList : public OwningList<TThreadParam> {
public:
    explicit TThreadParamList(TDB& db) : FDB(&db) {}
    TDB& DB() const { return *FDB; }

    TThreadParam* AddNew();
    int IndexOfParam(int32_t ID) const;
    TThreadParam* FindParam(int32_t ID) const;
    // Deletes the row of the listed parameter and frees it: in write transaction 1, started and
    // committed here unless InTransaction (a deletion must not wait for a later commit that a
    // restart of the transaction would throw away). Nothing for an ID not in the list.
    void DeleteParam(int32_t ID, bool InTransaction);

    // Clears, then reads the thread parameters of a service kind (SyncType > 0).
    void LoadAll();
    // Clears, then reads the one with this ID.
    void Load(int32_t ID);
    // Writes every modified entry in one write transaction 1 (unless InTransaction).
    void Store(bool InTransaction);

private:
    TDB* FDB;
};

}  // namespace kivo
