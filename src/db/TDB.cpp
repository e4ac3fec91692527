/*
 * Runs the reads and writes of one Firebird connection through pools of prepared statements, each
 * pool tied to a transaction object that is made on first use. A request passes through
 * PrepareReadSQL or PrepareWriteSQL to takeFromPool, which reuses, rewrites or adds a statement
 * and moves it to the front. Ending a write transaction closes its pooled statements first and
 * trims the pool afterwards. Closing empties the pools and transactions before it detaches, first
 * in a way that reports failures and then in one that cannot throw. While preview_ is set,
 * makeTransaction nests new transactions in it, so the ordinary ones must be gone before a preview
 * starts and again when it ends.
 */
#include "db/TDB.h"

#include "db/FirebirdClient.h"
#include "db/OwnTransaction.h"
#include "db/SqlScript.h"
#include "db/WriteFaults.h"
#include "shell/SecretWipe.h"

#include <errno.h>
#include <ibase.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cassert>
#include <cstring>

namespace kivo {

namespace {

// Starting sizes, not limits: takeFromPool adds a statement when none is free. The write sizes are
// indexed by idTR - 1, and trimPool cuts back to them after a commit or rollback.
constexpr int kReadPoolSize = 4;
constexpr int kWritePoolSizes[2] = {8, 3};

std::vector<unsigned char> readTransactionParameters() {
    return {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
}

// With no_rec_version and wait, a read in a write transaction that meets another transaction's
// uncommitted row waits for that transaction to end instead of taking the older committed version.
std::vector<unsigned char> writeTransactionParameters() {
    return {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_no_rec_version, isc_tpb_wait};
}

// A preview writes like a write transaction and reads like the read transaction: the latest
// committed version of other connections' rows, without waiting for them.
std::vector<unsigned char> previewTransactionParameters() {
    return {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
}

// The first line with the name wins. Only the first "=" separates and the value is not trimmed, so
// "Password=a=b " yields "a=b " with its blank. A missing name yields an empty value.
QByteArray paramValue(const QStringList& lines, const QString& name) {
    for (const QString& line : lines) {
        const int eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).toUtf8();
    }
    return {};
}

// A script that drops or changes a table, view, procedure or trigger cannot run while prepared
// statements depend on the object.
bool changesDefinitions(const QString& sqlText) {
    // The words are matched anywhere in the text, inside a comment or literal too; such a match
    // leads to the same release of statements as a real change.
    static const QRegularExpression change("\\b(DROP\\s+(VIEW|TABLE|PROCEDURE|TRIGGER)|ALTER\\s+TABLE)\\b",
                                           QRegularExpression::CaseInsensitiveOption);
    return change.match(sqlText).hasMatch();
}

// Parses the comma-separated ID list of a batch; refuses anything that is not a 64-bit integer.
std::vector<int64_t> parseIdList(const QString& list) {
    // Order and duplicates are kept and blank entries skipped: "3, ,5,3" gives 3, 5, 3. One bad
    // entry throws, so the caller gets no partial list.
    std::vector<int64_t> ids;
    for (const QString& entry : list.split(',')) {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty())
            continue;
        bool ok = false;
        const int64_t id = trimmed.toLongLong(&ok);
        if (!ok)
            throw EKivoError(QString("'%1' is not a valid integer value").arg(trimmed));
        ids.push_back(id);
    }
    return ids;
}

}  // namespace

TDB::TDB() : connection_(std::make_unique<FirebirdConnection>()) {}

TDB::~TDB() {
    CloseQuietly();
    discardPools();
    connection_->detachQuietly();
    SetPassword({}, TABSCryptoAlgorithm::craRijndael_128);
}

// --- connection ----------------------------------------------------------------------------------

void TDB::CreateDatabase(const DatabaseDescriptor& descriptor, const QString& login, const QString& password) {
    const QString& name = descriptor.text();
    if (descriptor.isLocal()) {
        const QFileInfo info(name);
        if (info.exists())
            throw EKivoError(QString("The file %1 already exists.").arg(name));
        if (!info.absoluteDir().exists())
            throw EKivoError(QString("The folder %1 does not exist.").arg(info.absolutePath()));
    }
    const fb::Login user = fb::LoginFor(descriptor, login, password);
    FirebirdConnection::create(name, user.name, user.password, descriptor.isLocal());
}

void TDB::DropDatabase(const DatabaseDescriptor& descriptor, const QString& login, const QString& password) {
    const QString& name = descriptor.text();
    FirebirdConnection connection;
    try {
        const fb::Login user = fb::LoginFor(descriptor, login, password);
        connection.attach(name, user.name, user.password, descriptor.isLocal());
    } catch (const EDatabaseError&) {
        // A local file that the engine does not take for a database (one whose making stopped
        // early) is simply removed; anything else is passed on.
        if (descriptor.isServer() || !QFileInfo::exists(name) || !QFile::remove(name))
            throw;
        return;
    }
    connection.dropDatabase();
}

void TDB::Open(const DatabaseDescriptor& fileName) {
    SetPassword({}, TABSCryptoAlgorithm::craRijndael_128);
    // Set before OpenDataBase, which reads the name and the kind of database from descriptor_, not
    // from an argument.
    descriptor_ = fileName.forClient();
    OpenDataBase();
}

void TDB::OpenDataBase() {
    // CloseDataBase and not Close: Close would also clear the descriptor that Open has just set
    // and remove the Password line that the attach below needs.
    if (connection_->attached())
        CloseDataBase();
    // Zero means not read yet; an ID cached from the previous database must not answer for this
    // one.
    idDB_ = 0;
    const bool server = descriptor_.isServer();
    if (!server && !QFileInfo::exists(descriptor_.text())) {
        // Said the way the engine says it, so that callers recognise it by the same codes.
        throw EDatabaseError(QString::fromLocal8Bit(std::strerror(ENOENT)), {isc_io_error, isc_io_open_err}, 0, ENOENT);
    }
    connection_->attach(descriptor_.text(), paramValue(dbParams_, "User_Name"),
                        server ? paramValue(dbParams_, "Password") : QByteArray(), !server);
}

void TDB::Close() {
    // Whatever fails below, the database ends up closed and the secrets forgotten; the first
    // failure is passed on afterwards.
    std::exception_ptr failure;
    if (connection_->attached()) {
        // For a local file that has vanished the graceful close is skipped, and the quiet release
        // below does the whole work.
        if (descriptor_.isServer() || QFileInfo::exists(descriptor_.text())) {
            try {
                CloseDataBase();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // The file vanished, or the graceful close failed: release what is left.
        discardPools();
        connection_->detachQuietly();
    }
    descriptor_ = DatabaseDescriptor();
    idDB_ = 0;
    SetPassword({}, TABSCryptoAlgorithm::craRijndael_128);
    // The server password is needed only to connect.
    for (qsizetype i = dbParams_.size() - 1; i >= 0; --i) {
        if (dbParams_[i].trimmed().startsWith("Password=", Qt::CaseInsensitive)) {
            wipe(dbParams_[i]);
            dbParams_.removeAt(i);
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TDB::CloseQuietly() noexcept {
    try {
        Close();
    } catch (...) {
        // Close has released everything; the failure is not this caller's to report.
    }
}

void TDB::CloseDataBase() {
    // freePools ends the transactions directly and does not ask refuseIfHeld, so a flag left set
    // here would make StartTransaction refuse on the next connection.
    held_ = {false, false};
    std::exception_ptr failure;
    // Runs a step and keeps only the first exception, so that a failure in freePools does not stop
    // the detach, and a later failure does not replace the earlier one.
    const auto attempt = [&failure](auto&& step) {
        try {
            step();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    attempt([this] { freePools(); });
    discardPools();
    attempt([this] { connection_->detach(); });
    connection_->detachQuietly();
    if (failure)
        std::rethrow_exception(failure);
}

bool TDB::Connected() const {
    return connection_->attached();
}

bool TDB::Responds() noexcept {
    // An abandoned connection is answered without a ping, which might wait for a server that no
    // longer replies.
    if (connection_->abandoned())
        return false;
    try {
        connection_->ping();
        return true;
    } catch (...) {
        return false;
    }
}

FirebirdConnection& TDB::connection() {
    if (!connection_->attached())
        throw EDatabaseError("Database not connected");
    return *connection_;
}

namespace {

// Drops every statement of a pool; one that a StatementHold still keeps stays alive for its
// holder but refuses every later use.
void emptyPool(std::vector<std::shared_ptr<TSQL>>& pool, void (*orphan)(TSQL&)) noexcept {
    for (auto& sql : pool)
        orphan(*sql);
    pool.clear();
}

}  // namespace

// Statements go before the transaction they run in, and the preview goes last because the others
// may be nested in it. A failure is remembered while the remaining steps still run, and the first
// one is thrown at the end, when the pools are empty and the transaction pointers null. Callers
// must therefore not keep a reference to a transaction across this call.
void TDB::freePools() {
    std::exception_ptr failure;
    emptyPool(readPool_, [](TSQL& sql) { sql.orphan(); });
    if (readTransaction_ && readTransaction_->active()) {
        try {
            readTransaction_->commit();
        } catch (...) {
            failure = std::current_exception();
            readTransaction_->rollbackQuietly();
        }
    }
    readTransaction_.reset();
    for (int i = 0; i < 2; ++i) {
        emptyPool(writePools_[i], [](TSQL& sql) { sql.orphan(); });
        if (writeTransactions_[i] && writeTransactions_[i]->active()) {
            try {
                writeTransactions_[i]->rollback();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        writeTransactions_[i].reset();
    }
    if (preview_) {
        // A preview is never committed, whatever ends it.
        try {
            preview_->rollback();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        preview_.reset();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Nothing is committed here, not even the read transaction. A second call finds empty pools and
// null pointers and does nothing, so it can follow freePools whether or not that threw.
void TDB::discardPools() noexcept {
    held_ = {false, false};
    emptyPool(readPool_, [](TSQL& sql) { sql.orphan(); });
    readTransaction_.reset();  // rolls back quietly
    for (int i = 0; i < 2; ++i) {
        emptyPool(writePools_[i], [](TSQL& sql) { sql.orphan(); });
        writeTransactions_[i].reset();
    }
    preview_.reset();  // after the transactions nested in it; rolls back quietly
}

std::unique_ptr<FirebirdTransaction> TDB::makeTransaction(std::vector<unsigned char> parameters,
                                                          const QByteArray& savepoint) {
    // During a preview the engine parameters are ignored, since the preview's transaction already
    // has its own. An empty savepoint name marks the read transaction.
    if (preview_)
        return std::make_unique<FirebirdTransaction>(*preview_, savepoint);
    return std::make_unique<FirebirdTransaction>(connection(), std::move(parameters));
}

void TDB::StartPreview() {
    if (preview_)
        throw EKivoError("A preview is running already on this connection.");
    // All refusals come before freePools, which would roll back the open write work they protect.
    for (int i = 0; i < 2; ++i) {
        if (held_[i] || (writeTransactions_[i] && writeTransactions_[i]->active()))
            throw EKivoError(QString("A preview cannot start while write transaction %1 is open.").arg(i + 1));
        for (const auto& sql : writePools_[i])
            if (sql->Held())
                throw EKivoError("A preview cannot start while a write statement is held.");
    }
    FirebirdConnection& conn = connection();
    // The ordinary transactions end here (the read transaction has only read); they are made
    // again inside the preview when next needed.
    freePools();
    // Kept in a local until start has succeeded. If start throws, preview_ stays null, InPreview
    // stays false and later calls make ordinary transactions.
    auto preview = std::make_unique<FirebirdTransaction>(conn, previewTransactionParameters());
    preview->start();
    preview_ = std::move(preview);
}

void TDB::EndPreview() {
    // Moving the pointer out clears preview_ at once: discardPools then cannot destroy the preview
    // before its rollback is reported, and InPreview is false even if that rollback throws.
    if (!preview_)
        return;
    // The transactions nested in the preview go first, quietly; the preview's own rollback reports.
    std::unique_ptr<FirebirdTransaction> preview = std::move(preview_);
    discardPools();
    preview->rollback();
}

int32_t TDB::idDB() {
    // Zero also stands for a missing row, and in that case the query runs again on the next call.
    if (idDB_ == 0)
        idDB_ = ReadFieldAsInteger("select ID from DBParams");
    return idDB_;
}

void TDB::AttachedFile(QString& site, QString& fileName) {
    site.clear();
    fileName.clear();
    const unsigned char items[] = {isc_info_db_id, isc_info_end};
    unsigned char buffer[2048] = {};
    FirebirdConnection& conn = connection();
    const ConnectionInUse use(conn);
    fb::checked([&](fb::Status* s) { conn.attachment()->getInfo(s, sizeof items, items, sizeof buffer, buffer); });
    // isc_info_db_id, 2-byte length, count, then counted strings: the file, then the site.
    if (buffer[0] != isc_info_db_id)
        return;
    // The length is stored low byte first, and end limits the parse to the bytes really in the
    // buffer. For the file "/a.db" and the site "h" the length is 9 (1 count, 1 + 5, 1 + 1), so
    // end is 12: the file takes offsets 5 to 9 and the site offset 11.
    const size_t length = size_t(buffer[1]) | (size_t(buffer[2]) << 8);
    const size_t end = std::min(sizeof buffer, size_t(3) + length);
    size_t p = 3;
    if (p >= end)
        return;
    const int count = buffer[p++];
    QString values[2];
    for (int i = 0; i < count && i < 2 && p < end; ++i) {
        const size_t n = buffer[p++];
        // A string that would run past the end stops the parse. Both results are still empty then,
        // because they are assigned only after the loop.
        if (p + n > end)
            return;
        values[i] = QString::fromLocal8Bit(reinterpret_cast<const char*>(buffer + p), int(n));
        p += n;
    }
    fileName = values[0];
    site = values[1];
}

// --- ciphers -------------------------------------------------------------------------------------

void TDB::SetPassword(const QByteArray& password, TABSCryptoAlgorithm algorithm) {
    // The read and write sides are always set together here, which is why Password, CryptoAlg and
    // Enciphered may look at the read side alone. With an empty password both ciphers stay null,
    // and EncodeBuffer and DecodeBuffer leave their buffers unchanged.
    readCrypto_.reset();
    writeCrypto_.reset();
    if (!password.isEmpty()) {
        readCrypto_ = InitCryptoAlg(algorithm, password);
        writeCrypto_ = InitCryptoAlg(algorithm, password);
    }
    wipe(readPassword_);
    wipe(writePassword_);
    readPassword_ = password;
    writePassword_ = password;
    readCryptoAlg_ = writeCryptoAlg_ = algorithm;
}

void TDB::EncodeBuffer(uint8_t* buffer, int64_t size) {
    if (writeCrypto_ && size > 0)
        writeCrypto_->encode(buffer, size);
}

void TDB::DecodeBuffer(uint8_t* buffer, int64_t size) {
    if (readCrypto_ && size > 0)
        readCrypto_->decode(buffer, size);
}

// --- reading -------------------------------------------------------------------------------------

TSQL* TDB::PrepareReadSQL(const QString& sqlText) {
    connection();  // refuses a closed connection
    // The transaction object and its first statements are made together, and each statement is
    // bound to that object. Both stay until freePools or discardPools drops them.
    if (!readTransaction_) {
        readTransaction_ = makeTransaction(readTransactionParameters(), {});
        for (int i = 0; i < kReadPoolSize; ++i)
            readPool_.push_back(std::shared_ptr<TSQL>(new TSQL(*this, *readTransaction_)));
    }
    if (!readTransaction_->active())
        readTransaction_->start();

    // The pool keeps ownership, so the plain pointer stays valid after the temporary shared_ptr is
    // gone. A read statement counts as free until it is executed, so a caller binds and executes
    // it before preparing another.
    return takeFromPool(readPool_, *readTransaction_, sqlText, /*write=*/false).get();
}

std::shared_ptr<TSQL> TDB::takeFromPool(Pool& pool, FirebirdTransaction& transaction, const QString& sqlText,
                                        bool write) {
    // A read statement is busy while its result is open; a write statement while it is held,
    // whether or not it has been executed yet.
    const auto isFree = [write](const TSQL& sql) { return write ? !sql.Held() : !sql.Open(); };
    // Only the blanks at the ends are ignored; a difference in case or inner spacing makes another
    // statement.
    const QString wanted = sqlText.trimmed();
    int chosen = -1;
    for (int i = int(pool.size()) - 1; i >= 0; --i) {
        if (isFree(*pool[i]) && pool[i]->SQLText().trimmed() == wanted) {
            chosen = i;
            break;
        }
    }
    if (chosen < 0) {
        // No free statement has this text, so the free one nearest the back, the least recently
        // used, gets the new text. With A open in the pool A, B, C, D, a request for X rewrites D
        // and leaves X, A, B, C.
        for (int i = int(pool.size()) - 1; i >= 0; --i) {
            if (isFree(*pool[i])) {
                chosen = i;
                break;
            }
        }
        if (chosen < 0) {
            // Every statement is in use: grow rather than pull one out from under its user.
            pool.push_back(std::shared_ptr<TSQL>(new TSQL(*this, transaction)));
            chosen = int(pool.size()) - 1;
        }
        pool[chosen]->SetSQLText(sqlText);
    }
    // The move leaves a null slot that is erased at once, since isFree dereferences every entry it
    // visits. The statement is back in the pool before Prepare runs, so a failing Prepare does not
    // lose it.
    std::shared_ptr<TSQL> sql = std::move(pool[chosen]);
    pool.erase(pool.begin() + chosen);
    pool.insert(pool.begin(), sql);
    sql->Prepare();
    return sql;
}

void TDB::trimPool(Pool& pool, size_t size) noexcept {
    // Walks from the back down to index size and leaves the first size entries alone. With 10
    // statements and size 8 it looks at indexes 9 and 8; one that is held or open stays, and the
    // pool remains larger until a later trim.
    for (size_t i = pool.size(); i > size && i-- > 0;) {
        if (!pool[i]->Held() && !pool[i]->Open())
            pool.erase(pool.begin() + std::ptrdiff_t(i));
    }
}

TSQL* TDB::ExecReadSQL(const QString& sqlText) {
    TSQL* sql = PrepareReadSQL(sqlText);
    sql->ExecQuery();
    return sql;
}

namespace {

// The closer is made before the query runs, so the statement is closed on an exception too, and
// the value is read before the closer ends. Taking the type of noRow from the reader gives both
// branches one type.
template <typename Reader>
auto readFirst(TSQL* sql, Reader reader, decltype(reader(sql)) noRow) {
    TSQLCloser closer(sql);
    sql->ExecQuery();
    return sql->Eof() ? noRow : reader(sql);
}

}  // namespace

int32_t TDB::ReadFieldAsInteger(const QString& sqlText) {
    return readFirst(
        PrepareReadSQL(sqlText), [](TSQL* s) { return s->AsInteger(0); }, 0);
}

int64_t TDB::ReadFieldAsInt64(const QString& sqlText) {
    return readFirst(
        PrepareReadSQL(sqlText), [](TSQL* s) { return s->AsInt64(0); }, int64_t(0));
}

QString TDB::ReadFieldAsString(const QString& sqlText) {
    return readFirst(
        PrepareReadSQL(sqlText), [](TSQL* s) { return s->AsString(0); }, QString());
}

QString TDB::ReadFieldAsUTF8String(const QString& sqlText) {
    return readFirst(
        PrepareReadSQL(sqlText), [](TSQL* s) { return s->AsUTF8String(0); }, QString());
}

double TDB::ReadFieldAsDateTime(const QString& sqlText) {
    return readFirst(
        PrepareReadSQL(sqlText), [](TSQL* s) { return s->AsDateTime(0); }, 0.0);
}

// The parameter is bound between preparing and executing, with no other request to the pool in
// between that could take the statement over.
int32_t TDB::ReadFieldAsInteger(const QString& sqlText, int64_t param) {
    TSQL* sql = PrepareReadSQL(sqlText);
    sql->SetInt64(0, param);
    return readFirst(
        sql, [](TSQL* s) { return s->AsInteger(0); }, -1);
}

int64_t TDB::ReadFieldAsInt64(const QString& sqlText, int64_t param) {
    TSQL* sql = PrepareReadSQL(sqlText);
    sql->SetInt64(0, param);
    return readFirst(
        sql, [](TSQL* s) { return s->AsInt64(0); }, int64_t(-1));
}

double TDB::ReadFieldAsDateTime(const QString& sqlText, int64_t param) {
    TSQL* sql = PrepareReadSQL(sqlText);
    sql->SetInt64(0, param);
    return readFirst(
        sql, [](TSQL* s) { return s->AsDateTime(0); }, 0.0);
}

// --- writing -------------------------------------------------------------------------------------

FirebirdTransaction& TDB::writeTransaction(int idTR) {
    if (idTR != 1 && idTR != 2)
        throw EKivoError(QString("There is no write transaction %1").arg(idTR));
    // Checks the number for the callers that index by idTR - 1 afterwards. The transaction is made
    // here but not started, and the savepoint name, such as KIVO_PREVIEW_1, matters only during a
    // preview.
    auto& transaction = writeTransactions_[idTR - 1];
    if (!transaction) {
        transaction = makeTransaction(writeTransactionParameters(), "KIVO_PREVIEW_" + QByteArray::number(idTR));
        for (int i = 0; i < kWritePoolSizes[idTR - 1]; ++i)
            writePools_[idTR - 1].push_back(std::shared_ptr<TSQL>(new TSQL(*this, *transaction)));
    }
    return *transaction;
}

// The word in what completes the message: "committed" gives "Write transaction 1 is held by a
// running operation and cannot be committed here." Numbers other than 1 and 2 are never held and
// pass through.
void TDB::refuseIfHeld(int idTR, const char* what) const {
    if (!TransactionHeld(idTR))
        return;
    // A programming error: the holder's earlier writes would be lost or committed half-way.
    assert(!"a held write transaction was started, committed or rolled back by someone else");
    throw EKivoError(QStringLiteral("Write transaction %1 is held by a running operation and cannot be %2 here.")
                         .arg(idTR)
                         .arg(QString::fromLatin1(what)));
}

// Only sets the flag; it neither starts nor checks the transaction. While it is set,
// StartTransaction, CommitTransaction and RollbackTransaction refuse this number.
void TDB::holdTransaction(int idTR) {
    if (idTR == 1 || idTR == 2)
        held_[idTR - 1] = true;
}

void TDB::releaseTransaction(int idTR) {
    if (idTR == 1 || idTR == 2)
        held_[idTR - 1] = false;
}

// Compares addresses, not contents, so the preview's own transaction yields 0 just as the read
// transaction does.
int TDB::writeTransactionId(const FirebirdTransaction& transaction) const {
    for (int i = 0; i < 2; ++i)
        if (writeTransactions_[i].get() == &transaction)
            return i + 1;
    return 0;
}

void TDB::StartTransaction(int idTR) {
    refuseIfHeld(idTR, "started");
    FirebirdTransaction& transaction = writeTransaction(idTR);
    // Uncommitted work of an active transaction is discarded here. The reference stays valid,
    // because RollbackTransaction ends the transaction but keeps the object.
    if (transaction.active())
        RollbackTransaction(idTR);
    transaction.start();
}

void TDB::CommitTransaction(int idTR) {
    refuseIfHeld(idTR, "committed");
    // A number that does not exist or a transaction never used is no error here, unlike in
    // StartTransaction, which throws for a wrong number.
    if ((idTR != 1 && idTR != 2) || !writeTransactions_[idTR - 1])
        return;
    // Results still open are closed before their transaction ends. Holders keep their statements,
    // but not an open result.
    for (auto& sql : writePools_[idTR - 1])
        sql->Close();
    // Comes before the commit, so a fault raised here leaves the transaction active and the caller
    // can still roll it back.
    if (writeTransactions_[idTR - 1]->active())
        CheckWriteFault(*this, idTR, TWriteStep::Commit);
    writeTransactions_[idTR - 1]->commit();
    trimPool(writePools_[idTR - 1], size_t(kWritePoolSizes[idTR - 1]));
}

void TDB::RollbackTransaction(int idTR) {
    refuseIfHeld(idTR, "rolled back");
    if ((idTR != 1 && idTR != 2) || !writeTransactions_[idTR - 1])
        return;
    for (auto& sql : writePools_[idTR - 1])
        sql->Close();
    writeTransactions_[idTR - 1]->rollback();
    trimPool(writePools_[idTR - 1], size_t(kWritePoolSizes[idTR - 1]));
}

// Asking makes the transaction object and its pool when they do not exist yet, and throws for a
// number other than 1 or 2.
bool TDB::InTransaction(int idTR) {
    return writeTransaction(idTR).active();
}

StatementHold TDB::PrepareWriteSQL(int idTR, const QString& sqlText) {
    // Has to come first: it checks idTR before the pool is indexed and fills that pool on first
    // use.
    FirebirdTransaction& transaction = writeTransaction(idTR);
    return StatementHold(takeFromPool(writePools_[idTR - 1], transaction, sqlText, /*write=*/true));
}

StatementHold TDB::ExecWriteSQL(int idTR, const QString& sqlText, bool inTransaction) {
    // Declared before the statement, so on an exception the hold is destroyed first and the
    // transaction guard after it.
    TOwnTransaction transaction(*this, inTransaction, idTR);
    StatementHold sql = PrepareWriteSQL(idTR, sqlText);
    sql->ExecQuery();
    transaction.commit();
    return sql;
}

void TDB::ReleaseStatements() {
    // Prepared statements hold dependencies on the objects they name, so every one of them must
    // go, and with them the transactions: refuse rather than roll back anybody's work.
    for (int i = 1; i <= 2; ++i) {
        if (writeTransactions_[i - 1] && writeTransactions_[i - 1]->active())
            throw EKivoError(QString("A script that changes the definition of a table or view cannot run while write "
                                     "transaction %1 is open: commit or roll it back first.")
                                 .arg(i));
    }
    for (const Pool& pool : writePools_) {
        for (const auto& sql : pool) {
            if (sql->Held())
                throw EKivoError(
                    "A script that changes the definition of a table or view cannot run while a write statement is "
                    "held.");
        }
    }
    freePools();
}

void TDB::ExecScriptStatement(int idTR, const QString& statement) {
    FirebirdTransaction& transaction = writeTransaction(idTR);
    if (!transaction.active())
        transaction.start();
    // A statement of its own: one of the pool might be held by a caller.
    TSQL work(*this, transaction);
    // Switched off before the text is set, so that colons in a procedure body are not taken for
    // parameters.
    work.SetParamCheck(false);
    work.SetSQLText(statement);
    work.ExecQuery();
    work.Close();
}

void TDB::ExecSQLStrings(int idTR, const QString& sqlText, bool inTransaction, bool noShowError) {
    // Must come before the reference below is taken: ReleaseStatements destroys the transaction
    // objects, and writeTransaction then makes a new one.
    if (changesDefinitions(sqlText))
        ReleaseStatements();
    FirebirdTransaction& transaction = writeTransaction(idTR);
    if (!inTransaction)
        StartTransaction(idTR);

    TSQL work(*this, transaction);
    // One colon anywhere in the script, even in a literal, turns parameters off for all its
    // statements.
    if (sqlText.contains(':'))
        work.SetParamCheck(false);
    for (const QString& statement : SplitSqlScript(sqlText)) {
        try {
            // Needed after a COMMIT chunk. In "A; COMMIT; B" the commit ends the transaction that
            // ran A, and B starts the next one. With inTransaction that commit also covers the
            // caller's earlier work, and the transaction of B is left open for the caller.
            if (!transaction.active())
                transaction.start();
            if (IsCommitStatement(statement)) {
                CommitTransaction(idTR);
                continue;
            }
            work.SetSQLText(statement);
            work.ExecQuery();
            work.Close();
        } catch (const EKivoError&) {
            // With noShowError the failed statement is skipped and the loop goes on with the next
            // one; the effects of earlier statements stay.
            if (!noShowError)
                throw;
        }
    }
    if (!inTransaction)
        CommitTransaction(idTR);
}

void TDB::ExecSQLBatch(int idTR, const QString& sqlText, const QString& sqlParams, bool inTransaction) {
    // Parsed before the transaction guard exists, so a bad entry throws while nothing has been
    // started or written.
    const std::vector<int64_t> ids = parseIdList(sqlParams);
    TOwnTransaction transaction(*this, inTransaction, idTR);
    StatementHold sql = PrepareWriteSQL(idTR, sqlText);
    // The statement is prepared once and run for each ID: the list "4,9" with two parameters binds
    // 4 to both, runs, then binds 9 to both and runs again. An ID listed twice runs twice, and an
    // empty list runs nothing.
    for (int64_t id : ids) {
        for (int p = 0; p < sql->ParamCount(); ++p)
            sql->SetInt64(p, id);
        sql->ExecQuery();
    }
    transaction.commit();
}

}  // namespace kivo
