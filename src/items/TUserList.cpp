/*
 * Keeps the users of one database together with a mask of the user bits taken. Loading rebuilds
 * that mask from the rows, and storing a new user takes the lowest free bit from it. Store and
 * DeleteUser first look for something to do, then check the rights and only then open a
 * transaction, so a call with nothing to do raises no rights error.
 */
#include "items/TUserList.h"

#include "db/OwnTransaction.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/UserAccess.h"
#include "shell/KivoError.h"

#include <bit>

namespace kivo {

namespace {

void requireAdministrator(const TUserRights& rights) {
    if (!rights.isAdministrator())
        throw EKivoError(QStringLiteral("Only the administrator of the database may change its users."));
}

}  // namespace

TUserList::TUserList(TDB& db, const TUserRights& rights) : FDB(&db), FRights(&rights) {}

TUserList::~TUserList() = default;

TUser* TUserList::AddNew() {
    return Add(std::make_unique<TUser>(*this));
}

// Users not stored yet share the ID 0, so a search for 0 finds the last of them.
int TUserList::IndexOfUser(int32_t ID) const {
    return LastIndexWhere([ID](const TUser& user) { return user.idUser() == ID; });
}

TUser* TUserList::FindUser(int32_t idUser) const {
    return FindLast([idUser](const TUser& user) { return user.idUser() == idUser; });
}

TUser* TUserList::FindUser(const QString& name) const {
    return FindLast([&name](const TUser& user) { return user.Name() == name; });
}

// Compares the whole mask, not single bits: 3 finds neither the user with bit 1 nor the one with
// bit 2.
TUser* TUserList::FindMaskUser(TAccessMask mask) const {
    return FindLast([mask](const TUser& user) { return user.Mask() == mask; });
}

int TUserList::FreeMaskCount() const {
    return 64 - std::popcount(FUsedMask);
}

TAccessMask TUserList::GetFreeMask() {
    for (int bit = 0; bit < 64; ++bit) {
        const TAccessMask mask = TAccessMask(1) << bit;
        if ((FUsedMask & mask) == 0) {
            // Marked as taken at once, so two new users in one Store get different bits. With 1, 2
            // and 8 taken (mask 11) the first caller gets 4, the mask becomes 15, and the next
            // gets 16.
            FUsedMask |= mask;
            return mask;
        }
    }
    throw EKivoError(QStringLiteral("All 64 user bits of the database are in use: no further user can be added."));
}

void TUserList::Load() {
    FUsedMask = 0;
    Clear();
    static const QString load = QStringLiteral("select %1 from Users /*$NoCr*/").arg(TUser::DeclaredRow().SelectList());
    TSQL* query = FDB->PrepareReadSQL(load);
    TSQLCloser closer(query);
    query->ExecQuery();
    for (; !query->Eof(); query->Next()) {
        TUser* user = AddNew();
        user->LoadFromQuery(*query);
        FUsedMask |= user->Mask();
    }
}

void TUserList::Store(bool InTransaction) {
    if (Empty())
        return;
    int newUsers = 0;
    bool anyWrite = false;
    for (const auto& user : Entries()) {
        if (user->idUser() == 0)
            ++newUsers;
        anyWrite = anyWrite || user->WouldWrite();
    }
    if (!anyWrite)
        return;
    requireAdministrator(*FRights);
    // Each new user takes its bit during its own Store, and a bit handed out stays marked until
    // the next Load. Counting first avoids using up bits in a run that cannot finish: with 63
    // taken, two new users are refused here.
    if (newUsers > FreeMaskCount())
        throw EKivoError(QStringLiteral("All 64 user bits of the database are in use: no further user can be added."));
    TOwnTransaction transaction(*FDB, InTransaction);
    for (const auto& user : Entries())
        user->Store(/*InTransaction=*/true);
    transaction.commit();
}

void TUserList::DeleteUser(int32_t ID, bool InTransaction) {
    if (ID == 1 || ID == FRights->CurrentUserID)
        return;
    const int index = IndexOfUser(ID);
    if (index < 0)
        return;
    requireAdministrator(*FRights);
    TOwnTransaction transaction(*FDB, InTransaction);
    RemoveUserData(*FDB, ID, Get(index)->Mask());
    transaction.commit();
    // The entry goes last: its mask is needed for the removal above, and an error before the
    // commit leaves the list as it was.
    Delete(index);
}

}  // namespace kivo
