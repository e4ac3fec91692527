#include "sync/Tombstones.h"

#include "db/TDB.h"
#include "db/TSQL.h"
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
    StatementHold insert = db.PrepareWriteSQL(
        1, QStringLiteral("insert into SyncInfoView (SyncType,idDevice,idDatabase,idRecord,Hash,idLocalRecord,"
                          "LastChanged,IDStr) values(%1,%2,:P0,0,0,:P1,:P2,'')")
               .arg(int(stKivo))
               .arg(kOwnDeletions));
    for (const auto& [id, at] : deleted) {
        remove->SetInteger(0, code);
        remove->SetInt64(1, id);
        remove->ExecQuery();
        insert->SetInteger(0, code);
        insert->SetInt64(1, id);
        insert->SetDateTime(2, at);
        insert->ExecQuery();
    }
}

}  // namespace kivo
