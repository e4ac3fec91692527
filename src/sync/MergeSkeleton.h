#pragma once
// The merge skeleton every kind runs through, with the kind's TSyncKind strategy plugged in (the
// hooks a kind may use are documented in SyncKind.h).
//
// Two variants. The list variant, for small reference lists (users, categories, field
// definitions, note icons, mail settings, thread parameters, templates, PGP keys), takes DB2's
// elements from the last to the first; an element whose partner vanished without being deleted
// (deletion off, or a direction that may not write there) loses its record and is copied again in
// the same run. The item variant, for items with access masks, takes DB2's items in the kind's
// order; private items take part only with "IncludePrivate"; an item whose partner vanished but
// that is not deleted is left alone for this run.
//
// A step runs in two phases.
//
// 1. Plan, before anything is written. Records whose two elements are present pair them. Records
//    that lost an element decide the survivor's fate: deleted (with "AllowDelete" and a direction
//    that may write there), left alone, or, where the kind refuses the deletion for now (no right,
//    read-only), left alone with its record kept so that the next run carries the deletion; an
//    element a run never deletes (Protected: user 1, the connected user, a built-in category) is
//    treated as with deletions off. Refusals are counted. Then
//    every DB2 element without a record is searched among the unpaired DB1 elements with the
//    kind's matching test (from the last to the first; pairs found earlier in the pass count for
//    the test) and paired, or noted for a copy to DB1 or, in a ">>" run with "AllowDelete", for
//    deletion; the DB1 elements left unpaired are noted for a copy to DB2 or, in a "<<" run with
//    "AllowDelete", for deletion.
//
//    Mass-deletion guard: if the plan deletes every deletable element of one side (elements the
//    kind does not refuse to delete and, for items, that take part), counting both vanished pairs
//    and one-way deletions, with or without records, and that side holds at least one, the run
//    asks for confirmation (TSyncRun::confirmMassDeletion). Refused, the step writes nothing and
//    returns Refused; the summary names the side and the count.
//
// 2. Writes, in the one order that a failure or a kill at any point leaves for the next run to
//    finish in the same direction:
//    - the survivors of vanished pairs are deleted and committed, then their records are removed
//      (a record whose two elements are gone is simply dropped next time; the reverse order would
//      let the next run copy a survivor back). Children that a deletion would take along but that
//      still have a live partner, or that the run leaves alone, are moved out first (the kind does
//      it, see deleteElements), and everything a deletion really removed is dropped from the plan;
//    - the pair decisions and copies (a copy the kind skipped is counted and leaves its record as
//      it was; a first pairing whose copy did not happen gets no record, except that a kind may
//      keep the record of one the direction could not settle, with the older change time
//      (recordsUnsettledFirstPairing); a new element without an ID gets no record), the one-way
//      deletions, each side's store, and only then the records of
//      the new pairs. A new element is written before its record: a kill in between leaves two
//      equal elements that the next run pairs, never a record that reads as a deletion.
//
// Transactions: the skeleton starts and commits write transaction 1 of each database around each
// of these writes (TOwnTransaction), or holds one across the merge (TMergeTransactions::Merge) or
// across the merge, the one-way deletions and the store (Together). While it holds a transaction,
// starting it again is an error, never a silent rollback of the work so far; code that writes at
// once during the merge asks TSyncRun::inMergeTransaction and writes inside the held transaction.
//
// Counts are taken after the commit that made the write lasting: deletions (including the
// children that went with a parent) after their commit, copies and updates after the side's store
// was committed, new elements once they have their ID. A copy that found its destination equal is
// not an update. A failed or cancelled step shows only what was committed.
//
// Conflicts: a pair whose two elements both changed since its record's time is counted as a
// conflict of the kind (or part) when it is decided; the merge rule decides which change is kept
// as for any pair.
//
// Journal (SyncJournal.h): every write is told to the run's journal, if it has one, when it is
// counted (after its commit), and every skipped write when it is decided, with the element's title
// and, where the journal asks for them outside a preview, the item's stored row before the write
// (read before the commit) and a digest of it after (read after the commit).
//
// Cancellation is polled per element. A cancelled step writes nothing more: the transactions it
// holds roll back, lists and records stay unstored; deletions of vanished pairs already collected
// when the cancel came are carried out (with their records removed after them).
//
// Errors propagate; transactions held here are rolled back first. Thread: the run's thread.

#include "db/OwnTransaction.h"
#include "shell/Status.h"
#include "sync/MergeRule.h"
#include "sync/StoredRow.h"
#include "sync/SyncJournal.h"
#include "sync/SyncKind.h"
#include "sync/SyncRun.h"
#include "sync/TSyncInfoList.h"
#include "sync/Tombstones.h"

#include <QString>
#include <algorithm>
#include <cassert>
#include <exception>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kivo {

enum class TMergeVariant { List, Item };

namespace merge_detail {

// The search for first pairings: the DB1 elements without a partner in list order, and the DB2
// elements without a record, both by match key.
//
// A DB2 element takes, in this order: the DB1 element with its own ID, where the kind's IDs name
// one item in every database (a copy or a byte copy of it, whatever changed since); else the one
// DB1 element that the matching test finds equal, provided no other DB2 element without a record
// is equal to that one as well; where the matching test finds several, the one whose content
// (SyncKind::contentOf) is equal, provided it is the only one so on either side. A key that still
// matches several elements on either side pairs none of them by chance: they are copied as new,
// and the person sees two items where there may be one (which can be merged by hand) instead of
// finding one overwritten by the other (which cannot be undone).
template <class E>
class UnpairedSet {
public:
    explicit UnpairedSet(const TSyncKind<E>& kind) : kind_(kind) {}

    void add(E* element) {
        elements_.push_back(element);
        taken_.push_back(false);
        buckets_[kind_.matchKey(*element)].push_back(elements_.size() - 1);
        if (kind_.idLineage() == TIdLineage::SameItem)
            byId_.emplace(kind_.idOf(*element), elements_.size() - 1);
    }

    // A DB2 element that has no record yet: it may make a match of another one ambiguous.
    void addCandidate(E* element) { candidates_[kind_.matchKey(*element)].push_back(element); }

