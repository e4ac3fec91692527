// The list and item merge skeletons with a small kind of their own: elements kept in memory as
// each side's "database" (so that runs can follow each other), real sync records in real
// databases.

#include "ScriptedUserInterface.h"
#include "StatusRecorder.h"
#include "SyncTestDatabases.h"
#include "shell/KivoError.h"
#include "shell/Status.h"
#include "sync/MergeSkeleton.h"
#include "sync/SyncJournal.h"
#include "sync/SyncRun.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <functional>
#include <map>
#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Tests build Things by position, as in Thing{1, "a", "from1", after + 2}, so the first four
// fields must keep this order. The remaining ones take their defaults in such a value.
struct Thing {
    int64_t id = 0;
    QString name;
    QString content;
    double changed = 0;
    // Zero is what the tests use for a private element. The mask travels with a copy and takes
    // part in the check for an unchanged destination.
    TAccessMask readAccess = kAllAccess;
    bool readOnly = false;
    // ID of another Thing on the same side, 0 for none. It means nothing on the other side, so
    // assign() translates it instead of copying it.
    int64_t parent = 0;
};

// A kind whose elements are Things. Each side's stored state survives between runs; the lists
// are loaded from it and stored back, the way a database would behave.
class ThingKind final : public TSyncKind<Thing> {
public:
    // Without records a copy still works, but its parent reference becomes 0. The lists hold
    // unique_ptrs, so "kind = ThingKind()" in the tests is a move that also resets options,
    // counters, log and stored state.
    ThingKind(TSyncInfoList* records = nullptr) : records_(records) {}

    // Index 0 is DB1 and index 1 is DB2. The map iterates by ascending ID, which fixes the order
    // in which load() lists the elements; the test of the pass order depends on that.
    std::map<int64_t, Thing> stored[2];
    // One counter serves both sides. It starts well above the IDs the tests hand to put(), so a
    // new copy can't overwrite an element placed by hand.
    int nextId = 1000;
    bool inTransaction = false;
    // Counts calls of store(), not elements: storing both sides once adds 2.
    int stores = 0;

    // Seam options, all off by default.
    TMergeTransactions mode = TMergeTransactions::None;  // used when inTransaction is off
    // Also changes store(), which then writes over `stored` without clearing it first.
    bool storeAtOnce = false;                            // copies are written to `stored` at once …
    bool freeOnRelease = false;  // … and released elements are freed, as a streaming kind would
    bool laterStores = false;
    bool deletionsFirst = false;
    TDB2Order order = TDB2Order::VariantDefault;
    // 0 switches this off, since existingTargetFor() tests it before comparing IDs.
    int64_t globalId = 0;                   // an element with this ID on each side receives copies of the other's
    std::function<void(TSyncSide)> onCopy;  // runs inside every copy
    QStringList log;                        // "paired a/b", "copy x>DB1", "delete x@DB2", "release x@DB1"

    // Replaces whatever had this ID, and sets readAccess, readOnly and parent back to their
    // defaults. A test that needs other values must set them after this call.
    void put(TSyncSide side, int64_t id, const QString& name, double changed, const QString& content = {}) {
        stored[sideIndex(side)][id] = Thing{id, name, content, changed};
    }
    // Returns the match with the lowest ID, or null. The pointer leads into `stored`, and store()
    // normally clears that map, so a pointer fetched before a run must not be used after it.
    Thing* storedThing(TSyncSide side, const QString& name) {
        for (auto& [id, t] : stored[sideIndex(side)])
            if (t.name == name)
                return &t;
        return nullptr;
    }
    // IDs are left out because a copy gets an ID of its own. "same" with content "old" gives
    // "same=old", an empty content gives the bare name, and a name held twice shows up twice.
    QStringList names(TSyncSide side) const {
        QStringList out;
        for (const auto& [id, t] : stored[sideIndex(side)])
            out << t.name + (t.content.isEmpty() ? QString() : "=" + t.content);
        out.sort();
        return out;
    }
    // The pointer is borrowed. It must be reset before the run that supplied the list goes away.
    void setRecords(TSyncInfoList* records) { records_ = records; }

    // Fills the lists with copies, so changes made by a merge stay out of `stored` until store()
    // or a direct write. Whatever an earlier run left in the lists without storing it is dropped
    // here.
    void load() override {
        for (int s = 0; s < 2; ++s) {
            lists_[s].clear();
            for (const auto& [id, t] : stored[s])
                lists_[s].push_back(std::make_unique<Thing>(t));
        }
    }
    // The pointers stay valid while the list grows, because each Thing has its own heap
    // allocation. They end with the next load(), with a deletion, or with a release when
    // freeOnRelease is set.
    std::vector<Thing*> elements(TSyncSide side) const override {
        std::vector<Thing*> out;
        for (const auto& t : lists_[sideIndex(side)])
            out.push_back(t.get());
        return out;
    }
    int64_t idOf(const Thing& t) const override { return t.id; }
    double lastChanged(const Thing& t) const override { return t.changed; }
    TAccessMask readAccess(const Thing& t) const override { return t.readAccess; }
    // Must agree with matchKey(): two elements that are equal here have to give the same key.
    // Content and time play no part in recognising a partner.
    bool isEqual(const Thing& a, const Thing& b) const override { return a.name == b.name; }
    QString matchKey(const Thing& t) const override { return t.name; }
    QString titleOf(const Thing& t) const override { return t.name; }

