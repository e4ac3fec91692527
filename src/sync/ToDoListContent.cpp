#include "sync/ToDoListContent.h"

#include "db/TDB.h"
#include "db/TSQL.h"
#include "sync/MergeRule.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"

#include <algorithm>
#include <vector>

namespace kivo {

namespace {

// Later than a time by the database's resolution.
constexpr double kOneTick = 1.0 / (86400.0 * 10000.0);

struct ListToDo {
    int64_t id;
    double changed;  // its change time, or when it was taken out of the trash if that is later
    int64_t readAccess;
};

std::vector<ListToDo> liveToDos(TDB& db, int64_t idList) {
    std::vector<ListToDo> out;
    TSQL* query = db.PrepareReadSQL(
        QStringLiteral("select idToDo,LastChanged,Deleted,ReadAccess from ToDoEditView where Status=0 and idList=:P0"));
    TSQLCloser closer(query);
    query->SetInt64(0, idList);
    query->ExecQuery();
    for (; !query->Eof(); query->Next()) {
        double changed = query->IsNull(1) ? 0 : query->AsDateTime(1);
        if (!query->IsNull(2))
            changed = std::max(changed, query->AsDateTime(2) + kOneTick);
        out.push_back({query->AsInt64(0), changed, query->AsInt64(3)});
    }
    return out;
}

}  // namespace

bool ToDoListContent::holdsKeptContent(TSyncSide side, int64_t idList) {
    const TSyncSide there = otherSide(side);
    const TSyncInfoList& records = run_.records(SyncCode::ToDos);
    for (const ListToDo& toDo : liveToDos(run_.db(side), idList)) {
        if (!run_.exportable(toDo.readAccess))
            return true;  // left alone by the run
        // As the to-dos step will decide about it: a partner that went to the trash along with the
        // list there takes the to-do with it unless the to-do changed since the last run, or after
        // that deletion; a to-do without a partner stays unless the other side deleted it later
        // than it changed.
        if (const TSyncInfo* record = records.FindSyncInfo(toDo.id, side)) {
            const std::optional<double> deleted = trashedAt(there, record->id(there));
            if (deleted && (toDo.changed > *deleted || ChangedSince(toDo.changed, record->RecordTime())))
                return true;
        } else {
            const std::optional<double> deleted = trashedAt(there, toDo.id);
            if (!deleted || toDo.changed > *deleted)
                return true;
        }
    }
    return false;
}

std::optional<double> ToDoListContent::trashedAt(TSyncSide side, int64_t idToDo) {
    auto& trash = trash_[sideIndex(side)];
    if (!trash) {
        trash.emplace();
        TSQL* query = run_.db(side).PrepareReadSQL(
            QStringLiteral("select idToDo,Deleted from ToDoEditView where Status<>0 and Deleted is not null"));
        TSQLCloser closer(query);
        query->ExecQuery();
        for (; !query->Eof(); query->Next())
            (*trash)[query->AsInt64(0)] = query->AsDateTime(1);
    }
    if (auto it = trash->find(idToDo); it != trash->end())
        return it->second;
    return std::nullopt;
}

void ToDoListContent::moveOutMovedContent(TSyncSide side, int64_t idList) {
    const TSyncSide there = otherSide(side);
    const TSyncInfoList& records = run_.records(SyncCode::ToDos);
    const TSyncInfoList& lists = run_.records(SyncCode::ToDoLists);
    int64_t listThere = 0;
    lists.FindID(idList, side, listThere);
    for (const ListToDo& toDo : liveToDos(run_.db(side), idList)) {
        int64_t partner = 0;
        if (!records.FindID(toDo.id, side, partner))
            continue;
        TSQL* query = run_.db(there).PrepareReadSQL(
            QStringLiteral("select idList from ToDoEditView where Status=0 and idToDo=:P0"));
        TSQLCloser closer(query);
        query->SetInt64(0, partner);
        query->ExecQuery();
        if (query->Eof() || query->AsInt64(0) == listThere)
            continue;
        int64_t listHere = 0;
        if (!lists.FindID(query->AsInt64(0), there, listHere) || listHere == idList)
            continue;
        StatementHold move =
            run_.db(side).PrepareWriteSQL(1, QStringLiteral("update ToDoEditView set idList=:P0 where idToDo=:P1"));
        move->SetInt64(0, listHere);
        move->SetInt64(1, toDo.id);
        move->ExecQuery();
    }
}

}  // namespace kivo
