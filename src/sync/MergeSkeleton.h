#pragma once
// The two merge skeletons every kind runs through, with the kind's TSyncKind strategy plugged in.
//
// RunListSync — the list variant, for small reference lists (users, categories, field
// definitions, note icons, mail settings, thread parameters, templates, PGP keys): a record whose
// DB2 element is gone deletes the DB1 element (with "AllowDelete" and the direction allowing);
// one whose DB1 element is gone deletes the DB2 element; an element whose record went without
// a deletion is treated as unpaired and copied again in the same run. DB2's elements are taken
// from the last to the first.
//
// RunItemSync — the item variant, for items with access masks: private items take part only with
// "IncludePrivate"; an item whose partner vanished but that is not deleted (deletion off, not
// allowed, or refused) is left alone for this run; DB2's items are taken in the kind's order.
//
// Both: records of vanished pairs are removed first; then every DB2 element with a record gets
// the pair decision, every other one is searched among the unpaired DB1 elements with the kind's
// matching test (from the last to the first) and gets the first pairing, or is copied to DB1 (or
// deleted by a ">>" run with "AllowDelete"); DB1 elements left unpaired are copied to DB2 (or
// deleted by a "<<" run with "AllowDelete"). Then both lists and the records are stored.
//
// Departures that keep records truthful: a copy the kind skipped (read-only, no right) is counted
// and leaves its record unchanged, and a first pairing whose copy did not happen gets no record,
// so the next run tries again; a new element without an ID gets no record.
//
// Mass-deletion guard: before anything is written, a kind that would delete every element of one
// side that had a record asks for confirmation (TSyncRun::confirmMassDeletion); refused, the kind
// writes nothing and returns Refused.
//
// Cancellation is polled per element. A cancelled step writes nothing more: transactions it opened
// roll back, lists and records stay unstored, except that elements whose records were already
// deleted are still deleted, so nothing comes back because its record vanished.
//
// Errors propagate; transactions opened here are rolled back first. Thread: the run's thread.

#include "shell/Status.h"
#include "sync/MergeRule.h"
#include "sync/OwnTransaction.h"
#include "sync/SyncKind.h"
#include "sync/SyncRun.h"
#include "sync/TSyncInfoList.h"

