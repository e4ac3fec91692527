/*
 * Splits a database name once, in the constructor, into an optional server and a path. The other
 * forms are built as new text and go through the same constructor, so text and split always agree.
 */
#include "db/DatabaseDescriptor.h"

#include <QFileInfo>

#include <algorithm>

namespace kivo {

DatabaseDescriptor::DatabaseDescriptor(QString text) : text_(std::move(text)) {
    const qsizetype colon = text_.indexOf(QLatin1Char(':'));
    // 1-based position above 2: "C:\x" (a drive letter) and "a:b" are local paths.
    pathStart_ = colon + 1 > 2 ? colon + 1 : 0;
}

DatabaseDescriptor DatabaseDescriptor::onServer(const QString& server, const QString& path) {
    return DatabaseDescriptor(server + QLatin1Char(':') + path);
}

// For "srv:x.kivo" there is no slash, so separator + 1 is 0 and pathStart_ (4) wins, which keeps
// the server out of the file name.
qsizetype DatabaseDescriptor::fileNameStart() const {
    const qsizetype separator = std::max(text_.lastIndexOf(QLatin1Char('/')), text_.lastIndexOf(QLatin1Char('\\')));
    return std::max(pathStart_, separator + 1);
}

DatabaseDescriptor DatabaseDescriptor::withFileName(const QString& fileName) const {
    return DatabaseDescriptor(text_.left(fileNameStart()) + fileName);
}

DatabaseDescriptor DatabaseDescriptor::forClient() const {
    if (text_.startsWith(QLatin1String("\\\\"))) {
        // For \\srv\C\data\x.kivo hostEnd is 5: the host is "srv", the drive letter stands at 6
        // and the rest starts at 7.
        const qsizetype hostEnd = text_.indexOf(QLatin1Char('\\'), 2);
        if (hostEnd > 2 && hostEnd + 1 < text_.size())
            return DatabaseDescriptor(text_.mid(2, hostEnd - 2) + QLatin1Char(':') + text_.at(hostEnd + 1) +
                                      QLatin1Char(':') + text_.mid(hostEnd + 2));
    }
    return *this;
}

QString DatabaseDescriptor::loggedName() const {
    return isServer() ? text_ : QFileInfo(text_).absoluteFilePath();
}

}  // namespace kivo
