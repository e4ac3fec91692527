#include "sync/ContactSync.h"

#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/FieldValueForms.h"
#include "items/TContFieldReminder.h"
#include "items/TContact.h"
#include "items/TContactField.h"
#include "items/TContactGroup.h"
#include "items/TContactList.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/Status.h"
#include "sync/CategorySync.h"
#include "sync/ContactReferences.h"
#include "sync/FieldSync.h"
#include "sync/KivoItemSyncKind.h"
#include "sync/MergeSkeleton.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"
#include "sync/TreeParents.h"
#include "sync/ViewParamsSync.h"

#include <optional>
#include <set>
#include <utility>

namespace kivo {

namespace {

// An address is its head and the four components that follow it.
constexpr int32_t kAddressFields = 5;

// The reminders of one date field of a copied contact, copied once the contact's row is written.
struct PendingReminder {
    const TContact* source;
    int32_t sourceField;
    TContact* dest;
    int32_t destField;
};

// What contacts and groups share: their lists, the values through the field records, the notes,
// the picture, the tags and the reminders of date fields.
template <class Item>
class ContactBookKind : public TKivoItemSyncKind<Item, TContactList> {
    using Base = TKivoItemSyncKind<Item, TContactList>;

public:
    ContactBookKind(TSyncRun& run, bool group)
        : Base(run),
          records_(run.records(group ? SyncCode::ContGroups : SyncCode::Contacts)),
          group_(group),
          fields_(run.records(group ? SyncCode::ContGroupFields : SyncCode::ContactFields)) {}

    TDB2Order db2Order() const override { return TDB2Order::FirstToLast; }

    // The definitions and the items (groups parents first), then the reminders of the copies'
    // date fields, all in the skeleton's transaction.
    void storeItems(TSyncSide side) override {
        Base::storeItems(side);
        copyReminders(side);
    }

    // Copies whose picture could not be read as an image (or declared an absurd size) and was
    // written as it came.
    int picturesKeptUndecoded() const {
        int count = 0;
        for (const auto& copies : copied_)
            for (const TContact* dest : copies) {
                const TPictureHandling handling = dest->PictureHandling();
                if (handling == TPictureHandling::Undecodable || handling == TPictureHandling::TooLarge)
                    ++count;
            }
        return count;
    }

protected:
    std::unique_ptr<TContactList> makeList(TSyncSide side) override {
        return std::make_unique<TContactList>(this->run().db(side), this->run().rights(side), group_,
                                              /*CollectedAdr=*/false);
    }

    // The content contacts and groups share, through the destination's setters.
    void copyBookContent(const Item& source, Item& dest, TSyncSide to) {
        Item& src = const_cast<Item&>(source);  // notes and picture are read on first use
        copyFieldValues(src, dest, to);
        dest.SetNotesHTML(src.NotesHTML());
        dest.SetPicture(src.Picture());
        dest.SetTags(source.StoredTags());
        copied_[sideIndex(to)].push_back(&dest);
    }

    TSyncInfoList& records_;

private:
    void copyFieldValues(const TContact& source, TContact& dest, TSyncSide to) {
        const TSyncSide from = otherSide(to);
        const TContactFieldList& fields = source.FieldList();
        for (int i = 0; i < fields.EnabledCount(); ++i) {
            const TContactField& field = *fields.Get(i);
            if (fields.IsNoteField(field))
                continue;  // the notes travel as formatted text
            const TFieldType type = field.GetFieldType();
            if (type == ftAddress && !field.IsAddressHead())
                continue;  // a component travels with its head
            const std::optional<int32_t> target = TranslateFieldID(fields_, field.idField(), from);
            if (!target)
                continue;  // the destination keeps its own value
            if (type == ftAddress) {
                for (int32_t k = 0; k < kAddressFields; ++k)
                    if (fields.IndexOfField(field.idField() + k, /*EnabledOnly=*/true) >= 0)
                        dest.SetStoredField(*target + k, source.StoredField(field.idField() + k));
                continue;
            }
            dest.SetStoredField(*target, source.StoredField(field.idField()));
            if (type == ftDate)
                reminders_[sideIndex(to)].push_back({&source, field.idField(), &dest, *target});
        }
    }

