#include "items/TThreadParamList.h"

#include "db/DatabaseError.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"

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
    TOwnTransaction transaction(*FDB, InTransaction);
    StatementHold statement = FDB->PrepareWriteSQL(1, TThreadParam::DeclaredRow().DeleteSQL());
    statement->SetInteger(0, ID);
    try {
        statement->ExecQuery();
    } catch (const EDatabaseError& error) {
        throw error.withMessage(error.message() + QStringLiteral("\n") + Get(index)->DescribeForError());
    }
    transaction.commit();
    Delete(index);
}

void TThreadParamList::loadWhere(const QString& filter, int64_t param, bool bind) {
    Clear();
    TSQL* query = FDB->PrepareReadSQL(QStringLiteral("select ") + TThreadParam::DeclaredRow().SelectList() +
                                      QStringLiteral(" from ThreadView where ") + filter);
    TSQLCloser closer(query);
    if (bind)
        query->SetInt64(0, param);
    query->ExecQuery();
    for (; !query->Eof(); query->Next())
        AddNew()->LoadFromQuery(*query);
}

void TThreadParamList::LoadAll() {
    loadWhere(QStringLiteral("SyncType>0"), 0, /*bind=*/false);
}

void TThreadParamList::Load(int32_t ID) {
    loadWhere(QStringLiteral("idThread=:P0"), ID, /*bind=*/true);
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
