#pragma once
// A thin owner layer over the Firebird OO API (libfbclient): the process-wide master interface,
// conversion of a failed status into EDatabaseError, and owning wrappers for an attachment and a
// transaction. Only TDB, TSQL and the service-manager code use it.
//
// Thread: the master interface is process-wide and thread-safe; a connection and its transactions
// belong to one thread.

#include "db/DatabaseError.h"

#include <firebird/Interface.h>
#include <QByteArray>
#include <QString>
#include <vector>

namespace kivo {

namespace fb {

Firebird::IMaster* master();
Firebird::IUtil* util();

// Sets up the environment of the embedded engine once (lock folder for non-root users).
void prepareEmbeddedEngine();

// The Firebird way of checking a call: each API call takes one of these and throws on failure.
using Status = Firebird::ThrowStatusWrapper;

// Turns the exception of a failed call into our error type with the server's message.
[[noreturn]] void rethrow(const Firebird::FbException& error);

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

// Builds a database or transaction parameter block.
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

// One attachment to one database. Owns the IAttachment; detaches (or drops) when told, releases
// on destruction.
class FirebirdConnection {
public:
    FirebirdConnection() = default;
    ~FirebirdConnection();
    FirebirdConnection(const FirebirdConnection&) = delete;
    FirebirdConnection& operator=(const FirebirdConnection&) = delete;

    // `embedded` forces the embedded engine so that a local path can never reach a server.
    void attach(const QString& databaseName, const QByteArray& userName, const QByteArray& password, bool embedded);
    static void create(const QString& databaseName, const QByteArray& userName, const QByteArray& password,
                       bool embedded);
    void detach();
    // Drops the attached database (used to clean up a failed create).
    void dropDatabase();
    bool attached() const { return attachment_ != nullptr; }
    Firebird::IAttachment* attachment() const { return attachment_; }

private:
    Firebird::IAttachment* attachment_ = nullptr;
};

// One transaction with a fixed parameter block; start, commit and roll back explicitly.
class FirebirdTransaction {
public:
    FirebirdTransaction(FirebirdConnection& connection, std::vector<unsigned char> parameters);
    ~FirebirdTransaction();
    FirebirdTransaction(const FirebirdTransaction&) = delete;
    FirebirdTransaction& operator=(const FirebirdTransaction&) = delete;

    bool active() const { return transaction_ != nullptr; }
    void start();
    void commit();
    void rollback();
    Firebird::ITransaction* handle() const { return transaction_; }
    FirebirdConnection& connection() const { return connection_; }

private:
    FirebirdConnection& connection_;
    std::vector<unsigned char> parameters_;
    Firebird::ITransaction* transaction_ = nullptr;
};

}  // namespace kivo
