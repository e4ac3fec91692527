/*
 * Wraps the Firebird client interface: parameter blocks, connections and transactions, with
 * failures turned into EDatabaseError. A ConnectionInUse guard records per thread which connection
 * the current calls belong to; when an error shows that the connection is lost, rethrow and
 * noteFailure use that record to abandon it. Embedded connections first need a private lock
 * folder, which is set up once per process. A transaction is either a real one on the server or a
 * nested one that lives as a savepoint inside its carrier.
 */
#include "db/FirebirdClient.h"

#include "db/LostConnection.h"

#include <errno.h>
#include <ibase.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cstring>
#include <memory>
#include <mutex>

namespace kivo {

using fb::checked;
namespace fb {

namespace {

// Makes one folder of the lock path: created private when missing, refused when it could be
// someone else's.
void ensurePrivateFolder(const QString& path, uid_t uid) {
    const QByteArray name = QFile::encodeName(path);
    const auto refuse = [&](const QString& why) {
        throw EKivoError(QString("The database engine's lock folder %1 cannot be used safely: %2. Remove it, or "
                                 "set FIREBIRD_LOCK to a folder of your own.")
                             .arg(path, why));
    };
    // An existing folder is accepted here, because the checks below apply to new and old folders
    // alike. Testing for existence first would leave a gap between test and creation.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        refuse(QString("it cannot be created (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a link and the next test could never
    // succeed.
    if (::lstat(name.constData(), &st) != 0)
        refuse(QString("it cannot be examined (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISLNK(st.st_mode))
        refuse("it is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        refuse("it is not a folder");
    if (st.st_uid != uid)
        refuse("it belongs to another user");
    // Only write permission for others is refused: mode 0755 passes, 0775 does not.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        refuse("other users may write to it");
}

}  // namespace

// The umask belongs to the whole process, so files that other threads create while this object
// lives also lose all group and other permissions. Keep its scope as short as possible.
PrivateFileMode::PrivateFileMode() : previous_(::umask(077)) {}

PrivateFileMode::~PrivateFileMode() {
    ::umask(previous_);
}

Firebird::IMaster* master() {
    static Firebird::IMaster* instance = Firebird::fb_get_master_interface();
    return instance;
}

Firebird::IUtil* util() {
    return master()->getUtilInterface();
}

// For a local file the given login and password are ignored, since the embedded engine checks
// none.
Login LoginFor(const DatabaseDescriptor& descriptor, const QString& login, const QString& password) {
    if (descriptor.isLocal())
        return Login{QByteArray("SYSDBA"), QByteArray()};
    return Login{login.toUtf8(), password.toUtf8()};
}

QString PrivateLockFolder(const QString& base, uid_t uid) {
    // The base comes first: whoever may write to it could replace the folder inside it, so
    // checking the inner folder alone would prove little.
    ensurePrivateFolder(base, uid);
    const QString folder = base + "/firebird";
    ensurePrivateFolder(folder, uid);
    return folder;
}

// Has to run before the embedded engine is first used, because the engine takes its lock folder
// from the environment. A FIREBIRD_LOCK set by the user is left alone.
void prepareEmbeddedEngine() {
    static std::once_flag once;
    static QString refusal;
    std::call_once(once, [] {
        // The engine's default lock folder /tmp/firebird belongs to root or to the server user on
        // machines with a server; a normal user then cannot attach at all.
        if (qEnvironmentVariableIsSet("FIREBIRD_LOCK") || geteuid() == 0)
            return;
        QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // The fallback carries the user ID, e.g. /tmp/kivosync-1000, so that users sharing one
        // temporary folder do not collide.
        if (base.isEmpty() || !QDir(base).exists())
            base = QDir::tempPath() + QString("/kivosync-%1").arg(geteuid());
        try {
            qputenv("FIREBIRD_LOCK", QFile::encodeName(PrivateLockFolder(base, geteuid())));
        } catch (const EKivoError& e) {
            // An exception leaving call_once would make the next call run the block again. Keeping
            // the message instead lets every later call fail with the same refusal.
            refusal = e.message();
        }
    });
    if (!refusal.isEmpty())
        throw EKivoError(refusal);
}

namespace {

// The connection that the calls of this thread go to (ConnectionInUse).
thread_local FirebirdConnection* connectionInUse = nullptr;

// Does nothing when no guard is active on this thread, as there is then no connection to blame.
void abandonIfLost(const EDatabaseError& error) noexcept {
    if (connectionInUse && IsLostConnection(error))
        connectionInUse->abandon();
}

// Copies everything out of the status, so the result outlives it. The vector is a run of tagged
// entries: {isc_arg_gds, c, isc_arg_string, s, isc_arg_unix, 2, isc_arg_end} gives codes {c} and
// osError 2, the string being skipped because it is already in the formatted text.
EDatabaseError errorOf(Firebird::IStatus* status) {
    char text[2048];
    util()->formatStatus(text, sizeof text, status);
    std::vector<intptr_t> codes;
    std::vector<intptr_t> numbers;
    int osError = 0;
    const intptr_t* vector = status->getErrors();
    for (const intptr_t* p = vector; p && *p != isc_arg_end;) {
        switch (*p) {
            case isc_arg_gds:
                codes.push_back(p[1]);
                p += 2;
                break;
            case isc_arg_unix:
                osError = int(p[1]);
                p += 2;
                break;
            case isc_arg_number:
                numbers.push_back(p[1]);
                p += 2;
                break;
            // The one entry with two values, a length and a pointer. Stepping by 2 would read the
            // pointer as the next tag.
            case isc_arg_cstring:
                p += 3;
                break;
            default:  // strings, numbers, interpreted texts, SQL states: one value each
                p += 2;
                break;
        }
    }
    const int sqlCode = vector ? isc_sqlcode(const_cast<ISC_STATUS*>(reinterpret_cast<const ISC_STATUS*>(vector))) : 0;
    return EDatabaseError(QString::fromLocal8Bit(text).trimmed(), std::move(codes), sqlCode, osError,
                          std::move(numbers));
}

}  // namespace

void rethrow(const Firebird::FbException& error) {
    rethrow(error.getStatus());
}

void rethrow(Firebird::IStatus* status) {
    EDatabaseError error = errorOf(status);
    // Has to come before the throw: unwinding destroys the caller's ConnectionInUse guard, and
    // with it the record of which connection failed.
    abandonIfLost(error);
    throw error;
}

// The counterpart of rethrow for clean-up code that must not throw: the error is examined for a
// lost connection and then dropped.
void noteFailure(Firebird::IStatus* status) noexcept {
    if (!connectionInUse)
        return;
    try {
        abandonIfLost(errorOf(status));
    } catch (...) {
        // Only memory can fail here; the clean-up goes on without the abandoning.
    }
}

ParameterBlock::ParameterBlock(unsigned kind) {
    Firebird::CheckStatusWrapper status(master()->getStatus());
    builder_ = util()->getXpbBuilder(&status, kind, nullptr, 0);
    status.dispose();
    // The status is already released here, so a missing builder is the sign of failure.
    if (!builder_)
        throw EDatabaseError("cannot create a Firebird parameter block");
}

ParameterBlock::~ParameterBlock() {
    // The block may hold a password: wipe it before the builder frees it.
    Firebird::CheckStatusWrapper status(master()->getStatus());
    // Uses a status of its own and tests it by hand, because an exception must not leave a
    // destructor.
    const unsigned size = builder_->getBufferLength(&status);
    auto* bytes = const_cast<unsigned char*>(builder_->getBuffer(&status));
    if (!(status.getState() & Firebird::IStatus::STATE_ERRORS) && bytes)
        std::memset(bytes, 0, size);
    status.dispose();
    builder_->dispose();
}

void ParameterBlock::addTag(unsigned char tag) {
    checked([&](Status* s) { builder_->insertTag(s, tag); });
}

// The value is passed as a C string, so it ends at its first zero byte.
void ParameterBlock::addString(unsigned char tag, const QByteArray& value) {
    checked([&](Status* s) { builder_->insertString(s, tag, value.constData()); });
}

void ParameterBlock::addInt(unsigned char tag, int value) {
    checked([&](Status* s) { builder_->insertInt(s, tag, value); });
}

// The pointer leads into the builder's own memory: fetch it after the last add, and do not use it
// once this block is gone.
const unsigned char* ParameterBlock::buffer() {
    return checked([&](Status* s) { return builder_->getBuffer(s); });
}

unsigned ParameterBlock::length() {
    return checked([&](Status* s) { return builder_->getBufferLength(s); });
}

}  // namespace fb

namespace {

void fillConnectBlock(fb::ParameterBlock& dpb, const QByteArray& userName, const QByteArray& password, bool embedded) {
    // Blanks count as no login, so the call fails here with a clear message and not at the server.
    // A login that passes is sent untrimmed.
    if (!embedded && userName.trimmed().isEmpty())
        throw EKivoError("A database on a server needs a login; none was given.");
    // The embedded engine checks no password; the user name only names the connected user.
    dpb.addString(isc_dpb_user_name, embedded && userName.isEmpty() ? QByteArray("SYSDBA") : userName);
    if (!embedded && !password.isEmpty())
        dpb.addString(isc_dpb_password, password);
    // Text travels as the stored bytes; the program converts per column.
    dpb.addString(isc_dpb_lc_ctype, "NONE");
    // Limits the attach to the embedded engine; otherwise the client library would go through its
    // configured providers, which may include a remote one.
    if (embedded)
        dpb.addString(isc_dpb_config, "Providers=Engine12");
}

// The dispatcher for one call; released however the call ends.
class Dispatcher {
public:
    Dispatcher() : provider_(fb::master()->getDispatcher()) {}
    ~Dispatcher() { provider_->release(); }
    // A copy would release the same provider twice.
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;
    Firebird::IProvider* operator->() const { return provider_; }

private:
    Firebird::IProvider* provider_;
};

}  // namespace

// Guards nest: each one remembers its predecessor and restores it, so they have to end in reverse
// order on the thread that made them.
ConnectionInUse::ConnectionInUse(FirebirdConnection& connection) noexcept
    : previous_(std::exchange(fb::connectionInUse, &connection)) {}

ConnectionInUse::~ConnectionInUse() {
    fb::connectionInUse = previous_;
}

FirebirdConnection::~FirebirdConnection() {
    detachQuietly();
}

// Expects that no attachment is held, since attachment_ is simply overwritten. The two flags
// change only after a successful attach.
void FirebirdConnection::attach(const QString& databaseName, const QByteArray& userName, const QByteArray& password,
                                bool embedded) {
    if (embedded)
        fb::prepareEmbeddedEngine();
    fb::ParameterBlock dpb(Firebird::IXpbBuilder::DPB);
    fillConnectBlock(dpb, userName, password, embedded);
    Dispatcher provider;
    const QByteArray name = QFile::encodeName(databaseName);
    attachment_ = checked(
        [&](fb::Status* s) { return provider->attachDatabase(s, name.constData(), dpb.length(), dpb.buffer()); });
    embedded_ = embedded;
    abandoned_ = false;
}

// Creates the database and closes it again. This object stays unattached, so call attach
// afterwards to work in the new database.
void FirebirdConnection::create(const QString& databaseName, const QByteArray& userName, const QByteArray& password,
                                bool embedded) {
    if (embedded)
        fb::prepareEmbeddedEngine();
    fb::ParameterBlock dpb(Firebird::IXpbBuilder::DPB);
    fillConnectBlock(dpb, userName, password, embedded);
    // Dialect 1 is the default of a create and refuses BIGINT.
    dpb.addInt(isc_dpb_sql_dialect, 3);
    dpb.addInt(isc_dpb_page_size, 8192);
    Dispatcher provider;
    const QByteArray name = QFile::encodeName(databaseName);
    Firebird::IAttachment* attachment = nullptr;
    {
        // A database holds personal data: nobody but its owner may read the file.
        std::unique_ptr<fb::PrivateFileMode> privateMode = embedded ? std::make_unique<fb::PrivateFileMode>() : nullptr;
        attachment = checked(
            [&](fb::Status* s) { return provider->createDatabase(s, name.constData(), dpb.length(), dpb.buffer()); });
    }
    fb::finishOrRelease(attachment, fb::detachHandle);
    // Sets the mode outright to owner read and write (0600), whatever the creation left.
    if (embedded)
        QFile::setPermissions(databaseName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void FirebirdConnection::detach() {
    if (abandoned_) {
        // The server dropped it already; its failure to detach would say nothing new.
        detachQuietly();
        return;
    }
    const ConnectionInUse use(*this);
    fb::finishOrRelease(attachment_, fb::detachHandle);
}

void FirebirdConnection::ping() {
    if (!attachment_)
        throw EDatabaseError("Database not connected");
    // With the guard in place, a lost-connection error raised through rethrow abandons this
    // connection.
    const ConnectionInUse use(*this);
    fb::checked([&](fb::Status* s) { attachment_->ping(s); });
}

void FirebirdConnection::detachQuietly() noexcept {
    const ConnectionInUse use(*this);
    fb::finishOrReleaseQuietly(attachment_, fb::detachHandle);
}

// Deletes the database itself, not just the connection to it.
void FirebirdConnection::dropDatabase() {
    const ConnectionInUse use(*this);
    fb::finishOrRelease(attachment_, [](auto* attachment, auto* status) { attachment->dropDatabase(status); });
}

// Gives up a server connection without waiting for the server. The handle stays in attachment_, so
// detach or the destructor still has to release it. Embedded connections are left out, as they
// have no network link to lose.
void FirebirdConnection::abandon() noexcept {
    if (!attachment_ || embedded_ || abandoned_)
        return;
    // Set before the cancel, so a further call returns at once. The outcome of the cancel is
    // ignored: the connection is given up either way.
    abandoned_ = true;
    Firebird::CheckStatusWrapper status(fb::master()->getStatus());
    attachment_->cancelOperation(&status, fb_cancel_abort);
    status.dispose();
}

FirebirdTransaction::FirebirdTransaction(FirebirdConnection& connection, std::vector<unsigned char> parameters)
    : connection_(connection), parameters_(std::move(parameters)) {}

// A nested transaction. It keeps a pointer to the carrier, which must outlive it. With an empty
// savepoint name it only tracks its own state and sends no statements.
FirebirdTransaction::FirebirdTransaction(FirebirdTransaction& carrier, QByteArray savepoint)
    : connection_(carrier.connection()), carrier_(&carrier), savepoint_(std::move(savepoint)) {}

// Whatever was not committed is undone, so leaving a scope by an exception needs no extra code.
// The connection must still exist at this point.
FirebirdTransaction::~FirebirdTransaction() {
    rollbackQuietly();
}

void FirebirdTransaction::executeInCarrier(const char* statement, const char* after) {
    Firebird::ITransaction* carrier = carrier_->handle();
    if (!carrier || !connection_.attached())
        throw EDatabaseError("Transaction not active");
    // The name goes into the SQL text as it stands, so it must be a valid identifier. For SP1,
    // commit sends "RELEASE SAVEPOINT SP1 ONLY". The 3 in the call below is the SQL dialect, the
    // same as in create.
    const QByteArray text = QByteArray(statement) + savepoint_ + after;
    const ConnectionInUse use(connection_);
    checked([&](fb::Status* s) {
        return connection_.attachment()->execute(s, carrier, unsigned(text.size()), text.constData(), 3, nullptr,
                                                 nullptr, nullptr, nullptr);
    });
}

// Starting an active transaction again has no effect, for both kinds; starts are not counted, so
// one commit ends it.
void FirebirdTransaction::start() {
    if (carrier_) {
        if (nestedActive_)
            return;
        if (!carrier_->active())
            throw EDatabaseError("Transaction not active");
        if (!savepoint_.isEmpty())
            executeInCarrier("SAVEPOINT ");
        // Set only after the savepoint exists; if the statement fails, there is nothing to roll
        // back later.
        nestedActive_ = true;
        return;
    }
    if (transaction_)
        return;
    if (!connection_.attached())
        throw EDatabaseError("Database not connected");
    const ConnectionInUse use(connection_);
    transaction_ = checked([&](fb::Status* s) {
        return connection_.attachment()->startTransaction(s, unsigned(parameters_.size()), parameters_.data());
    });
}

void FirebirdTransaction::commit() {
    if (carrier_) {
        if (!nestedActive_)
            return;
        // ONLY releases just this savepoint; without it, savepoints set later in the same
        // transaction would go too. The work becomes permanent only when the carrier commits.
        if (!savepoint_.isEmpty() && carrier_->active())
            executeInCarrier("RELEASE SAVEPOINT ", " ONLY");
        nestedActive_ = false;
        return;
    }
    if (!transaction_)
        return;
    // commit releases the handle when it succeeds; when it fails the transaction is still there
    // to be rolled back.
    const ConnectionInUse use(connection_);
    checked([&](fb::Status* s) { transaction_->commit(s); });
    transaction_ = nullptr;
}

void FirebirdTransaction::rollback() {
    if (carrier_) {
        if (!nestedActive_)
            return;
        // Cleared first, so that a failing statement does not make the destructor try the same
        // rollback again.
        nestedActive_ = false;
        if (!savepoint_.isEmpty() && carrier_->active()) {
            // Rolling back to a savepoint undoes the work but keeps the savepoint, hence the
            // release that follows. Without a savepoint name nothing is undone here, and the
            // carrier's own end decides about the work.
            executeInCarrier("ROLLBACK TO SAVEPOINT ");
            executeInCarrier("RELEASE SAVEPOINT ", " ONLY");
        }
        return;
    }
    const ConnectionInUse use(connection_);
    fb::finishOrRelease(transaction_, fb::rollbackHandle);
}

// Called from the destructor, so no exception may leave it. It also suits a transaction that was
// never started or is already committed.
void FirebirdTransaction::rollbackQuietly() noexcept {
    if (carrier_) {
        try {
            rollback();
        } catch (...) {
            // The carrier is rolled back as a whole when it ends; nothing here can outlast it.
        }
        return;
    }
    const ConnectionInUse use(connection_);
    fb::finishOrReleaseQuietly(transaction_, fb::rollbackHandle);
}

}  // namespace kivo
