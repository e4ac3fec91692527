/*
 * Recomputes the reply and address data of all messages with a pool of threads that take folders
 * from one locked queue. The calling thread empties the address table, switches the indexes off,
 * fills the queue, starts the workers and then only shows progress until the count of running
 * workers is zero. Each worker opens its own connection and handles a folder in one transaction,
 * reading the messages in order and looking up parents in a map of those already read. Errors
 * travel back as exception pointers and are rethrown once the indexes are on again.
 */
#include "db/upgrade/MessageIndex.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/upgrade/MessageIndexEntry.h"
#include "shell/KivoError.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/SecretWipe.h"
#include "shell/Status.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kivo::upgrade {

namespace {

const char* const kIndexes[] = {"MESSAGES_IDX3", "MESSAGES_IDX4", "MESSAGEEMAILS_IDX1", "MESSAGEEMAILS_IDX2"};

// An inflated header block may be larger than the stored message says, but not without bound.
int64_t inflateLimit(int64_t messageSize) {
    // Eight times the message size, kept between 64 and 512 MiB: a 1 MiB message gets 64 MiB, one
    // of 20 MiB gets 160, one of 100 MiB gets 512.
    constexpr int64_t MiB = 1024 * 1024;
    return std::min<int64_t>(512 * MiB, std::max<int64_t>(64 * MiB, 8 * messageSize));
}

// What the workers share: the folders still to do, the count of messages done, and how they ended.
struct SharedWork {
    // Guards folders, running and failure. The done counter is atomic instead, as workers raise it
    // for each message while the calling thread reads it without the lock.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<int32_t> folders;
    std::atomic<int64_t> done{0};
    int running = 0;
    std::exception_ptr failure;

    // Returns false when the queue is empty and also once an error is recorded, which is how one
    // failure stops the other workers after their current folder.
    bool take(int32_t& folder) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (folders.empty() || failure)
            return false;
        folder = folders.front();
        folders.pop_front();
        return true;
    }
    // Has to be called exactly once for each increment of running, or the calling thread waits
    // forever. Only the first error is kept.
    void finished(std::exception_ptr error) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (error && !failure)
            failure = error;
        --running;
        changed.notify_all();
    }
};

// The connection a worker copies from the main one: descriptor, login lines, cipher key (wiped
// when the rebuild ends).
struct ConnectionCopy {
    ~ConnectionCopy() {
        wipe(parameters);
        wipe(key);
    }
    // RebuildMessageIndex fills these members by position, so their order must match the
    // initialiser there.
    QString database;
    QStringList parameters;
    QByteArray key;
    TABSCryptoAlgorithm algorithm;
    bool enciphered;
};

// The Message-IDs and thread IDs met so far in one folder, each with the first message that had it.
class FolderIndex {
public:
    // Tries In-Reply-To, then the references from last to first, then the thread, and gives 0 when
    // none leads to another message. With an unknown In-Reply-To and references a, b, of which b
    // belongs to message 7, the result is 7 and a is not looked up.
    int64_t parentOf(int64_t self, const TMessageIndexEntry& entry) const {
        int64_t parent = lookup(entry.inReplyTo, entry.messageId, self);
        for (auto reference = entry.references.crbegin(); parent <= 0 && reference != entry.references.crend();
             ++reference)
            parent = lookup(*reference, entry.messageId, self);
        if (parent <= 0 && !entry.threadId.isEmpty()) {
            const auto thread = threads_.constFind(entry.threadId);
            parent = thread == threads_.constEnd() || *thread == self ? 0 : *thread;
        }
        return std::max<int64_t>(parent, 0);
    }
    void add(int64_t id, const TMessageIndexEntry& entry) {
        // The first holder of an ID keeps it: if messages 5 and 9 carry the same Message-ID, a
        // reply read later gets parent 5.
        if (!entry.messageId.isEmpty() && !messageIds_.contains(entry.messageId))
            messageIds_.insert(entry.messageId, id);
        if (!entry.threadId.isEmpty() && !threads_.contains(entry.threadId))
            threads_.insert(entry.threadId, id);
    }

private:
    // -1 for anything that finds no other message.
    int64_t lookup(const QByteArray& text, const QByteArray& own, int64_t self) const {
        // A message that names its own Message-ID finds nothing, even if an earlier copy with the
        // same ID is in the map.
        if (text.isEmpty() || text == own)
            return -1;
        const auto found = messageIds_.constFind(text);
        return found == messageIds_.constEnd() || *found == self ? -1 : *found;
    }

    QHash<QByteArray, int64_t> messageIds_;
    QHash<QByteArray, int64_t> threads_;
};