    // The (item, field) pairs of `side` that have date-field reminders, read once.
    const std::set<std::pair<int64_t, int32_t>>& reminderFields(TSyncSide side) {
        auto& found = reminderFields_[sideIndex(side)];
        if (!found) {
            found.emplace();
            TSQL* query = this->run().db(side).PrepareReadSQL(
                QStringLiteral("select idTask,idField from ReminderEditView where idField>0"));
            TSQLCloser closer(query);
            query->ExecQuery();
            for (; !query->Eof(); query->Next())
                found->emplace(query->AsInt64(0), query->AsInteger(1));
        }
        return *found;
    }

    // Called after the side's rows are written, in the same transaction: a copy never leaves a
    // contact without the reminders that belong to it, nor reminders of a contact not written.
    void copyReminders(TSyncSide side) {
        const TSyncSide from = otherSide(side);
        TSyncRun& run = this->run();
        for (const PendingReminder& r : reminders_[sideIndex(side)]) {
            // Nothing to copy and nothing to remove: no statement at all.
            if (!reminderFields(from).count({r.source->idItem(), r.sourceField}) &&
                !reminderFields(side).count({r.dest->idItem(), r.destField}))
                continue;
            CopyContFieldReminders(run.db(from), r.source->idItem(), r.sourceField,
                                   StoredValueToDate(r.source->StoredField(r.sourceField)), run.db(side),
                                   r.dest->idItem(), r.destField, /*InTransaction=*/true);
        }
        reminders_[sideIndex(side)].clear();
    }

    bool group_;
    TSyncInfoList& fields_;
    std::vector<PendingReminder> reminders_[2];
    std::vector<const TContact*> copied_[2];
    std::optional<std::set<std::pair<int64_t, int32_t>>> reminderFields_[2];
};

class ContactSyncKind final : public ContactBookKind<TContact> {
public:
    explicit ContactSyncKind(TSyncRun& run) : ContactBookKind<TContact>(run, /*group=*/false) {}

    // The same name and second line, exactly; a contact without any of them pairs with nothing.
    bool isEqual(const TContact& x1, const TContact& x2) const override {
        static const int32_t kNameFields[] = {kContactFirstNameField, kContactLastNameField, kContactSecondLineField};
        bool named = false;
        for (int32_t id : kNameFields) {
            const QString& value = x1.FieldValues().Get(id);
            if (value != x2.FieldValues().Get(id))
                return false;
            named = named || !value.isEmpty();
        }
        // Contacts without a name are the same only when all of their content is (never by chance).
        return named || x1.GetFullText() == x2.GetFullText();
    }
    QString matchKey(const TContact& contact) const override {
        return contact.StoredField(kContactFirstNameField) + QChar(0x1F) + contact.StoredField(kContactLastNameField) +
               QChar(0x1F) + contact.StoredField(kContactSecondLineField);
    }

protected:
    void copyContent(const TContact& source, TContact& dest, TSyncSide to) override {
        copyBookContent(source, dest, to);
    }
};

class GroupSyncKind final : public ContactBookKind<TContactGroup> {
public:
    // Make it after the contacts of this run are stored: members translate through their records.
    explicit GroupSyncKind(TSyncRun& run)
        : ContactBookKind<TContactGroup>(run, /*group=*/true),
          parents_(records_, TTreeParents::TWithoutPartner::KeepDestination),
          members_(run) {}

    // The same name under paired parents (two top-level groups count as paired); a group without
    // a name pairs with nothing.
    bool isEqual(const TContactGroup& x1, const TContactGroup& x2) const override {
        const QString& name = x1.FieldValues().Get(kGroupNameField);
        if (name != x2.FieldValues().Get(kGroupNameField) || !records_.FindIDs(x1.idParent(), x2.idParent()))
            return false;
        // A group without a name is the same only when all of its content is.
        return !name.isEmpty() || x1.GetFullText() == x2.GetFullText();
    }
    QString matchKey(const TContactGroup& group) const override { return group.StoredField(kGroupNameField); }

    TCopyOutcome copyToNew(const TContactGroup& source, TSyncSide to, TContactGroup*& created) override {
        const TCopyOutcome outcome = ContactBookKind<TContactGroup>::copyToNew(source, to, created);
        if (created)
            parents_.NoteNewCopy(to, source.idItem(), created->idItem());
        return outcome;
    }

    void storeItems(TSyncSide side) override {
        // Parents again, now that every group copied in this run has its partner.
        parents_.PlaceAgain(side);
        ContactBookKind<TContactGroup>::storeItems(side);
    }

