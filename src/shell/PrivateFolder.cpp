/*
 * Creates missing folders from the top down, then checks that the last one is a private folder of
 * this user; an empty string means success.
 */
#include "shell/PrivateFolder.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace kivo {

namespace {

// Makes the parents first by recursion, which ends at an existing folder or at the root, whose
// parent is itself.
QString ancestors(const QString& path) {
    if (QFileInfo(path).isDir())
        return {};
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path) {
        const QString problem = ancestors(parent);
        if (!problem.isEmpty())
            return problem;
    }
    // EEXIST is no failure, as another process may have made the folder meanwhile.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("%1 cannot be made: %2").arg(path, SystemErrorText(errno));
    return {};
}

}  // namespace

QString SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString MakePrivateFolder(const QString& path) {
    const QString problem = ancestors(QFileInfo(path).absolutePath());
    if (!problem.isEmpty())
        return problem;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // lstat does not follow a link, so a link to a folder fails the folder test below.
    if (::lstat(name.constData(), &info) != 0) {
        if (errno != ENOENT)
            return QStringLiteral("%1: %2").arg(path, SystemErrorText(errno));
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("%1 cannot be made: %2").arg(path, SystemErrorText(errno));
        if (::lstat(name.constData(), &info) != 0)
            return QStringLiteral("%1: %2").arg(path, SystemErrorText(errno));
    }
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(path);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user").arg(path);
    // Mode 0750 has 050 in the masked bits and becomes 0700; 0500 has none and stays.
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return QStringLiteral("%1 cannot be made private: %2").arg(path, SystemErrorText(errno));
    return {};
}

}  // namespace kivo
