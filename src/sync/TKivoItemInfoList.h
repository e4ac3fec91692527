#pragma once
// TKivoItemInfoList: the ID, parent, change time (and for tasks and to-dos the reminder time) of
// every item of one kind in a database, without loading the items themselves. The attachments
// step looks up many IDs in it, so lookups go through an index built on first use.
//
// Ownership: owns its records. Errors: EDatabaseError from the database; EKivoError for a kind
// that has no ID column. Thread: the TDB's thread.

#include "items/ItemTypes.h"
#include "items/OwningList.h"

#include <QString>
#include <cstdint>
#include <unordered_map>

namespace kivo {

class TDB;

struct TKivoItemInfo {
    int64_t idItem = 0;
    int64_t idParent = 0;
    double LastChanged = 0;
    double ReminderTime = 0;
};

class TKivoItemInfoList : public OwningList<TKivoItemInfo> {
public:
    // Clears, then reads one record per row of the kind's edit view (with `fullTable`, its info
    // view, and for tasks and to-dos the reminder time too). `searchStr`, when not empty, is the
    // row condition; it is SQL and must be built by the program from parsed values only.
    void Load(TDB& db, TItemType itemType, const QString& searchStr, bool fullTable);
    // The position of the record of item `id`, or -1.
    int IndexOfItem(int64_t id) const;

    // Appends a record (the index follows).
    TKivoItemInfo* Add(TKivoItemInfo record) {
        indexBuilt_ = false;
        return OwningList<TKivoItemInfo>::Add(std::make_unique<TKivoItemInfo>(record));
    }
    void Clear() override;
    void Delete(int index) override;

private:
    mutable std::unordered_map<int64_t, int> index_;
    mutable bool indexBuilt_ = false;
};

}  // namespace kivo