    TCopyOutcome copy(const Thing& source, Thing& dest, TSyncSide to) override {
        // Checked before the comparison below, so a read-only destination reports a skip even if
        // it already equals the source.
        if (dest.readOnly)
            return TCopyOutcome::Skipped(TSkipReason::ReadOnly);
        // Time and access count as well as name and content: a destination that differs from its
        // source in the time alone is written and reported as such.
        if (dest.name == source.name && dest.content == source.content && dest.changed == source.changed &&
            dest.readAccess == source.readAccess)
            return TCopyOutcome::Unchanged();
        assign(source, dest, to);
        return TCopyOutcome::Written();
    }
    // The ID is set before assign(), because with storeAtOnce assign() files the element under
    // dest.id. Left at 0, several new elements would overwrite each other in `stored`.
    TCopyOutcome copyToNew(const Thing& source, TSyncSide to, Thing*& created) override {
        lists_[sideIndex(to)].push_back(std::make_unique<Thing>());
        created = lists_[sideIndex(to)].back().get();
        created->id = nextId++;
        assign(source, *created, to);
        return TCopyOutcome::Written();
    }
    // Null tells the caller that there is no fixed counterpart here. With globalId 1, element 1 of
    // DB1 is answered with element 1 of DB2 whatever their names are.
    Thing* existingTargetFor(const Thing& source, TSyncSide to) override {
        if (!globalId || source.id != globalId)
            return nullptr;
        for (const auto& t : lists_[sideIndex(to)])
            if (t->id == globalId)
                return t.get();
        return nullptr;
    }
    void paired(Thing& x1, Thing& x2, TSyncInfo&) override { log << "paired " + x1.name + "/" + x2.name; }
    // The name is logged first because the erase below destroys the element that t refers to. The
    // predicate compares addresses, so a second element with the same name would survive.
    void released(TSyncSide side, Thing& t) override {
        log << QStringLiteral("release %1@DB%2").arg(t.name).arg(sideIndex(side) + 1);
        if (!freeOnRelease)
            return;
        auto& list = lists_[sideIndex(side)];
        std::erase_if(list, [&t](const std::unique_ptr<Thing>& p) { return p.get() == &t; });
    }
    TDB2Order db2Order() const override { return order; }
    bool oneWayDeletionsFirst() const override { return deletionsFirst; }
    bool storesLater() const override { return laterStores; }
    // An empty result means that the element may be deleted.
    std::optional<TSkipReason> deleteRefusal(TSyncSide, const Thing& t) const override {
        if (t.readOnly)
            return TSkipReason::ReadOnly;
        return std::nullopt;
    }
    // Works on `stored` and on the list at once, without waiting for store(), so a deletion
    // outlasts a run that is cancelled before storing. The return value names the IDs that went.
    std::vector<int64_t> deleteElements(TSyncSide side, const std::vector<Thing*>& victims,
                                        const TMustStay<Thing>&) override {
        std::vector<int64_t> removed;
        for (Thing* t : victims) {
            log << QStringLiteral("delete %1@DB%2").arg(t->name).arg(sideIndex(side) + 1);
            // The ID has to be read, here and for `stored`, before the list entry is erased, since
            // that frees the victim.
            removed.push_back(t->id);
            stored[sideIndex(side)].erase(t->id);
            auto& list = lists_[sideIndex(side)];
            std::erase_if(list, [t](const std::unique_ptr<Thing>& p) { return p.get() == t; });
        }
        return removed;
    }
    // inTransaction takes precedence over mode.
    TMergeTransactions transactions() const override { return inTransaction ? TMergeTransactions::Merge : mode; }
    // Clearing first makes the list the whole truth: what it lacks disappears from `stored`. With
    // storeAtOnce the list may already have lost released elements, so they must be left standing;
    // deleted ones were taken out by deleteElements().
    void store(TSyncSide side) override {
        ++stores;
        auto& target = stored[sideIndex(side)];
        if (!storeAtOnce)
            target.clear();
        for (const auto& t : lists_[sideIndex(side)])
            target[t->id] = *t;
    }

private:
    // The common last step of copy() and copyToNew(). The destination keeps its own ID and
    // readOnly flag.
    void assign(const Thing& source, Thing& dest, TSyncSide to) {
        log << QStringLiteral("copy %1>DB%2").arg(source.name).arg(sideIndex(to) + 1);
        // The hook runs after the log entry and before the first field changes, so an exception
        // from it leaves the fields of dest as they were.
        if (onCopy)
            onCopy(to);
        dest.name = source.name;
        dest.content = source.content;
        dest.changed = source.changed;
        dest.readAccess = source.readAccess;
        // References are translated through the records of this kind.
        dest.parent = 0;
        // source.parent is an ID of the side the copy comes from, hence otherSide(to). If DB1's
        // element 1 is recorded with DB2's 1000, a child with parent 1 arrives in DB2 with parent
        // 1000. A parent that has no record yet gives 0.
        if (source.parent && records_) {
            int64_t partner = 0;
            if (records_->FindID(source.parent, otherSide(to), partner))
                dest.parent = partner;
        }
        // Stores by value, so this has to follow the translation of the parent.
        if (storeAtOnce)
            stored[sideIndex(to)][dest.id] = dest;
    }

    TSyncInfoList* records_;
    std::vector<std::unique_ptr<Thing>> lists_[2];
};

// The same code must go to run.records(), SyncRecordCount() and GetSyncInfo(), otherwise the tests
// would count or plant records that the merge doesn't read.
constexpr int thingCode = 27;

}  // namespace

// The kind member carries both sides' elements from one run of a test to the next, while the
// records do the same in the databases. GoogleTest builds a new fixture for each test, so nothing
// leaks between tests; loops inside a test have to reset both themselves.
class MergeSkeletonTest : public SyncTest {
protected:
    // Each call is a complete run with a new TSyncRun and an empty summary. After it, counts()
    // speaks of this run only, and what the next run knows comes from kind.stored and the stored
    // records.
    TStepResult runKind(TMergeVariant variant, TSyncDirection direction, TSyncOptions options = defaultOptions()) {
        summary = TSyncSummary();
        TSyncRun run(db1(), side1.rights, db2(), side2.rights, direction, options, summary);
        run.setJournal(journal);
        TSyncInfoList& records = run.records(thingCode);
        // The kind needs the records during the merge to translate references. They come from the
        // local run, so the pointer is taken back before this function returns.
        kind.setRecords(&records);
        const TStepResult result = variant == TMergeVariant::List
                                       ? RunListSync<Thing>(run, TSyncKindId::Templates, kind, records)
                                       : RunItemSync<Thing>(run, TSyncKindId::Templates, kind, records);
        kind.setRecords(nullptr);
        return result;
    }
    // Reads the row that runKind() passes on. Tests that run under another kind ID have to ask the
    // summary for that row instead.
    const TSyncKindSummary& counts() const { return summary.kind(TSyncKindId::Templates); }
    // Adds up both databases, so the tests needn't care which one holds the records. One pair is
    // one record: three pairs give 3.
    int records() { return SyncRecordCount(db1(), thingCode) + SyncRecordCount(db2(), thingCode); }
    // Makes the records look as an older program left them, stamped with the moment of its run in
    // 2001: item times from 2009 on count as changes made after the last run.
    void backdateRecords() {
        // Rewrites only rows that exist already, so it has to follow the run that made the pairs.
        Exec(db1(), "update SyncInfo set LastChanged='2001-01-01',Hash=0");
        Exec(db2(), "update SyncInfo set LastChanged='2001-01-01',Hash=0");
    }
    // Times are day counts. The 10 used for untouched elements falls in January 1900, 2001-01-01
    // is 36892, and 40000 lies beyond it, so an element given this time counts as changed against
    // a backdated record.
    static constexpr double after = 40000;  // 2009-07-06

    // Both sides hold a, b and c, paired by a first run.
    void pairedThree(TMergeVariant variant = TMergeVariant::Item) {
        // Later lines in the tests rely on these IDs: "a", "b" and "c" are 1, 2 and 3 in DB1 and
        // 101, 102 and 103 in DB2. Names, contents and times agree, so the run only has to record
        // the pairs.
        for (auto [id, name] : {std::pair{1, "a"}, {2, "b"}, {3, "c"}}) {
            kind.put(TSyncSide::DB1, id, name, 10);
            kind.put(TSyncSide::DB2, id + 100, name, 10);
        }
        // ASSERT_EQ returns from the function it stands in, so a helper that uses it must return
        // void.
        ASSERT_EQ(runKind(variant, dirBoth), TStepResult::Done);
        ASSERT_EQ(records(), 3);
    }

    // Used by successive runs within a test; assigning a new ThingKind starts over with empty
    // sides and default options.
    ThingKind kind;
    // Borrowed. The tests point it at a local list and set it back to null after the run.
    TSyncJournal* journal = nullptr;  // told of every write and skip when set
};

