#pragma once
// Keeps two runs from working on one thing at once (a named pair, a database): a run holds an
// exclusive lock on a file named after the thing, in the folder "locks" of the person's state
// folder (shell/DataPaths.h; private). A run that asks for a lock another run holds is refused at
// once, never made to wait. The lock is the kernel's (flock): it goes with its holder however the
// holder ends, so the file a killed run leaves behind is simply taken over by the next run. The
// holder writes its process ID into the file, for the message of a run that is refused. Lock files
// are never removed (removing one could let two runs hold "the" lock at once).
//
// Two locks of one thing taken in one process exclude each other as well.
//
// Errors: `take` throws ERunBusy when the lock is held, EKivoError when the lock file cannot be
// made or locked. Releasing never throws. Thread: one owner per object.

#include "shell/KivoError.h"

#include <QString>

namespace kivo {

class ERunBusy : public EKivoError {
public:
    ERunBusy(const QString& message, qint64 holder) : EKivoError(message), holder_(holder) {}
    // The process ID of the run that holds the lock; 0 when it is not known.
    qint64 holder() const { return holder_; }

private:
    qint64 holder_;
};

class TRunLock {
public:
    TRunLock() = default;
    ~TRunLock() { release(); }
    TRunLock(TRunLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    TRunLock& operator=(TRunLock&& other) noexcept;
    TRunLock(const TRunLock&) = delete;
    TRunLock& operator=(const TRunLock&) = delete;

    // Takes the lock `name` (the file's name without ".lock": letters, digits, '.', '-' and '_').
    // `run` says what the lock guards for the refusal, "a synchronisation of the pair 'laptop'":
    // "… is already running (process 4242)".
    static TRunLock take(const QString& name, const QString& run);

    bool held() const { return fd_ >= 0; }
    void release() noexcept;

    // The folder of the lock files: userStateFolder() + "/locks".
    static QString folder();

private:
    int fd_ = -1;
};

}  // namespace kivo
