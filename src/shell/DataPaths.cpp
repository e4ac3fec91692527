#include "shell/DataPaths.h"

#include <QDir>
#include <QFileInfo>

namespace kivo {

namespace {

QString runningProgramFolder() {
    // Works without a Qt application object, which the command-line program and the tests
    // do not always have.
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    const QString target = program.canonicalFilePath();
    return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}

}  // namespace

QString programDataFolder() {
    const QString folder = runningProgramFolder();
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        if (dir.exists(QStringLiteral("Languages")) || dir.exists(QStringLiteral("schema")))
            return folder;
    }
    return QStringLiteral(KIVO_SOURCE_DATA_DIR);
}

QString languagesFolder() {
    return programDataFolder() + QStringLiteral("/Languages");
}

QString schemaFolder() {
    return programDataFolder() + QStringLiteral("/schema");
}

}  // namespace kivo