TEST_P(MergeSkeletonTest, FirstRunPairsCopiesAndRecordsInTheSecondDatabase) {
    for (TMergeVariant variant : {TMergeVariant::List, TMergeVariant::Item}) {
        // Clearing DB2 is enough here, because the run is expected to leave its records there and
        // none in DB1. Without it the second variant would meet the pairs of the first.
        Exec(db2(), "delete from SyncInfo");
        kind = ThingKind();
        kind.put(TSyncSide::DB1, 1, "same", 10, "old");
        kind.put(TSyncSide::DB1, 2, "newer-in-1", 30, "from1");
        kind.put(TSyncSide::DB1, 3, "only-1", 10);
        kind.put(TSyncSide::DB2, 11, "same", 10, "old");
        // Same name, but time 20 against 30 in DB1, so "from1" is expected to replace "from2".
        kind.put(TSyncSide::DB2, 12, "newer-in-1", 20, "from2");
        kind.put(TSyncSide::DB2, 13, "only-2", 10);
        ASSERT_EQ(runKind(variant, dirBoth), TStepResult::Done);

        const QStringList expected{"newer-in-1=from1", "only-1", "only-2", "same=old"};
        EXPECT_EQ(kind.names(TSyncSide::DB1), expected);
        EXPECT_EQ(kind.names(TSyncSide::DB2), expected);
        // Two pairs found by name and two made by copying give four records.
        EXPECT_EQ(SyncRecordCount(db2(), thingCode), 4);
        EXPECT_EQ(SyncRecordCount(db1(), thingCode), 0);
        // The update is "newer-in-1", and each side receives one copy, "only-1" or "only-2".
        // "same" appears in no count, since neither side has anything to give.
        EXPECT_EQ(counts().side(TSyncSide::DB2).updated, 1);
        EXPECT_EQ(counts().side(TSyncSide::DB2).copied, 1);
        EXPECT_EQ(counts().side(TSyncSide::DB1).copied, 1);

        // The second run finds nothing to do.
        const auto before1 = kind.stored[0];
        const auto before2 = kind.stored[1];
        ASSERT_EQ(runKind(variant, dirBoth), TStepResult::Done);
        EXPECT_TRUE(counts().side(TSyncSide::DB1).empty() && counts().side(TSyncSide::DB2).empty());
        EXPECT_EQ(kind.names(TSyncSide::DB1), expected);
        // The number of elements is compared too: a repeated run that failed to find its pairs
        // would add new ones.
        EXPECT_EQ(kind.stored[1].size(), before2.size());
        EXPECT_EQ(records(), 4);
    }
}

TEST_P(MergeSkeletonTest, ChangesOnBothSidesGoToTheLaterOne) {
    pairedThree();
    backdateRecords();
    const double later = after;
    kind.stored[0][1].content = "x1";
    // 40002 against 40001 on the other side, so DB1's "x1" is the one to survive.
    kind.stored[0][1].changed = later + 2;
    kind.stored[1][101].content = "x2";
    kind.stored[1][101].changed = later + 1;
    kind.stored[0][2].content = "y1";
    kind.stored[0][2].changed = later + 5;
    kind.stored[1][102].content = "y2";
    kind.stored[1][102].changed = later + 5;  // equal times: DB2's version
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    EXPECT_EQ(kind.stored[1][101].content, "x1");
    EXPECT_EQ(kind.stored[0][2].content, "y2");
    // Copied pairs count as unchanged in the next run.
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    EXPECT_EQ(counts().side(TSyncSide::DB1).updated + counts().side(TSyncSide::DB2).updated, 0);
}

// A conflict is a pair both of whose elements changed since its record. The table covers a
// change on each side alone, on both (each one the later), on neither, and two elements meeting
// for the first time, in each direction; the merge rule decides as ever, the count and the
// journal say that both had changed.
TEST_P(MergeSkeletonTest, ConflictsAreThePairsBothSidesChangedSinceTheLastRun) {
    // The names tell which side edits "a" after the pairing run, and for edits on both sides which
    // one carries the later time. FirstPairing1Newer has no earlier run at all.
    enum class Change { Neither, Only1, Only2, Both1Later, Both2Later, FirstPairing1Newer };
    struct Case {
        Change change;
        // In a one-way run the direction outweighs the time: with Both1Later and dirTo1, DB1's
        // later version is still overwritten by DB2's, and it counts as a conflict.
        TSyncDirection direction;
        int conflicts;
        // Empty where nothing may be written. Only1 with dirTo1 is such a case: the change sits on
        // the destination, and the source has nothing new to send.
        std::optional<TSyncSide> written;  // the side whose "a" the run overwrites
        TJournalCause cause;
    } cases[] = {
        {Change::Neither, dirBoth, 0, std::nullopt, TJournalCause::Changed},
        {Change::Only1, dirBoth, 0, TSyncSide::DB2, TJournalCause::Changed},
        {Change::Only1, dirTo2, 0, TSyncSide::DB2, TJournalCause::Changed},
        {Change::Only1, dirTo1, 0, std::nullopt, TJournalCause::Changed},
        {Change::Only2, dirBoth, 0, TSyncSide::DB1, TJournalCause::Changed},
        {Change::Only2, dirTo2, 0, std::nullopt, TJournalCause::Changed},
        {Change::Only2, dirTo1, 0, TSyncSide::DB1, TJournalCause::Changed},
        {Change::Both1Later, dirBoth, 1, TSyncSide::DB2, TJournalCause::Conflict},
        {Change::Both1Later, dirTo2, 1, TSyncSide::DB2, TJournalCause::Conflict},
        {Change::Both1Later, dirTo1, 1, TSyncSide::DB1, TJournalCause::Conflict},
        {Change::Both2Later, dirBoth, 1, TSyncSide::DB1, TJournalCause::Conflict},
        {Change::Both2Later, dirTo2, 1, TSyncSide::DB2, TJournalCause::Conflict},
        {Change::Both2Later, dirTo1, 1, TSyncSide::DB1, TJournalCause::Conflict},
        {Change::FirstPairing1Newer, dirBoth, 0, TSyncSide::DB2, TJournalCause::FirstPairing},
        {Change::FirstPairing1Newer, dirTo2, 0, TSyncSide::DB2, TJournalCause::FirstPairing},
        {Change::FirstPairing1Newer, dirTo1, 0, std::nullopt, TJournalCause::FirstPairing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "change " << int(c.change) << ", direction " << int(c.direction));
        Exec(db1(), "delete from SyncInfo");
        Exec(db2(), "delete from SyncInfo");
        kind = ThingKind();
        // No pairing run here, so "a" meets its namesake without a record. Both times are after
        // 2001, yet no conflict is expected, because there is no earlier state that both could
        // have changed from.
        if (c.change == Change::FirstPairing1Newer) {
            kind.put(TSyncSide::DB1, 1, "a", after + 2, "from1");
            kind.put(TSyncSide::DB2, 101, "a", after + 1, "from2");
        } else {
            pairedThree();
            backdateRecords();
            const bool change1 =
                c.change == Change::Only1 || c.change == Change::Both1Later || c.change == Change::Both2Later;
            const bool change2 =
                c.change == Change::Only2 || c.change == Change::Both1Later || c.change == Change::Both2Later;
            // Only a side that loses to a later edit gets after + 1. For Both2Later that makes
            // 40001 in DB1 and 40002 in DB2; a side that changed alone gets after + 2.
            if (change1)
                kind.stored[0][1] = Thing{1, "a", "from1", c.change == Change::Both2Later ? after + 1 : after + 2};
            if (change2)
                kind.stored[1][101] = Thing{101, "a", "from2", c.change == Change::Both1Later ? after + 1 : after + 2};
        }
        // Lives for one case only, so the journal pointer is reset straight after the run.
        TJournalList told;
        journal = &told;
        ASSERT_EQ(runKind(TMergeVariant::Item, c.direction), TStepResult::Done);
        journal = nullptr;
        EXPECT_EQ(counts().conflicts, c.conflicts);
        // The "kinds" array is read by the number of the kind ID, so its rows have to stand in the
        // order of the enum.
        EXPECT_EQ(summary.toJson()["kinds"].toArray()[int(TSyncKindId::Templates)].toObject()["conflicts"].toInt(),
                  c.conflicts);
        EXPECT_EQ(summary.toText().join("\n").contains("1 conflict"), c.conflicts == 1);
        std::vector<TJournalEntry> aboutA;
        // The other entries are left aside, since the expectations of the table concern only "a".
        for (const TJournalEntry& entry : told.entries)
            if (entry.title == "a")
                aboutA.push_back(entry);
        // Where nothing is written the journal must be silent about "a" as well.
        if (!c.written) {
            EXPECT_TRUE(aboutA.empty());
            continue;
        }
        ASSERT_EQ(aboutA.size(), 1u);
        EXPECT_EQ(aboutA[0].action, TJournalAction::Update);
        EXPECT_EQ(aboutA[0].side, *c.written);
        EXPECT_EQ(aboutA[0].from(), otherSide(*c.written)) << "the side whose change wins";
        EXPECT_EQ(aboutA[0].cause, c.cause);
        EXPECT_EQ(aboutA[0].conflict(), c.conflicts == 1);
        // The entry carries the ID of the element that was overwritten: 1 in DB1, 101 in DB2.
        EXPECT_EQ(aboutA[0].id, *c.written == TSyncSide::DB1 ? 1 : 101);
        const QString winner = *c.written == TSyncSide::DB1 ? "from2" : "from1";
        EXPECT_EQ(kind.storedThing(*c.written, "a")->content, winner);
    }
}

