#include "items/TThreadParamList.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/PerUserRowStore.h"

namespace kivo {

TThreadParam* TThreadParamList::AddNew() {
    return Add(std::make_unique<TThreadParam>(this));
}

int TThreadParamList::IndexOfParam(int32_t ID) const {
    return LastIndexWhere([ID](const TThreadParam& param) { return param.idThreadParam() == ID; });
}

TThreadParam* TThreadParamList::FindParam(int32_t ID) const {
    return FindLast([ID](const TThreadParam& param) { return param.idThreadParam() == ID; });
}

void TThreadParamList::DeleteParam(int32_t ID, bool InTransaction) {
    const int index = IndexOfParam(ID);
    if (index < 0)
        return;
    DeletePerUserRow(*FDB, TThreadParam::DeclaredRow(), ID, InTransaction, Get(index)->DescribeForError());
    Delete(index);
}

void TThreadParamList::LoadAll() {
    Clear();
    ReadPerUserRows(*FDB, TThreadParam::DeclaredRow(), QStringLiteral("ThreadView"), QStringLiteral("where SyncType>0"),
                    {}, [this](const TSQL& query) { AddNew()->LoadFromQuery(query); });
}

void TThreadParamList::Load(int32_t ID) {
    Clear();
    ReadPerUserRows(
        *FDB, TThreadParam::DeclaredRow(), QStringLiteral("ThreadView"), QStringLiteral("where idThread=:P0"),
        [ID](TSQL& query) { query.SetInteger(0, ID); }, [this](const TSQL& query) { AddNew()->LoadFromQuery(query); });
}

void TThreadParamList::Store(bool InTransaction) {
    if (Empty())
        return;
    TOwnTransaction transaction(*FDB, InTransaction);
    for (int i = 0; i < Count(); ++i)
        Get(i)->Store(/*InTransaction=*/true);
    transaction.commit();
}

}  // namespace kivo