    // The partner of `x2` (see above), taken out of the set; nullptr when none.
    E* takeMatch(const E& x2) {
        if (kind_.idLineage() == TIdLineage::SameItem) {
            if (auto it = byId_.find(kind_.idOf(x2)); it != byId_.end() && !taken_[it->second]) {
                taken_[it->second] = true;
                settled_.insert(&x2);
                return elements_[it->second];
            }
        }
        auto it = buckets_.find(kind_.matchKey(x2));
        if (it == buckets_.end())
            return nullptr;
        std::vector<size_t>& bucket = it->second;
        while (!bucket.empty() && taken_[bucket.back()])
            bucket.pop_back();
        std::vector<size_t> equal;
        for (size_t i = bucket.size(); i-- > 0;) {
            const size_t index = bucket[i];
            if (!taken_[index] && kind_.isEqual(*elements_[index], x2))
                equal.push_back(index);
        }
        if (equal.empty())
            return nullptr;
        std::optional<size_t> found;
        bool byContent = false;
        if (equal.size() == 1) {
            found = equal.front();
        } else {
            // Several DB1 elements are equal to it: only the one with its content will do.
            for (size_t index : equal)
                if (sameContent(*elements_[index], x2)) {
                    if (found)
                        return nullptr;
                    found = index;
                }
            if (!found)
                return nullptr;
            byContent = true;
        }
        E* x1 = elements_[*found];
        const bool x2HasItsContent = byContent || sameContent(*x1, x2);
        for (const E* other : candidates_[kind_.matchKey(x2)])
            if (other != &x2 && !settled_.count(other) && kind_.isEqual(*x1, *other) &&
                (!x2HasItsContent || sameContent(*x1, *other)))
                return nullptr;  // another DB2 element is as equal to it
        taken_[*found] = true;
        settled_.insert(&x2);
        return x1;
    }

    // The elements still unpaired, in list order.
    std::vector<E*> remaining() const {
        std::vector<E*> out;
        for (size_t i = 0; i < elements_.size(); ++i)
            if (!taken_[i])
                out.push_back(elements_[i]);
        return out;
    }

private:
    bool sameContent(const E& x1, const E& x2) const {
        const QString content = kind_.contentOf(x1);
        return !content.isEmpty() && content == kind_.contentOf(x2);
    }

    const TSyncKind<E>& kind_;
    std::vector<E*> elements_;
    std::vector<bool> taken_;
    std::unordered_map<QString, std::vector<size_t>> buckets_;
    std::unordered_map<int64_t, size_t> byId_;
    std::unordered_map<QString, std::vector<const E*>> candidates_;
    std::unordered_set<const E*> settled_;  // DB2 elements that found their partner
};

}  // namespace merge_detail

// One step of one kind through the skeleton. RunListSync / RunItemSync run it whole; a kind whose
// stores wait (storesLater) keeps the object and calls storeLater() when its fix-up is done.
template <class E>
class TMerge {
public:
    TMerge(TSyncRun& run, TSyncCounter counter, TSyncKind<E>& kind, TSyncInfoList& records, TMergeVariant variant)
        : run_(run),
          counter_(counter),
          kind_(kind),
          records_(records),
          variant_(variant),
          journal_(run.journal()),
          rows_(journal_ && journal_->wantsRows() && !run.preview()),
          unpaired_(kind) {}
    TMerge(const TMerge&) = delete;
    TMerge& operator=(const TMerge&) = delete;

    TStepResult run() {
        kind_.load();
        index(TSyncSide::DB1);
        index(TSyncSide::DB2);
        if (kind_.keepsTombstones())
            for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2})
                tombstones_[sideIndex(side)] = LoadTombstones(run_.db(side), records_.idDatabase());
        planVanishedPairs();
        planMerge();
        // A question ended by a cancel (Ctrl+C at the prompt) is a cancel, not a refusal.
        if (!guardAllows())
            return run_.cancelled() ? TStepResult::Cancelled : TStepResult::Refused;
        // The notes of deletions are sync records too: this meeting's token goes first.
        if (kind_.keepsTombstones() && plannedDeletions_[0] + plannedDeletions_[1] > 0)
            run_.beforeRecordWrites();
        if (!removeVanishedPairs())
            return TStepResult::Cancelled;

        const TMergeTransactions mode = kind_.transactions();
        assert(!(mode == TMergeTransactions::Together && kind_.storesLater()));
        const bool oneWayFirst = kind_.oneWayDeletionsFirst();
        if (oneWayFirst) {
            deleteOneWay(TSyncSide::DB1, nullptr);
            deleteOneWay(TSyncSide::DB2, nullptr);
        }

        std::optional<TOwnTransaction> held[2];
        if (mode != TMergeTransactions::None) {
            held[0].emplace(run_.db(TSyncSide::DB1), false);
            held[1].emplace(run_.db(TSyncSide::DB2), false);
        }
        if (!executeSteps())
            return TStepResult::Cancelled;
        if (mode == TMergeTransactions::Merge) {
            held[0]->commit();
            held[1]->commit();
            held[0].reset();
            held[1].reset();
        }
        if (!oneWayFirst) {
            for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2})
                deleteOneWay(side, held[sideIndex(side)] ? &*held[sideIndex(side)] : nullptr);
        }
        if (kind_.storesLater())
            return TStepResult::Done;
        for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2})
            storeSide(side, held[sideIndex(side)] ? &*held[sideIndex(side)] : nullptr);
        finishRecords();
        return TStepResult::Done;
    }

    // For a kind that stores later: stores both sides, then the records, then its dependent data.
    void storeLater() {
        storeSide(TSyncSide::DB1, nullptr);
        storeSide(TSyncSide::DB2, nullptr);
        finishRecords();
    }