// A conflict the destination refuses is still a conflict: the journal says so with what happened.
// Both sides holding the same version since the last run (the same content and time, as two
// databases that each took it from a third) is none: nothing of either is lost.
TEST_P(MergeSkeletonTest, AConflictIsToldAlsoWhenNothingIsWritten) {
    pairedThree();
    backdateRecords();
    // "a": the same edit on both sides (same content and time); "b": DB1's later edit meets a
    // read-only DB2 element.
    kind.stored[0][1] = Thing{1, "a", "same edit", after + 2};
    kind.stored[1][101] = Thing{101, "a", "same edit", after + 2};
    // After + 3 against after + 1: DB1 wins by time, so the copy heads for DB2 and meets the
    // read-only flag.
    kind.stored[0][2] = Thing{2, "b", "from1", after + 3};
    kind.stored[1][102] = Thing{102, "b", "from2", after + 1};
    // Set after the assignment above, which puts a whole new Thing in place and with it a cleared
    // flag.
    kind.stored[1][102].readOnly = true;
    TJournalList told;
    journal = &told;
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    journal = nullptr;
    // Only "b" counts. "a" changed on both sides too, but to the same version.
    EXPECT_EQ(counts().conflicts, 1);
    EXPECT_EQ(counts().side(TSyncSide::DB1).updated + counts().side(TSyncSide::DB2).updated, 0);
    // A title told twice would leave only its last entry here. That is enough to ask whether a
    // title was mentioned and with what result.
    std::map<QString, TJournalEntry> byTitle;
    for (const TJournalEntry& entry : told.entries)
        byTitle[entry.title] = entry;
    ASSERT_TRUE(byTitle.count("b"));
    EXPECT_FALSE(byTitle.count("a")) << "the same version on both sides: nothing to tell";
    EXPECT_EQ(byTitle["b"].action, TJournalAction::Skip);
    EXPECT_EQ(byTitle["b"].reason, TSkipReason::ReadOnly);
    EXPECT_EQ(byTitle["b"].side, TSyncSide::DB2);
    EXPECT_TRUE(byTitle["b"].conflict());
    EXPECT_FALSE(byTitle.count("c"));
}

TEST_P(MergeSkeletonTest, DeletionsTravelOnlyWithAllowDelete) {
    struct Case {
        TMergeVariant variant;
        bool allowDelete;
        // "First" and "second" count the runs after the deletion; the pairing run isn't one of
        // them. The second run shows whether a missing element comes back later.
        QStringList db1AfterFirstRun;
        QStringList db2AfterFirstRun;
        QStringList db2AfterSecondRun;
    } cases[] = {
        {TMergeVariant::Item, true, {"a", "c"}, {"a", "c"}, {"a", "c"}},
        // The item is left alone; its record goes, so the next run copies it back.
        {TMergeVariant::Item, false, {"a", "b", "c"}, {"a", "c"}, {"a", "b", "c"}},
        // The list variant copies it back in the same run.
        {TMergeVariant::List, false, {"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "c"}},
        {TMergeVariant::List, true, {"a", "c"}, {"a", "c"}, {"a", "c"}},
    };
    for (const Case& c : cases) {
        Exec(db2(), "delete from SyncInfo");
        kind = ThingKind();
        pairedThree(c.variant);
        kind.stored[1].erase(102);  // "b" deleted in DB2
        TSyncOptions options;
        options.AllowDelete = c.allowDelete;
        ASSERT_EQ(runKind(c.variant, dirBoth, options), TStepResult::Done);
        EXPECT_EQ(kind.names(TSyncSide::DB1), c.db1AfterFirstRun);
        EXPECT_EQ(kind.names(TSyncSide::DB2), c.db2AfterFirstRun);
        // The deletion is counted on the side that loses its element: "b" vanished from DB2, so
        // DB1 deletes its own.
        EXPECT_EQ(counts().side(TSyncSide::DB1).deleted, c.allowDelete ? 1 : 0);
        ASSERT_EQ(runKind(c.variant, dirBoth, options), TStepResult::Done);
        EXPECT_EQ(kind.names(TSyncSide::DB2), c.db2AfterSecondRun);
    }
}

TEST_P(MergeSkeletonTest, OneWayRunsDeleteWhatTheSourceLacks) {
    for (TSyncDirection direction : {dirTo2, dirTo1}) {
        for (TMergeVariant variant : {TMergeVariant::List, TMergeVariant::Item}) {
            Exec(db2(), "delete from SyncInfo");
            kind = ThingKind();
            kind.put(TSyncSide::DB1, 1, "common", 10);
            kind.put(TSyncSide::DB2, 11, "common", 10);
            kind.put(TSyncSide::DB1, 2, "only-1", 10);
            kind.put(TSyncSide::DB2, 12, "only-2", 10);
            ASSERT_EQ(runKind(variant, direction), TStepResult::Done);
            // The destination ends up as an exact image of the source, so one list holds for both
            // sides.
            const QStringList expected =
                direction == dirTo2 ? QStringList{"common", "only-1"} : QStringList{"common", "only-2"};
            EXPECT_EQ(kind.names(TSyncSide::DB1), expected);
            EXPECT_EQ(kind.names(TSyncSide::DB2), expected);
            const TSyncSide target = direction == dirTo2 ? TSyncSide::DB2 : TSyncSide::DB1;
            EXPECT_EQ(counts().side(target).deleted, 1);
            // The source may neither lose nor gain anything in a one-way run.
            EXPECT_EQ(counts().side(otherSide(target)).deleted + counts().side(otherSide(target)).copied, 0);

            // Without "AllowDelete" the one-way run only adds.
            kind.put(otherSide(target), 3, "more", 10);
            // "extra" exists only on the destination. It must survive there, and it must not
            // travel back to the source either.
            kind.put(target, 13, "extra", 10);
            TSyncOptions keep;
            keep.AllowDelete = false;
            ASSERT_EQ(runKind(variant, direction, keep), TStepResult::Done);
            EXPECT_TRUE(kind.storedThing(target, "extra"));
            EXPECT_TRUE(kind.storedThing(target, "more"));
            EXPECT_FALSE(kind.storedThing(otherSide(target), "extra"));
        }
    }
}

TEST_P(MergeSkeletonTest, OneWayRunLeavesAChangeOnItsDestinationAlone) {
    pairedThree();
    backdateRecords();
    kind.stored[1][101].content = "changed in 2";
    kind.stored[1][101].changed = after;
    ASSERT_EQ(runKind(TMergeVariant::Item, dirTo2), TStepResult::Done);
    // The source still has its old, empty content: a change on the destination doesn't flow
    // against the direction.
    EXPECT_EQ(kind.stored[0][1].content, "");
    EXPECT_EQ(kind.stored[1][101].content, "changed in 2");
}

TEST_P(MergeSkeletonTest, PrivateItemsStayOutWithoutIncludePrivate) {
    pairedThree();
    backdateRecords();
    kind.stored[0][1].readAccess = 0;  // "a" private in DB1
    // Dated after the backdated record, so "a" also counts as changed. Neither the change nor the
    // missing partner may lead to a copy or a deletion.
    kind.stored[0][1].changed = after;
    kind.stored[1].erase(101);  // … and its partner deleted in DB2
    kind.put(TSyncSide::DB1, 4, "secret", 10);
    // Has to follow put(), which stores the element with full access.
    kind.stored[0][4].readAccess = 0;
    TSyncOptions options;
    options.IncludePrivate = false;
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth, options), TStepResult::Done);
    // With AllowDelete in force, a missing partner would normally cost DB1 its element; being
    // private keeps it.
    EXPECT_TRUE(kind.storedThing(TSyncSide::DB1, "a"));
    EXPECT_FALSE(kind.storedThing(TSyncSide::DB2, "secret"));
    EXPECT_EQ(records(), 3);  // the private item's record is kept
    EXPECT_EQ(counts().side(TSyncSide::DB2).skipped[int(TSkipReason::Private)], 1);
    // With private items included, the next run copies both.
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    EXPECT_TRUE(kind.storedThing(TSyncSide::DB2, "secret"));
}

