#pragma once
// A write transaction started by the code that holds this object, unless its caller already holds
// one. Commit ends it; leaving the scope without a commit (an error, a cancellation) rolls back what
// this object started. A transaction of the caller is never touched.

#include "db/TDB.h"

namespace kivo {

class TOwnTransaction {
public:
    TOwnTransaction(TDB& db, bool callerHoldsOne, int idTR = 1) : db_(db), idTR_(idTR), own_(!callerHoldsOne) {
        if (own_)
            db_.StartTransaction(idTR_);
    }
    ~TOwnTransaction() {
        if (own_) {
            try {
                db_.RollbackTransaction(idTR_);
            } catch (...) {
                // The connection is failing already; the error that brought us here is the one to report.
            }
        }
    }
    TOwnTransaction(const TOwnTransaction&) = delete;
    TOwnTransaction& operator=(const TOwnTransaction&) = delete;

    void commit() {
        if (own_) {
            db_.CommitTransaction(idTR_);
            own_ = false;
        }
    }

private:
    TDB& db_;
    int idTR_;
    bool own_;
};

}  // namespace kivo
