#pragma once
// A seam for proving that the program survives a failure or a kill between any two writes: a
// process-wide hook that every statement executed in a write transaction and every commit of a
// write transaction passes, in every TDB of the process, just before it reaches the server.
//
// The hook may throw (the write then fails the way a refused statement or a lost connection
// would) or end the process. Nothing is installed in normal use; then the check costs one atomic
// load per write statement and per commit.
//
// TCountingWriteFault is the ready-made hook: it counts the writes of every database together and
// acts at the n-th one.
//
// Thread: installing is process-wide; the hook runs on the thread of the TDB that writes.

#include <QString>
#include <atomic>
#include <functional>

namespace kivo {

class TDB;

enum class TWriteStep { Statement, Commit };

class TWriteFaultHook {
public:
    virtual ~TWriteFaultHook() = default;
    // Called before `step` of write transaction `idTR` of `db`; `sqlText` is the statement's text
    // (empty for a commit).
    virtual void beforeWrite(TDB& db, int idTR, TWriteStep step, const QString& sqlText) = 0;
};

namespace write_fault_detail {
extern std::atomic<TWriteFaultHook*> installed;
}

// Installs `hook` (nullptr removes it) and returns the one installed before.
TWriteFaultHook* SetWriteFaultHook(TWriteFaultHook* hook);

inline void CheckWriteFault(TDB& db, int idTR, TWriteStep step, const QString& sqlText = {}) {
    if (TWriteFaultHook* hook = write_fault_detail::installed.load(std::memory_order_acquire))
        hook->beforeWrite(db, idTR, step, sqlText);
}

// Counts write statements and commits across all databases; the n-th (1-based) fails with an
// EDatabaseError ("Injected write fault"), ends the process at once with `exitCode` (no
// destructors, no commits: as a kill would), or calls `event` and then lets the write go on (so
// that what the event did to the connection, such as a server shutting the database down, meets
// the write as it really would). An exception of `event` is the write's failure.
class TCountingWriteFault : public TWriteFaultHook {
public:
    enum class Action { Fail, Exit, Call };

    explicit TCountingWriteFault(int failAt, Action action = Action::Fail, int exitCode = 70)
        : failAt_(failAt), action_(action), exitCode_(exitCode) {}
    TCountingWriteFault(int failAt, std::function<void()> event)
        : failAt_(failAt), action_(Action::Call), event_(std::move(event)) {}

    void beforeWrite(TDB& db, int idTR, TWriteStep step, const QString& sqlText) override;

    // Called with every write counted (its 1-based number), before the action of the n-th.
    using TObserver = std::function<void(int number, TDB& db, TWriteStep step, const QString& sqlText)>;
    void observeEach(TObserver observer) { observer_ = std::move(observer); }

    // Writes seen so far (including the one that failed).
    int count() const { return count_.load(); }
    bool fired() const { return fired_.load(); }

private:
    int failAt_;
    Action action_;
    int exitCode_ = 0;
    std::function<void()> event_;
    TObserver observer_;
    // Writes of worker threads count too.
    std::atomic<int> count_{0};
    std::atomic<bool> fired_{false};
};

// Installs a hook for one scope and puts the previous one back afterwards.
class TInstalledWriteFault {
public:
    explicit TInstalledWriteFault(TWriteFaultHook& hook) : previous_(SetWriteFaultHook(&hook)) {}
    ~TInstalledWriteFault() { SetWriteFaultHook(previous_); }
    TInstalledWriteFault(const TInstalledWriteFault&) = delete;
    TInstalledWriteFault& operator=(const TInstalledWriteFault&) = delete;

private:
    TWriteFaultHook* previous_;
};

}  // namespace kivo
