/*
 * Turns one side's settings into a completeness answer, a database descriptor and history entries.
 * DBType 0 selects the local branch and any other value the server branch. The functions keep no
 * state; the only thing changed is the `settings` object passed to the last one.
 */
#include "app/DatabaseSide.h"

#include "app/LoginHistory.h"

namespace kivo {

namespace {
const QString kNetworkPrefix = QStringLiteral("\\\\");
}

bool isSideComplete(const TDatabaseSettings& side) {
    if (side.DBType == 0)
        return !side.LocDBFile.isEmpty();
    return !side.Server.isEmpty() && !side.NetFile.isEmpty() && !side.NetLogin.isEmpty() && !side.NetPass.isEmpty();
}

QString serverHostName(const QString& typedServer) {
    return typedServer.startsWith(kNetworkPrefix) ? typedServer.mid(kNetworkPrefix.size()) : typedServer;
}

QString serverFilePath(const QString& typedFile) {
    if (!typedFile.startsWith(kNetworkPrefix))
        return typedFile;
    const QString rest = typedFile.mid(kNetworkPrefix.size());
    const qsizetype hostEnd = rest.indexOf(QLatin1Char('\\'));
    // For "\\host\dir\a.kivo", `rest` is "host\dir\a.kivo", `hostEnd` is 4 and the result
    // "dir\a.kivo"; with no backslash after the host the path is empty.
    return hostEnd < 0 ? QString() : rest.mid(hostEnd + 1);
}

DatabaseDescriptor databaseDescriptor(const TDatabaseSettings& side) {
    if (side.DBType == 0)
        return side.LocDBFile;
    return DatabaseDescriptor::onServer(serverHostName(side.Server), serverFilePath(side.NetFile));
}

void rememberOpenedDatabase(const TDatabaseSettings& side, TSettings& settings) {
    if (side.DBType == 0) {
        // The data password of a local database is remembered with its side (LocPass), never
        // as a login history entry.
        AddToHistory(settings.FileHistory, side.LocDBFile);
        return;
    }
    AddToHistory(settings.ServerHistory, side.Server);
    AddToHistory(settings.FileHistory, side.NetFile);
    // Removed before the new entry is added: the old text differs once a password or the remember
    // choice has changed, so adding alone could list the login twice.
    DeleteLogin(settings.LoginHistory, side.NetLogin);
    AddToHistory(settings.LoginHistory,
                 serverLoginEntry(side.NetLogin, side.NetPass, side.NetDataPass, side.NetRememb));
}

}  // namespace kivo
