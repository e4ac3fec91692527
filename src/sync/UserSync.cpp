#include "sync/UserSync.h"

#include "db/SessionState.h"
#include "items/TUserList.h"
#include "sync/ListSyncKind.h"
#include "sync/MergeSkeleton.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"

namespace kivo {

// The source's write mask is only tested for zero, because mask bits belong to one database. A
// source with write mask 4 copied onto a user with read mask 16 gives write mask 16, not 4; a
// source with write mask 0 gives 0.
void CopyUser(const TUser& source, TUser& dest) {
    dest.SetWriteAccessMask(source.WriteAccessMask() != 0 ? dest.ReadAccessMask() : 0);
    // Storing a user turns its write mask into 0 or its read mask by this flag: without it a
    // read-only user would be stored writing (and a writing one read-only).
    dest.ReadOnly = source.WriteAccessMask() == 0;
    dest.SetName(source.Name());
    dest.SetEditCategory(source.EditCategory());
    dest.SetEditContField(source.EditContField());
    dest.SetEditNoteIcon(source.EditNoteIcon());
    dest.SetFullAccess(source.FullAccess());
    dest.SetActive(source.Active());
    dest.SetFullName(source.FullName());
}

// Looks in one direction only: a right the source has and the destination lacks is a gain and does
// not count. One lost right is enough, even when others are gained by the same copy.
bool CopyLowersRights(const TUser& source, const TUser& dest) {
    return (dest.WriteAccessMask() != 0 && source.WriteAccessMask() == 0) ||
           (dest.EditCategory() && !source.EditCategory()) || (dest.EditContField() && !source.EditContField()) ||
           (dest.EditNoteIcon() && !source.EditNoteIcon()) || (dest.FullAccess() && !source.FullAccess()) ||
           (dest.Active() != 0 && source.Active() == 0);
}

namespace {

class UserSyncKind final : public TListSyncKind<TUser, TUserList> {
public:
    explicit UserSyncKind(TSyncRun& run)
        : TListSyncKind(run.users(TSyncSide::DB1), run.users(TSyncSide::DB2)), run_(run) {}

    int64_t idOf(const TUser& user) const override { return user.idUser(); }
    double lastChanged(const TUser& user) const override { return user.LastChanged(); }
    bool isEqual(const TUser& x1, const TUser& x2) const override { return x1.Name() == x2.Name(); }
    QString matchKey(const TUser& user) const override { return user.Name(); }
    QString titleOf(const TUser& user) const override { return user.Name(); }
    // Storing a user stamps it anew.
    bool copiesKeepChangeTime() const override { return false; }

    TCopyOutcome copy(const TUser& source, TUser& dest, TSyncSide to) override {
        if (!writable(to))
            return TCopyOutcome::Skipped(TSkipReason::NoRight);
        if (const TUser* holder = list(to).FindUser(source.Name()); holder && holder != &dest)
            return TCopyOutcome::Skipped(TSkipReason::Conflict);
        // The administrator and the connected user keep their rights: lowered, a local file could
        // never be opened again.
        if (isProtected(to, dest) && CopyLowersRights(source, dest))
            return TCopyOutcome::Skipped(TSkipReason::Protected);
        const bool wasModified = dest.Modified();
        const bool wasReadOnly = dest.ReadOnly;
        CopyUser(source, dest);
        if (!wasModified && !dest.Modified() && dest.ReadOnly == wasReadOnly)
            return TCopyOutcome::Unchanged();
        modified_[sideIndex(to)] = true;
        return TCopyOutcome::Written();
    }

    TCopyOutcome copyToNew(const TUser& source, TSyncSide to, TUser*& created) override {
        if (!writable(to))
            return TCopyOutcome::Skipped(TSkipReason::NoRight);
        TUserList& users = list(to);
        if (users.FindUser(source.Name()))
            return TCopyOutcome::Skipped(TSkipReason::Conflict);
        // Each new user takes a free bit when stored; a list that has none left gets no more users.
        if (newUsers_[sideIndex(to)] >= users.FreeMaskCount())
            return TCopyOutcome::Skipped(TSkipReason::Conflict);
        created = users.AddNew();
        CopyUser(source, *created);
        ++newUsers_[sideIndex(to)];
        modified_[sideIndex(to)] = true;
        return TCopyOutcome::Written();
    }

    // Protection is tested before the write right, so user 1 is reported as protected even on a
    // side that cannot be written.
    std::optional<TSkipReason> deleteRefusal(TSyncSide side, const TUser& user) const override {
        if (isProtected(side, user))
            return TSkipReason::Protected;
        if (!writable(side))
            return TSkipReason::NoRight;
        return std::nullopt;
    }

protected:
    void removeFromList(TSyncSide, TUserList& users, const std::vector<int64_t>& ids) override {
        for (int64_t id : ids)
            users.DeleteUser(int32_t(id), /*InTransaction=*/true);
    }

    void storeList(TSyncSide side, TUserList& users) override {
        // Only lists this step changed are stored: storing also normalises write masks, which would
        // stamp users nobody changed.
        if (modified_[sideIndex(side)] && writable(side))
            users.Store(/*InTransaction=*/true);
    }

private:
    bool writable(TSyncSide side) const { return run_.rights(side).isAdministrator(); }
    bool isProtected(TSyncSide side, const TUser& user) const {
        return user.idUser() == 1 || user.idUser() == run_.rights(side).CurrentUserID;
    }

    TSyncRun& run_;
    // Indexed by sideIndex(), as is newUsers_: what happens to one side never causes the other to
    // be stored or uses up its free bits.
    bool modified_[2] = {false, false};
    int newUsers_[2] = {0, 0};
};

}  // namespace

TStepResult AutoSyncUsers(TSyncRun& run) {
    UserSyncKind kind(run);
    return RunListSync<TUser>(run, TSyncKindId::Users, kind, run.records(SyncCode::Users));
}

}  // namespace kivo