    // A group put at the top level against its source's parent must count as changed in the next
    // run: its stamp has to be later than the records this run has just written.
    void afterStore() override { parents_.Restamp(); }

protected:
    void copyContent(const TContactGroup& source, TContactGroup& dest, TSyncSide to) override {
        TContactGroup& src = const_cast<TContactGroup&>(source);  // members are read on first use
        const QStringList destMembers = dest.Contacts();
        copyBookContent(source, dest, to);
        parents_.Place(source, dest, to);
        dest.ReplaceContacts(members_.Translate(src.Contacts(), destMembers, otherSide(to)));
        dest.SetIndex(source.Index());
    }

private:
    TTreeParents parents_;
    TContactReferences members_;
};

// A copied contact-field definition names its anniversary tasks' category as the destination
// knows it.
TFieldSyncOwner anniversaryCategories(TSyncRun& run) {
    TFieldSyncOwner owner;
    owner.afterCopy = [&run](const TBaseField& source, TBaseField& dest, TSyncSide to) {
        const auto* from = dynamic_cast<const TContactField*>(&source);
        auto* into = dynamic_cast<TContactField*>(&dest);
        if (!from || !into)
            return;
        into->SetTaskCategory(
            TranslateCategory(run.records(SyncCode::Categories), from->TaskCategory(), otherSide(to)).value_or(0));
        into->SetLastChanged(source.LastChanged());  // the copy keeps its source's change time
    };
    return owner;
}

void markNotBuilt(TSyncRun& run, const QString& key) {
    run.kindSummary(TSyncKindId::Contacts).part(key).state = TSyncKindState::NotBuilt;
}

QString undecodedPicturesNote(int count) {
    return QStringLiteral("%1 picture(s) could not be read as images and were copied as they are").arg(count);
}

// One pass of the step: the kind's field definitions first (values are read against them), then
// its items, counted on the kind's row or, with a part key, on a row of their own after the
// definitions' row; a picture that was copied as it came is noted on that row.
template <class Item, class Kind>
TStepResult runPass(TSyncRun& run, Kind& kind, TSyncInfoList& records, const TFieldSyncOwner& categories,
                    const QString& partKey = {}) {
    kind.prepareLists();
    TStepResult result =
        AutoSyncContactField(run, kind.list(TSyncSide::DB1).Fields(), kind.list(TSyncSide::DB2).Fields(), categories);
    if (result != TStepResult::Done)
        return result;
    TSyncKindSummary& summary = run.kindSummary(TSyncKindId::Contacts);
    TSyncCounter counter = partKey.isEmpty() ? TSyncCounter(summary) : TSyncCounter(summary, partKey);
    result = RunItemSync<Item>(run, counter, kind, records);
    if (result == TStepResult::Done)
        if (const int kept = kind.picturesKeptUndecoded())
            counter.row().note = undecodedPicturesNote(kept);
    return result;
}

}  // namespace

TStepResult AutoSyncContacts(TSyncRun& run) {
    StatusText(GetLangStr(LangText::SynchronizingContacts));
    const TFieldSyncOwner categories = anniversaryCategories(run);
    {
        ContactSyncKind contacts(run);
        const TStepResult result = runPass<TContact>(run, contacts, run.records(SyncCode::Contacts), categories);
        if (result != TStepResult::Done)
            return result;  // a cancel ends the step before the groups
    }
    markNotBuilt(run, QStringLiteral("attachments"));
    {
        // Made now: the members translate through the contact records this run has stored.
        GroupSyncKind groups(run);
        const TStepResult result = runPass<TContactGroup>(run, groups, run.records(SyncCode::ContGroups), categories,
                                                          QStringLiteral("groups"));
        if (result != TStepResult::Done)
            return result;
    }
    markNotBuilt(run, QStringLiteral("groupAttachments"));

    // A one-way run: the contact view's settings, per group.
    SyncViewParams(run, ViewId::Contacts,
                   TViewRecords{&run.records(SyncCode::Contacts), &run.records(SyncCode::ContGroups), itContGroup,
                                &run.records(SyncCode::ContactFields)});
    // The contacts' records stay for the to-dos' assignees; the rest is the step's own.
    run.releaseRecords(SyncCode::ContGroups);
    run.releaseRecords(SyncCode::ContactFields);
    run.releaseRecords(SyncCode::ContGroupFields);
    return TStepResult::Done;
}

}  // namespace kivo
