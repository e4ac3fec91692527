/*
 * Builds a new database in a temporary folder on the first call, reads its metadata with
 * SchemaMetadata::Read and returns the kept result to later callers.
 */
#include "db/upgrade/ReferenceSchema.h"

#include "db/NewDatabase.h"
#include "db/TDB.h"
#include "db/upgrade/SchemaMetadata.h"
#include "shell/KivoError.h"

#include <QDir>
#include <QTemporaryDir>
#include <mutex>
#include <optional>

namespace kivo::upgrade {

const SchemaMetadata& ReferenceMetadata() {
    static std::mutex mutex;
    static std::optional<SchemaMetadata> reference;
    // Held while the database is made, so a second caller waits for the result. If a step throws,
    // `reference` stays empty and the next call starts over.
    const std::lock_guard<std::mutex> lock(mutex);
    if (!reference) {
        QTemporaryDir folder(QDir::tempPath() + "/kivosync-schema-XXXXXX");
        if (!folder.isValid())
            throw EKivoError(QString("No temporary folder for a new database: %1").arg(folder.errorString()));
        const QString path = folder.filePath("reference.kivo");
        CreateNewDatabase(path, QString(), QString());
        TDB db;
        db.Open(path);
        reference = SchemaMetadata::Read(db);
        db.Close();
    }
    return *reference;
}

}  // namespace kivo::upgrade
