/*
 * Derives the data folder from where the running executable lies, and the person's folders from
 * the environment. Each call works the answer out anew and keeps nothing. The folder functions at
 * the end only append a fixed name to one of these two results.
 */
#include "shell/DataPaths.h"

#include <QDir>
#include <QFileInfo>

namespace kivo {

namespace {

QString runningProgramFolder() {
    // Works without a Qt application object, which the command-line program and the tests
    // do not always have.
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    // Follows the link to the real executable; the result is empty when that file does not exist.
    const QString target = program.canonicalFilePath();
    return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}

}  // namespace

QString programDataFolder() {
    const QString folder = runningProgramFolder();
    if (folder.isEmpty())
        return QStringLiteral(KIVO_SOURCE_DATA_DIR);
    const auto holdsData = [](const QString& candidate) {
        const QDir dir(candidate);
        return dir.exists(QStringLiteral("Languages")) || dir.exists(QStringLiteral("schema"));
    };
    if (holdsData(folder))
        return folder;
    // A program in /usr/bin gives /usr/share/kivosync.
    const QString installed = QDir::cleanPath(folder + QStringLiteral("/../share/kivosync"));
    if (holdsData(installed))
        return installed;
    const QString buildTree = QDir::cleanPath(QStringLiteral(KIVO_BUILD_TREE));
    // The added "/" keeps a sibling such as /work/build2 from passing as part of /work/build.
    if (folder == buildTree || folder.startsWith(buildTree + QLatin1Char('/')))
        return QStringLiteral(KIVO_SOURCE_DATA_DIR);
    // Where an installed program's data belongs: a missing file is reported under this name.
    return installed;
}

QString xdgBaseFolder(const char* variable, const char* fallback) {
    const QString base = qEnvironmentVariable(variable);
    // An unset variable and an empty one are treated alike.
    if (base.isEmpty() || QDir::isRelativePath(base))
        return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
    // Drops a trailing separator, so that "/srv/cfg/" leads to "/srv/cfg/kivosync" with single
    // slashes.
    return QDir::cleanPath(base);
}

QString userConfigFolder() {
    return xdgBaseFolder("XDG_CONFIG_HOME", ".config") + QStringLiteral("/kivosync");
}

QString userStateFolder() {
    return xdgBaseFolder("XDG_STATE_HOME", ".local/state") + QStringLiteral("/kivosync");
}

QString languagesFolder() {
    return programDataFolder() + QStringLiteral("/Languages");
}

QString schemaFolder() {
    return programDataFolder() + QStringLiteral("/schema");
}

}  // namespace kivo
