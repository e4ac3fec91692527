/*
 * Merges the field definitions of two databases, for contacts, contact groups, to-dos and password
 * entries alike. The entry points at the end choose a counter row and the matching records, then
 * hand both loaded lists to FieldSyncKind, which RunListSync drives. The kind pairs definitions by
 * IsEqualField and copies them through copyDefinition, which also brings along the components of
 * an address and runs the owner's hook. TranslateFieldID serves code that carries values and needs
 * the other side's field ID.
 */
#include "sync/FieldSync.h"

#include "items/TContactField.h"
#include "items/TPassEntryField.h"
#include "items/TTaskField.h"
#include "sync/ListSyncKind.h"
#include "sync/MergeSkeleton.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"

namespace kivo {

namespace {

// Built-in definitions have the IDs 1 to 999; anything else is a user definition.
bool isBuiltIn(const TBaseField& field) {
    return field.idField() >= 1 && field.idField() < kFirstUserFieldID;
}

// Null for definitions that are not contact fields, so the address branches below are skipped for
// the other lists.
const TContactField* asAddressHead(const TBaseField& field) {
    const auto* contactField = dynamic_cast<const TContactField*>(&field);
    return contactField && contactField->IsAddressHead() ? contactField : nullptr;
}

bool isAddressComponent(const TBaseField& field) {
    const auto* contactField = dynamic_cast<const TContactField*>(&field);
    return contactField && contactField->GetFieldType() == ftAddress && !contactField->IsAddressHead();
}

class FieldSyncKind final : public TListSyncKind<TBaseField, TBaseFieldList> {
public:
    // The lists and the owner are held by reference and must outlive the merge.
    FieldSyncKind(TBaseFieldList& list1, TBaseFieldList& list2, const TFieldSyncOwner& owner)
        : TListSyncKind(list1, list2), owner_(owner) {}

    int64_t idOf(const TBaseField& field) const override { return field.idField(); }
    double lastChanged(const TBaseField& field) const override { return field.LastChanged(); }
    bool isEqual(const TBaseField& f1, const TBaseField& f2) const override { return IsEqualField(f1, f2); }
    // Has to agree with IsEqualField: definitions that are equal there must get the same key here.
    // Built-in field 21 gives "#21"; a user field whose type has the number 3, named "Size", gives
    // "3=Size". A number never starts with "#", so the two forms cannot collide.
    QString matchKey(const TBaseField& field) const override {
        if (isBuiltIn(field))
            return QStringLiteral("#%1").arg(field.idField());
        return QStringLiteral("%1=").arg(int(field.GetFieldType())) + field.GetName();
    }
    bool recordsUnsettledFirstPairing() const override { return true; }
    bool oneWayDeletionsFirst() const override { return owner_.oneWayDeletionsFirst; }
    QString titleOf(const TBaseField& field) const override { return field.GetName(); }

    TCopyOutcome copy(const TBaseField& source, TBaseField& dest, TSyncSide to) override {
        // Tested before anything is assigned, so a refused copy leaves the destination definition
        // untouched.
        if (!list(to).CanEdit())
            return TCopyOutcome::Skipped(TSkipReason::NoRight);
        return copyDefinition(source, dest, to);
    }

    TCopyOutcome copyToNew(const TBaseField& source, TSyncSide to, TBaseField*& created) override {
        TBaseFieldList& l = list(to);
        if (!l.CanEdit())
            return TCopyOutcome::Skipped(TSkipReason::NoRight);
        int index = -1;
        if (const TContactField* head = asAddressHead(source)) {
            // A built-in address keeps its ID and its stored name; a user address gets new IDs.
            auto& contacts = static_cast<TContactFieldList&>(l);
            index = isBuiltIn(source) ? contacts.AddAddress(head->StoredName(), source.idField())
                                      : contacts.AddAddress(head->AddressName(), 0);
        } else if (isBuiltIn(source)) {
            index = l.AddField(source.StoredName(), source.idField());
        } else {
            // The new definition starts with an empty name and a fresh ID; copyDefinition below
            // then assigns the source to it.
            index = l.AddField(QString(), l.NewFieldID());
        }
        // No definition was added, so `created` is left as the caller passed it.
        if (index < 0)
            return TCopyOutcome::Skipped(TSkipReason::NoRight);
        created = l.Get(index);
        // The result is not needed: a definition just added counts as written even if the copy
        // finds nothing to change.
        copyDefinition(source, *created, to);
        return TCopyOutcome::Written();
    }

    std::optional<TSkipReason> deleteRefusal(TSyncSide side, const TBaseField& field) const override {
        // Comes before the rights test, so the notes field is reported as protected even where the
        // user may not edit.
        if (list(side).IsNoteField(field))
            return TSkipReason::Protected;  // the notes pseudo-field is never a stored definition
        if (!list(side).CanEdit())
            return TSkipReason::NoRight;
        return std::nullopt;
    }

protected:
    // The lists come loaded: the item steps hold them (their items index values by them).
    void loadList(TBaseFieldList&) override {}
    // The enabled definitions; an address travels with its head.
    bool takesPart(const TBaseField& field) const override { return field.IsEnabled() && !isAddressComponent(field); }
    // A built-in definition stays in the list disabled: gone from the elements is gone.
    void removeFromList(TSyncSide, TBaseFieldList& l, const std::vector<int64_t>& ids) override {
        for (int64_t id : ids)
            l.DeleteField(int32_t(id), /*DeleteInDB=*/true, /*InTransaction=*/true);
    }

private:
    TCopyOutcome copyDefinition(const TBaseField& source, TBaseField& dest, TSyncSide to) {
        const bool wasModified = dest.Modified();
        // The flag is cleared so that afterwards it shows what this copy alone changed. A
        // destination that was already modified but equals the source gets its flag back below and
        // is still reported as unchanged.
        dest.SetModified(false);
        CopyField(source, dest);
        bool changed = dest.Modified();
        // The call stands left of the || on purpose: the other way round, a changed head would
        // short-circuit it and the components would not be copied.
        if (const TContactField* head = asAddressHead(source))
            changed = copyAddressComponents(*head, dest, to) || changed;
        // Runs after the plain copy, so the hook can replace values that make sense only in the
        // source's database. The flag is read again below to catch what the hook changed.
        if (owner_.afterCopy)
            owner_.afterCopy(source, dest, to);
        changed = changed || dest.Modified();
        // The head is also marked when only one of its components changed.
        if (wasModified || changed)
            dest.SetModified(true);
        return changed ? TCopyOutcome::Written() : TCopyOutcome::Unchanged();
    }