TEST_P(MergeSkeletonTest, SkippedCopiesAreCountedAndNotRecordedAsSynchronised) {
    pairedThree();
    backdateRecords();
    kind.stored[0][1].content = "new";
    kind.stored[0][1].changed = after;
    kind.stored[1][101].readOnly = true;
    // A first pairing whose copy is refused.
    kind.put(TSyncSide::DB1, 5, "e", 50, "from1");
    // DB1's time 50 beats 40, so this copy goes to DB2 as well, where the flag set next refuses
    // it.
    kind.put(TSyncSide::DB2, 105, "e", 40, "from2");
    kind.stored[1][105].readOnly = true;
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    EXPECT_EQ(kind.stored[1][101].content, "");
    // One skip for the changed pair "a" and one for the first pairing "e".
    EXPECT_EQ(counts().side(TSyncSide::DB2).skipped[int(TSkipReason::ReadOnly)], 2);
    EXPECT_EQ(records(), 3);  // no record for the refused first pairing

    // Writable again: the next run carries both.
    kind.stored[1][101].readOnly = false;
    kind.stored[1][105].readOnly = false;
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    // Works only if the refused copy didn't mark the pair as synchronised. Otherwise DB1's change
    // would look old by now and never reach DB2.
    EXPECT_EQ(kind.stored[1][101].content, "new");
    EXPECT_EQ(kind.stored[1][105].content, "from1");
    EXPECT_EQ(records(), 4);
}

TEST_P(MergeSkeletonTest, ChildrenCopiedLaterTranslateTheirNewParent) {
    kind.put(TSyncSide::DB1, 1, "parent", 10);
    kind.put(TSyncSide::DB1, 2, "child", 10);
    // An ID of DB1. The child's copy has to name the parent's copy in DB2, and that has another
    // ID.
    kind.stored[0][2].parent = 1;
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    const Thing* parent = kind.storedThing(TSyncSide::DB2, "parent");
    const Thing* child = kind.storedThing(TSyncSide::DB2, "child");
    ASSERT_TRUE(parent && child);
    EXPECT_EQ(child->parent, parent->id);
}

TEST_P(MergeSkeletonTest, MassDeletionNeedsConfirmation) {
    pairedThree();
    // With one side empty, following the missing partners would empty DB1 as well, which is the
    // case that calls for a question.
    kind.stored[1].clear();  // everything vanished from DB2
    {
        ScriptedUserInterface ui;
        ui.answerMessage(MessageResult::No);
        EXPECT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Refused);
        EXPECT_EQ(ui.messages().size(), 1);
        EXPECT_EQ(counts().state, TSyncKindState::Refused);
        EXPECT_EQ(kind.names(TSyncSide::DB1), (QStringList{"a", "b", "c"}));
        // The records must outlast the refusal. They are what lets the next block meet the same
        // deletions and ask again.
        EXPECT_EQ(records(), 3);
    }
    {
        ScriptedUserInterface ui;
        ui.answerMessage(MessageResult::Yes);
        // Runs on the state the refused run left behind: DB2 is still empty and the three records
        // are still there.
        EXPECT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
        EXPECT_TRUE(kind.names(TSyncSide::DB1).isEmpty());
        EXPECT_EQ(records(), 0);
    }
    // Forced: no question asked.
    Exec(db2(), "delete from SyncInfo");
    kind = ThingKind();
    pairedThree(TMergeVariant::List);
    // The other way round this time: DB1 is empty and DB2 is the side that loses everything.
    kind.stored[0].clear();
    ScriptedUserInterface ui;
    TSyncOptions force;
    force.ForceDelete = true;
    EXPECT_EQ(runKind(TMergeVariant::List, dirBoth, force), TStepResult::Done);
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_TRUE(kind.names(TSyncSide::DB2).isEmpty());
}

TEST_P(MergeSkeletonTest, PartialDeletionNeedsNoConfirmation) {
    pairedThree();
    // Two of three elements are gone. "c" still has its partner, so the side isn't emptied and no
    // question is due.
    kind.stored[1].erase(101);
    kind.stored[1].erase(102);
    ScriptedUserInterface ui;
    EXPECT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(kind.names(TSyncSide::DB1), QStringList{"c"});
}

