#pragma once
// TDB: one connection to one Firebird database, the only door through which the rest of the
// system reads and writes. It owns a long-lived read transaction with a pool of 4 prepared read
// statements, two numbered write transactions (pools of 8 and 3 statements), and the two field
// ciphers that decipher every text column read and encipher every text parameter written.
//
// Descriptors (db/DatabaseDescriptor.h): a database on a server is reached over the network with the
// User_Name and Password of DBParams(); a local file is attached through the embedded engine only
// (never a server), as user SYSDBA with no password.
//
// Pools: statements are looked up by their exact (trimmed) SQL text, most recently used first. A
// read request never takes over a statement that is still open, and a write request never takes
// over a statement that a StatementHold still keeps: the pool grows instead (and shrinks back to
// its size when the transaction ends). Read statements (TSQL pointers) stay owned by the pool: a
// caller uses one only until it closes it. Write statements come as a StatementHold.
//
// Errors: EDatabaseError with the server's message and codes; TDB catches nothing except inside
// ExecSQLStrings with noShowError. A failing statement inside a caller's write transaction leaves
// that transaction open. Work is never thrown away silently: a script that needs every prepared
// statement freed (it drops views) is refused while a write transaction is open. Close() ends
// every transaction and the connection even when a step fails (the first failure is passed on)
// and forgets the server password; the destructor never throws. Passwords are wiped from memory
// when they are replaced or dropped. A failure that says the connection is gone (a server or
// database shut down, the network broken: db/LostConnection.h) gives the connection up at once
// (FirebirdConnection::abandon): every later call on it, rollbacks and Close too, fails or ends
// without waiting for a server that may never answer again. Thread: one TDB is used by one
// thread only.
//
// Preview: between StartPreview and EndPreview every read and write of the connection runs in one
// transaction of the engine that is never committed. Write transactions 1 and 2 become savepoints
// inside it (a commit releases its savepoint, a rollback returns to it), and the read transaction
// reads inside it too, so that a read sees what was written before it, committed or not. Ending the
// preview, closing the connection and destroying the TDB roll the whole of it back; no path of
// the preview commits it, and a statement that would end or start a transaction itself (COMMIT,
// ROLLBACK, SET TRANSACTION, a savepoint) is refused. Sequences (generators) are outside every
// transaction: a value drawn during a preview stays drawn.

#include "db/DatabaseDescriptor.h"
#include "db/FieldCipher.h"
#include "db/TSQL.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

class FirebirdConnection;
class FirebirdTransaction;

class TDB {
public:
    TDB();
    // Rolls back and closes whatever is open; never throws.
    virtual ~TDB();
    TDB(const TDB&) = delete;
    TDB& operator=(const TDB&) = delete;

    // Creates a new, empty database (dialect 3) and leaves it closed. Local: embedded engine, refuses
    // an existing file, and the file is private to its owner (mode 0600). Server: "host:path" with
    // the given login and password.
    static void CreateDatabase(const DatabaseDescriptor& descriptor, const QString& login = {},
                               const QString& password = {});
    // Drops a database that nobody is attached to: local files through the embedded engine (a
    // file that is no database, such as a half-made one, is simply removed), server databases as
    // `login`. Throws EKivoError / EDatabaseError when it cannot.
    static void DropDatabase(const DatabaseDescriptor& descriptor, const QString& login = {},
                             const QString& password = {});

    // Connection. Open clears the data password, resolves the descriptor (the name the client
    // library is handed, DatabaseDescriptor::forClient) and calls OpenDataBase.
    void Open(const DatabaseDescriptor& fileName);
    void Close();
    // Close without passing a failure on, for clean-up after a failure and for callers whose
    // outcome was decided before: the connection ends either way.
    void CloseQuietly() noexcept;
    bool Connected() const;
    // Whether the engine still answers on this connection: one round trip, false when it is not
    // attached or the connection is gone. Never throws.
    bool Responds() noexcept;
    // The resolved descriptor of the open database (empty while closed), and its text.
    const DatabaseDescriptor& Descriptor() const { return descriptor_; }
    QString DatabaseName() const { return descriptor_.text(); }
    // "User_Name=…" and "Password=…" lines used by the next connect (server databases only).
    QStringList& DBParams() { return dbParams_; }
    const QStringList& DBParams() const { return dbParams_; }
    // DBParams.ID, read lazily and cached.
    int32_t idDB();
    // The database file as the engine serving this connection names it (expanded) and that
    // engine's site (host) name, from the database information of the attachment.
    void AttachedFile(QString& site, QString& fileName);
    void setIdDB(int32_t id) { idDB_ = id; }

