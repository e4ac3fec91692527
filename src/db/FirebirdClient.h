#pragma once
// A thin owner layer over the Firebird OO API (libfbclient): the process-wide master interface,
// conversion of a failed status into EDatabaseError, the one way every handle is ended
// (finishOrRelease), and owning wrappers for an attachment and a transaction. Only TDB, TSQL and
// the service-manager code use it.
//
// Ownership: a wrapper owns its Firebird handle and ends it on destruction without throwing.
// Thread: the master interface is process-wide and thread-safe; a connection and its transactions
// belong to one thread.

#include "db/DatabaseDescriptor.h"
#include "db/DatabaseError.h"

#include <firebird/Interface.h>
#include <sys/types.h>
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace kivo {

namespace fb {

Firebird::IMaster* master();
Firebird::IUtil* util();

// Sets up the environment of the embedded engine once: a non-root user gets a lock folder of
// its own (FIREBIRD_LOCK), see PrivateLockFolder. Throws EKivoError, on every call, when that
// folder cannot be used safely.
void prepareEmbeddedEngine();

// The user a connection to `descriptor` attaches as: a local file through the embedded engine as
// SYSDBA without a password (the embedded engine checks none), a server database as `login` with
// `password`.
struct Login {
    QByteArray name;
    QByteArray password;
};
Login LoginFor(const DatabaseDescriptor& descriptor, const QString& login, const QString& password);

// The lock folder of user `uid` below `base`: `base` and `base`/firebird, each created with mode
// 0700 when missing. Refuses (EKivoError naming the folder) a folder that is a symbolic link or
// not a folder, that belongs to another user, or that others may write to: the engine changes
// the modes of what it finds there, so a folder planted by someone else must never be used.
QString PrivateLockFolder(const QString& base, uid_t uid);

// Keeps files created in one scope private to their owner (umask 077), whatever the process's
// umask: the engine creates database files in the calling process when it runs embedded. The
// umask is process-wide; other threads creating files meanwhile get private files too.
class PrivateFileMode {
public:
    PrivateFileMode();
    ~PrivateFileMode();
    PrivateFileMode(const PrivateFileMode&) = delete;
    PrivateFileMode& operator=(const PrivateFileMode&) = delete;

private:
    mode_t previous_;
};

// The Firebird way of checking a call: each API call takes one of these and throws on failure.
using Status = Firebird::ThrowStatusWrapper;

// Turns the exception of a failed call into our error type with the server's message and codes.
// A failure that says the connection is gone abandons the connection in use first (see
// ConnectionInUse).
[[noreturn]] void rethrow(const Firebird::FbException& error);
// The same for a status filled without throwing.
[[noreturn]] void rethrow(Firebird::IStatus* status);
// What a quiet clean-up does with its failed status: only the abandoning above.
void noteFailure(Firebird::IStatus* status) noexcept;

// Runs one API call with a fresh status, turning a failure into EDatabaseError.
template <typename Call>
auto checked(Call&& call) {
    Status status(master()->getStatus());
    struct Disposer {
        Status& s;
        ~Disposer() { s.dispose(); }
    } disposer{status};
    try {
        return call(&status);
    } catch (const Firebird::FbException& e) {
        rethrow(e);
    }
}

// Ends a handle with `finish` (close, free, detach, rollback: a call that releases the handle
// when it succeeds). When it fails the handle is released all the same, so no handle is ever
// leaked, and the failure is passed on as EDatabaseError. `handle` is null afterwards either way.
// `finish` is called as finish(handle, status).
template <typename Handle, typename Finish>
void finishOrRelease(Handle*& handle, Finish&& finish) {
    if (!handle)
        return;
    Handle* h = std::exchange(handle, nullptr);
    try {
        checked([&](Status* s) { finish(h, s); });
    } catch (...) {
        h->release();
        throw;
    }
}

// The same for clean-up that must not throw (destructors, unwinding after another error): a
// failure is dropped after the handle has been released.
template <typename Handle, typename Finish>
void finishOrReleaseQuietly(Handle*& handle, Finish&& finish) noexcept {
    if (!handle)
        return;
    Handle* h = std::exchange(handle, nullptr);
    Firebird::CheckStatusWrapper status(master()->getStatus());
    try {
        finish(h, &status);
    } catch (...) {
        // A check wrapper does not throw; nothing else can.
    }
    if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
        noteFailure(&status);
        h->release();
    }
    status.dispose();
}

// The usual ends of a handle, for finishOrRelease.
inline constexpr auto closeHandle = [](auto* handle, auto* status) { handle->close(status); };
inline constexpr auto freeHandle = [](auto* handle, auto* status) { handle->free(status); };
inline constexpr auto detachHandle = [](auto* handle, auto* status) { handle->detach(status); };
inline constexpr auto rollbackHandle = [](auto* handle, auto* status) { handle->rollback(status); };

// Builds a database, service or transaction parameter block. The buffer is wiped before it is
// freed: it may hold a password.
class ParameterBlock {
public:
    explicit ParameterBlock(unsigned kind);
    ~ParameterBlock();
    ParameterBlock(const ParameterBlock&) = delete;
    ParameterBlock& operator=(const ParameterBlock&) = delete;
    void addTag(unsigned char tag);
    void addString(unsigned char tag, const QByteArray& value);
    void addInt(unsigned char tag, int value);
    const unsigned char* buffer();
    unsigned length();

private:
    Firebird::IXpbBuilder* builder_;
};

}  // namespace fb