TEST_P(MergeSkeletonTest, CancelledInTheMergeWritesNothingButFinishesNotedDeletions) {
    for (int i = 0; i < 6; ++i) {
        kind.put(TSyncSide::DB1, 1 + i, QStringLiteral("p%1").arg(i), 10);
        kind.put(TSyncSide::DB2, 101 + i, QStringLiteral("p%1").arg(i), 10);
    }
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    kind.stored[1].erase(101);  // p0 and p1 deleted in DB2
    kind.stored[1].erase(102);
    // New on one side each, so a merge that went on after the cancel would show up as extra
    // copies.
    kind.put(TSyncSide::DB1, 50, "new1", 10);
    kind.put(TSyncSide::DB2, 150, "new2", 10);
    kind.inTransaction = true;
    // The pairing run has stored already, so the check below compares with this number and not
    // with 0.
    const int storesBefore = kind.stores;

    StatusRecorder recorder;
    ShowStatus("sync", 1, true);
    StatusNextStep();
    // Two progress reports in the deletion pass, then the third one (first of the merge) cancels.
    recorder.cancelAfterProgressReports(3);
    const TStepResult result = runKind(TMergeVariant::Item, dirBoth);
    HideStatus();
    EXPECT_EQ(result, TStepResult::Cancelled);
    // The records of p0 and p1 went, so their DB1 items went too; nothing else was written.
    EXPECT_FALSE(kind.storedThing(TSyncSide::DB1, "p0"));
    EXPECT_FALSE(kind.storedThing(TSyncSide::DB1, "p1"));
    EXPECT_FALSE(kind.storedThing(TSyncSide::DB2, "new1"));
    EXPECT_FALSE(kind.storedThing(TSyncSide::DB1, "new2"));
    // Deletions reach `stored` through deleteElements(), so DB1 can lose p0 and p1 although the
    // merge itself is never stored.
    EXPECT_EQ(kind.stores, storesBefore);
    // Six pairs less the records of p0 and p1.
    EXPECT_EQ(records(), 4);
    // A cancelled merge must not leave its write transaction open on either side.
    EXPECT_FALSE(db1().InTransaction(1));
    EXPECT_FALSE(db2().InTransaction(1));

    // The next run finishes the job without bringing anything back.
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    // p0 and p1 are gone from both sides by now, so there is nothing they could be copied back
    // from.
    EXPECT_EQ(kind.names(TSyncSide::DB1), kind.names(TSyncSide::DB2));
    EXPECT_FALSE(kind.storedThing(TSyncSide::DB2, "p0"));
    EXPECT_TRUE(kind.storedThing(TSyncSide::DB2, "new1"));
}

TEST_P(MergeSkeletonTest, CancelledDuringTheDeletionPassStillDeletesWhatItsRemovedRecordsNamed) {
    for (int i = 0; i < 6; ++i) {
        kind.put(TSyncSide::DB1, 1 + i, QStringLiteral("p%1").arg(i), 10);
        kind.put(TSyncSide::DB2, 101 + i, QStringLiteral("p%1").arg(i), 10);
    }
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    for (int i = 0; i < 4; ++i)
        kind.stored[1].erase(101 + i);  // p0 … p3 deleted in DB2

    StatusRecorder recorder;
    ShowStatus("sync", 1, true);
    StatusNextStep();
    // Four elements are missing, so the second report falls within the deletion pass and part of
    // the work stays undone.
    recorder.cancelAfterProgressReports(2);
    const TStepResult result = runKind(TMergeVariant::Item, dirBoth);
    HideStatus();
    EXPECT_EQ(result, TStepResult::Cancelled);
    // Every DB1 item whose record is gone is gone too; the others keep their records.
    int stillHere = 0;
    for (int i = 0; i < 4; ++i)
        stillHere += kind.storedThing(TSyncSide::DB1, QStringLiteral("p%1").arg(i)) ? 1 : 0;
    // p4 and p5 always keep their records, and each of p0 to p3 still in DB1 must have one too. If
    // one of the four has gone, that makes 2 + 3 = 5.
    EXPECT_EQ(records(), 2 + stillHere);
    // This and the next check make sure that the cancel really struck in the middle. With none or
    // all of the four deleted, the test would prove nothing about a partial pass.
    EXPECT_GT(stillHere, 0);
    EXPECT_LT(stillHere, 4);

    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    EXPECT_EQ(kind.names(TSyncSide::DB1), (QStringList{"p4", "p5"}));
    EXPECT_EQ(kind.names(TSyncSide::DB2), (QStringList{"p4", "p5"}));
}

