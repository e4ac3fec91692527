/*
 * Lets one run at a time hold a name, through an exclusive flock on a file in the user's locks
 * folder. TRunLock::take checks the name, prepares the folders, opens the file and locks it, then
 * notes its process ID for the message a refused run gets. The lock belongs to the open
 * descriptor, not to the file's existence: release closes the descriptor and leaves the file
 * behind.
 */
#include "shell/RunLock.h"

#include "shell/DataPaths.h"
#include "shell/PrivateFolder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QFile>
#include <QRegularExpression>

namespace kivo {

namespace {

// The process ID the holder wrote; 0 when there is none (the holder may not have written it yet).
qint64 holderOf(int fd) {
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, int(got)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

}  // namespace

TRunLock& TRunLock::operator=(TRunLock&& other) noexcept {
    if (this != &other) {
        // The lock held so far is dropped first, and the source then gives up its descriptor so
        // that two objects never close the same one.
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

QString TRunLock::folder() {
    return userStateFolder() + QStringLiteral("/locks");
}

TRunLock TRunLock::take(const QString& name, const QString& run) {
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    if (!safeName.match(name).hasMatch())
        throw EKivoError(QStringLiteral("%1 has no usable lock name (%2)").arg(run, name));
    // Made separately because MakePrivateFolder tightens only the last folder of the path it is
    // given.
    QString problem = MakePrivateFolder(userStateFolder());
    if (problem.isEmpty())
        problem = MakePrivateFolder(folder());
    if (!problem.isEmpty())
        throw EKivoError(QStringLiteral("%1 cannot be locked: %2").arg(run, problem));
    const QString path = folder() + QLatin1Char('/') + name + QStringLiteral(".lock");
    // There is no O_TRUNC because the file is opened before it is locked, and truncating would
    // wipe the holder's ID. O_CLOEXEC keeps started programs from inheriting the descriptor and
    // holding the lock on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw EKivoError(QStringLiteral("%1 cannot be locked: %2: %3").arg(run, path, SystemErrorText(errno)));
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Saved because pread and close may change errno.
        const int error = errno;
        const qint64 holder = error == EWOULDBLOCK ? holderOf(fd) : 0;
        ::close(fd);
        if (error != EWOULDBLOCK)
            throw EKivoError(QStringLiteral("%1 cannot be locked: %2: %3").arg(run, path, SystemErrorText(error)));
        const QString by = holder ? QStringLiteral(" (process %1)").arg(holder) : QString();
        throw ERunBusy(QStringLiteral("%1 is already running%2").arg(run, by), holder);
    }
    // For the message of a run that is refused: a lock whose ID could not be written still locks.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Emptied first: "678" written over "12345" would leave a stray 5 on the next line, and
    // holderOf would read no number.
    [[maybe_unused]] const bool noted =
        ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == ssize_t(pid.size());
    TRunLock lock;
    lock.fd_ = fd;
    return lock;
}

void TRunLock::release() noexcept {
    if (fd_ >= 0) {
        // Closing the only descriptor of the open file drops the lock.
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace kivo
