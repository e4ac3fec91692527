/*
 * Fills the list with one select per Load and finds records by ID through a hash map from ID to
 * position. The first lookup on a non-empty list builds the map; Load, Clear, Delete and the
 * header's Add mark it stale, so the next lookup rebuilds it.
 */
#include "sync/TKivoItemInfoList.h"

#include "db/TDB.h"
#include "shell/KivoError.h"

namespace kivo {

void TKivoItemInfoList::Clear() {
    OwningList<TKivoItemInfo>::Clear();
    index_.clear();
    indexBuilt_ = false;
}

void TKivoItemInfoList::Delete(int index) {
    OwningList<TKivoItemInfo>::Delete(index);
    index_.clear();
    indexBuilt_ = false;
}

void TKivoItemInfoList::Load(TDB& db, TItemType itemType, const QString& searchStr, bool fullTable) {
    // Runs before the kind is checked, so the list is left empty when the exception below is
    // thrown.
    Clear();
    const TItemKindInfo& info = ItemKindInfo(itemType);
    const QString view = fullTable ? info.InfoView : (info.EditView.isEmpty() ? info.InfoView : info.EditView);
    if (info.IdColumn.isEmpty() || view.isEmpty())
        throw EKivoError(QStringLiteral("Items of kind %1 have no item information.").arg(ItemTypeName(itemType)));
    const bool withReminder = fullTable && (itemType == itTask || itemType == itToDo);
    QString extra;
    if (withReminder)
        extra += QStringLiteral(",ShowTime");
    if (!info.ParentColumn.isEmpty())
        extra += QStringLiteral(",") + info.ParentColumn;
    QString sqlText = QStringLiteral("select %1,LastChanged%2 from %3").arg(info.IdColumn, extra, view);
    if (!searchStr.isEmpty())
        sqlText += QStringLiteral(" where ") + searchStr;

    TSQL* sql = db.ExecReadSQL(sqlText);
    TSQLCloser closer(sql);
    const int columns = sql->FieldCount();
    while (!sql->Eof()) {
        TKivoItemInfo record;
        record.idItem = sql->AsInt64(0);
        record.LastChanged = sql->IsNull(1) ? 0 : sql->AsDateTime(1);
        if (withReminder && !sql->IsNull(2))
            record.ReminderTime = sql->AsDateTime(2);
        // The parent, when selected, is the last column. With reminder and parent there are 4
        // columns and the parent is column 3; with the parent alone there are 3 and it is column
        // 2. Three columns with a reminder mean column 2 is ShowTime, so idParent stays 0.
        if (columns > 2 && !(withReminder && columns == 3) && !sql->IsNull(columns - 1))
            record.idParent = sql->AsInt64(columns - 1);
        Add(record);
        sql->Next();
    }
}

int TKivoItemInfoList::IndexOfItem(int64_t id) const {
    if (Empty())
        return -1;
    if (!indexBuilt_) {
        // Add only resets the flag, so entries from before it can still be here.
        index_.clear();
        index_.reserve(size_t(Count()));
        // Later records win, like a search from the last record to the first.
        for (int i = 0; i < Count(); ++i)
            index_[Get(i)->idItem] = i;
        indexBuilt_ = true;
    }
    auto it = index_.find(id);
    return it == index_.end() ? -1 : it->second;
}

}  // namespace kivo