private:
    enum class StepType { Pair, FirstPairing, CopyNew, SkipPrivate, SkipDeletion, Nothing };
    // One planned action of the merge, carried out in plan order.
    struct Step {
        StepType type;
        E* x1 = nullptr;                             // the DB1 element (Pair, FirstPairing; CopyNew from DB1)
        E* x2 = nullptr;                             // the DB2 element (Pair, FirstPairing; CopyNew from DB2)
        TSyncInfo* record = nullptr;                 // Pair, FirstPairing (a record added by the plan)
        TSyncSide side = TSyncSide::DB1;             // CopyNew, SkipPrivate, SkipDeletion: the side written
        TSkipReason reason = TSkipReason::ReadOnly;  // SkipDeletion
        bool progressDB2 = true;                     // counts in the DB2 pass (else the DB1 pass)
    };
    // A record whose pair lost an element.
    struct Vanished {
        TSyncInfo* record;
        TSyncSide survivorSide;
        E* survivor;                         // the element still present, or nullptr
        bool deleteIt;                       // the survivor is to be deleted
        bool dropRecord;                     // the record goes
        std::optional<TSkipReason> refused;  // the kind refused the deletion: counted, record kept
    };
    struct PendingRecord {
        TSyncSide to;
        E* created;
        E* source;
        int64_t sourceId;
    };

    bool exportable(const E& element) const { return run_.exportable(kind_.readAccess(element)); }

    // ---- Plan ----

    void index(TSyncSide side) {
        auto& map = byId_[sideIndex(side)];
        for (E* element : kind_.elements(side))
            if (const int64_t id = kind_.idOf(*element))
                map.emplace(id, element);
    }

    E* find(TSyncSide side, int64_t id) const {
        const auto& map = byId_[sideIndex(side)];
        auto it = map.find(id);
        return it == map.end() ? nullptr : it->second;
    }

    // Whether `element` is one of the elements loaded for this step and still present.
    bool isLoaded(TSyncSide side, const E& element) const { return find(side, kind_.idOf(element)) == &element; }

    // Pass over the records from the last to the first, deciding without writing anything.
    void planVanishedPairs() {
        const std::vector<TSyncInfo*> records = records_.Records();
        for (size_t i = records.size(); i-- > 0;) {
            TSyncInfo* record = records[i];
            E* x1 = find(TSyncSide::DB1, record->idLocalRecord());
            E* x2 = find(TSyncSide::DB2, record->idRecord());
            if (x1 && x2) {
                if (partnerOf_.count(x1) || partnerOf_.count(x2)) {
                    // The last record of an element wins; an earlier one naming it is stale and
                    // goes (a new record of its other element could not be stored beside it). That
                    // other element, if paired nowhere else, is compared afresh.
                    vanished_.push_back({record, TSyncSide::DB1, nullptr, false, true, std::nullopt});
                    continue;
                }
                pairByRecord(x1, x2, *record);
                continue;
            }
            if (!x1 && !x2) {
                vanished_.push_back({record, TSyncSide::DB1, nullptr, false, true, std::nullopt});
                continue;
            }
            const TSyncSide side = x1 ? TSyncSide::DB1 : TSyncSide::DB2;
            E* survivor = x1 ? x1 : x2;
            if (kind_.idLineage() == TIdLineage::SameItem) {
                if (E* twin = find(otherSide(side), kind_.idOf(*survivor)); twin && !partnerOf_.count(twin)) {
                    // The other side holds the survivor's own item under its ID: the record names an
                    // element that was replaced there (a copy of the same item came back), so it is
                    // stale; the two pair afresh by their ID.
                    vanished_.push_back({record, side, nullptr, false, true, std::nullopt});
                    continue;
                }
            }
            if (variant_ == TMergeVariant::Item && !exportable(*survivor)) {
                // A private item neither is deleted nor carries a deletion; its record stays.
                leftAlone_.insert(survivor);
                continue;
            }
            if (planned_.count(survivor) || leftAlone_.count(survivor)) {
                // A second record of an element already decided about.
                vanished_.push_back({record, side, nullptr, false, true, std::nullopt});
                continue;
            }
            if (run_.options().AllowDelete && run_.mayWrite(side)) {
                const std::optional<TSkipReason> refusal = kind_.deleteRefusal(side, *survivor);
                if (refusal == TSkipReason::Protected) {
                    // Never deleted by a run (user 1, the connected user, a built-in category): as
                    // if deletions were off, it stays, and the list variant copies it back.
                    if (variant_ == TMergeVariant::Item)
                        leftAlone_.insert(survivor);
                    vanished_.push_back({record, side, survivor, false, true, refusal});
                    continue;
                }
                if (refusal) {
                    // Kept with its record, so that the next run, with the right in place, carries
                    // the deletion instead of copying the element back.
                    leftAlone_.insert(survivor);
                    vanished_.push_back({record, side, survivor, false, false, refusal});
                    continue;
                }
                if (kind_.survivesDeletion(side, *survivor)) {
                    // It holds what the run keeps: copied back instead, with its content.
                    vanished_.push_back({record, side, survivor, false, true, std::nullopt});
                    continue;
                }
                const int64_t partnerId = record->id(otherSide(side));
                const std::optional<double> deletedThere = deletedAt(otherSide(side), partnerId);
                const bool laterThanDeletion = deletedThere && kind_.lastChanged(*survivor) > *deletedThere;
                const bool tookAlong = deletedThere && kind_.deletedWithContainer(otherSide(side), partnerId) &&
                                       ChangedSince(kind_.lastChanged(*survivor), record->RecordTime());
                if ((laterThanDeletion || tookAlong) && run_.mayWrite(otherSide(side))) {
                    // Changed after its partner went to the trash there, or changed since the last
                    // run while its partner only went along with its container: the change wins,
                    // and the partner comes out of the trash to take it.
                    if (E* twin = restoreTwin(otherSide(side), partnerId)) {
                        pairByRecord(side == TSyncSide::DB1 ? survivor : twin, side == TSyncSide::DB1 ? twin : survivor,
                                     *record);
                        continue;
                    }
                }
                planned_.insert(survivor);
                ++plannedDeletions_[sideIndex(side)];
                if (deletedThere)
                    deletionTime_.emplace(survivor, *deletedThere);
                else if (kind_.keepsTombstones() && run_.mayWrite(otherSide(side)))
                    partnerNotes_[sideIndex(otherSide(side))].emplace_back(partnerId, run_.now());
                vanished_.push_back({record, side, survivor, true, true, std::nullopt});
                continue;
            }
            if (variant_ == TMergeVariant::Item)
                leftAlone_.insert(survivor);
            vanished_.push_back({record, side, survivor, false, true, std::nullopt});
        }
    }

    // When the element `id` of `side` was deleted there, if that side still knows: its trash row,
    // or the note a run left (kinds without a trash).
    std::optional<double> deletedAt(TSyncSide side, int64_t id) const {
        if (std::optional<double> at = kind_.trashedAt(side, id))
            return at;
        const auto& notes = tombstones_[sideIndex(side)];
        if (auto it = notes.find(id); it != notes.end())
            return it->second;
        return std::nullopt;
    }

    void pairByRecord(E* x1, E* x2, TSyncInfo& record) {
        partnerOf_.emplace(x1, x2);
        partnerOf_.emplace(x2, x1);
        recordOf_.emplace(x2, &record);
        kind_.paired(*x1, *x2, record);
    }

    // The element `id` of `side` taken out of its trash (kinds whose IDs name one item everywhere),
    // now one of the step's elements; nullptr when the kind cannot.
    E* restoreTwin(TSyncSide side, int64_t id) {
        E* twin = kind_.restoreFromTrash(side, id);
        if (twin)
            byId_[sideIndex(side)].emplace(id, twin);
        return twin;
    }

    // An element without a record or a partner whose ID the other side holds in its trash: the
    // same item, deleted there. The later of that deletion and the element's last change wins: the
    // deletion is carried (with deletions on and a direction that may write the element's side),
    // or the deleted one comes out of the trash and the two are paired for the first time. False
    // when the other side holds no such row (or the run may do neither).
    bool planTrashedTwin(E* element, TSyncSide side, bool db2Pass) {
        if (kind_.idLineage() != TIdLineage::SameItem)
            return false;
        const TSyncSide there = otherSide(side);
        const int64_t id = kind_.idOf(*element);
        const std::optional<double> deletedThere = deletedAt(there, id);
        if (!deletedThere || find(there, id))
            return false;
        const bool deletionWins =
            kind_.lastChanged(*element) <= *deletedThere && !kind_.survivesDeletion(side, *element);
        if (deletionWins && run_.options().AllowDelete && run_.mayWrite(side)) {
            if (auto refusal = kind_.deleteRefusal(side, *element)) {
                Step step{StepType::SkipDeletion, nullptr, nullptr, nullptr, side, *refusal, db2Pass};
                (side == TSyncSide::DB1 ? step.x1 : step.x2) = element;
                steps_.push_back(step);
                leftAlone_.insert(element);
                return true;
            }
            deletedThere_[sideIndex(side)].push_back(element);
            deletionTime_.emplace(element, *deletedThere);
            planned_.insert(element);
            ++plannedDeletions_[sideIndex(side)];
            pushNoop(db2Pass);
            return true;
        }
        if (!run_.mayWrite(there))
            return false;
        E* twin = restoreTwin(there, id);
        if (!twin)
            return false;
        E* x1 = side == TSyncSide::DB1 ? element : twin;
        E* x2 = side == TSyncSide::DB1 ? twin : element;
        TSyncInfo* record = records_.Add(kind_.idOf(*x2), kind_.idOf(*x1));
        partnerOf_.emplace(x1, x2);
        partnerOf_.emplace(x2, x1);
        steps_.push_back({StepType::FirstPairing, x1, x2, record, TSyncSide::DB1, TSkipReason::ReadOnly, db2Pass});
        return true;
    }

    bool available(E* element) const { return !leftAlone_.count(element) && !planned_.count(element); }

    std::vector<E*> db2InOrder() const {
        std::vector<E*> list2 = kind_.elements(TSyncSide::DB2);
        TDB2Order order = kind_.db2Order();
        if (order == TDB2Order::VariantDefault)
            order = variant_ == TMergeVariant::List ? TDB2Order::LastToFirst : TDB2Order::FirstToLast;
        if (order == TDB2Order::LastToFirst)
            std::reverse(list2.begin(), list2.end());
        return list2;
    }

    // The pass over DB2's elements and then over the DB1 elements left unpaired, as a list of
    // steps. Only pairings found by the matching test get a record now (in memory), so that the
    // test of later elements sees them; the steps decide whether it stays.
    void planMerge() {
        for (E* x1 : kind_.elements(TSyncSide::DB1))
            if (!partnerOf_.count(x1) && available(x1))
                unpaired_.add(x1);
        for (E* x2 : kind_.elements(TSyncSide::DB2))
            if (!recordOf_.count(x2) && available(x2))
                unpaired_.addCandidate(x2);

        for (E* x2 : db2InOrder()) {
            if (!available(x2)) {
                pushNoop(true);
                continue;
            }
            if (auto it = recordOf_.find(x2); it != recordOf_.end()) {
                steps_.push_back({StepType::Pair, partnerOf_.at(x2), x2, it->second});
                continue;
            }
            if (E* x1 = unpaired_.takeMatch(*x2)) {
                TSyncInfo* record = nullptr;
                const int64_t id1 = kind_.idOf(*x1), id2 = kind_.idOf(*x2);
                if (id1 && id2)
                    record = records_.Add(id2, id1);
                partnerOf_.emplace(x1, x2);
                partnerOf_.emplace(x2, x1);
                steps_.push_back({StepType::FirstPairing, x1, x2, record});
                continue;
            }
            if (!exportable(*x2)) {
                if (run_.mayWrite(TSyncSide::DB1))
                    steps_.push_back({StepType::SkipPrivate, nullptr, x2, nullptr, TSyncSide::DB1});
                else
                    pushNoop(true);
                continue;
            }
            if (planTrashedTwin(x2, TSyncSide::DB2, true))
                continue;
            if (run_.direction() == dirTo2 && run_.options().AllowDelete) {
                planOneWayDeletion(TSyncSide::DB2, x2, true);
                continue;
            }
            if (run_.mayWrite(TSyncSide::DB1))
                steps_.push_back({StepType::CopyNew, nullptr, x2, nullptr, TSyncSide::DB1});
            else
                pushNoop(true);
        }

        for (E* x1 : unpaired_.remaining()) {
            if (!exportable(*x1)) {
                if (run_.mayWrite(TSyncSide::DB2))
                    steps_.push_back(
                        {StepType::SkipPrivate, x1, nullptr, nullptr, TSyncSide::DB2, TSkipReason::Private, false});
                else
                    pushNoop(false);
                continue;
            }
            if (planTrashedTwin(x1, TSyncSide::DB1, false))
                continue;
            if (run_.direction() == dirTo1 && run_.options().AllowDelete) {
                planOneWayDeletion(TSyncSide::DB1, x1, false);
                continue;
            }
            if (run_.mayWrite(TSyncSide::DB2))
                steps_.push_back(
                    {StepType::CopyNew, x1, nullptr, nullptr, TSyncSide::DB2, TSkipReason::ReadOnly, false});
            else
                pushNoop(false);
        }
        for (const Step& step : steps_)
            ++passCount_[step.progressDB2 ? 1 : 0];
    }

    // An element that needs no action in the merge still counts for the progress of its pass.
    void pushNoop(bool db2Pass) {
        steps_.push_back(
            {StepType::Nothing, nullptr, nullptr, nullptr, TSyncSide::DB1, TSkipReason::ReadOnly, db2Pass});
    }

    void planOneWayDeletion(TSyncSide side, E* element, bool db2Pass) {
        if (auto refusal = kind_.deleteRefusal(side, *element)) {
            Step step{StepType::SkipDeletion, nullptr, nullptr, nullptr, side, *refusal, db2Pass};
            (side == TSyncSide::DB1 ? step.x1 : step.x2) = element;
            steps_.push_back(step);
            leftAlone_.insert(element);
            return;
        }
        oneWayVictims_[sideIndex(side)].push_back(element);
        planned_.insert(element);
        ++plannedDeletions_[sideIndex(side)];
        pushNoop(db2Pass);
    }

    // Before any write: a step that would delete every deletable element of a side needs a
    // confirmation.
    bool guardAllows() {
        for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
            const int planned = plannedDeletions_[sideIndex(side)];
            if (planned == 0)
                continue;
            int deletable = 0;
            for (const auto& [id, element] : byId_[sideIndex(side)]) {
                if (variant_ == TMergeVariant::Item && !exportable(*element))
                    continue;
                if (!planned_.count(element) && kind_.deleteRefusal(side, *element))
                    continue;
                ++deletable;
            }
            if (planned < deletable)
                continue;
            if (run_.preview() && !run_.options().ForceDelete) {
                // A preview asks nobody: it shows the deletions and says that the run will ask.
                counter_.row().note = QStringLiteral("would delete all %1 deletable items of DB%2; the run asks first")
                                          .arg(planned)
                                          .arg(sideIndex(side) + 1);
                continue;
            }
            const QString name = counter_.isPart() ? counter_.partName() : QString();
            if (run_.confirmMassDeletion(counter_.kindId(), name, side, planned))
                continue;
            counter_.refuse(QStringLiteral("would delete all %1 deletable items of DB%2; not confirmed")
                                .arg(planned)
                                .arg(sideIndex(side) + 1));
            // Records the plan added in memory go with the step.
            for (const Step& step : steps_)
                if (step.type == StepType::FirstPairing && step.record)
                    records_.Delete(step.record);
            return false;
        }
        return true;
    }

    // ---- Writes ----

    // What a kind may let a deletion take along: only what the plan deletes itself. Everything
    // else stays: what is paired, left alone, new since the last run (to be copied) or a copy made
    // in this run.
    bool mustStay(TSyncSide side, const E& element) const {
        if (!isLoaded(side, element))
            return true;
        return !planned_.count(const_cast<E*>(&element));
    }

    // Deletes `victims` of `side` (in `held`, else in a transaction of its own), drops what went
    // from the plan and counts it after the commit. Returns the victims that did not go.
    std::vector<E*> deleteNow(TSyncSide side, const std::vector<E*>& victims, TOwnTransaction* held,
                              TJournalCause cause) {
        if (victims.empty())
            return {};
        std::vector<int64_t> removedIds;
        std::vector<TJournalEntry> entries;
        {
            std::optional<TOwnTransaction> own;
            if (!held)
                own.emplace(run_.db(side), false);
            // What may go, named while it is still there: the victims and whatever the deletion
            // takes along.
            std::unordered_map<int64_t, TJournalEntry> named;
            if (journal_)
                for (const E* victim : victims)
                    named.emplace(kind_.idOf(*victim), entryFor(side, TJournalAction::Delete, cause, victim));
            // A deletion carried from the other side keeps the moment it was made there, as a copy
            // keeps its source's change time: a later change anywhere still wins over it. Taken
            // now: the victims that go are freed by the deletion.
            std::vector<std::pair<int64_t, double>> carried;
            for (E* victim : victims)
                if (auto it = deletionTime_.find(victim); it != deletionTime_.end()) {
                    carried.emplace_back(kind_.idOf(*victim), it->second);
                    deletionTime_.erase(it);  // the address may be reused once the victim is freed
                }
            removedIds = kind_.deleteElements(side, victims, [this, side, cause, &named](const E& element) {
                const bool stay = mustStay(side, element);
                if (!stay && journal_)
                    named.emplace(kind_.idOf(element), entryFor(side, TJournalAction::Delete, cause, &element));
                return stay;
            });
            for (int64_t id : removedIds) {
                auto it = named.find(id);
                if (it == named.end())
                    continue;
                readBefore(it->second);  // not committed yet: the row as it was
                entries.push_back(std::move(it->second));
            }
            std::vector<std::pair<int64_t, double>> times;
            const std::unordered_set<int64_t> removed(removedIds.begin(), removedIds.end());
            for (const auto& [id, time] : carried)
                if (removed.count(id))
                    times.emplace_back(id, time);
            if (!times.empty())
                kind_.stampDeletions(side, times);
            if (kind_.keepsTombstones() && !removedIds.empty()) {
                const std::unordered_map<int64_t, double> known(times.begin(), times.end());
                std::vector<std::pair<int64_t, double>> notes;
                for (int64_t id : removedIds) {
                    const auto it = known.find(id);
                    notes.emplace_back(id, it == known.end() ? run_.now() : it->second);
                }
                WriteTombstones(run_.db(side), records_.idDatabase(), notes);
            }
            if (own)
                own->commit();
        }
        auto& map = byId_[sideIndex(side)];
        for (int64_t id : removedIds) {
            auto it = map.find(id);
            if (it == map.end())
                continue;
            gone_.insert(it->second);
            map.erase(it);
        }
        if (held) {
            pendingDeleted_[sideIndex(side)] += int(removedIds.size());
            auto& pending = pendingEntries_[sideIndex(side)];
            pending.insert(pending.end(), entries.begin(), entries.end());
        } else {
            counter_.deleted(side, int(removedIds.size()));
            flush(side, entries);
        }
        std::vector<E*> refused;
        for (E* victim : victims)
            if (!gone_.count(victim))
                refused.push_back(victim);
        return refused;
    }

    // Deletes the survivors of vanished pairs, then removes the records of what went (and of the
    // pairs with no element left). On cancellation what was collected so far is still carried out.
    bool removeVanishedPairs() {
        std::vector<E*> victims[2];
        std::vector<const Vanished*> collected;
        bool cancelled = false;
        const int count = int(vanished_.size());
        for (int i = 0; i < count; ++i) {
            if (run_.cancelled()) {
                cancelled = true;
                break;
            }
            const Vanished& v = vanished_[size_t(i)];
            collected.push_back(&v);
            if (v.deleteIt)
                victims[sideIndex(v.survivorSide)].push_back(v.survivor);
            if (v.refused)
                skip(v.survivorSide, *v.refused, TJournalCause::DeletedThere, v.survivor);
            StatusProgress(i + 1, count);
        }
        // Where the partner of a deleted survivor went without a trace (a kind without a trash), the
        // deletion is noted on that side too, before the survivor goes.
        for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2})
            if (!partnerNotes_[sideIndex(side)].empty()) {
                TOwnTransaction transaction(run_.db(side), false);
                WriteTombstones(run_.db(side), records_.idDatabase(), partnerNotes_[sideIndex(side)]);
                transaction.commit();
                partnerNotes_[sideIndex(side)].clear();
            }
        for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
            if (!cancelled) {
                // Elements the other side deleted before the two ever met (found in its trash).
                auto& trashed = deletedThere_[sideIndex(side)];
                victims[sideIndex(side)].insert(victims[sideIndex(side)].end(), trashed.begin(), trashed.end());
            }
            for (E* refused : deleteNow(side, victims[sideIndex(side)], nullptr, TJournalCause::DeletedThere)) {
                // The kind would not delete it after all: kept with its record for the next run.
                skip(side, kind_.deleteRefusal(side, *refused).value_or(TSkipReason::ReadOnly),
                     TJournalCause::DeletedThere, refused);
                planned_.erase(refused);
                leftAlone_.insert(refused);
            }
        }
        std::vector<TSyncInfo*> drop;
        for (const Vanished* v : collected)
            if (v->dropRecord && (!v->deleteIt || gone_.count(v->survivor)))
                drop.push_back(v->record);
        // Vanished pairs not reached before a cancel keep their records and elements.
        if (cancelled)
            for (size_t i = collected.size(); i < vanished_.size(); ++i)
                if (vanished_[i].survivor)
                    leftAlone_.insert(vanished_[i].survivor);
        if (std::any_of(drop.begin(), drop.end(), [](const TSyncInfo* record) { return !record->IsNew(); }))
            run_.beforeRecordWrites();
        if (!drop.empty()) {
            TOwnTransaction transaction(records_.DB(), false);
            for (TSyncInfo* record : drop)
                records_.Delete(record, true);
            transaction.commit();
        }
        return !cancelled;
    }

    void deleteOneWay(TSyncSide side, TOwnTransaction* held) {
        std::vector<E*> victims;
        for (E* victim : oneWayVictims_[sideIndex(side)])
            if (!gone_.count(victim))
                victims.push_back(victim);
        oneWayVictims_[sideIndex(side)].clear();
        for (E* refused : deleteNow(side, victims, held, TJournalCause::NotInSource))
            skip(side, kind_.deleteRefusal(side, *refused).value_or(TSkipReason::ReadOnly), TJournalCause::NotInSource,
                 refused);
    }

    bool gone(const E* element) const { return element && gone_.count(const_cast<E*>(element)); }

    bool executeSteps() {
        int done[2] = {0, 0};
        for (Step& step : steps_) {
            execute(step);
            const int pass = step.progressDB2 ? 1 : 0;
            StatusProgress(++done[pass], passCount_[pass]);
            if (run_.cancelled())
                return false;
        }
        return true;
    }

    void execute(Step& step) {
        switch (step.type) {
            case StepType::Pair:
                if (!gone(step.x1) && !gone(step.x2))
                    mergePair(*step.x1, *step.x2, step.record);
                break;
            case StepType::FirstPairing:
                if (gone(step.x1) || gone(step.x2)) {
                    if (step.record)
                        records_.Delete(step.record);
                    break;
                }
                firstPairing(*step.x1, *step.x2, step.record);
                break;
            case StepType::CopyNew: {
                E* source = step.side == TSyncSide::DB1 ? step.x2 : step.x1;
                if (!gone(source))
                    copyToNew(*source, step.side);
                break;
            }
            case StepType::SkipPrivate:
                skip(step.side, TSkipReason::Private, TJournalCause::New, nullptr,
                     step.side == TSyncSide::DB1 ? step.x2 : step.x1);
                break;
            case StepType::SkipDeletion:
                skip(step.side, step.reason, TJournalCause::NotInSource,
                     step.side == TSyncSide::DB1 ? step.x1 : step.x2);
                break;
            case StepType::Nothing:
                break;
        }
    }

    void release(TSyncSide side, E* element) {
        if (!element || gone(element))
            return;
        kind_.released(side, *element);
    }

    // A copy onto `dest` (an element of `to`) that was written: an update when it changed
    // something, counted with the store's commit. `record` (when the pair has one) held
    // `recordBefore` before the copy: the store may still find the row changed by another user.
    void countCopy(TSyncSide to, const TCopyOutcome& outcome, TJournalCause cause, const E& source, const E& dest,
                   TSyncInfo* record = nullptr, TSyncInfo::TWriteState recordBefore = {}) {
        if (outcome.changed) {
            const int i = sideIndex(to);
            ++pendingUpdated_[i];
            int entryIndex = -1;
            if (journal_) {
                TJournalEntry entry = entryFor(to, TJournalAction::Update, cause, &dest, &source);
                readBefore(entry);  // the store has not been committed: the row as it was
                entryIndex = int(pendingEntries_[i].size());
                pendingEntries_[i].push_back(std::move(entry));
            }
            pendingUpdates_[i].push_back({&dest, record, record && record->IsNew(), recordBefore, entryIndex});
        } else if (cause == TJournalCause::Conflict && journal_) {
            pendingEntries_[sideIndex(to)].push_back(entryFor(to, TJournalAction::Unchanged, cause, &dest, &source));
        }
    }

    void mergePair(E& x1, E& x2, TSyncInfo* record) {
        const double changed1 = kind_.lastChanged(x1);
        const double changed2 = kind_.lastChanged(x2);
        const TRecordTime recordTime = record->RecordTime();
        const TPairAction action = DecidePair(changed1, changed2, recordTime, run_.direction());
        if (action != TPairAction::None) {
            const TSyncSide to = destinationOf(action);
            const E& source = to == TSyncSide::DB1 ? x2 : x1;
            const E& dest = to == TSyncSide::DB1 ? x1 : x2;
            if (!exportable(x1) || !exportable(x2)) {
                skip(to, TSkipReason::Private, TJournalCause::Changed, &dest, &source);
            } else {
                // Both changed since the last run: the rule keeps one change, the other is lost
                // here (the run log keeps the loser's row). Unless both took the same version (from
                // a third database): the copy then finds nothing to change, and that is no conflict.
                const bool bothChanged = ChangedSince(changed1, recordTime) && ChangedSince(changed2, recordTime);
                const TSyncInfo::TWriteState recordBefore = record->WriteState();
                const TCopyOutcome outcome = copyOver(x1, x2, to);
                const bool conflict =
                    bothChanged && !(SameChangeTime(changed1, changed2) && outcome.written && !outcome.changed);
                if (conflict)
                    counter_.conflict();
                const TJournalCause cause = conflict ? TJournalCause::Conflict : TJournalCause::Changed;
                if (outcome.written) {
                    recordCopy(*record, source);
                    countCopy(to, outcome, cause, source, dest, record, recordBefore);
                } else {
                    skip(to, outcome.reason, cause, &dest, &source);
                }
            }
        }
        release(TSyncSide::DB2, &x2);
        release(TSyncSide::DB1, &x1);
    }

    void firstPairing(E& x1, E& x2, TSyncInfo* record) {
        const TPairAction action = DecideFirstPairing(kind_.lastChanged(x1), kind_.lastChanged(x2), run_.direction());
        const bool sameTime = kind_.lastChanged(x1) == kind_.lastChanged(x2);
        bool keep = false;
        if (!exportable(x1) || !exportable(x2)) {
            if (action != TPairAction::None) {
                const TSyncSide to = destinationOf(action);
                skip(to, TSkipReason::Private, TJournalCause::FirstPairing, to == TSyncSide::DB1 ? &x1 : &x2);
            } else {
                keep = sameTime;
                if (sameTime && record)
                    recordCopy(*record, x1);
            }
        } else if (action == TPairAction::None) {
            // Equal times: the two agree. Different times that the direction may not settle stay
            // unrecorded, so a later run in the other direction still compares them, unless the
            // kind needs the record now; it then carries the older time (see SyncKind.h).
            keep = sameTime;
            if (!sameTime && record && kind_.recordsUnsettledFirstPairing()) {
                record->PinPairTime(std::min(kind_.lastChanged(x1), kind_.lastChanged(x2)));
                keep = true;
            } else if (sameTime && record) {
                recordCopy(*record, x1);
            }
        } else {
            const TSyncSide to = destinationOf(action);
            const E& source = to == TSyncSide::DB1 ? x2 : x1;
            const E& dest = to == TSyncSide::DB1 ? x1 : x2;
            const TSyncInfo::TWriteState recordBefore = record ? record->WriteState() : TSyncInfo::TWriteState{};
            const TCopyOutcome outcome = copyOver(x1, x2, to);
            if (outcome.written) {
                keep = true;
                if (record)
                    recordCopy(*record, source);
                countCopy(to, outcome, TJournalCause::FirstPairing, source, dest, record, recordBefore);
            } else {
                skip(to, outcome.reason, TJournalCause::FirstPairing, &dest, &source);
            }
        }
        if (record) {
            if (keep)
                kind_.paired(x1, x2, *record);
            else
                records_.Delete(record);
        }
        release(TSyncSide::DB2, &x2);
        release(TSyncSide::DB1, &x1);
    }

    // Copies one element of a pair onto the other, unless the destination refuses.
    TCopyOutcome copyOver(E& x1, E& x2, TSyncSide to) {
        E& dest = to == TSyncSide::DB1 ? x1 : x2;
        const E& source = to == TSyncSide::DB1 ? x2 : x1;
        if (auto refusal = kind_.destinationRefusal(dest, to))
            return TCopyOutcome::Skipped(*refusal);
        return kind_.copy(source, dest, to);
    }

    // A new record of a copy of `source` into `to`.
    TSyncInfo* addRecord(TSyncSide to, int64_t sourceId, int64_t newId, const E& source) {
        TSyncInfo* record = to == TSyncSide::DB1 ? records_.Add(sourceId, newId) : records_.Add(newId, sourceId);
        recordCopy(*record, source);
        return record;
    }

    // The record of a pair whose two elements agree now, `source`'s version on both sides: it
    // holds the change time they share (the copy carries its source's), or, for a kind whose
    // copies are stamped anew, the moment of this run.
    void recordCopy(TSyncInfo& record, const E& source) {
        if (kind_.copiesKeepChangeTime())
            record.PinPairTime(kind_.lastChanged(source));
        else
            record.SetChanged(true);
    }

    void copyToNew(E& source, TSyncSide to) {
        const TSyncSide from = otherSide(to);
        const int64_t sourceId = kind_.idOf(source);
        if (E* target = kind_.existingTargetFor(source, to)) {
            // The destination's own counterpart (its global-folders account) receives the copy.
            E& x1 = to == TSyncSide::DB1 ? *target : source;
            E& x2 = to == TSyncSide::DB1 ? source : *target;
            const TCopyOutcome outcome = copyOver(x1, x2, to);
            if (!outcome.written) {
                skip(to, outcome.reason, TJournalCause::New, target, &source);
                return;
            }
            countCopy(to, outcome, TJournalCause::New, source, *target);
            const int64_t targetId = kind_.idOf(*target);
            const int64_t id1 = kind_.idOf(x1), id2 = kind_.idOf(x2);
            if (sourceId && targetId && !records_.FindIDs(id1, id2))
                kind_.paired(x1, x2, *addRecord(to, sourceId, targetId, source));
            release(from, &source);
            return;
        }
        E* created = nullptr;
        const TCopyOutcome outcome = kind_.copyToNew(source, to, created);
        if (!outcome.written || !created) {
            skip(to, outcome.written ? TSkipReason::NoRight : outcome.reason, TJournalCause::New, nullptr, &source);
            return;
        }
        const int64_t newId = kind_.idOf(*created);
        // Children copied later in this run translate their parent through this record, so it
        // is added at once when the new element already has its ID.
        if (newId && sourceId) {
            TSyncInfo* record = addRecord(to, sourceId, newId, source);
            ++pendingCopied_[sideIndex(to)];
            if (journal_)
                pendingEntries_[sideIndex(to)].push_back(
                    entryFor(to, TJournalAction::Copy, TJournalCause::New, created, &source));
            if (to == TSyncSide::DB1)
                kind_.paired(*created, source, *record);
            else
                kind_.paired(source, *created, *record);
            release(from, &source);
            kind_.released(to, *created);
        } else {
            pending_.push_back({to, created, &source, sourceId});
        }
    }

    // Stores one side (inside `held`, committing it, or in a transaction of its own) and counts
    // what the commit made lasting.
    void storeSide(TSyncSide side, TOwnTransaction* held) {
        if (held) {
            kind_.store(side);
            held->commit();
        } else {
            TOwnTransaction transaction(run_.db(side), false);
            kind_.store(side);
            transaction.commit();
        }
        const int i = sideIndex(side);
        takeBackUnwritten(side);
        counter_.deleted(side, pendingDeleted_[i]);
        counter_.copied(side, pendingCopied_[i]);
        counter_.updated(side, pendingUpdated_[i]);
        pendingDeleted_[i] = pendingCopied_[i] = pendingUpdated_[i] = 0;
        flush(side, pendingEntries_[i]);
    }

    // The updates the store left unwritten because another user changed the row during the run:
    // skipped instead, with the pair's record as it was before (a record this run made is
    // dropped), so that the next run compares the two versions again.
    void takeBackUnwritten(TSyncSide side) {
        const int i = sideIndex(side);
        std::unordered_set<TSyncInfo*> dropped;
        for (const PendingUpdate& update : pendingUpdates_[i]) {
            if (!kind_.changedElsewhere(*update.dest))
                continue;
            --pendingUpdated_[i];
            counter_.skipped(side, TSkipReason::ChangedMeanwhile);
            if (update.entry >= 0) {
                TJournalEntry& entry = pendingEntries_[i][size_t(update.entry)];
                entry.action = TJournalAction::Skip;
                entry.reason = TSkipReason::ChangedMeanwhile;
                entry.before = QJsonObject();
            }
            if (!update.record || dropped.count(update.record))
                continue;
            if (update.recordWasNew) {
                dropped.insert(update.record);
                records_.Delete(update.record);
            } else {
                update.record->RestoreWriteState(update.recordBefore);
            }
        }
        pendingUpdates_[i].clear();
    }

    // New elements that got their IDs only when stored, then the records, then dependent data.
    void finishRecords() {
        for (const PendingRecord& p : pending_) {
            const int64_t newId = kind_.idOf(*p.created);
            if (!newId || !p.sourceId) {
                skip(p.to, TSkipReason::NoRight, TJournalCause::New, nullptr, p.source);
                continue;
            }
            TSyncInfo* record = addRecord(p.to, p.sourceId, newId, *p.source);
            counter_.copied(p.to);
            if (journal_)
                journal_->record(entryFor(p.to, TJournalAction::Copy, TJournalCause::New, p.created, p.source));
            if (p.to == TSyncSide::DB1)
                kind_.paired(*p.created, *p.source, *record);
            else
                kind_.paired(*p.source, *p.created, *record);
        }
        pending_.clear();
        if (records_.HasWrites())
            run_.beforeRecordWrites();
        records_.Store(true, false);
        if (counter_.isPart() && counter_.row().state == TSyncKindState::Running)
            counter_.row().state = TSyncKindState::Done;
        kind_.afterStore();
    }

    // ---- Journal ----

    // An entry about `element` of `side` (nullptr for a copy that was never made), titled after
    // `titled` when given (the version a copy carries).
    TJournalEntry entryFor(TSyncSide side, TJournalAction action, TJournalCause cause, const E* element,
                           const E* titled = nullptr) const {
        TJournalEntry entry;
        entry.kind = counter_.kindId();
        entry.part = counter_.partKey();
        entry.partName = counter_.partName();
        entry.side = side;
        entry.action = action;
        entry.cause = cause;
        if (element) {
            entry.id = kind_.idOf(*element);
            entry.rowKind = kind_.rowKind(*element);
        }
        if (const E* named = titled ? titled : element)
            entry.title = kind_.titleOf(*named);
        return entry;
    }

    // The entry's row as committed now. A row that cannot be read leaves the entry without it:
    // the run's writes do not wait on the journal.
    void readBefore(TJournalEntry& entry) {
        if (!rows_ || !entry.rowKind || !entry.id)
            return;
        try {
            if (std::optional<QJsonObject> row = ReadStoredRow(run_.db(entry.side), *entry.rowKind, entry.id))
                entry.before = *row;
        } catch (const std::exception&) {
            // The write goes on; the entry tells that it has no stored row.
        }
    }

    // Tells the journal about writes whose commit is through, with the digests of their rows now.
    void flush(TSyncSide side, std::vector<TJournalEntry>& entries) {
        if (journal_) {
            for (TJournalEntry& entry : entries) {
                const bool rowWritten =
                    entry.action == TJournalAction::Update || entry.action == TJournalAction::Delete;
                if (rows_ && rowWritten && entry.rowKind && entry.id) {
                    try {
                        entry.afterDigest = StoredRowDigest(ReadStoredRow(run_.db(side), *entry.rowKind, entry.id));
                    } catch (const std::exception&) {
                        // As in readBefore.
                    }
                }
                journal_->record(entry);
            }
        }
        entries.clear();
    }

    // A write into `side` that does not happen: counted, and told at once.
    void skip(TSyncSide side, TSkipReason reason, TJournalCause cause, const E* element, const E* titled = nullptr) {
        counter_.skipped(side, reason);
        if (!journal_)
            return;
        TJournalEntry entry = entryFor(side, TJournalAction::Skip, cause, element, titled);
        entry.reason = reason;
        journal_->record(entry);
    }

    TSyncRun& run_;
    TSyncCounter counter_;
    TSyncKind<E>& kind_;
    TSyncInfoList& records_;
    TMergeVariant variant_;
    TSyncJournal* journal_;
    bool rows_;  // entries carry stored rows

    std::unordered_map<int64_t, E*> byId_[2];      // the loaded elements still present
    std::unordered_map<E*, E*> partnerOf_;         // both ways, pairs by record and first pairings
    std::unordered_map<E*, TSyncInfo*> recordOf_;  // DB2 element → the record of its pair
    std::unordered_set<E*> leftAlone_;
    std::unordered_set<E*> planned_;  // to be deleted (vanished pairs, one-way)
    std::unordered_set<E*> gone_;     // deleted by this step, with what went along
    std::vector<Vanished> vanished_;
    std::vector<E*> oneWayVictims_[2];
    std::vector<E*> deletedThere_[2];                          // without a record, deleted on the other side
    std::unordered_map<E*, double> deletionTime_;              // when the other side deleted it
    std::unordered_map<int64_t, double> tombstones_[2];        // kinds without a trash: noted deletions
    std::vector<std::pair<int64_t, double>> partnerNotes_[2];  // deletions to note where they happened
    int plannedDeletions_[2] = {0, 0};
    merge_detail::UnpairedSet<E> unpaired_;
    std::vector<Step> steps_;
    int passCount_[2] = {0, 0};
    std::vector<PendingRecord> pending_;
    int pendingDeleted_[2] = {0, 0};
    int pendingCopied_[2] = {0, 0};
    int pendingUpdated_[2] = {0, 0};
    std::vector<TJournalEntry> pendingEntries_[2];  // writes counted with the next store's commit
    // An update waiting for the store, with its pair's record as it was before the copy.
    struct PendingUpdate {
        const E* dest;
        TSyncInfo* record;
        bool recordWasNew;
        TSyncInfo::TWriteState recordBefore;
        int entry;  // in pendingEntries_, or -1
    };
    std::vector<PendingUpdate> pendingUpdates_[2];
};

template <class E>
TStepResult RunListSync(TSyncRun& run, TSyncCounter counter, TSyncKind<E>& kind, TSyncInfoList& records) {
    return TMerge<E>(run, counter, kind, records, TMergeVariant::List).run();
}

template <class E>
TStepResult RunItemSync(TSyncRun& run, TSyncCounter counter, TSyncKind<E>& kind, TSyncInfoList& records) {
    return TMerge<E>(run, counter, kind, records, TMergeVariant::Item).run();
}

template <class E>
TStepResult RunListSync(TSyncRun& run, TSyncKindId kindId, TSyncKind<E>& kind, TSyncInfoList& records) {
    return RunListSync<E>(run, TSyncCounter(run.kindSummary(kindId)), kind, records);
}

template <class E>
TStepResult RunItemSync(TSyncRun& run, TSyncKindId kindId, TSyncKind<E>& kind, TSyncInfoList& records) {
    return RunItemSync<E>(run, TSyncCounter(run.kindSummary(kindId)), kind, records);
}

}  // namespace kivo
