/*
 * Reads and rewrites deletion notes as ordinary sync record rows, told apart by their partner ID,
 * with the record code held in the idDatabase column. The loader and the writer filter on the same
 * three values, so a change to one has to be made in the other as well.
 */
#include "sync/Tombstones.h"

#include "db/TDB.h"
#include "db/TSQL.h"
#include "sync/SyncRecordRow.h"
#include "sync/SyncTypes.h"

namespace kivo {

namespace {
constexpr int kOwnDeletions = 0;  // the partner the rows are kept under
}

std::unordered_map<int64_t, double> LoadTombstones(TDB& db, int code) {
    std::unordered_map<int64_t, double> out;
    TSQL* query = db.PrepareReadSQL(QStringLiteral("select idLocalRecord,LastChanged from SyncInfoView where "
                                                   "SyncType=%1 and idDevice=%2 and idDatabase=:P0")
                                        .arg(int(stKivo))
                                        .arg(kOwnDeletions));
    TSQLCloser closer(query);
    query->SetInteger(0, code);
    query->ExecQuery();
    // A row without a time loads as 0 rather than being dropped, so the caller still learns that
    // the element was deleted.
    for (; !query->Eof(); query->Next())
        out[query->AsInt64(0)] = query->IsNull(1) ? 0 : query->AsDateTime(1);
    return out;
}

void WriteTombstones(TDB& db, int code, const std::vector<std::pair<int64_t, double>>& deleted) {
    if (deleted.empty())
        return;
    StatementHold remove = db.PrepareWriteSQL(1, QStringLiteral("delete from SyncInfoView where SyncType=%1 and "
                                                                "idDevice=%2 and idDatabase=:P0 and idLocalRecord=:P1")
                                                     .arg(int(stKivo))
                                                     .arg(kOwnDeletions));
    StatementHold insert = db.PrepareWriteSQL(1, SyncRecordRow().InsertSQL());
    // Deleting before inserting leaves one row per element. If `deleted` names ID 42 twice, the
    // second pass removes the row the first one wrote, and the last time given wins.
    for (const auto& [id, at] : deleted) {
        remove->SetInteger(0, code);
        remove->SetInt64(1, id);
        remove->ExecQuery();
        TSyncRecordRow row{.syncType = int32_t(stKivo),
                           .idDevice = kOwnDeletions,
                           .idDatabase = code,
                           .idLocalRecord = id,
                           .lastChanged = at};
        SyncRecordRow().Write(row, *insert, RowStatement::Insert);
        insert->ExecQuery();
    }
}

}  // namespace kivo