    // Field ciphers. An empty password clears both ciphers.
    void SetPassword(const QByteArray& password, TABSCryptoAlgorithm algorithm);
    const QByteArray& Password() const { return readPassword_; }
    TABSCryptoAlgorithm CryptoAlg() const { return readCryptoAlg_; }
    bool Enciphered() const { return readCrypto_ != nullptr; }
    void EncodeBuffer(uint8_t* buffer, int64_t size);
    void DecodeBuffer(uint8_t* buffer, int64_t size);

    // Reading, in the read transaction.
    TSQL* PrepareReadSQL(const QString& sqlText);
    TSQL* ExecReadSQL(const QString& sqlText);
    // Column 0 of the first row; with no row: 0, 0, "", "", 0.
    int32_t ReadFieldAsInteger(const QString& sqlText);
    int64_t ReadFieldAsInt64(const QString& sqlText);
    QString ReadFieldAsString(const QString& sqlText);
    QString ReadFieldAsUTF8String(const QString& sqlText);
    double ReadFieldAsDateTime(const QString& sqlText);
    // The same with `param` bound to parameter 0 as a 64-bit integer; with no row: -1, -1, 0.
    int32_t ReadFieldAsInteger(const QString& sqlText, int64_t param);
    int64_t ReadFieldAsInt64(const QString& sqlText, int64_t param);
    double ReadFieldAsDateTime(const QString& sqlText, int64_t param);

    // Writing, in write transaction idTR (1 or 2). Starting rolls back an active transaction first,
    // unless a TOwnTransaction holds it: starting, committing or rolling back a held transaction
    // is refused (EKivoError; an assertion in debug builds), since it would end the holder's work.
    // Every statement executed in a write transaction and every commit passes CheckWriteFault
    // (WriteFaults.h) first.
    void StartTransaction(int idTR);
    void CommitTransaction(int idTR);
    void RollbackTransaction(int idTR);
    bool InTransaction(int idTR);
    // A TOwnTransaction started write transaction idTR and holds it.
    bool TransactionHeld(int idTR) const { return (idTR == 1 || idTR == 2) && held_[idTR - 1]; }
    // A prepared write statement, held (never handed to anybody else) while the hold lives.
    [[nodiscard]] StatementHold PrepareWriteSQL(int idTR, const QString& sqlText);
    // Prepares and executes; without inTransaction in a transaction of its own.
    StatementHold ExecWriteSQL(int idTR, const QString& sqlText, bool inTransaction);
    // Runs a script (db/SqlScript.h): ';'-terminated statements, "SET TERM x ;" switches the
    // terminator, a "COMMIT" chunk commits and the next chunk starts a new transaction. Empty
    // chunks are skipped. A script that drops a table, view, procedure or trigger or alters a table
    // needs every prepared statement freed first (ReleaseStatements).
    void ExecSQLStrings(int idTR, const QString& sqlText, bool inTransaction, bool noShowError);
    // Frees every pooled statement and ends the read transaction, so that the definitions they
    // depend on may change. Refused (EKivoError, nothing freed) while a write transaction is
    // active or a write statement is held, since freeing them would throw that work away.
    void ReleaseStatements();
    // Executes one statement of a script as it stands (no parameters: colons stay in procedure
    // bodies) in write transaction idTR, starting it when it is not active and leaving it open.
    void ExecScriptStatement(int idTR, const QString& statement);
    // Runs sqlText once per entry of the comma-separated integer list, the value bound to every
    // parameter. Entries that are not integers are refused before anything runs.
    void ExecSQLBatch(int idTR, const QString& sqlText, const QString& sqlParams, bool inTransaction);

