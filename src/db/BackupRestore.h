#pragma once
// Backup files given instead of a database: how they are recognised, where they are restored to,
// and the restore itself through the Firebird service manager (local: the embedded engine;
// server: the server's service manager, with the backup and the target on that server).
//
// A file is a backup when its file NAME (never a folder above it) contains ".backup_20" or,
// failing that, ".backup_optimization", or ends in ".fbk". The target is the descriptor up to that
// marker followed by "_restored.kivo". An existing database is never replaced: local targets are
// made unique first, a server target that already exists is refused, and the service is asked to
// create, not to replace.
//
// Errors: EDatabaseError with the service's message; a failed or cancelled restore leaves no
// half-restored database behind. A running service cannot be stopped from outside, so after a
// cancel the restore is waited for and its result removed. Thread: the caller's; the progress
// cancel flag of that thread is polled while the service runs.

#include "db/DatabaseDescriptor.h"

#include <QString>

namespace kivo {

// The restore target of a backup descriptor, or an empty descriptor when it names no backup.
DatabaseDescriptor BackupRestoreTarget(const DatabaseDescriptor& fileName);

// A local target made unique: "-1", "-2", … inserted before the extension of the file name until
// no file of that name exists. A name that is free is returned unchanged.
DatabaseDescriptor UniqueRestoreTarget(const DatabaseDescriptor& target);

enum class TRestoreOutcome { Restored, Cancelled };

// Restores `backup` into the new database `target` (both descriptors on the same machine) as
// `login` (ignored for local files, which use SYSDBA). Throws EKivoError when the target exists and
// EDatabaseError with the service's error lines when the restore fails; returns Cancelled when the
// calling thread's status was cancelled while it ran.
[[nodiscard]] TRestoreOutcome RestoreBackup(const DatabaseDescriptor& target, const DatabaseDescriptor& backup,
                                            const QString& login, const QString& password);

// Makes a backup of `database` into the file `backup` (descriptors on the same machine).
// Throws EDatabaseError with the service's error lines.
void BackupDatabase(const DatabaseDescriptor& database, const DatabaseDescriptor& backup, const QString& login,
                    const QString& password);

}  // namespace kivo