// One attachment to one database. Owns the IAttachment; detaches (or drops) when told, ends it
// quietly on destruction.
class FirebirdConnection;

// While one lives, the calls of this thread go to `connection`: a failure among them that says the
// connection is gone (db/LostConnection.h) abandons it (FirebirdConnection::abandon) before the
// failure is passed on, so that no clean-up after it waits for a server that stopped answering.
// Every wrapper method that calls the client library opens one. Scopes nest.
class ConnectionInUse {
public:
    explicit ConnectionInUse(FirebirdConnection& connection) noexcept;
    ~ConnectionInUse();
    ConnectionInUse(const ConnectionInUse&) = delete;
    ConnectionInUse& operator=(const ConnectionInUse&) = delete;

private:
    FirebirdConnection* previous_;
};

class FirebirdConnection {
public:
    FirebirdConnection() = default;
    ~FirebirdConnection();
    FirebirdConnection(const FirebirdConnection&) = delete;
    FirebirdConnection& operator=(const FirebirdConnection&) = delete;

    // `embedded` forces the embedded engine so that a local path can never reach a server. A
    // server connection needs a login: an empty one is refused, never replaced by SYSDBA.
    void attach(const QString& databaseName, const QByteArray& userName, const QByteArray& password, bool embedded);
    // Creates a new database (dialect 3). A local file is private to its owner (mode 0600),
    // whatever the process's umask.
    static void create(const QString& databaseName, const QByteArray& userName, const QByteArray& password,
                       bool embedded);
    void detach();
    // Ends the attachment without throwing (the handle is released when the detach fails).
    void detachQuietly() noexcept;
    // Drops the attached database.
    void dropDatabase();
    bool attached() const { return attachment_ != nullptr; }
    // One round trip to the engine; throws when the attachment no longer works.
    void ping();
    Firebird::IAttachment* attachment() const { return attachment_; }
    // Gives a server connection up after the engine said it is gone: its client side is closed at
    // once (fb_cancel_abort), nothing is sent on it any more, and every later call on it fails
    // without waiting. A server that shut a database down may stop reading a connection without
    // closing it, and the rollback or detach that usually follows would wait for its answer
    // forever. What the connection had not committed is lost with it, as the server drops it.
    // A connection of the embedded engine is left as it is: nothing there can stop answering.
    void abandon() noexcept;
    bool abandoned() const { return abandoned_; }

private:
    Firebird::IAttachment* attachment_ = nullptr;
    bool embedded_ = false;
    bool abandoned_ = false;
};

// One transaction with a fixed parameter block; start, commit and roll back explicitly.
//
// A nested transaction lives inside another one (its carrier, which must outlive it) instead of
// being a transaction of the engine: start sets the savepoint `savepoint`, commit releases it and
// rollback rolls the carrier back to it, so that nothing it does ever ends the carrier. A nested
// transaction without a savepoint name only follows the carrier (a read transaction: starting,
// committing and rolling it back change nothing in the database). Its handle is the carrier's.
class FirebirdTransaction {
public:
    FirebirdTransaction(FirebirdConnection& connection, std::vector<unsigned char> parameters);
    FirebirdTransaction(FirebirdTransaction& carrier, QByteArray savepoint);
    // Rolls back an active transaction, without throwing.
    ~FirebirdTransaction();
    FirebirdTransaction(const FirebirdTransaction&) = delete;
    FirebirdTransaction& operator=(const FirebirdTransaction&) = delete;

    bool active() const { return carrier_ ? nestedActive_ && carrier_->active() : transaction_ != nullptr; }
    void start();
    // On failure the transaction stays active, so that the caller can still roll it back.
    void commit();
    // Afterwards the transaction is inactive, also when the rollback failed (which throws).
    void rollback();
    // Rolls back without throwing.
    void rollbackQuietly() noexcept;
    Firebird::ITransaction* handle() const { return carrier_ ? carrier_->handle() : transaction_; }
    FirebirdConnection& connection() const { return connection_; }

private:
    // Runs `statement` + the savepoint's name + `after` in the carrier (the savepoint statements).
    void executeInCarrier(const char* statement, const char* after = "");

    FirebirdConnection& connection_;
    std::vector<unsigned char> parameters_;
    Firebird::ITransaction* transaction_ = nullptr;
    FirebirdTransaction* carrier_ = nullptr;
    QByteArray savepoint_;
    bool nestedActive_ = false;
};

}  // namespace kivo
