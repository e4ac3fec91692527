/*
 * Holds the process-wide hook pointer and the hook that counts writes until the chosen one fails,
 * ends the process or runs an event.
 */
#include "db/WriteFaults.h"

#include "db/DatabaseError.h"

#include <unistd.h>

namespace kivo {

namespace write_fault_detail {
std::atomic<TWriteFaultHook*> installed{nullptr};
}

TWriteFaultHook* SetWriteFaultHook(TWriteFaultHook* hook) {
    return write_fault_detail::installed.exchange(hook, std::memory_order_acq_rel);
}

void TCountingWriteFault::beforeWrite(TDB& db, int, TWriteStep step, const QString& sqlText) {
    // With failAt_ 3, writes 1 and 2 pass the comparison below, 3 acts, and a later one returns
    // here, neither counted nor observed.
    if (fired_.load())
        return;
    const int number = ++count_;
    if (observer_)
        observer_(number, db, step, sqlText);
    if (number != failAt_ || fired_.exchange(true))
        return;
    if (action_ == Action::Exit)
        _exit(exitCode_);
    if (action_ == Action::Call) {
        if (event_)
            event_();
        return;
    }
    const QString what = step == TWriteStep::Commit ? QStringLiteral("commit") : sqlText.left(80);
    throw EDatabaseError(QStringLiteral("Injected write fault at write %1 (%2)").arg(count_.load()).arg(what));
}

}  // namespace kivo
