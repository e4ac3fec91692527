#include "db/FirebirdClient.h"

#include <ibase.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <mutex>

namespace kivo {

using fb::checked;
namespace fb {

Firebird::IMaster* master() {
    static Firebird::IMaster* instance = Firebird::fb_get_master_interface();
    return instance;
}

Firebird::IUtil* util() {
    return master()->getUtilInterface();
}

void prepareEmbeddedEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The engine's default lock folder /tmp/firebird belongs to root or to the server user on
        // machines with a server; a normal user then cannot attach at all.
        if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK") && geteuid() != 0) {
            QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
            if (base.isEmpty() || !QDir(base).exists())
                base = QDir::tempPath() + QString("/kivosync-%1").arg(geteuid());
            const QString folder = base + "/firebird";
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
        }
    });
}

void rethrow(const Firebird::FbException& error) {
    Firebird::IStatus* status = error.getStatus();
    char text[2048];
    util()->formatStatus(text, sizeof text, status);
    const intptr_t* vector = status->getErrors();
    intptr_t code = 0;
    if (vector && vector[0] == isc_arg_gds)
        code = vector[1];
    int sqlCode = 0;
    if (vector)
        sqlCode = isc_sqlcode(const_cast<ISC_STATUS*>(reinterpret_cast<const ISC_STATUS*>(vector)));
    throw EDatabaseError(QString::fromLocal8Bit(text).trimmed(), code, sqlCode);
}

ParameterBlock::ParameterBlock(unsigned kind) {
    Firebird::CheckStatusWrapper status(master()->getStatus());
    builder_ = util()->getXpbBuilder(&status, kind, nullptr, 0);
    status.dispose();
    if (!builder_)
        throw EDatabaseError("cannot create a Firebird parameter block");
}

ParameterBlock::~ParameterBlock() {
    builder_->dispose();
}

void ParameterBlock::addTag(unsigned char tag) {
    Status status(master()->getStatus());
    try {
        builder_->insertTag(&status, tag);
    } catch (const Firebird::FbException& e) {
        status.dispose();
        rethrow(e);
    }
    status.dispose();
}

void ParameterBlock::addString(unsigned char tag, const QByteArray& value) {
    Status status(master()->getStatus());
    try {
        builder_->insertString(&status, tag, value.constData());
    } catch (const Firebird::FbException& e) {
        status.dispose();
        rethrow(e);
    }
    status.dispose();
}

void ParameterBlock::addInt(unsigned char tag, int value) {
    Status status(master()->getStatus());
    try {
        builder_->insertInt(&status, tag, value);
    } catch (const Firebird::FbException& e) {
        status.dispose();
        rethrow(e);
    }
    status.dispose();
}

const unsigned char* ParameterBlock::buffer() {
    Status status(master()->getStatus());
    const unsigned char* result = builder_->getBuffer(&status);
    status.dispose();
    return result;
}

unsigned ParameterBlock::length() {
    Status status(master()->getStatus());
    const unsigned result = builder_->getBufferLength(&status);
    status.dispose();
    return result;
}

}  // namespace fb

namespace {

void fillConnectBlock(fb::ParameterBlock& dpb, const QByteArray& userName, const QByteArray& password, bool embedded) {
    dpb.addString(isc_dpb_user_name, userName.isEmpty() ? QByteArray("SYSDBA") : userName);
    if (!embedded && !password.isEmpty())
        dpb.addString(isc_dpb_password, password);
    // Text travels as the stored bytes; the program converts per column.
    dpb.addString(isc_dpb_lc_ctype, "NONE");
    if (embedded)
        dpb.addString(isc_dpb_config, "Providers=Engine12");
}

}  // namespace

FirebirdConnection::~FirebirdConnection() {
    if (attachment_) {
        Firebird::CheckStatusWrapper status(fb::master()->getStatus());
        attachment_->detach(&status);
        if (status.getState() & Firebird::IStatus::STATE_ERRORS)
            attachment_->release();
        status.dispose();
    }
}

void FirebirdConnection::attach(const QString& databaseName, const QByteArray& userName, const QByteArray& password,
                                bool embedded) {
    if (embedded)
        fb::prepareEmbeddedEngine();
    fb::ParameterBlock dpb(Firebird::IXpbBuilder::DPB);
    fillConnectBlock(dpb, userName, password, embedded);
    Firebird::IProvider* provider = fb::master()->getDispatcher();
    const QByteArray name = QFile::encodeName(databaseName);
    try {
        attachment_ = checked(
            [&](fb::Status* s) { return provider->attachDatabase(s, name.constData(), dpb.length(), dpb.buffer()); });
    } catch (...) {
        provider->release();
        throw;
    }
    provider->release();
}

void FirebirdConnection::create(const QString& databaseName, const QByteArray& userName, const QByteArray& password,
                                bool embedded) {
    if (embedded)
        fb::prepareEmbeddedEngine();
    fb::ParameterBlock dpb(Firebird::IXpbBuilder::DPB);
    fillConnectBlock(dpb, userName, password, embedded);
    // Dialect 1 is the default of a create and refuses BIGINT.
    dpb.addInt(isc_dpb_sql_dialect, 3);
    dpb.addInt(isc_dpb_page_size, 8192);
    Firebird::IProvider* provider = fb::master()->getDispatcher();
    const QByteArray name = QFile::encodeName(databaseName);
    Firebird::IAttachment* attachment = nullptr;
    try {
        attachment = checked(
            [&](fb::Status* s) { return provider->createDatabase(s, name.constData(), dpb.length(), dpb.buffer()); });
        checked([&](fb::Status* s) { attachment->detach(s); });
    } catch (...) {
        provider->release();
        throw;
    }
    provider->release();
}

void FirebirdConnection::detach() {
    if (!attachment_)
        return;
    Firebird::IAttachment* attachment = attachment_;
    attachment_ = nullptr;
    try {
        checked([&](fb::Status* s) { attachment->detach(s); });
    } catch (...) {
        attachment->release();
        throw;
    }
}

void FirebirdConnection::dropDatabase() {
    if (!attachment_)
        return;
    Firebird::IAttachment* attachment = attachment_;
    attachment_ = nullptr;
    try {
        checked([&](fb::Status* s) { attachment->dropDatabase(s); });
    } catch (...) {
        attachment->release();
        throw;
    }
}

FirebirdTransaction::FirebirdTransaction(FirebirdConnection& connection, std::vector<unsigned char> parameters)
    : connection_(connection), parameters_(std::move(parameters)) {}

FirebirdTransaction::~FirebirdTransaction() {
    if (transaction_) {
        Firebird::CheckStatusWrapper status(fb::master()->getStatus());
        transaction_->rollback(&status);
        if (status.getState() & Firebird::IStatus::STATE_ERRORS)
            transaction_->release();
        status.dispose();
    }
}

void FirebirdTransaction::start() {
    if (transaction_)
        return;
    if (!connection_.attached())
        throw EDatabaseError("Database not connected");
    transaction_ = checked([&](fb::Status* s) {
        return connection_.attachment()->startTransaction(s, unsigned(parameters_.size()), parameters_.data());
    });
}

void FirebirdTransaction::commit() {
    if (!transaction_)
        return;
    checked([&](fb::Status* s) { transaction_->commit(s); });
    transaction_ = nullptr;
}

void FirebirdTransaction::rollback() {
    if (!transaction_)
        return;
    Firebird::ITransaction* transaction = transaction_;
    transaction_ = nullptr;
    try {
        checked([&](fb::Status* s) { transaction->rollback(s); });
    } catch (...) {
        transaction->release();
        throw;
    }
}

}  // namespace kivo
