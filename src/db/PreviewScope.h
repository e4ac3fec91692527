#pragma once
// Holds a connection in a preview (TDB::StartPreview) for one scope: everything read and written
// through it meanwhile happens in one transaction that is rolled back when the scope ends, however
// it ends. Nothing done inside the scope can commit it.
//
//     TPreviewScope preview(db);
//     ... reads and writes, commits and rollbacks of write transactions (savepoints now) ...
//     // leaving the scope: all of it rolled back
//
// Errors: starting throws EKivoError when the connection has a write transaction open (see
// TDB::StartPreview); the destructor never throws (a rollback that fails leaves the work
// uncommitted, which the engine drops with the connection). Thread: the TDB's thread.

#include "db/TDB.h"

namespace kivo {

class TPreviewScope {
public:
    explicit TPreviewScope(TDB& db) : db_(db) { db_.StartPreview(); }
    ~TPreviewScope() {
        try {
            db_.EndPreview();
        } catch (...) {
            // Not committed either way; the error that ended the scope, if any, is the one to report.
        }
    }
    TPreviewScope(const TPreviewScope&) = delete;
    TPreviewScope& operator=(const TPreviewScope&) = delete;

private:
    TDB& db_;
};

}  // namespace kivo