    // The four components of an address: each one's definition and whether it is enabled.
    bool copyAddressComponents(const TContactField& sourceHead, TBaseField& destHead, TSyncSide to) {
        const TBaseFieldList& from = list(otherSide(to));
        TBaseFieldList& into = list(to);
        bool changed = false;
        // Components sit at fixed offsets from their head, on both sides. With source head 1005
        // and destination head 1010, component 1007 is copied to 1012.
        for (int32_t i = 1; i <= 4; ++i) {
            const TBaseField* component = from.FindField(sourceHead.idField() + i);
            const int32_t destId = destHead.idField() + i;
            if (!component)
                continue;
            // Enabled in the source but not in the destination: it is added without a name, and
            // the copy below fills it in.
            if (component->IsEnabled() && into.IndexOfField(destId, /*EnabledOnly=*/true) < 0) {
                into.AddField(QString(), destId);
                changed = true;
            } else if (!component->IsEnabled() && into.IndexOfField(destId, /*EnabledOnly=*/true) >= 0) {
                // Takes the component out of the enabled ones with DeleteInDB off, unlike
                // removeFromList. If the list still finds it afterwards, its definition is copied
                // all the same.
                into.DeleteField(destId, /*DeleteInDB=*/false, /*InTransaction=*/true);
                changed = true;
            }
            if (TBaseField* dest = into.FindField(destId)) {
                // The same clear, copy and restore of the flag as in copyDefinition, so an earlier
                // pending change is neither lost nor counted as one of this copy.
                const bool was = dest->Modified();
                dest->SetModified(false);
                CopyField(*component, *dest);
                changed = changed || dest->Modified();
                if (was)
                    dest->SetModified(true);
            }
        }
        return changed;
    }

    const TFieldSyncOwner& owner_;
};

}  // namespace

std::optional<int32_t> TranslateFieldID(const TSyncInfoList& fields, int32_t idField, TSyncSide from) {
    int64_t partner = 0;
    // A record wins over the built-in rule. With 1005 recorded against 1010, 1005 becomes 1010;
    // field 21 without a record stays 21; 1005 without a record gives nothing, and the caller must
    // then leave the destination's value alone.
    if (fields.FindID(idField, from, partner))
        return int32_t(partner);
    if (idField < kFirstUserFieldID)
        return idField;
    return std::nullopt;
}

bool IsEqualField(const TBaseField& f1, const TBaseField& f2) {
    if (isBuiltIn(f1))
        return f1.idField() == f2.idField();
    // Without this test, a user field could pair with a built-in one that happens to have the same
    // type and name.
    if (isBuiltIn(f2))
        return false;
    return f1.GetFieldType() == f2.GetFieldType() && f1.GetName() == f2.GetName();
}

void CopyField(const TBaseField& source, TBaseField& dest) {
    dest.Assign(source);
    // Set after Assign, so the destination ends with the source's change time whatever the
    // assignment did to it. Otherwise the copy could look like a newer edit.
    dest.SetLastChanged(source.LastChanged());
}

TStepResult AutoSyncField(TSyncRun& run, TSyncCounter counter, TBaseFieldList& list1, TBaseFieldList& list2,
                          TSyncInfoList& records, const TFieldSyncOwner& owner) {
    FieldSyncKind kind(list1, list2, owner);
    return RunListSync<TBaseField>(run, counter, kind, records);
}

TStepResult AutoSyncToDoFields(TSyncRun& run, TTaskFieldList& list1, TTaskFieldList& list2) {
    TSyncCounter counter(run.kindSummary(TSyncKindId::ToDos), QStringLiteral("todoFields"));
    return AutoSyncField(run, counter, list1, list2, run.records(SyncCode::ToDoFields));
}

TStepResult AutoSyncPassEntryFields(TSyncRun& run, TPassEntryFieldList& list1, TPassEntryFieldList& list2) {
    TSyncCounter counter(run.kindSummary(TSyncKindId::PassEntries), QStringLiteral("passEntryFields"));
    return AutoSyncField(run, counter, list1, list2, run.records(SyncCode::PassEntryFields));
}

TStepResult AutoSyncContactField(TSyncRun& run, TContactFieldList& list1, TContactFieldList& list2,
                                 TFieldSyncOwner owner) {
    // `owner` is a copy, so setting this does not reach the caller's object, which the contacts
    // step passes in for both of its passes.
    owner.oneWayDeletionsFirst = true;
    // Only the first list is asked, and the answer picks both the counter row and the records, so
    // both lists must be of the same sort: two for contacts or two for groups.
    const bool group = list1.Group();
    TSyncCounter counter(run.kindSummary(TSyncKindId::Contacts),
                         group ? QStringLiteral("groupFields") : QStringLiteral("contactFields"));
    return AutoSyncField(run, counter, list1, list2,
                         run.records(group ? SyncCode::ContGroupFields : SyncCode::ContactFields), owner);
}

}  // namespace kivo