void indexFolder(TDB& db, int32_t folder, std::atomic<int64_t>& done) {
    TOwnTransaction transaction(db, /*inCallerTransaction=*/false);
    StatementHold update =
        db.PrepareWriteSQL(1, "update Messages set idMessageStr=:P0,idThread=:P1,idParent=:P2 where idMessage=:P3");
    StatementHold insert =
        db.PrepareWriteSQL(1, "insert into MessageEmails (idUser,idMessage,Email,EmailType) values(:P0,:P1,:P2,:P3)");
    FolderIndex index;
    TSQL* messages = db.PrepareReadSQL(
        "select idMessage,Headers,idUser,MsgSize from Messages where idFolder=:P0 order by Created,idMessage");
    messages->SetInteger(0, folder);
    messages->ExecQuery();
    TSQLCloser closer(messages);
    for (; !messages->Eof(); messages->Next()) {
        const int64_t id = messages->AsInt64(0);
        const int64_t size = messages->IsNull(3) ? 0 : messages->AsInt64(3);
        // Headers that do not inflate yield an empty entry: the message is then stored with empty
        // IDs and parent 0, gets no address rows and still counts as done.
        const TMessageIndexEntry entry =
            IndexMessageHeaders(InflateColumn(messages->AsRawBytes(1), inflateLimit(size)));
        update->SetRawBytes(0, entry.messageId);
        update->SetRawBytes(1, entry.threadId);
        update->SetInt64(2, index.parentOf(id, entry));
        update->SetInt64(3, id);
        update->ExecQuery();
        // Added only after its own lookup, so a parent is always a message read earlier and chains
        // of parents cannot form a circle.
        index.add(id, entry);
        for (const auto& [address, kind] : entry.addresses) {
            insert->SetInteger(0, messages->AsInteger(2));
            insert->SetInt64(1, id);
            insert->SetUTF8String(2, address);
            insert->SetInteger(3, kind);
            insert->ExecQuery();
        }
        // Serves the progress display alone, so relaxed order is enough. It runs ahead of the
        // commit: messages of a folder that is rolled back stay counted.
        done.fetch_add(1, std::memory_order_relaxed);
    }
    transaction.commit();
}

// No exception may leave a thread function, as that would end the process; it is caught and handed
// to finished(). The connection lives inside the try block, so it is destroyed before the worker
// reports its end.
void work(const ConnectionCopy& copy, SharedWork& shared) {
    std::exception_ptr failure;
    try {
        TDB db;
        db.DBParams() = copy.parameters;
        db.Open(copy.database);
        if (copy.enciphered)
            db.SetPassword(copy.key, copy.algorithm);
        int32_t folder = 0;
        while (shared.take(folder))
            indexFolder(db, folder, shared.done);
        db.Close();
    } catch (...) {
        failure = std::current_exception();
    }
    shared.finished(failure);
}

void switchIndexes(TDB& db, bool active) {
    for (const char* index : kIndexes)
        db.ExecSQLStrings(1, QString("ALTER INDEX %1 %2").arg(index, active ? "ACTIVE" : "INACTIVE"),
                          /*inTransaction=*/false, /*noShowError=*/false);
}

}  // namespace

void RebuildMessageIndex(TDB& db, int workers) {
    const int64_t total = db.ReadFieldAsInt64("select count(idMessage) from Messages");
    if (total == 0)
        return;
    StatusText(GetLangStr(LangText::UpdatingMessageIndex));
    // The status takes int values, so a larger total is capped.
    StatusProgress(0, int(std::min<int64_t>(total, INT32_MAX)));
    InitMessageParsing();

    // Everything of the main connection is committed before the workers start: they see the new
    // columns, the switched-off indexes and the empty address table only then.
    db.ExecWriteSQL(1, "delete from MessageEmails", /*inTransaction=*/false);
    db.ReleaseStatements();
    switchIndexes(db, /*active=*/false);

    SharedWork shared;
    {
        TSQL* sql = db.ExecReadSQL("select distinct idFolder from Messages");
        TSQLCloser closer(sql);
        for (; !sql->Eof(); sql->Next())
            shared.folders.push_back(sql->AsInteger(0));
    }
    const ConnectionCopy copy{db.DatabaseName(), db.DBParams(), db.Password(), db.CryptoAlg(), db.Enciphered()};
    std::vector<std::thread> threads;
    std::exception_ptr failure;
    // A worker count of zero or less still starts one thread; with none the queue would stay
    // unprocessed.
    for (int i = 0; i < std::max(1, workers); ++i) {
        {
            const std::lock_guard<std::mutex> lock(shared.mutex);
            // Raised before the thread exists, so a quick worker cannot take the count below zero.
            // If the start fails, finished() takes it back and records the error, which also stops
            // the workers already started.
            ++shared.running;
        }
        try {
            threads.emplace_back(work, std::cref(copy), std::ref(shared));
        } catch (...) {
            shared.finished(std::current_exception());
            break;
        }
    }
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        while (shared.running > 0) {
            // Wakes when a worker ends or after half a second, whichever is first. The lock is
            // released while the status is shown, so workers are not held up in take().
            shared.changed.wait_for(lock, std::chrono::milliseconds(500));
            lock.unlock();
            StatusProgress(int(std::min<int64_t>(shared.done.load(), total)), int(std::min<int64_t>(total, INT32_MAX)));
            lock.lock();
        }
    }
    // A worker reports its end slightly before its thread returns, so the join is still needed;
    // destroying a joinable std::thread would end the process. After it, failure can be read
    // without the lock.
    for (std::thread& thread : threads)
        thread.join();
    if (!failure)
        failure = shared.failure;
    // Runs after a failure too. Firebird rebuilds an index when it is made active, and an error
    // from that is reported only if no earlier one exists.
    try {
        db.ReleaseStatements();
        switchIndexes(db, /*active=*/true);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace kivo::upgrade
