/*
 * Holds a database's users together with a mask of the user bits already taken. Load rebuilds both
 * from the Users table; after that GetFreeMask adds each bit it hands out to the mask. Store and
 * DeleteUser first find out whether there is anything to do, then check the connected user's
 * rights, and only then open a transaction around the writes.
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

const QString kLoadUsers = QStringLiteral(
    "select idUser,LastChanged,UserMask,ReadAccessMask,WriteAccessMask,Name,EditCategory,EditContField,"
    "EditNoteIcon,FullAccess,UserActive,FullName from Users /*$NoCr*/");

void requireAdministrator(const TUserRights& rights) {
    if (!rights.isAdministrator())
        throw EKivoError(QStringLiteral("Only the administrator of the database may change its users."));
}

}  // namespace

TUserList::TUserList(TDB& db, const TUserRights& rights) : FDB(&db), FRights(&rights) {}

TUserList::~TUserList() = default;

TUser* TUserList::AddNew() {
    FUsers.push_back(std::make_unique<TUser>(*this));
    return FUsers.back().get();
}

// New users all have ID 0, so asking for 0 finds the one added last.
int TUserList::IndexOfUser(int32_t ID) const {
    for (int i = Count() - 1; i >= 0; --i)
        if (FUsers[size_t(i)]->idUser() == ID)
            return i;
    return -1;
}

TUser* TUserList::FindUser(int32_t idUser) const {
    const int index = IndexOfUser(idUser);
    return index >= 0 ? Get(index) : nullptr;
}

TUser* TUserList::FindUser(const QString& name) const {
    for (int i = Count() - 1; i >= 0; --i)
        if (FUsers[size_t(i)]->Name() == name)
            return Get(i);
    return nullptr;
}

TUser* TUserList::FindMaskUser(TAccessMask mask) const {
    // Compares the whole mask rather than testing for a shared bit, so 0 finds a user that has no
    // bit yet.
    for (int i = Count() - 1; i >= 0; --i)
        if (FUsers[size_t(i)]->Mask() == mask)
            return Get(i);
    return nullptr;
}

int TUserList::FreeMaskCount() const {
    return 64 - std::popcount(FUsedMask);
}

TAccessMask TUserList::GetFreeMask() {
    for (int bit = 0; bit < 64; ++bit) {
        // The 1 is widened before the shift, since shifting a 32-bit int by 32 or more is
        // undefined. With bits 0, 1 and 3 taken, the loop stops at bit 2 and returns 4.
        const TAccessMask mask = TAccessMask(1) << bit;
        if ((FUsedMask & mask) == 0) {
            FUsedMask |= mask;
            return mask;
        }
    }
    throw EKivoError(QStringLiteral("All 64 user bits of the database are in use: no further user can be added."));
}

void TUserList::Load() {
    FUsedMask = 0;
    // Destroys the users, so TUser pointers taken before a Load must not be used after it.
    FUsers.clear();
    TSQL* query = FDB->PrepareReadSQL(kLoadUsers);
    TSQLCloser closer(query);
    query->ExecQuery();
    for (; !query->Eof(); query->Next()) {
        TUser* user = AddNew();
        user->LoadFromQuery(*query);
        FUsedMask |= user->Mask();
    }
}

void TUserList::Store(bool InTransaction) {
    if (FUsers.empty())
        return;
    int newUsers = 0;
    bool anyWrite = false;
    for (const auto& user : FUsers) {
        if (user->idUser() == 0)
            ++newUsers;
        anyWrite = anyWrite || user->WouldWrite();
    }
    if (!anyWrite)
        return;
    // Comes after the early returns, so an unchanged list can be stored by anyone without an
    // error.
    requireAdministrator(*FRights);
    // With 62 bits taken and three new users, 3 > 2 throws here, before the transaction starts.
    if (newUsers > FreeMaskCount())
        throw EKivoError(QStringLiteral("All 64 user bits of the database are in use: no further user can be added."));
    TOwnTransaction transaction(*FDB, InTransaction);
    for (const auto& user : FUsers)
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
    // Needs the user's mask, so the list entry must still exist here. Erasing it after the commit
    // also keeps the user listed when the SQL throws.
    RemoveUserData(*FDB, ID, FUsers[size_t(index)]->Mask());
    transaction.commit();
    FUsers.erase(FUsers.begin() + index);
}

}  // namespace kivo
