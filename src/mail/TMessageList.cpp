/*
 * Fills a message list from the database with one select per load, and offers two lookups that
 * query by a stored text identifier without needing a list. Both loads pass through loadWhere,
 * which first empties the rows and the recorded problems, so neither carries over from an earlier
 * load.
 */
#include "mail/TMessageList.h"

#include "db/TDB.h"
#include "db/TSQL.h"

namespace kivo {

TMessageList::TMessageList(TDB& db, const TUserRights& rights) : TKivoItemList(db, rights, itMessage) {
    SetRow(TMessage::DeclaredRow());
}

TKivoItem* TMessageList::AddNew() {
    return Add(std::make_unique<TMessage>(*this));
}

void TMessageList::loadWhere(const QString& column, int32_t value) {
    Clear();
    // The column name becomes part of the SQL text and comes only from the literals in the two
    // callers below; the value is bound as a parameter.
    TSQL* query =
        DB().PrepareReadSQL(QStringLiteral("select %1 from %2 where %3=:P0").arg(LoadFields(), LoadTable, column));
    TSQLCloser closer(query);
    query->SetInteger(0, value);
    query->ExecQuery();
    LoadFromQuery(*query);
}

void TMessageList::LoadByFolder(int32_t idFolder) {
    loadWhere(QStringLiteral("idFolder"), idFolder);
}

void TMessageList::LoadByAccount(int32_t idAccount) {
    loadWhere(QStringLiteral("idAccount"), idAccount);
}

void TMessageList::TellProblem(const TMessage& message, const QString& text) {
    // Recorded before the callback runs, so a handler that reads Problems() already finds it. The
    // handler gets a reference into the vector, which a later problem or Clear() can invalidate.
    FProblems.push_back({message.idItem(), text});
    if (OnProblem)
        OnProblem(FProblems.back());
}

void TMessageList::Clear() {
    TKivoItemList::Clear();
    FProblems.clear();
}

namespace {

// The first ID the query gives with `value` as its text parameter, enciphered as the stored
// column is in an encrypted database (a select's parameters are otherwise passed as they are).
int64_t firstMessage(TDB& db, const QString& sql, const QByteArray& value, int32_t idFolder, int64_t exceptID) {
    if (value.trimmed().isEmpty())
        return 0;
    if (value.size() > 255)
        return -1;  // longer than the column: no stored identifier is that text
    TSQL* query = db.PrepareReadSQL(sql);
    TSQLCloser closer(query);
    // The enciphering below works in place; writing to this copy detaches it, so the caller's
    // bytes stay as they are.
    QByteArray parameter = value;
    if (db.Enciphered())
        db.EncodeBuffer(reinterpret_cast<uint8_t*>(parameter.data()), parameter.size());
    query->SetRawBytes(0, parameter);
    query->SetInteger(1, idFolder);
    // Only the thread statement has a third parameter; for GetidMessage the exceptID of 0 is never
    // bound.
    if (query->ParamCount() > 2)
        query->SetInt64(2, exceptID);
    query->ExecQuery();
    return query->Eof() ? -1 : query->AsInt64(0);
}

}  // namespace

int64_t GetidMessage(TDB& db, const QByteArray& value, int32_t idFolder) {
    return firstMessage(db,
                        QStringLiteral("select idMessage from MessageView where idMessageStr=:P0 and idFolder=:P1 "
                                       "order by Created,idMessage"),
                        value, idFolder, 0);
}

int64_t GetidMessageThread(TDB& db, const QByteArray& value, int32_t idFolder, int64_t exceptID) {
    return firstMessage(db,
                        QStringLiteral("select idMessage from MessageView where idThread=:P0 and idFolder=:P1 "
                                       "and idMessage<>:P2 order by Created,idMessage"),
                        value, idFolder, exceptID);
}

}  // namespace kivo
