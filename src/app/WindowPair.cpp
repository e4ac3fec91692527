/*
 * Converts the window's two sides into a stored pair and back. NamedPairOfSides takes databases,
 * logins and options but no passwords; RememberedSecretsOf collects those separately, and
 * SideOfPair joins both again into one side's entries. No state is kept between calls, and a
 * DBType of 0 means a local file throughout.
 */
#include "app/WindowPair.h"

#include "app/DatabaseSide.h"

#include <QFileInfo>

namespace kivo {

TNamedPair NamedPairOfSides(const QString& name, const TDatabaseSettings& first, const TDatabaseSettings& second,
                            const TSettings& settings, TSyncDirection direction) {
    TNamedPair pair;
    pair.name = name;
    const TDatabaseSettings* sides[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        const TDatabaseSettings& side = *sides[i];
        if (side.DBType == 0) {
            // Made absolute so that the pair still names the same file from another working
            // directory; the login of a local side stays empty.
            pair.databases[i] = QFileInfo(side.LocDBFile).absoluteFilePath();
        } else {
            pair.databases[i] = databaseDescriptor(side);
            pair.logins[i] = side.NetLogin.trimmed().toUpper();
        }
    }
    // Cast through 16 unsigned bits so that a negative value is not sign-extended: -1 becomes
    // 65535, the same bits. ApplyPairOptions narrows back to qint16.
    pair.kinds = TItemTypes(uint16_t(settings.SyncItems));
    pair.allowDelete = settings.AllowDelete;
    pair.includePrivate = settings.IncludePrivate;
    pair.direction = direction;
    return pair;
}

TPairSideSecrets RememberedSecretsOf(const TDatabaseSettings& side) {
    TPairSideSecrets secrets;
    // Without the remember box, passwords standing in the entries are left behind and both secrets
    // stay empty.
    if (side.DBType == 0 && side.LocRememb) {
        secrets.dataPassword = side.LocPass;
    } else if (side.DBType != 0 && side.NetRememb) {
        secrets.password = side.NetPass;
        secrets.dataPassword = side.NetDataPass;
    }
    return secrets;
}

TDatabaseSettings SideOfPair(const TNamedPair& pair, TSyncSide side, const TPairSideSecrets& secrets) {
    const DatabaseDescriptor& database = pair.database(side);
    TDatabaseSettings entries;
    if (database.isServer()) {
        entries.DBType = 1;
        entries.Server = database.server();
        entries.NetFile = database.path();
        entries.NetLogin = pair.login(side);
        entries.NetPass = secrets.password;
        entries.NetDataPass = secrets.dataPassword;
        entries.NetRememb = !secrets.empty();
    } else {
        entries.DBType = 0;
        entries.LocDBFile = database.path();
        entries.LocPass = secrets.dataPassword;
        entries.LocRememb = !secrets.dataPassword.isEmpty();
    }
    return entries;
}

void ApplyPairOptions(const TNamedPair& pair, TSettings& settings) {
    // Three settings change below; the pair's direction is not carried over here.
    const TSyncOptions options = pair.over(SyncOptionsFromSettings(settings));
    settings.SyncItems = qint16(options.SyncItems.Bits());
    settings.AllowDelete = options.AllowDelete;
    settings.IncludePrivate = options.IncludePrivate;
}

}  // namespace kivo
