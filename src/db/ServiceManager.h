#pragma once
// One attachment to a Firebird service manager, for the backup and restore services: local
// (the embedded engine's "service_mgr", never a server) or "host:service_mgr".
//
// Ownership: owns its IService; detaching stops a service that is still running. The destructor
// detaches without throwing.
// Errors: EDatabaseError with the service's message.
// Thread: one object is used by one thread.

#include <QByteArray>
#include <QString>

namespace Firebird {
class IService;
}

namespace kivo {

class FirebirdService {
public:
    // `server` empty: the embedded engine (the password is not sent; the engine does not check it).
    FirebirdService(const QString& server, const QByteArray& userName, const QByteArray& password);
    ~FirebirdService();
    FirebirdService(const FirebirdService&) = delete;
    FirebirdService& operator=(const FirebirdService&) = delete;

    // Starts a restore of `backupFile` into the new database `databasePath` (paths as the service
    // sees them). Never replaces an existing database: the service refuses an existing target.
    // Options: use all space, 100 page buffers, page size 4096, verbose output.
    void startRestore(const QString& backupFile, const QString& databasePath);
    // Starts a backup of `databasePath` into `backupFile`, with verbose output.
    void startBackup(const QString& databasePath, const QString& backupFile);

    // The next line of the running service's output. False when the service has finished.
    bool nextLine(QString& line);

    // Ends the attachment; a service still running is stopped by the engine.
    void detach();

private:
    Firebird::IService* service_ = nullptr;
};

}  // namespace kivo
