/*
 * Reads what identifies the database behind a connection and compares two of them. Device and
 * inode decide when both files can be examined here; otherwise the names reported by the engine
 * do.
 */
#include "db/DatabaseIdentity.h"

#include "db/TDB.h"

#include <QFile>
#include <QSysInfo>

#include <sys/stat.h>

namespace kivo {

namespace {

// stat follows symbolic links, so a link and its target give the same pair. On failure the outputs
// keep their values.
bool statFile(const QString& path, uint64_t& device, uint64_t& inode) {
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = uint64_t(info.st_dev);
    inode = uint64_t(info.st_ino);
    return true;
}

bool isThisMachine(const QString& site) {
    return site.isEmpty() || site.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0 ||
           site.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0;
}

}  // namespace

TDatabaseIdentity ReadDatabaseIdentity(TDB& db) {
    TDatabaseIdentity identity;
    identity.id = db.idDB();
    db.AttachedFile(identity.site, identity.fileName);
    if (db.Descriptor().isLocal()) {
        // A local file is attached through the embedded engine: this machine, the name it was opened by.
        identity.hasFile = statFile(db.DatabaseName(), identity.device, identity.inode);
    } else if (isThisMachine(identity.site)) {
        identity.hasFile = statFile(identity.fileName, identity.device, identity.inode);
    }
    return identity;
}

bool SameDatabase(TDB& a, TDB& b) {
    const TDatabaseIdentity ia = ReadDatabaseIdentity(a);
    const TDatabaseIdentity ib = ReadDatabaseIdentity(b);
    // A cheap first test only: byte copies share the ID, so the file still has to be compared.
    if (ia.id != ib.id)
        return false;
    if (ia.hasFile && ib.hasFile)
        return ia.device == ib.device && ia.inode == ib.inode;
    // The empty check keeps two unreported names from counting as one file. Site names ignore
    // case, file names do not.
    return !ia.fileName.isEmpty() && ia.fileName == ib.fileName && ia.site.compare(ib.site, Qt::CaseInsensitive) == 0;
}

bool SameLocalFile(const QString& a, const QString& b) {
    uint64_t deviceA = 0, inodeA = 0, deviceB = 0, inodeB = 0;
    return statFile(a, deviceA, inodeA) && statFile(b, deviceB, inodeB) && deviceA == deviceB && inodeA == inodeB;
}

}  // namespace kivo