    // Starts a preview (see the top of this file). Refused (EKivoError) while a write
    // transaction is open or held, or a write statement is held, or a preview runs already.
    void StartPreview();
    // Rolls the preview back and returns to ordinary transactions; nothing when none runs.
    // Statements handed out during the preview are ended. Throws EDatabaseError when the
    // rollback fails (the preview has ended all the same; the engine drops what was never
    // committed).
    void EndPreview();
    bool InPreview() const { return preview_ != nullptr; }

    // Number of statements in the read pool (grows past 4 only while more are open) and in the
    // pool of write transaction idTR (grows past 8 or 3 only while more are held).
    int ReadPoolSize() const { return int(readPool_.size()); }
    int WritePoolSize(int idTR) const { return int(writePools_.at(size_t(idTR - 1)).size()); }
    // Statements executed on this connection so far, reads and writes: tests and benchmarks bound
    // the work of an operation with it.
    int64_t ExecutedStatements() const { return executedStatements_; }

protected:
    // Connects to DatabaseName(). TDatabase overrides it to add its checks.
    virtual void OpenDataBase();
    void CloseDataBase();

private:
    friend class TSQL;
    using Pool = std::vector<std::shared_ptr<TSQL>>;
    friend class TOwnTransaction;
    void holdTransaction(int idTR);
    void releaseTransaction(int idTR);
    // Refuses to end or restart a transaction a TOwnTransaction holds.
    void refuseIfHeld(int idTR, const char* what) const;
    // 1 or 2 for one of the write transactions, 0 for the read transaction.
    int writeTransactionId(const FirebirdTransaction& transaction) const;
    // A transaction of the engine with `parameters`, or during a preview one nested in the
    // preview's transaction (with the savepoint `savepoint`; none for the read transaction).
    std::unique_ptr<FirebirdTransaction> makeTransaction(std::vector<unsigned char> parameters,
                                                         const QByteArray& savepoint);
    FirebirdConnection& connection();
    FirebirdTransaction& writeTransaction(int idTR);
    // The pool statement for `sqlText`: one with that text that is free, else the least recently
    // used free one, else a new one; moved to the front and prepared. A read statement is free when
    // its result is not open, a write statement when nobody holds it.
    std::shared_ptr<TSQL> takeFromPool(Pool& pool, FirebirdTransaction& transaction, const QString& sqlText,
                                       bool write);
    // Back to the pool's size after a transaction ended: the least recently used free statements
    // beyond it are freed.
    void trimPool(Pool& pool, size_t size) noexcept;
    // Ends every statement and transaction: the read transaction is committed, write transactions
    // are rolled back. Statements still held outlive their pool but refuse every later use.
    void freePools();
    // The same without throwing, for the destructor and for clean-up after a failure.
    void discardPools() noexcept;
    // The ciphers TSQL's row, parameter and blob hooks use; null while the database is plain.
    FieldCipher* readCipher() const { return readCrypto_.get(); }
    FieldCipher* writeCipher() const { return writeCrypto_.get(); }

    std::unique_ptr<FirebirdConnection> connection_;
    DatabaseDescriptor descriptor_;
    QStringList dbParams_;
    int32_t idDB_ = 0;
    int64_t executedStatements_ = 0;

    // The transaction of a running preview; the read and write transactions nest in it. Declared
    // before them, so that it outlives them.
    std::unique_ptr<FirebirdTransaction> preview_;
    std::unique_ptr<FirebirdTransaction> readTransaction_;
    Pool readPool_;
    std::array<std::unique_ptr<FirebirdTransaction>, 2> writeTransactions_;
    std::array<bool, 2> held_{false, false};
    std::array<Pool, 2> writePools_;

    QByteArray readPassword_;
    QByteArray writePassword_;
    TABSCryptoAlgorithm readCryptoAlg_ = TABSCryptoAlgorithm::craRijndael_128;
    TABSCryptoAlgorithm writeCryptoAlg_ = TABSCryptoAlgorithm::craRijndael_128;
    std::unique_ptr<FieldCipher> readCrypto_;
    std::unique_ptr<FieldCipher> writeCrypto_;
};

}  // namespace kivo
