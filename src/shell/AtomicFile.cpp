/*
 * Puts new contents under a file name in one step: a sibling file is filled, flushed and closed,
 * and takes over the name only if all of that worked. `ok` carries the outcome through the steps,
 * whose order matters.
 */
#include "shell/AtomicFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kivo {

namespace {

// Qt's User flags are not looked at; ReadOwner | WriteOwner gives 0600.
mode_t toMode(QFileDevice::Permissions p) {
    mode_t mode = 0;
    if (p & QFileDevice::ReadOwner)
        mode |= S_IRUSR;
    if (p & QFileDevice::WriteOwner)
        mode |= S_IWUSR;
    if (p & QFileDevice::ExeOwner)
        mode |= S_IXUSR;
    if (p & QFileDevice::ReadGroup)
        mode |= S_IRGRP;
    if (p & QFileDevice::WriteGroup)
        mode |= S_IWGRP;
    if (p & QFileDevice::ExeGroup)
        mode |= S_IXGRP;
    if (p & QFileDevice::ReadOther)
        mode |= S_IROTH;
    if (p & QFileDevice::WriteOther)
        mode |= S_IWOTH;
    if (p & QFileDevice::ExeOther)
        mode |= S_IXOTH;
    return mode;
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped; an
// interrupted call is repeated.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) {
    QByteArray tempName = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        return false;
    // fchmod sets the exact mode, whatever the umask.
    bool ok = ::fchmod(fd, toMode(permissions)) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Closes even after a failed step, and a close error counts as failure.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(tempName.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok)
        ::unlink(tempName.constData());
    return ok;
}

}  // namespace kivo
