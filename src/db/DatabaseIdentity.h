#pragma once
// Whether two names or two connections reach one and the same database. A synchronisation of a
// database with itself could only pair items crosswise and must be refused before anything is
// written; two byte copies of one file, on the other hand, are two databases (that happen to share
// a database ID) and may be synchronised. The window and the command line ask this one routine.
//
// One database is recognised by its file, never by how it was named: a local file by its device
// and inode (so hard links, symbolic links and other spellings of the path count as the same
// file), a database on a server by the file name and site name that the serving engine reports for
// the attachment (and by device and inode where that file is on this machine).
//
// Errors: EDatabaseError when the engine cannot be asked. Thread: the TDBs' thread.

#include <QString>
#include <cstdint>

namespace kivo {

class TDB;

struct TDatabaseIdentity {
    int32_t id = 0;        // DBParams.ID
    QString site;          // the host of the engine that serves the attachment
    QString fileName;      // the file as that engine names it
    bool hasFile = false;  // the file is on this machine and was found:
    uint64_t device = 0;
    uint64_t inode = 0;
};

TDatabaseIdentity ReadDatabaseIdentity(TDB& db);

// Two open connections reach one database: the same database ID and the same file.
bool SameDatabase(TDB& a, TDB& b);

// Two paths of existing local files name one file (device and inode); false when either is missing.
bool SameLocalFile(const QString& a, const QString& b);

}  // namespace kivo