TEST_P(MergeSkeletonTest, RecordsNamingNeitherSideAreDroppedWithoutLoss) {
    pairedThree();
    auto stray = GetSyncInfo(thingCode, db1(), db2());
    // Added to the database behind the kind's back, with two IDs that neither side has. It must be
    // stored before the run reads the records.
    stray->Add(9999, 8888);
    stray->Store(false, false);
    ASSERT_EQ(runKind(TMergeVariant::List, dirBoth), TStepResult::Done);
    // The stray fourth record is gone, and the three real ones remain.
    EXPECT_EQ(records(), 3);
    EXPECT_EQ(kind.names(TSyncSide::DB1), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(kind.names(TSyncSide::DB2), (QStringList{"a", "b", "c"}));
}

TEST_P(MergeSkeletonTest, AStaleRecordBesideALaterOneForTheSameElementGoes) {
    // Two DB1 elements recorded against one DB2 element (what two copies stored under one ID leave
    // behind): the later record wins, the earlier goes, and its DB1 element is copied again instead
    // of a new record clashing with the stale one.
    for (TMergeVariant variant : {TMergeVariant::List, TMergeVariant::Item}) {
        Exec(db2(), "delete from SyncInfo");
        kind = ThingKind();
        kind.put(TSyncSide::DB1, 1, "a", 10);
        kind.put(TSyncSide::DB1, 2, "b", 10);
        kind.put(TSyncSide::DB2, 101, "b", 10);
        auto stale = GetSyncInfo(thingCode, db1(), db2());
        // DB2's ID comes first, then DB1's. The order of the two calls matters: the pair added
        // last, 101 with 2, is the one to be kept.
        stale->Add(101, 1);
        stale->Add(101, 2);
        stale->Store(false, false);
        ASSERT_EQ(runKind(variant, dirBoth), TStepResult::Done);
        // "b" keeps element 101, while "a" lost its record and arrives in DB2 as a new element.
        // Each then has a record of its own, hence two.
        EXPECT_EQ(kind.names(TSyncSide::DB2), (QStringList{"a", "b"}));
        EXPECT_EQ(records(), 2);
        ASSERT_EQ(runKind(variant, dirBoth), TStepResult::Done);
        EXPECT_TRUE(counts().side(TSyncSide::DB1).empty() && counts().side(TSyncSide::DB2).empty());
        EXPECT_EQ(kind.names(TSyncSide::DB1), (QStringList{"a", "b"}));
    }
}

TEST_P(MergeSkeletonTest, EveryPairIsToldToTheKindOnce) {
    pairedThree();
    // The pairing run has already logged a, b and c, and those entries would double the list
    // below.
    kind.log.clear();
    kind.put(TSyncSide::DB1, 4, "d", 10);
    kind.put(TSyncSide::DB2, 104, "d", 10);  // a first pairing
    kind.put(TSyncSide::DB1, 5, "only-1", 10);
    kind.put(TSyncSide::DB2, 105, "only-2", 10);
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    QStringList pairs = kind.log.filter("paired ");
    pairs.sort();
    // Three recorded pairs, one pair found by name and two made by copying. The list is sorted, so
    // the order of the passes doesn't matter here.
    EXPECT_EQ(pairs, (QStringList{"paired a/a", "paired b/b", "paired c/c", "paired d/d", "paired only-1/only-1",
                                  "paired only-2/only-2"}));
}

TEST_P(MergeSkeletonTest, AKindMayFreeWhatTheSkeletonReleased) {
    // A kind that writes each copy at once and drops what the skeleton is done with (as messages
    // and attachment data do) gets the same result, and the skeleton never touches a dropped
    // element again (the sanitizer build proves the second part).
    for (TMergeVariant variant : {TMergeVariant::List, TMergeVariant::Item}) {
        Exec(db2(), "delete from SyncInfo");
        kind = ThingKind();
        // Goes together with freeOnRelease. An element freed before store() is no longer in the
        // list, so its copy must be in `stored` already.
        kind.storeAtOnce = true;
        kind.freeOnRelease = true;
        pairedThree(variant);
        backdateRecords();
        kind.stored[0][1].content = "newer";
        kind.stored[0][1].changed = after;
        kind.stored[1].erase(102);  // b deleted in DB2
        kind.put(TSyncSide::DB1, 4, "d", 10);
        // Time 20 against 10, so DB2's content is expected on both sides.
        kind.put(TSyncSide::DB2, 104, "d", 20, "from2");
        kind.put(TSyncSide::DB1, 5, "only-1", 10);
        kind.put(TSyncSide::DB2, 105, "only-2", 10);
        kind.log.clear();
        ASSERT_EQ(runKind(variant, dirBoth), TStepResult::Done);
        const QStringList expected{"a=newer", "c", "d=from2", "only-1", "only-2"};
        EXPECT_EQ(kind.names(TSyncSide::DB1), expected);
        EXPECT_EQ(kind.names(TSyncSide::DB2), expected);
        // Guards the test itself: without a release, freeOnRelease would never have been put to
        // work.
        EXPECT_FALSE(kind.log.filter("release ").isEmpty());
        ASSERT_EQ(runKind(variant, dirBoth), TStepResult::Done);
        EXPECT_TRUE(counts().side(TSyncSide::DB1).empty() && counts().side(TSyncSide::DB2).empty());
    }
}

TEST_P(MergeSkeletonTest, AnExistingCounterpartReceivesTheCopyInsteadOfANewElement) {
    // Element 1 of each side is that side's own fixed element (as mail account 1 is): never created
    // anew, it takes the copy of the other side's element 1 and pairs with it once.
    kind.globalId = 1;
    kind.put(TSyncSide::DB1, 1, "Global one", 10, "from1");
    // The names differ, so matching by name can't join the two; only existingTargetFor() can.
    kind.put(TSyncSide::DB2, 1, "Global two", 20, "from2");
    ASSERT_EQ(runKind(TMergeVariant::List, dirBoth), TStepResult::Done);
    // A copy made as a new element would leave two here.
    EXPECT_EQ(kind.stored[0].size(), 1u);
    EXPECT_EQ(kind.stored[1].size(), 1u);
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(kind.stored[0][1].name, kind.stored[1][1].name);
    ASSERT_EQ(runKind(TMergeVariant::List, dirBoth), TStepResult::Done);
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(kind.stored[0].size(), 1u);
    EXPECT_TRUE(counts().side(TSyncSide::DB1).empty() && counts().side(TSyncSide::DB2).empty());
}

TEST_P(MergeSkeletonTest, AKindThatStoresLaterIsFinishedByItsCaller) {
    kind.laterStores = true;
    kind.put(TSyncSide::DB1, 1, "a", 10);
    summary = TSyncSummary();
    TSyncRun run(db1(), side1.rights, db2(), side2.rights, dirBoth, defaultOptions(), summary);
    TSyncInfoList& list = run.records(thingCode);
    kind.setRecords(&list);
    // Built by hand rather than through RunListSync(), because the merge object is needed again
    // for storeLater().
    TMerge<Thing> merge(run, TSyncCounter(run.kindSummary(TSyncKindId::Templates)), kind, list, TMergeVariant::List);
    ASSERT_EQ(merge.run(), TStepResult::Done);
    // Until its caller finishes it, the merge has changed neither `stored` nor the records, and
    // its copy isn't counted.
    EXPECT_EQ(kind.stores, 0);
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(counts().side(TSyncSide::DB2).copied, 0);  // not written yet
    merge.storeLater();
    // One call for each side, even though only DB2 gained an element.
    EXPECT_EQ(kind.stores, 2);
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(kind.names(TSyncSide::DB2), QStringList{"a"});
    EXPECT_EQ(counts().side(TSyncSide::DB2).copied, 1);
    kind.setRecords(nullptr);
}

TEST_P(MergeSkeletonTest, TheOrderOfTheDB2PassAndOfOneWayDeletionsIsTheKinds) {
    struct Case {
        TMergeVariant variant;
        // VariantDefault runs last to first in the list variant and first to last in the item
        // variant. The last two cases ask each variant for the opposite.
        TDB2Order order;
        QStringList copies;  // DB2 elements copied to DB1, in order
    } cases[] = {
        {TMergeVariant::List, TDB2Order::VariantDefault, {"z", "y", "x"}},
        {TMergeVariant::Item, TDB2Order::VariantDefault, {"x", "y", "z"}},
        {TMergeVariant::List, TDB2Order::FirstToLast, {"x", "y", "z"}},
        {TMergeVariant::Item, TDB2Order::LastToFirst, {"z", "y", "x"}},
    };
    for (const Case& c : cases) {
        Exec(db2(), "delete from SyncInfo");
        kind = ThingKind();
        kind.order = c.order;
        // The ascending IDs put x, y and z in this order in the list, so the order of the copies
        // shows the direction of the pass.
        kind.put(TSyncSide::DB2, 101, "x", 10);
        kind.put(TSyncSide::DB2, 102, "y", 10);
        kind.put(TSyncSide::DB2, 103, "z", 10);
        ASSERT_EQ(runKind(c.variant, dirBoth), TStepResult::Done);
        EXPECT_EQ(kind.log.filter(">DB1"), (QStringList{"copy " + c.copies[0] + ">DB1", "copy " + c.copies[1] + ">DB1",
                                                        "copy " + c.copies[2] + ">DB1"}));
    }
    // A ">>" run: DB2's surplus goes before anything is copied when the kind asks for it.
    for (bool first : {false, true}) {
        Exec(db2(), "delete from SyncInfo");
        kind = ThingKind();
        kind.deletionsFirst = first;
        kind.put(TSyncSide::DB1, 1, "new", 10);
        kind.put(TSyncSide::DB1, 2, "common", 10);
        kind.put(TSyncSide::DB2, 102, "common", 10);
        kind.put(TSyncSide::DB2, 101, "surplus", 10);
        ASSERT_EQ(runKind(TMergeVariant::List, dirTo2), TStepResult::Done);
        // The anchored pattern leaves out the "paired" and "release" entries, so only the order of
        // the writes is compared.
        const QStringList writes = kind.log.filter(QRegularExpression("^(copy|delete) "));
        const QStringList expected = first ? QStringList{"delete surplus@DB2", "copy new>DB2"}
                                           : QStringList{"copy new>DB2", "delete surplus@DB2"};
        EXPECT_EQ(writes, expected);
    }
}

TEST_P(MergeSkeletonTest, StartingTheHeldTransactionIsAnErrorNotARollback) {
    // A copy that starts write transaction 1 of its destination while the merge holds it would
    // roll back what the merge wrote before; it fails instead, and nothing of the step is kept.
    pairedThree();
    backdateRecords();
    kind.stored[0][1].content = "new";
    kind.stored[0][1].changed = after;
    kind.inTransaction = true;
    TDB& two = db2();
    // The last argument false makes ExecWriteSQL start a transaction of its own, which collides
    // with the one the merge holds. The next test passes true at this point and succeeds.
    kind.onCopy = [&two](TSyncSide to) {
        if (to == TSyncSide::DB2)
            two.ExecWriteSQL(1, "update DBParams set DBVersions='touched'", false);
    };
#ifdef NDEBUG
    // Builds with NDEBUG get an exception, and afterwards neither an open transaction nor the
    // written value may remain.
    EXPECT_THROW(runKind(TMergeVariant::Item, dirBoth), EKivoError);
    EXPECT_FALSE(db2().InTransaction(1));
    EXPECT_NE(Scalar(db2(), "select DBVersions from DBParams"), "touched");
#else
    // Other builds end the process. EXPECT_DEATH runs the statement in a child process, so this
    // process has no aftermath to check.
    EXPECT_DEATH(runKind(TMergeVariant::Item, dirBoth), "held write transaction");
#endif
}

TEST_P(MergeSkeletonTest, WritingInsideTheHeldTransactionCommitsWithTheMerge) {
    pairedThree();
    backdateRecords();
    kind.stored[0][1].content = "new";
    kind.stored[0][1].changed = after;
    kind.inTransaction = true;
    TDB& two = db2();
    // Captured by reference, because the hook is made before the run exists. It must be set before
    // the merge starts.
    TSyncRun* current = nullptr;
    kind.onCopy = [&](TSyncSide to) {
        ASSERT_TRUE(current && current->inMergeTransaction(to));
        // inMergeTransaction() is true for the destination while the merge holds its transaction,
        // so the statement joins it and is committed or undone with the rest.
        two.ExecWriteSQL(1, "update DBParams set DBVersions='written in the merge'", current->inMergeTransaction(to));
    };
    summary = TSyncSummary();
    TSyncRun run(db1(), side1.rights, db2(), side2.rights, dirBoth, defaultOptions(), summary);
    current = &run;
    TSyncInfoList& list = run.records(thingCode);
    kind.setRecords(&list);
    ASSERT_EQ(RunItemSync<Thing>(run, TSyncKindId::Templates, kind, list), TStepResult::Done);
    kind.setRecords(nullptr);
    // The flag must drop when the step ends; a later write would otherwise rely on a transaction
    // that is no longer there.
    EXPECT_FALSE(run.inMergeTransaction(TSyncSide::DB2));
    EXPECT_EQ(Scalar(db2(), "select DBVersions from DBParams"), "written in the merge");
}

TEST_P(MergeSkeletonTest, ACopyThatChangesNothingIsRecordedButNotCounted) {
    pairedThree();
    backdateRecords();
    kind.stored[0][1].changed = after;  // touched on both sides, to the same content
    // Name, content, time and access now agree, so copy() has nothing to write and answers
    // Unchanged.
    kind.stored[1][101].changed = after;
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    EXPECT_EQ(counts().side(TSyncSide::DB1).updated + counts().side(TSyncSide::DB2).updated, 0);
    ASSERT_EQ(runKind(TMergeVariant::Item, dirBoth), TStepResult::Done);
    // The records were brought up to date although nothing was written, so the same times no
    // longer count as changes.
    EXPECT_TRUE(counts().side(TSyncSide::DB1).empty() && counts().side(TSyncSide::DB2).empty());
}

TEST_P(MergeSkeletonTest, APartOfAKindHasItsOwnRowAndItsOwnRefusal) {
    pairedThree();
    // An emptied side brings up the confirmation, here without a scripted answer, and the step is
    // expected to end as refused.
    kind.stored[1].clear();
    summary = TSyncSummary();
    TSyncRun run(db1(), side1.rights, db2(), side2.rights, dirBoth, defaultOptions(), summary);
    TSyncInfoList& list = run.records(thingCode);
    kind.setRecords(&list);
    ScriptedUserInterface ui;
    // The key "contactFields" identifies the part in the JSON, and the caption opens the message
    // shown to the user.
    TSyncCounter part(run.kindSummary(TSyncKindId::Contacts), "contactFields", "Contact fields");
    EXPECT_EQ(RunListSync<Thing>(run, part, kind, list), TStepResult::Refused);
    kind.setRecords(nullptr);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messageTexts()[0].startsWith("Contact fields: ")) << ui.messageTexts()[0].toStdString();
    const TSyncKindSummary& contacts = summary.kind(TSyncKindId::Contacts);
    ASSERT_EQ(contacts.parts.size(), 1u);
    EXPECT_EQ(contacts.parts[0].state, TSyncKindState::Refused);
    // The refusal of a part shows through its kind, and from there in the whole summary.
    EXPECT_TRUE(contacts.refused());
    EXPECT_TRUE(summary.anyRefused());
    const QJsonObject json = contacts.toJson();
    EXPECT_EQ(json["parts"].toArray()[0].toObject()["part"].toString(), "contactFields");
    EXPECT_EQ(json["parts"].toArray()[0].toObject()["state"].toString(), "refused");
    // At the top level the refusal is listed under the kind, not under the part.
    EXPECT_EQ(summary.toJson()["refused"].toArray(), QJsonArray{"contacts"});
}

