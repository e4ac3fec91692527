/*
 * Erases one user from the database in two passes over write transaction 1. The first runs a fixed
 * list of statements completed with the user's ID, which delete the user's own rows and hand
 * shared items to user 1. The second clears the user's bit from the mask columns, using the table
 * list that is also offered to other code. The "Users" row is gone by then, so the last updates
 * reach only the remaining users.
 */
#include "items/UserAccess.h"

#include "db/TDB.h"
#include "db/TSQL.h"

namespace kivo {

namespace {

// Each statement is completed with the user's decimal ID.
const char* const kUserRemovalScript[] = {
    "delete from ContactFieldUserData where idUser=",
    "update Contacts set idEditor=1 where idEditor=",
    "delete from ContactUserData where idUser=",
    "delete from Fields where idUser=",
    "update Groups set idEditor=1 where idEditor=",
    "delete from GroupUserData where idUser=",
    "delete from MailAccounts where idUser=",
    "delete from MailRules where idUser=",
    "update Notes set idEditor=1 where idEditor=",
    "delete from NoteUserData where idUser=",
    "update NoteTabs set idEditor=1 where idEditor=",
    "delete from NoteTabUserData where idUser=",
    "update NoteTrees set idEditor=1 where idEditor=",
    "delete from NoteTreeUserData where idUser=",
    "delete from Params where idUser=",
    "delete from PassEntryFieldUserData where idUser=",
    "update PassEntries set idEditor=1 where idEditor=",
    "delete from PassEntryUserData where idUser=",
    "update PassGroups set idEditor=1 where idEditor=",
    "delete from PassGroupUserData where idUser=",
    "delete from PGPKeys where idUser=",
    "delete from ReminderUserData where idUser=",
    "delete from SyncInfo where idUser=",
    "delete from TaskFieldUserData where idUser=",
    "update Tasks set idEditor=1 where idEditor=",
    "delete from Templates where idUser=",
    "delete from Threads where idUser=",
    "update ToDos set idEditor=1 where idEditor=",
    "delete from ToDoUserData where idUser=",
    "update ToDoLists set idEditor=1 where idEditor=",
    "delete from ToDoListUserData where idUser=",
    "delete from Users where idUser=",
    "delete from ViewParams where idUser=",
};

// Clears `mask` from `column` of every row that holds it, leaving "everybody" (-1) alone.
void clearMaskBit(TDB& db, const QString& table, const QString& column, TAccessMask mask) {
    // Names cannot be bound as parameters, so table and column go into the text; the callers here
    // pass fixed names. The second condition limits the update to rows that hold the bit: for mask
    // 4 a value of 6 becomes 2, while 3 is not touched. Without the first condition -1 would lose
    // one bit and stop meaning everybody.
    const QString sql =
        QStringLiteral(
            "update %1 set %2=BIN_AND(%2,cast(:P0 as bigint)) where %2<>-1 and BIN_AND(%2,cast(:P1 as bigint))<>0")
            .arg(table, column);
    StatementHold statement = db.PrepareWriteSQL(1, sql);
    // P0 is the complement that keeps all other bits, P1 the bit that selects the rows; swapping
    // them would keep just the bit to be removed.
    statement->SetInt64(0, int64_t(~mask));
    statement->SetInt64(1, int64_t(mask));
    statement->ExecQuery();
}

}  // namespace

// Each table named here must have both a ReadAccess and a WriteAccess column, because the removal
// updates both by name. The list is built on the first call, and the returned reference stays
// valid afterwards.
const QStringList& MaskedItemTables() {
    static const QStringList tables = {QStringLiteral("Contacts"),    QStringLiteral("Groups"),
                                       QStringLiteral("Notes"),       QStringLiteral("NoteTabs"),
                                       QStringLiteral("NoteTrees"),   QStringLiteral("Tasks"),
                                       QStringLiteral("ToDos"),       QStringLiteral("ToDoLists"),
                                       QStringLiteral("PassEntries"), QStringLiteral("PassGroups")};
    return tables;
}

void RemoveUserData(TDB& db, int32_t idUser, TAccessMask userMask) {
    const QString id = QString::number(idUser);
    for (const char* statement : kUserRemovalScript) {
        // Each text ends in "=", so user 7 turns the Params entry into "delete from Params where
        // idUser=7".
        StatementHold sql = db.PrepareWriteSQL(1, QString::fromLatin1(statement) + id);
        sql->ExecQuery();
    }
    // A zero mask matches no row, so this saves the 22 updates below: two for each of the ten
    // tables and two for "Users".
    if (userMask == 0)
        return;
    // The bit goes to the next new user: nothing may keep granting it.
    for (const QString& table : MaskedItemTables()) {
        clearMaskBit(db, table, QStringLiteral("ReadAccess"), userMask);
        clearMaskBit(db, table, QStringLiteral("WriteAccess"), userMask);
    }
    // "Users" names its mask columns differently and therefore cannot join the table list.
    clearMaskBit(db, QStringLiteral("Users"), QStringLiteral("ReadAccessMask"), userMask);
    clearMaskBit(db, QStringLiteral("Users"), QStringLiteral("WriteAccessMask"), userMask);
}

}  // namespace kivo
