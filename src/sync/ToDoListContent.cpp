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

bool hasPartner(const TSyncInfoList& records, int64_t id, TSyncSide side) {
    int64_t partner = 0;
    return records.FindID(id, side, partner);
}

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
    const TSyncInfoList& lists = run_.records(SyncCode::ToDoLists);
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
            // A partner in another list there that has no partner here yet (it is copied in this
            // run): the to-do cannot move into it before the deletion, so the list stays for now.
            if (!deleted)
                if (const std::optional<int64_t> listThere = liveListOf(there, record->id(there));
                    listThere && !hasPartner(lists, *listThere, there))
                    return true;
        } else {
            const std::optional<double> deleted = trashedAt(there, toDo.id);
            if (!deleted || toDo.changed > *deleted)
                return true;
        }
    }
    return false;
}

std::optional<int64_t> ToDoListContent::liveListOf(TSyncSide side, int64_t idToDo) {
    TSQL* query =
        run_.db(side).PrepareReadSQL(QStringLiteral("select idList from ToDoEditView where Status=0 and idToDo=:P0"));
    TSQLCloser closer(query);
    query->SetInt64(0, idToDo);
    query->ExecQuery();
    if (query->Eof())
        return std::nullopt;
    return query->AsInt64(0);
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
        const std::optional<int64_t> partnerList = liveListOf(there, partner);
        if (!partnerList || *partnerList == listThere)
            continue;
        int64_t listHere = 0;
        if (!lists.FindID(*partnerList, there, listHere) || listHere == idList)
            continue;
        StatementHold move =
            run_.db(side).PrepareWriteSQL(1, QStringLiteral("update ToDoEditView set idList=:P0 where idToDo=:P1"));
        move->SetInt64(0, listHere);
        move->SetInt64(1, toDo.id);
        move->ExecQuery();
    }
}

}  // namespace kivo