TEST_P(MergeSkeletonTest, APartCountsIntoItsKindToo) {
    kind.put(TSyncSide::DB1, 1, "a", 10);
    summary = TSyncSummary();
    TSyncRun run(db1(), side1.rights, db2(), side2.rights, dirBoth, defaultOptions(), summary);
    TSyncInfoList& list = run.records(thingCode);
    kind.setRecords(&list);
    // Set by hand, because only the part of Notes is run here.
    summary.kind(TSyncKindId::Notes).state = TSyncKindState::Done;
    ASSERT_EQ(RunListSync<Thing>(run, TSyncCounter(run.kindSummary(TSyncKindId::Notes), "noteIcons", "Note icons"),
                                 kind, list),
              TStepResult::Done);
    kind.setRecords(nullptr);
    const TSyncKindSummary& notes = summary.kind(TSyncKindId::Notes);
    // One copy is counted twice over, once in the kind's total and once in the row of its part.
    EXPECT_EQ(notes.side(TSyncSide::DB2).copied, 1);
    ASSERT_NE(notes.findPart("noteIcons"), nullptr);
    EXPECT_EQ(notes.findPart("noteIcons")->side(TSyncSide::DB2).copied, 1);
    EXPECT_EQ(notes.findPart("noteIcons")->state, TSyncKindState::Done);
    EXPECT_TRUE(summary.toText().contains("  Note icons: DB2 1 copied")) << summary.toText().join("\n").toStdString();
}

// The tests above are TEST_P, so without an instantiation GoogleTest would have no parameters to
// run them with.
KIVO_INSTANTIATE_EMBEDDED(MergeSkeletonTest);
