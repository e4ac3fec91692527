#pragma once
// TMessageList: the messages of one database that a caller loads, by folder or by account, and
// stores. Each row is a TMessage (mail/TMessage.h); the list is read from "MessageView" (the
// connected user's messages) with the kind's load columns.
//
// Columns: the message's row declaration (TMessage::DeclaredRow) gives the load columns and every
// statement that writes a message.
//
// Problems: a message that cannot be read (a damaged compressed column, a source that is not MIME)
// is told through OnProblem with a language text that names the message, and kept in Problems()
// until the list is cleared; nothing is thrown for it.
//
// Lookups (GetidMessage, GetidMessageThread) compare the enciphered form in an encrypted
// database: their text parameter is enciphered as the stored column is.
//
// Ownership: the list owns its messages. Thread: the TDB's thread. Errors: database failures
// propagate as EDatabaseError.

#include "items/TKivoItemList.h"
#include "mail/TMessage.h"

#include <QByteArray>
#include <functional>

namespace kivo {

struct TMessageProblem {
    int64_t idMessage = 0;
    QString Text;  // names the message and says what could not be read
};

class TMessageList : public TKivoItemList {
public:
    TMessageList(TDB& db, const TUserRights& rights);

    TKivoItem* AddNew() override;
    TMessage* Get(int index) const { return static_cast<TMessage*>(TKivoItemList::Get(index)); }
    TMessage* FindMessage(int64_t ID) const { return static_cast<TMessage*>(FindItem(ID)); }

    // Clears the list, then loads the messages of one folder, or of one account.
    void LoadByFolder(int32_t idFolder);
    void LoadByAccount(int32_t idAccount);

    std::function<void(const TMessageProblem&)> OnProblem;
    const std::vector<TMessageProblem>& Problems() const { return FProblems; }
    void TellProblem(const TMessage& message, const QString& text);
    void Clear() override;

private:
    void loadWhere(const QString& column, int32_t value);

    std::vector<TMessageProblem> FProblems;
};

// The earliest message (by Created, then ID) of folder `idFolder` whose Message-ID is `value`;
// 0 without a query when `value` is blank, -1 when there is none.
int64_t GetidMessage(TDB& db, const QByteArray& value, int32_t idFolder);
// The same for the thread ID, leaving out the message `exceptID`.
int64_t GetidMessageThread(TDB& db, const QByteArray& value, int32_t idFolder, int64_t exceptID = 0);

}  // namespace kivo