#include <QString>
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kivo {

enum class TMergeVariant { List, Item };

namespace merge_detail {

// The unpaired DB1 elements in list order, searchable by match key from the last to the first.
template <class E>
class UnpairedSet {
public:
    UnpairedSet(const TSyncKind<E>& kind) : kind_(kind) {}

    void add(E* element) {
        elements_.push_back(element);
        taken_.push_back(false);
        buckets_[kind_.matchKey(*element)].push_back(elements_.size() - 1);
    }

    // The last unpaired element equal to `x2`, taken out of the set; nullptr when none.
    E* takeMatch(const E& x2) {
        auto it = buckets_.find(kind_.matchKey(x2));
        if (it == buckets_.end())
            return nullptr;
        std::vector<size_t>& bucket = it->second;
        while (!bucket.empty() && taken_[bucket.back()])
            bucket.pop_back();
        for (size_t i = bucket.size(); i-- > 0;) {
            const size_t index = bucket[i];
            if (taken_[index] || !kind_.isEqual(*elements_[index], x2))
                continue;
            taken_[index] = true;
            return elements_[index];
        }
        return nullptr;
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
    const TSyncKind<E>& kind_;
    std::vector<E*> elements_;
    std::vector<bool> taken_;
    std::unordered_map<QString, std::vector<size_t>> buckets_;
};

template <class E>
class MergeEngine {
public:
    MergeEngine(TSyncRun& run, TSyncKindId kindId, TSyncKind<E>& kind, TSyncInfoList& records, TMergeVariant variant)
        : run_(run),
          summary_(run.kindSummary(kindId)),
          kindId_(kindId),
          kind_(kind),
          records_(records),
          variant_(variant),
          unpaired_(kind) {}

    TStepResult run() {
        kind_.load();
        index(TSyncSide::DB1);
        index(TSyncSide::DB2);
        planVanishedPairs();
        if (!guardAllows())
            return TStepResult::Refused;
        if (!removeVanishedPairs())
            return TStepResult::Cancelled;
        collectUnpaired();

        std::optional<TOwnTransaction> transaction1, transaction2;
        if (kind_.mergesInTransaction()) {
            transaction1.emplace(run_.db(TSyncSide::DB1), false);
            transaction2.emplace(run_.db(TSyncSide::DB2), false);
        }
        if (!mergeDB2Elements() || !mergeUnpairedDB1Elements())
            return TStepResult::Cancelled;
        if (transaction1)
            transaction1->commit();
        if (transaction2)
            transaction2->commit();

        deleteNoted(TSyncSide::DB1, oneWayVictims_[0]);
        deleteNoted(TSyncSide::DB2, oneWayVictims_[1]);
        kind_.store(TSyncSide::DB1);
        kind_.store(TSyncSide::DB2);
        recordNewElements();
        records_.Store(true, false);
        kind_.afterStore();
        return TStepResult::Done;
    }

private:
    // A record whose pair lost an element.
    struct Vanished {
        TSyncInfo* record;
        TSyncSide survivorSide;
        E* survivor;      // the element still present, or nullptr
        bool deleteIt;    // the survivor is to be deleted
        bool dropRecord;  // the record goes (kept for a private survivor of an item kind)
    };
    struct PendingRecord {
        TSyncSide to;
        E* created;
        int64_t sourceId;
    };

    bool exportable(const E& element) const { return run_.exportable(kind_.readAccess(element)); }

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

    // Pass over the records from the last to the first, deciding without writing anything.
    void planVanishedPairs() {
        const std::vector<TSyncInfo*> records = records_.Records();
        hadRecords_ = !records.empty();
        for (size_t i = records.size(); i-- > 0;) {
            TSyncInfo* record = records[i];
            E* x1 = find(TSyncSide::DB1, record->idLocalRecord());
            E* x2 = find(TSyncSide::DB2, record->idRecord());
            if (x1)
                withRecord_[0].insert(x1);
            if (x2)
                withRecord_[1].insert(x2);
            if (x1 && x2) {
                // The last record of an element wins; an earlier duplicate is left as it is.
                if (partner_.count(x1) || pairedDB2_.count(x2))
                    continue;
                partner_.emplace(x1, x2);
                pairedDB2_.emplace(x2, record);
                continue;
            }
            if (!x1 && !x2) {
                vanished_.push_back({record, TSyncSide::DB1, nullptr, false, true});
                continue;
            }
            const TSyncSide side = x1 ? TSyncSide::DB1 : TSyncSide::DB2;
            E* survivor = x1 ? x1 : x2;
            if (variant_ == TMergeVariant::Item && !exportable(*survivor)) {
                // A private item neither is deleted nor carries a deletion; its record stays.
                leftAlone_.insert(survivor);
                continue;
            }
            bool deleteIt = false;
            if (run_.options().AllowDelete && run_.mayWrite(side)) {
                if (auto refusal = kind_.deleteRefusal(side, *survivor))
                    summary_.countSkipped(side, *refusal);
                else if (!planned_.count(survivor))
                    deleteIt = true;
            }
            if (deleteIt) {
                planned_.insert(survivor);
                ++plannedDeletions_[sideIndex(side)];
            } else if (variant_ == TMergeVariant::Item) {
                leftAlone_.insert(survivor);
            }
            vanished_.push_back({record, side, survivor, deleteIt, true});
        }
    }

    // Before any write: a kind that would delete every element of a side that had a record
    // needs a confirmation.
    bool guardAllows() {
        if (!hadRecords_)
            return true;
        for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
            const int planned = plannedDeletions_[sideIndex(side)];
            const int held = int(withRecord_[sideIndex(side)].size());
            if (planned > 0 && planned >= held && !run_.confirmMassDeletion(kindId_, side, planned)) {
                summary_.state = TSyncKindState::Refused;
                summary_.note = QStringLiteral("would delete all %1 synchronised items of DB%2; not confirmed")
                                    .arg(planned)
                                    .arg(sideIndex(side) + 1);
                return false;
            }
        }
        return true;
    }

    // Removes the records of vanished pairs, then deletes the survivors noted for deletion. On
    // cancellation the survivors of the records already removed are still deleted.
    bool removeVanishedPairs() {
        std::vector<E*> victims[2];
        bool cancelled = false;
        const int count = int(vanished_.size());
        for (int i = 0; i < count; ++i) {
            if (run_.cancelled()) {
                cancelled = true;
                break;
            }
            const Vanished& v = vanished_[size_t(i)];
            if (v.dropRecord)
                records_.Delete(v.record);
            if (v.deleteIt)
                victims[sideIndex(v.survivorSide)].push_back(v.survivor);
            StatusProgress(i + 1, count);
        }
        deleteNoted(TSyncSide::DB1, victims[0]);
        deleteNoted(TSyncSide::DB2, victims[1]);
        return !cancelled;
    }

    void deleteNoted(TSyncSide side, std::vector<E*>& victims) {
        if (victims.empty())
            return;
        for (E* victim : victims) {
            byId_[sideIndex(side)].erase(kind_.idOf(*victim));
            deleted_.insert(victim);
        }
        kind_.deleteElements(side, victims);
        summary_.countDeleted(side, int(victims.size()));
        victims.clear();
    }

    void collectUnpaired() {
        for (E* x1 : kind_.elements(TSyncSide::DB1))
            if (!partner_.count(x1) && !leftAlone_.count(x1) && !deleted_.count(x1))
                unpaired_.add(x1);
    }

    bool available(E* element) const { return !leftAlone_.count(element) && !deleted_.count(element); }

    bool mergeDB2Elements() {
        std::vector<E*> list2 = kind_.elements(TSyncSide::DB2);
        if (variant_ == TMergeVariant::List)
            std::reverse(list2.begin(), list2.end());
        const int count = int(list2.size());
        for (int i = 0; i < count; ++i) {
            E* x2 = list2[size_t(i)];
            if (available(x2)) {
                if (auto paired = pairedDB2_.find(x2); paired != pairedDB2_.end())
                    mergePair(*x2, paired->second);
                else
                    mergeUnrecorded(*x2);
            }
            StatusProgress(i + 1, count);
            if (run_.cancelled())
                return false;
        }
        return true;
    }

    void mergePair(E& x2, TSyncInfo* record) {
        E* x1 = find(TSyncSide::DB1, record->idLocalRecord());
        if (!x1 || !available(x1))
            return;
        const TPairAction action =
            DecidePair(kind_.lastChanged(*x1), kind_.lastChanged(x2), record->LastChanged(), run_.direction());
        if (action == TPairAction::None)
            return;
        const TSyncSide to = destinationOf(action);
        if (!exportable(*x1) || !exportable(x2)) {
            summary_.countSkipped(to, TSkipReason::Private);
            return;
        }
        const TCopyOutcome outcome = copyOver(*x1, x2, to);
        if (outcome.written) {
            record->SetChanged(true);
            summary_.countUpdated(to);
        } else {
            summary_.countSkipped(to, outcome.reason);
        }
    }

    void mergeUnrecorded(E& x2) {
        if (E* x1 = unpaired_.takeMatch(x2)) {
            firstPairing(*x1, x2);
            return;
        }
        if (!exportable(x2)) {
            if (run_.mayWrite(TSyncSide::DB1))
                summary_.countSkipped(TSyncSide::DB1, TSkipReason::Private);
            return;
        }
        if (run_.direction() == dirTo2 && run_.options().AllowDelete)
            noteOneWayDeletion(TSyncSide::DB2, &x2);
        else if (run_.mayWrite(TSyncSide::DB1))
            copyToNew(x2, TSyncSide::DB1);
    }

    void firstPairing(E& x1, E& x2) {
        const TPairAction action = DecideFirstPairing(kind_.lastChanged(x1), kind_.lastChanged(x2), run_.direction());
        const bool sameTime = kind_.lastChanged(x1) == kind_.lastChanged(x2);
        if (!exportable(x1) || !exportable(x2)) {
            if (action != TPairAction::None)
                summary_.countSkipped(destinationOf(action), TSkipReason::Private);
            else if (sameTime)
                addRecord(x1, x2);
            return;
        }
        if (action == TPairAction::None) {
            // Equal times: the two agree. Different times that the direction may not settle stay
            // unrecorded, so a later run in the other direction still compares them.
            if (sameTime)
                addRecord(x1, x2);
            return;
        }
        const TSyncSide to = destinationOf(action);
        const TCopyOutcome outcome = copyOver(x1, x2, to);
        if (outcome.written) {
            addRecord(x1, x2);
            summary_.countUpdated(to);
        } else {
            summary_.countSkipped(to, outcome.reason);
        }
    }

    // Copies one element of a pair onto the other, unless the destination refuses.
    TCopyOutcome copyOver(E& x1, E& x2, TSyncSide to) {
        E& dest = to == TSyncSide::DB1 ? x1 : x2;
        const E& source = to == TSyncSide::DB1 ? x2 : x1;
        if (auto refusal = kind_.destinationRefusal(dest, to))
            return TCopyOutcome::Skipped(*refusal);
        return kind_.copy(source, dest, to);
    }

    void addRecord(const E& x1, const E& x2) {
        const int64_t id1 = kind_.idOf(x1);
        const int64_t id2 = kind_.idOf(x2);
        if (id1 && id2)
            records_.Add(id2, id1);
    }

    bool mergeUnpairedDB1Elements() {
        const std::vector<E*> left = unpaired_.remaining();
        const int count = int(left.size());
        for (int i = 0; i < count; ++i) {
            E* x1 = left[size_t(i)];
            if (!exportable(*x1)) {
                if (run_.mayWrite(TSyncSide::DB2))
                    summary_.countSkipped(TSyncSide::DB2, TSkipReason::Private);
            } else if (run_.direction() == dirTo1 && run_.options().AllowDelete) {
                noteOneWayDeletion(TSyncSide::DB1, x1);
            } else if (run_.mayWrite(TSyncSide::DB2)) {
                copyToNew(*x1, TSyncSide::DB2);
            }
            StatusProgress(i + 1, count);
            if (run_.cancelled())
                return false;
        }
        return true;
    }

    void noteOneWayDeletion(TSyncSide side, E* element) {
        if (auto refusal = kind_.deleteRefusal(side, *element)) {
            summary_.countSkipped(side, *refusal);
            return;
        }
        oneWayVictims_[sideIndex(side)].push_back(element);
    }

    void copyToNew(const E& source, TSyncSide to) {
        E* created = nullptr;
        const TCopyOutcome outcome = kind_.copyToNew(source, to, created);
        if (!outcome.written || !created) {
            summary_.countSkipped(to, outcome.written ? TSkipReason::NoRight : outcome.reason);
            return;
        }
        const int64_t sourceId = kind_.idOf(source);
        const int64_t newId = kind_.idOf(*created);
        // Children copied later in this run translate their parent through this record, so it
        // is added at once when the new element already has its ID.
        if (newId && sourceId) {
            if (to == TSyncSide::DB1)
                records_.Add(sourceId, newId);
            else
                records_.Add(newId, sourceId);
            summary_.countCopied(to);
        } else {
            pending_.push_back({to, created, sourceId});
        }
    }

    // New elements that got their IDs only when stored.
    void recordNewElements() {
        for (const PendingRecord& p : pending_) {
            const int64_t newId = kind_.idOf(*p.created);
            if (!newId || !p.sourceId) {
                summary_.countSkipped(p.to, TSkipReason::NoRight);
                continue;
            }
            if (p.to == TSyncSide::DB1)
                records_.Add(p.sourceId, newId);
            else
                records_.Add(newId, p.sourceId);
            summary_.countCopied(p.to);
        }
        pending_.clear();
    }

    TSyncRun& run_;
    TSyncKindSummary& summary_;
    TSyncKindId kindId_;
    TSyncKind<E>& kind_;
    TSyncInfoList& records_;
    TMergeVariant variant_;

    std::unordered_map<int64_t, E*> byId_[2];
    std::unordered_map<E*, E*> partner_;            // DB1 element → its DB2 partner
    std::unordered_map<E*, TSyncInfo*> pairedDB2_;  // DB2 element → the record of its pair
    std::unordered_set<E*> withRecord_[2];          // elements that had a record at the start
    std::unordered_set<E*> leftAlone_;
    std::unordered_set<E*> planned_;
    std::unordered_set<E*> deleted_;
    std::vector<Vanished> vanished_;
    int plannedDeletions_[2] = {0, 0};
    bool hadRecords_ = false;
    UnpairedSet<E> unpaired_;
    std::vector<E*> oneWayVictims_[2];
    std::vector<PendingRecord> pending_;
};

}  // namespace merge_detail

template <class E>
TStepResult RunListSync(TSyncRun& run, TSyncKindId kindId, TSyncKind<E>& kind, TSyncInfoList& records) {
    return merge_detail::MergeEngine<E>(run, kindId, kind, records, TMergeVariant::List).run();
}

template <class E>
TStepResult RunItemSync(TSyncRun& run, TSyncKindId kindId, TSyncKind<E>& kind, TSyncInfoList& records) {
    return merge_detail::MergeEngine<E>(run, kindId, kind, records, TMergeVariant::Item).run();
}

}  // namespace kivo
