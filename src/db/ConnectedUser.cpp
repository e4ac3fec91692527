/*
 * Looks up the connection's own login in Users and turns the row into an identity and a set of
 * edit rights. ReadConnectedUser supplies the ID that ReadUserRights stores in its result, and
 * ReadConnectedUserRights runs the two in that order, throwing when either finds no row.
 */
#include "db/ConnectedUser.h"

#include "db/TDB.h"
#include "db/TSQL.h"
#include "shell/KivoError.h"

namespace kivo {

TConnectedUser ReadConnectedUser(TDB& db) {
    TConnectedUser user;
    TSQL* query = db.PrepareReadSQL(QStringLiteral("select idUser,UserActive from Users where Name=USER"));
    TSQLCloser closer(query);
    query->ExecQuery();
    if (!query->Eof()) {
        user.Found = true;
        user.idUser = query->AsInteger(0);
        // A NULL UserActive counts as inactive.
        user.Active = !query->IsNull(1) && query->AsInteger(1) == 1;
    }
    return user;
}

std::optional<TUserRights> ReadUserRights(TDB& db, int32_t idUser) {
    TSQL* query = db.PrepareReadSQL(
        QStringLiteral("select UserMask,WriteAccessMask,FullAccess,EditCategory,EditContField,EditNoteIcon from Users "
                       "where Name=USER"));
    TSQLCloser closer(query);
    query->ExecQuery();
    if (query->Eof())
        return std::nullopt;
    // NULL and every value other than 1 read as not granted.
    auto flag = [&](int column) { return !query->IsNull(column) && query->AsInteger(column) == 1; };
    TUserRights rights;
    rights.CurrentUserID = idUser;
    rights.CurrentWriteAccessMask = query->AsInt64(1);
    rights.CurrentFullAccess = flag(2);
    // Full access does not lift this one: with FullAccess 1 and both EditCategory and
    // EditContField 0, NoEditCategory is true while NoEditContField is false.
    rights.NoEditCategory = !flag(3);
    rights.NoEditContField = !rights.CurrentFullAccess && !flag(4);
    rights.NoEditNoteIcon = !rights.CurrentFullAccess && !flag(5);
    return rights;
}

TUserRights ReadConnectedUserRights(TDB& db) {
    const TConnectedUser user = ReadConnectedUser(db);
    std::optional<TUserRights> rights = user.Found ? ReadUserRights(db, user.idUser) : std::nullopt;
    if (!rights)
        throw EKivoError(QStringLiteral("The login is not a user of the database %1.").arg(db.DatabaseName()));
    return *rights;
}

}  // namespace kivo
