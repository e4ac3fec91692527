#pragma once
// The one guard for write transactions: what you started, you finish or roll back.
//
//     TOwnTransaction transaction(db, InTransaction);
//     ... statements in write transaction 1 ...
//     transaction.commit();
//
// Unless the caller holds the transaction already (`inCallerTransaction`), the guard starts it and
// holds it until commit(); leaving the scope without a commit (an error, a cancellation) rolls back
// exactly what the guard started. A transaction of the caller is joined and never touched: commit
// and rollback do nothing then.
//
// While a guard holds a transaction, nobody else may start, commit or roll it back: TDB refuses
// that with EKivoError (and an assertion in debug builds) instead of silently rolling back the
// holder's earlier work. Code that writes inside someone else's transaction passes
// `inCallerTransaction` = true (TDB::TransactionHeld tells whether one is held).
//
// Errors: EDatabaseError from starting or committing; the destructor never throws. Thread: the
// TDB's thread.

#include "db/TDB.h"

namespace kivo {

class TOwnTransaction {
public:
    TOwnTransaction(TDB& db, bool inCallerTransaction, int idTR = 1) : db_(db), idTR_(idTR) {
        if (!inCallerTransaction) {
            db_.StartTransaction(idTR_);
            db_.holdTransaction(idTR_);
            own_ = true;
        }
    }
    ~TOwnTransaction() {
        if (own_) {
            try {
                rollback();
            } catch (...) {
                // The connection is failing already; the error that brought us here is the one to report.
            }
        }
    }
    TOwnTransaction(const TOwnTransaction&) = delete;
    TOwnTransaction& operator=(const TOwnTransaction&) = delete;

    // Whether this guard started the transaction (and has not finished it yet).
    bool owns() const { return own_; }

    // Commits what this guard started. A failed commit rolls back before the error leaves.
    void commit() {
        if (!own_)
            return;
        db_.releaseTransaction(idTR_);
        try {
            db_.CommitTransaction(idTR_);
        } catch (...) {
            own_ = false;
            try {
                if (db_.Connected() && db_.InTransaction(idTR_))
                    db_.RollbackTransaction(idTR_);
            } catch (...) {
                // The commit's error is the one to report.
            }
            throw;
        }
        own_ = false;
    }

    void rollback() {
        if (!own_)
            return;
        own_ = false;
        db_.releaseTransaction(idTR_);
        if (db_.Connected() && db_.InTransaction(idTR_))
            db_.RollbackTransaction(idTR_);
    }

private:
    TDB& db_;
    int idTR_;
    bool own_ = false;
};

}  // namespace kivo
