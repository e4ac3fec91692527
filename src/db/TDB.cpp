#include "db/TDB.h"

#include "db/FirebirdClient.h"

#include <ibase.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kivo {

namespace {

constexpr int kReadPoolSize = 4;
constexpr int kWritePoolSizes[2] = {8, 3};

std::vector<unsigned char> readTransactionParameters() {
    return {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
}

std::vector<unsigned char> writeTransactionParameters() {
    return {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_no_rec_version, isc_tpb_wait};
}

QByteArray paramValue(const QStringList& lines, const QString& name) {
    for (const QString& line : lines) {
        const int eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).toUtf8();
    }
    return {};
}

bool isCommitChunk(const QString& chunk) {
    static const QRegularExpression commit("^COMMIT(\\s+WORK)?$", QRegularExpression::CaseInsensitiveOption);
    return commit.match(chunk).hasMatch();
}

// Parses the comma-separated ID list of a batch; refuses anything that is not a 64-bit integer.
std::vector<int64_t> parseIdList(const QString& list) {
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
    try {
        Close();
    } catch (...) {
        // The connection is released below in any case.
    }
    freePools();
}

// --- descriptors -------------------------------------------------------------------------------

QString TDB::ExtractServerName(const QString& descriptor) {
    const int colon = descriptor.indexOf(':');
    // 1-based position above 2: "C:\x" (drive letter) and "a:b" are local paths.
    return colon + 1 > 2 ? descriptor.left(colon) : QString();
}

QString TDB::ExtractDBFileName(const QString& descriptor) {
    const int colon = descriptor.indexOf(':');
    return colon + 1 > 2 ? descriptor.mid(colon + 1) : descriptor;
}

QString TDB::GetIBFileName(const QString& fileName) {
    // There are no mapped network drives here; a UNC path names a server whose share is taken to be
    // a drive letter: \\srv\C\data\x.kivo becomes srv:C:\data\x.kivo.
    if (fileName.startsWith("\\\\")) {
        const int hostEnd = fileName.indexOf('\\', 2);
        if (hostEnd > 2 && hostEnd + 1 < fileName.size())
            return fileName.mid(2, hostEnd - 2) + ":" + fileName.at(hostEnd + 1) + ":" + fileName.mid(hostEnd + 2);
    }
    return fileName;
}

// --- connection ----------------------------------------------------------------------------------

void TDB::CreateDatabase(const QString& descriptor, const QString& login, const QString& password) {
    const bool server = IsServerDescriptor(descriptor);
    if (!server) {
        const QFileInfo info(descriptor);
        if (info.exists())
            throw EKivoError(QString("The file %1 already exists.").arg(descriptor));
        if (!info.absoluteDir().exists())
            throw EKivoError(QString("The folder %1 does not exist.").arg(info.absolutePath()));
    }
    FirebirdConnection::create(descriptor, server ? login.toUtf8() : QByteArray("SYSDBA"),
                               server ? password.toUtf8() : QByteArray(), !server);
}

void TDB::Open(const QString& fileName) {
    SetPassword({}, TABSCryptoAlgorithm::craRijndael_128);
    databaseName_ = GetIBFileName(fileName);
    OpenDataBase();
}

void TDB::OpenDataBase() {
    if (connection_->attached())
        CloseDataBase();
    idDB_ = 0;
    const bool server = IsServerDescriptor(databaseName_);
    if (!server && !QFileInfo::exists(databaseName_))
        throw EKivoError(QString("The database file %1 does not exist.").arg(databaseName_));
    connection_->attach(databaseName_, paramValue(dbParams_, "User_Name"),
                        server ? paramValue(dbParams_, "Password") : QByteArray(), !server);
}

void TDB::Close() {
    if (connection_->attached()) {
        const bool server = IsServerDescriptor(databaseName_);
        if (server || QFileInfo::exists(databaseName_)) {
            CloseDataBase();
        } else {
            // The file vanished: nothing to detach from gracefully.
            freePools();
            connection_ = std::make_unique<FirebirdConnection>();
        }
    }
    databaseName_.clear();
    idDB_ = 0;
    SetPassword({}, TABSCryptoAlgorithm::craRijndael_128);
}

void TDB::CloseDataBase() {
    for (auto& transaction : writeTransactions_) {
        if (transaction && transaction->active())
            transaction->rollback();
    }
    for (auto& sql : readPool_)
        sql->Close();
    if (readTransaction_ && readTransaction_->active())
        readTransaction_->commit();
    freePools();
    connection_->detach();
}

bool TDB::Connected() const {
    return connection_->attached();
}

FirebirdConnection& TDB::connection() {
    if (!connection_->attached())
        throw EDatabaseError("Database not connected");
    return *connection_;
}

void TDB::freePools() {
    for (auto& sql : readPool_)
        sql->Close();
    readPool_.clear();
    if (readTransaction_ && readTransaction_->active()) {
        try {
            readTransaction_->commit();
        } catch (const EKivoError&) {
            readTransaction_->rollback();
        }
    }
    readTransaction_.reset();
    for (int i = 0; i < 2; ++i) {
        writePools_[i].clear();
        if (writeTransactions_[i] && writeTransactions_[i]->active())
            writeTransactions_[i]->rollback();
        writeTransactions_[i].reset();
    }
}

int32_t TDB::idDB() {
    if (idDB_ == 0)
        idDB_ = ReadFieldAsInteger("select ID from DBParams");
    return idDB_;
}

// --- ciphers -------------------------------------------------------------------------------------

void TDB::SetPassword(const QByteArray& password, TABSCryptoAlgorithm algorithm) {
    readCrypto_.reset();
    writeCrypto_.reset();
    if (!password.isEmpty()) {
        readCrypto_ = InitCryptoAlg(algorithm, password);
        writeCrypto_ = InitCryptoAlg(algorithm, password);
    }
    readPassword_ = writePassword_ = password;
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
    FirebirdConnection& conn = connection();
    if (!readTransaction_) {
        readTransaction_ = std::make_unique<FirebirdTransaction>(conn, readTransactionParameters());
        for (int i = 0; i < kReadPoolSize; ++i)
            readPool_.push_back(std::unique_ptr<TSQL>(new TSQL(*this, *readTransaction_)));
    }
    if (!readTransaction_->active())
        readTransaction_->start();

    return takeFromPool(readPool_, *readTransaction_, sqlText, /*reuseOpen=*/false);
}

TSQL* TDB::takeFromPool(std::vector<std::unique_ptr<TSQL>>& pool, FirebirdTransaction& transaction,
                        const QString& sqlText, bool reuseOpen) {
    const QString wanted = sqlText.trimmed();
    int chosen = -1;
    for (int i = int(pool.size()) - 1; i >= 0; --i) {
        if ((reuseOpen || !pool[i]->Open()) && pool[i]->SQLText().trimmed() == wanted) {
            chosen = i;
            break;
        }
    }
    if (chosen < 0) {
        for (int i = int(pool.size()) - 1; i >= 0; --i) {
            if (!pool[i]->Open()) {
                chosen = i;
                break;
            }
        }
        if (chosen < 0) {
            // Every statement holds an open result: grow rather than pull one out from under its reader.
            pool.push_back(std::unique_ptr<TSQL>(new TSQL(*this, transaction)));
            chosen = int(pool.size()) - 1;
        }
        pool[chosen]->SetSQLText(sqlText);
    }
    std::unique_ptr<TSQL> sql = std::move(pool[chosen]);
    pool.erase(pool.begin() + chosen);
    pool.insert(pool.begin(), std::move(sql));
    TSQL* result = pool.front().get();
    result->Prepare();
    return result;
}

TSQL* TDB::ExecReadSQL(const QString& sqlText) {
    TSQL* sql = PrepareReadSQL(sqlText);
    sql->ExecQuery();
    return sql;
}

namespace {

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
    auto& transaction = writeTransactions_[idTR - 1];
    if (!transaction) {
        transaction = std::make_unique<FirebirdTransaction>(connection(), writeTransactionParameters());
        for (int i = 0; i < kWritePoolSizes[idTR - 1]; ++i)
            writePools_[idTR - 1].push_back(std::unique_ptr<TSQL>(new TSQL(*this, *transaction)));
    }
    return *transaction;
}

void TDB::StartTransaction(int idTR) {
    FirebirdTransaction& transaction = writeTransaction(idTR);
    if (transaction.active())
        RollbackTransaction(idTR);
    transaction.start();
}

void TDB::CommitTransaction(int idTR) {
    if ((idTR != 1 && idTR != 2) || !writeTransactions_[idTR - 1])
        return;
    for (auto& sql : writePools_[idTR - 1])
        sql->Close();
    writeTransactions_[idTR - 1]->commit();
}

void TDB::RollbackTransaction(int idTR) {
    if ((idTR != 1 && idTR != 2) || !writeTransactions_[idTR - 1])
        return;
    for (auto& sql : writePools_[idTR - 1])
        sql->Close();
    writeTransactions_[idTR - 1]->rollback();
}

bool TDB::InTransaction(int idTR) {
    return writeTransaction(idTR).active();
}

TSQL* TDB::PrepareWriteSQL(int idTR, const QString& sqlText) {
    FirebirdTransaction& transaction = writeTransaction(idTR);
    // A write statement is looked up by its text whatever its state, as every writer closes it itself.
    return takeFromPool(writePools_[idTR - 1], transaction, sqlText, /*reuseOpen=*/true);
}

TSQL* TDB::ExecWriteSQL(int idTR, const QString& sqlText, bool inTransaction) {
    if (!inTransaction)
        StartTransaction(idTR);
    TSQL* sql = PrepareWriteSQL(idTR, sqlText);
    sql->ExecQuery();
    if (!inTransaction)
        CommitTransaction(idTR);
    return sql;
}

void TDB::ExecSQLStrings(int idTR, const QString& sqlText, bool inTransaction, bool noShowError) {
    if (sqlText.contains("DROP VIEW"))
        freePools();  // prepared statements hold dependencies on the views
    FirebirdTransaction& transaction = writeTransaction(idTR);
    if (!inTransaction)
        StartTransaction(idTR);

    TSQL& work = *writePools_[idTR - 1].back();
    const bool hasColons = sqlText.contains(':');
    if (hasColons)
        work.SetParamCheck(false);
    struct ParamCheckRestorer {
        TSQL& sql;
        bool active;
        ~ParamCheckRestorer() {
            if (active)
                sql.SetParamCheck(true);
        }
    } restorer{work, hasColons};

    QChar terminator = ';';
    int position = 0;
    const int length = sqlText.size();
    while (position < length) {
        int end = sqlText.indexOf(terminator, position);
        if (end < 0)
            end = length;
        const QString chunk = sqlText.mid(position, end - position).trimmed();
        position = end + 1;
        if (chunk.isEmpty())
            continue;
        if (chunk.toUpper().startsWith("SET TERM ")) {
            if (chunk.size() > 9)
                terminator = chunk.at(9);
            continue;
        }
        try {
            if (!transaction.active())
                transaction.start();
            if (isCommitChunk(chunk)) {
                CommitTransaction(idTR);
                continue;
            }
            work.SetSQLText(chunk);
            work.ExecQuery();
            work.Close();
        } catch (const EKivoError&) {
            if (!noShowError)
                throw;
        }
    }
    if (!inTransaction)
        CommitTransaction(idTR);
}

void TDB::ExecSQLBatch(int idTR, const QString& sqlText, const QString& sqlParams, bool inTransaction) {
    const std::vector<int64_t> ids = parseIdList(sqlParams);
    if (!inTransaction)
        StartTransaction(idTR);
    TSQL* sql = PrepareWriteSQL(idTR, sqlText);
    for (int64_t id : ids) {
        for (int p = 0; p < sql->ParamCount(); ++p)
            sql->SetInt64(p, id);
        sql->ExecQuery();
    }
    if (!inTransaction)
        CommitTransaction(idTR);
}

}  // namespace kivo
