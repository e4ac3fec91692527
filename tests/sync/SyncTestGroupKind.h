#pragma once
// An item kind for the tests of the item skeleton: contact groups reduced to a subject, tags, a
// parent and the access masks, stored through the schema's real group views, triggers and trash.
// Its sync strategy pairs groups by subject under paired parents.

#include "items/TKivoItem.h"
#include "items/TKivoItemList.h"
#include "sync/KivoItemSyncKind.h"

namespace kivo {
class TSyncInfoList;
}

namespace kivo::test {

class TSyncTestGroup : public TKivoItem {
public:
    explicit TSyncTestGroup(TKivoItemList& list) : TKivoItem(list, itContGroup) {}

    void SetSubject(const QString& value) { ChangeContent(FSubject, value); }
    // Plain assignments for preparing rows in tests.
    void SetMasksPlain(TAccessMask read, TAccessMask write) {
        FReadAccess = read;
        FWriteAccess = write;
    }
    void SetParentPlain(int64_t parent) { FidParent = parent; }

    QString GetFullText() const override { return FSubject; }

    // The kind's row: the shared columns, the subject, the parent and the per-user index.
    static const ItemRow& DeclaredRow();
};

class TSyncTestGroupList : public TKivoItemList {
public:
    TSyncTestGroupList(TDB& db, const TUserRights& rights);
    TSyncTestGroup* AddNew() override;
};

// The kind's strategy: the shared item part plus a matching test and a content copy.
class TSyncTestGroupKind final : public TKivoItemSyncKind<TSyncTestGroup, TSyncTestGroupList> {
public:
    TSyncTestGroupKind(TSyncRun& run, TSyncInfoList& records)
        : TKivoItemSyncKind<TSyncTestGroup, TSyncTestGroupList>(run), records_(records) {}

    bool isEqual(const TSyncTestGroup& x1, const TSyncTestGroup& x2) const override;
    QString matchKey(const TSyncTestGroup& group) const override { return group.Subject(); }
    TMergeTransactions transactions() const override { return mode; }

    TMergeTransactions mode = TMergeTransactions::Merge;
    int listsMade = 0;  // lists made through the kind's factory

protected:
    std::unique_ptr<TSyncTestGroupList> makeList(TSyncSide side) override {
        ++listsMade;
        return TKivoItemSyncKind<TSyncTestGroup, TSyncTestGroupList>::makeList(side);
    }
    void copyContent(const TSyncTestGroup& source, TSyncTestGroup& dest, TSyncSide to) override;

private:
    TSyncInfoList& records_;
};

}  // namespace kivo::test
