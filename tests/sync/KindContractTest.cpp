// The contract every kind of a run keeps, over two real databases and the run as the program
// makes it: a second run writes nothing; the newer change wins either way, equal times leave both
// sides alone; an element deleted on one side and edited on the other is deleted (into the trash
// where the kind has one, told in the journal) or, with deletions off, comes back with its edit;
// a one-way run leaves its source as it was; private elements stay home; a cancelled run writes
// nothing; a preview writes nothing and shows what the run then does; an element a run overwrote
// or deleted comes back from the run log; and a run that fails or is killed at any write is
// finished by the next run, with the same result as a run that was never interrupted.
//
// Each kind comes in as a traits type (KindTraits.h); a new kind adds its traits to AllKinds
// below, and its flags say which cases concern it (private elements, the run log's rows).
//
// Cases that pair the databases in other ways belong here as well, written once over the same
// traits for every kind: a database synchronised with a byte copy of itself (the two start equal
// and carry one database ID), and three databases that converge whatever pairs run in whatever
// order. The fixture makes a side with `newSide`, so such a case makes as many as it needs.

#include "CliProcess.h"
#include "KindTraits.h"
#include "RunFacts.h"
#include "StatusRecorder.h"
#include "db/DatabaseError.h"
#include "db/WriteFaults.h"
#include "items/ItemTime.h"
#include "shell/Status.h"
#include "sync/ItemRestore.h"
#include "sync/RunLog.h"
#include "sync/RunLogFile.h"
#include "sync/SyncJournal.h"
#include "sync/Synchronization.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace kivo;
using namespace kivo::test;

namespace {

const QString kNone = QStringLiteral("(none)");
constexpr double kTick = 1.0 / 86400000;  // a millisecond

// The value of the element `name` in a description, kNone when it has none.
QString valueIn(const QStringList& description, const QString& name) {
    for (const QString& line : description)
        if (line.section('|', 0, 0) == name)
            return line.section('|', 1, 1);
    return kNone;
}

bool wroteNothing(const TSyncSummary& summary) {
    return summary.total(TSyncSide::DB1).empty() && summary.total(TSyncSide::DB2).empty();
}

// The words of the command line for the kinds of `options`.
QString kindWords(const TSyncOptions& options) {
    QStringList words;
    for (auto [kind, word] : {std::pair{itContact, "contacts"}, {itTask, "tasks"}, {itToDo, "todos"}})
        if (options.SyncItems.Contains(kind))
            words << QString::fromLatin1(word);
    return words.join(',');
}

template <class Kind>
class KindContract : public ::testing::Test {
protected:
    // The clock starts at noon of the day after tomorrow: later than anything the template
    // database was made with, as a real clock is.
    explicit KindContract(Backend backend = Backend::Embedded)
        : location_(backend), now_(std::floor(NowDayCount()) + 2.5), clock_(now_) {}

    void SetUp() override {
        if (!location_.available()) {
            if (qEnvironmentVariableIntValue("KIVO_REQUIRE_SERVER") == 1)
                FAIL() << "KIVO_REQUIRE_SERVER=1 but KIVO_TEST_SERVER is not set";
            GTEST_SKIP() << "no test server configured (KIVO_TEST_SERVER)";
        }
        freshPair();
    }
    void TearDown() override {
        side1.close();
        side2.close();
    }

    // A new database of the current schema, opened.
    void newSide(SyncTestSide& side) {
        side.close();
        side.descriptor = location_.newDatabase(QStringLiteral("side-%1.kivo").arg(++databases_));
        side.open(location_);
    }
    void freshPair() {
        newSide(side1);
        newSide(side2);
    }
    // The clock moves on a minute: whatever is stamped from now on is later than all before.
    void later() { clock_.Set(now_ += 1.0 / 1440); }

    // Adds the elements `name`=`value` to a side.
    void add(SyncTestSide& side, std::initializer_list<std::pair<const char*, int>> elements) {
        for (auto [name, value] : elements)
            Kind::add(side, QString::fromLatin1(name), value);
    }
    QString valueOf(SyncTestSide& side, const char* name) {
        return valueIn(Kind::describe(side), QString::fromLatin1(name));
    }
    // Expects the element `name` to hold `value` (kNone: to be missing) on `side`.
    void expectValue(SyncTestSide& side, const char* name, const QString& value) {
        EXPECT_EQ(valueOf(side, name), value) << name << " in " << (&side == &side1 ? "DB1" : "DB2");
    }
    void expectBoth(const char* name, const QString& value) {
        expectValue(side1, name, value);
        expectValue(side2, name, value);
    }

    // During a run the clock moves on a millisecond at every reading, as a real one does: what the
    // run stamps comes after what it read, and its records after the items they name.
    TSyncOutcome run(TSyncDirection direction = dirBoth, const TSyncOptions& options = Kind::options(),
                     TSyncJournal* journal = nullptr) {
        later();
        const TScopedClock moving([this] { return now_ += kTick; });
        return Synchronization(*side1.db, side1.rights, *side2.db, side2.rights, direction, options, summary, journal);
    }
    // The same with the databases named the other way round.
    TSyncOutcome runSwapped(TSyncDirection direction, const TSyncOptions& options = Kind::options()) {
        later();
        const TScopedClock moving([this] { return now_ += kTick; });
        return Synchronization(*side2.db, side2.rights, *side1.db, side1.rights, direction, options, summary);
    }
    TSyncOutcome preview(TSyncDirection direction, TSyncSummary& previewed, TSyncJournal* journal) {
        later();
        const TScopedClock moving([this] { return now_ += kTick; });
        return PreviewSynchronization(*side1.db, side1.rights, *side2.db, side2.rights, direction, Kind::options(),
                                      previewed, journal);
    }
    // A two-way run that finds nothing to do: it writes no row of either database.
    void expectQuietRun() {
        const QStringList before1 = StoredTables(*side1.db), before2 = StoredTables(*side2.db);
        ASSERT_EQ(run(), TSyncOutcome::Finished);
        EXPECT_TRUE(wroteNothing(summary)) << summary.toText().join('\n').toStdString();
        expectUnwritten(side1, before1);
        expectUnwritten(side2, before2);
    }
    // Expects `side` to hold exactly the rows `before` (StoredTables) held.
    void expectUnwritten(SyncTestSide& side, const QStringList& before) {
        const QString difference = RowDifference(before, StoredTables(*side.db));
        EXPECT_TRUE(difference.isEmpty()) << (&side == &side1 ? "DB1 " : "DB2 ") << difference.toStdString();
    }
    void expectConverged() { EXPECT_EQ(Kind::describe(side1), Kind::describe(side2)); }

    // The row (or part) of the summary that counts the kind.
    const TSyncCounts& counts() const {
        const KindRow where = Kind::row();
        const TSyncKindSummary& kind = summary.kind(where.kind);
        if (where.part.isEmpty())
            return kind;
        const TSyncPartSummary* part = kind.findPart(where.part);
        return part ? static_cast<const TSyncCounts&>(*part) : kind;
    }
    // Whether the run is inside the kind's own merge now.
    bool merging() const {
        const KindRow where = Kind::row();
        const TSyncKindSummary& kind = summary.kind(where.kind);
        if (kind.state != TSyncKindState::Running)
            return false;
        if (!where.part.isEmpty()) {
            const TSyncPartSummary* part = kind.findPart(where.part);
            return part && part->state == TSyncKindState::Running;
        }
        if (where.after.isEmpty())
            return true;
        const TSyncPartSummary* before = kind.findPart(where.after);
        return before && before->state == TSyncKindState::Done;
    }

    // Elements paired by a first run, then changed the way two copies drift apart: ALPHA changed
    // in DB1, BRAVO in DB2, CHARLIE in both (DB1 later), DELTA deleted in DB2, one new element on
    // each side. What a two-way run makes of it is expectMixedResult.
    void mixedHistory() {
        add(side1, {{"ALPHA", 1}, {"BRAVO", 2}, {"CHARLIE", 3}, {"DELTA", 4}, {"KEEP", 5}});
        ASSERT_EQ(run(), TSyncOutcome::Finished);
        later();
        Kind::change(side2, "BRAVO", 22);
        Kind::change(side2, "CHARLIE", 32);
        add(side2, {{"NEW2", 7}});
        Kind::remove(side2, "DELTA");
        later();
        Kind::change(side1, "ALPHA", 11);
        Kind::change(side1, "CHARLIE", 31);
        add(side1, {{"NEW1", 6}});
    }
    // A preview of the mixed history writes nothing, and the run after it does what it showed, in
    // every direction.
    void expectPreviewPredictsTheRun() {
        for (TSyncDirection direction : {dirBoth, dirTo2, dirTo1}) {
            SCOPED_TRACE(testing::Message() << "direction " << int(direction));
            freshPair();
            mixedHistory();
            if (::testing::Test::HasFatalFailure())
                return;
            const QStringList before1 = StoredTables(*side1.db), before2 = StoredTables(*side2.db);
            TSyncSummary previewed;
            TJournalList shown;
            ASSERT_EQ(preview(direction, previewed, &shown), TSyncOutcome::Finished);
            expectUnwritten(side1, before1);
            expectUnwritten(side2, before2);
            TJournalList done;
            ASSERT_EQ(run(direction, Kind::options(), &done), TSyncOutcome::Finished);
            EXPECT_EQ(SummaryCounts(previewed), SummaryCounts(summary));
            EXPECT_EQ(JournalFacts(shown.entries), JournalFacts(done.entries));
            if (direction == dirBoth) {
                expectMixedResult();
                expectQuietRun();
            }
        }
    }
    void expectMixedResult() {
        for (auto [name, value] :
             {std::pair{"ALPHA", 11}, {"BRAVO", 22}, {"CHARLIE", 31}, {"KEEP", 5}, {"NEW1", 6}, {"NEW2", 7}})
            expectBoth(name, QString::number(value));
        expectBoth("DELTA", kNone);
        expectConverged();
    }

    DatabaseLocation location_;
    SyncTestSide side1, side2;
    TSyncSummary summary;
    double now_;
    TScopedClock clock_;
    int databases_ = 0;
};

struct KindName {
    template <class Kind>
    static std::string GetName(int) {
        return Kind::kName;
    }
};

using AllKinds = ::testing::Types<UsersKind, CategoriesKind, ContactFieldsKind, ToDoFieldsKind, ContactsKind,
                                  GroupsKind, TasksKind, ToDosKind, ToDoListsKind>;
TYPED_TEST_SUITE(KindContract, AllKinds, KindName);

}  // namespace

TYPED_TEST(KindContract, ASecondRunWritesNothing) {
    this->add(this->side1, {{"ALPHA", 1}, {"BRAVO", 2}, {"DELTA", 4}});
    this->add(this->side2, {{"CHARLIE", 3}, {"DELTA", 4}});
    ASSERT_EQ(this->run(), TSyncOutcome::Finished);
    this->expectConverged();
    this->expectBoth("CHARLIE", "3");
    this->expectQuietRun();
}

TYPED_TEST(KindContract, TheNewerChangeWinsAndEqualTimesLeaveBothAlone) {
    using Kind = TypeParam;
    auto& one = this->side1;
    auto& two = this->side2;
    this->add(one, {{"ALPHA", 1}, {"BRAVO", 2}, {"CHARLIE", 3}});
    ASSERT_EQ(this->run(), TSyncOutcome::Finished);
    // Both sides change each of the three: DB1 later, DB2 later, and both at the same moment,
    // which the rule gives to DB2.
    this->later();
    Kind::change(two, "ALPHA", 12);
    Kind::change(one, "BRAVO", 21);
    this->later();
    Kind::change(one, "ALPHA", 11);
    Kind::change(two, "BRAVO", 22);
    this->later();
    Kind::change(one, "CHARLIE", 31);
    Kind::change(two, "CHARLIE", 32);
    // Two equal elements made at the same moment and met for the first time: nobody is newer.
    Kind::add(one, "DELTA", 41);
    Kind::add(two, "DELTA", 42);
    ASSERT_EQ(this->run(), TSyncOutcome::Finished);
    this->expectBoth("ALPHA", "11");
    this->expectBoth("BRAVO", "22");
    this->expectBoth("CHARLIE", "32");
    this->expectValue(one, "DELTA", "41");
    this->expectValue(two, "DELTA", "42");
    EXPECT_EQ(this->counts().conflicts, 3);
    // The pair of equal times is recorded: the next run has nothing to compare.
    this->expectQuietRun();
}

TYPED_TEST(KindContract, AnElementDeletedOnOneSideAndEditedOnTheOther) {
    using Kind = TypeParam;
    auto& one = this->side1;
    auto& two = this->side2;
    // KEEP stays, so that no run deletes all there is.
    this->add(one, {{"ALPHA", 1}, {"BRAVO", 2}, {"CHARLIE", 3}, {"DELTA", 4}, {"KEEP", 5}});
    ASSERT_EQ(this->run(), TSyncOutcome::Finished);
    struct Case {
        const char* name;
        SyncTestSide* deletedIn;
        SyncTestSide* editedIn;
        int value;
        bool editFirst;
    };

    // Deletions carried: the later of the deletion and the edit wins where the deletion leaves its
    // moment behind (in the trash); elsewhere the deletion travels. Either way the edit is not
    // lost without a word: the journal (and so the run log) tells the deletion, and a kind with a
    // trash keeps the edited element there.
    const Case carried[] = {{"ALPHA", &two, &one, 7, /*editFirst=*/true}, {"BRAVO", &one, &two, 8, false}};
    this->later();
    for (const Case& c : carried) {
        if (c.editFirst) {
            Kind::change(*c.editedIn, c.name, c.value);
            this->later();
            Kind::remove(*c.deletedIn, c.name);
        } else {
            Kind::remove(*c.deletedIn, c.name);
            this->later();
            Kind::change(*c.editedIn, c.name, c.value);
        }
    }
    TJournalList told;
    ASSERT_EQ(this->run(dirBoth, Kind::options(), &told), TSyncOutcome::Finished);
    for (const Case& c : carried) {
        SCOPED_TRACE(c.name);
        const QString value = QString::number(c.value);
        if (Kind::kTrash && !c.editFirst) {
            this->expectBoth(c.name, value);
            continue;
        }
        this->expectBoth(c.name, kNone);
        const TSyncSide edited = c.editedIn == &one ? TSyncSide::DB1 : TSyncSide::DB2;
        const bool toldOfIt = std::any_of(told.entries.begin(), told.entries.end(), [&](const TJournalEntry& e) {
            return e.side == edited && e.action == TJournalAction::Delete && e.cause == TJournalCause::DeletedThere &&
                   e.title == QString::fromLatin1(c.name);
        });
        EXPECT_TRUE(toldOfIt) << JournalFacts(told.entries).join('\n').toStdString();
        if constexpr (Kind::kTrash) {
            EXPECT_EQ(valueIn(Kind::describe(*c.editedIn, /*trash=*/true), QString::fromLatin1(c.name)), value);
        }
    }

    // Deletions not carried: the edited element stays, and comes back where it was deleted: a list
    // kind's at once, an item with the next run (this one only forgets the pair).
    const Case kept[] = {{"CHARLIE", &one, &two, 9, false}, {"DELTA", &two, &one, 10, true}};
    this->later();
    for (const Case& c : kept) {
        Kind::remove(*c.deletedIn, c.name);
        Kind::change(*c.editedIn, c.name, c.value);
    }
    TSyncOptions keep = Kind::options();
    keep.AllowDelete = false;
    ASSERT_EQ(this->run(dirBoth, keep), TSyncOutcome::Finished);
    for (const Case& c : kept) {
        SCOPED_TRACE(c.name);
        const QString value = QString::number(c.value);
        this->expectValue(*c.editedIn, c.name, value);
        this->expectValue(*c.deletedIn, c.name, Kind::kListVariant ? value : kNone);
    }
    if (!Kind::kListVariant) {
        ASSERT_EQ(this->run(dirBoth, keep), TSyncOutcome::Finished);
        for (const Case& c : kept)
            this->expectBoth(c.name, QString::number(c.value));
    }
    this->expectConverged();
    this->expectQuietRun();
}

TYPED_TEST(KindContract, AOneWayRunLeavesItsSourceAsItWas) {
    using Kind = TypeParam;
    for (TSyncDirection direction : {dirTo2, dirTo1}) {
        for (bool recordsInSource : {false, true}) {
            SCOPED_TRACE(testing::Message() << (direction == dirTo2 ? ">>" : "<<") << ", the records in the "
                                            << (recordsInSource ? "source" : "target"));
            this->freshPair();
            SyncTestSide& source = direction == dirTo2 ? this->side1 : this->side2;
            SyncTestSide& target = direction == dirTo2 ? this->side2 : this->side1;
            this->add(source, {{"ALPHA", 1}, {"BRAVO", 2}, {"KEEP", 3}});
            // The records of a pair go into the second database of its first run.
            const bool swapped = (&source == &this->side2) != recordsInSource;
            ASSERT_EQ(swapped ? this->runSwapped(dirBoth) : this->run(), TSyncOutcome::Finished);
            this->later();
            Kind::change(source, "ALPHA", 11);
            Kind::change(target, "BRAVO", 22);
            this->add(source, {{"NEW1", 4}});
            this->add(target, {{"NEW2", 5}});
            // A source that holds the records has them brought up to date; nothing else of it.
            const auto content = [&] {
                QStringList rows = StoredTables(*source.db);
                if (recordsInSource)
                    rows.removeIf([](const QString& row) { return row.startsWith(QLatin1String("SYNCINFO:")); });
                return rows;
            };
            const QStringList before = content();
            ASSERT_EQ(this->run(direction), TSyncOutcome::Finished);
            const QString difference = RowDifference(before, content());
            EXPECT_TRUE(difference.isEmpty()) << difference.toStdString();
            this->expectValue(target, "ALPHA", "11");
            this->expectValue(target, "BRAVO", "22");  // a change the target alone made is neither carried nor lost
            this->expectValue(target, "NEW1", "4");
            this->expectValue(target, "NEW2", kNone);  // the target mirrors the source
        }
    }
}

TYPED_TEST(KindContract, ACancelledRunWritesNothing) {
    using Kind = TypeParam;
    auto& one = this->side1;
    auto& two = this->side2;
    this->add(one, {{"ALPHA", 1}, {"BRAVO", 2}});
    ASSERT_EQ(this->run(), TSyncOutcome::Finished);
    this->later();
    Kind::change(one, "ALPHA", 11);
    Kind::change(two, "BRAVO", 22);
    this->add(one, {{"NEW1", 3}});
    this->add(two, {{"NEW2", 4}});
    const QStringList before1 = StoredTables(*one.db), before2 = StoredTables(*two.db);
    TSyncOutcome outcome;
    {
        StatusRecorder status;
        ShowStatus(QString(), 1, /*canCancel=*/true);
        StatusNextStep();
        status.cancelWhen([this] { return this->merging(); });
        outcome = this->run();
        HideStatus();
    }
    ASSERT_EQ(outcome, TSyncOutcome::Cancelled);
    EXPECT_EQ(this->summary.kind(Kind::row().kind).state, TSyncKindState::Cancelled);
    this->expectUnwritten(one, before1);
    this->expectUnwritten(two, before2);
    EXPECT_FALSE(one.db->InTransaction(1) || two.db->InTransaction(1));
    // The next run does all of it.
    ASSERT_EQ(this->run(), TSyncOutcome::Finished);
    this->expectBoth("ALPHA", "11");
    this->expectBoth("BRAVO", "22");
    this->expectBoth("NEW1", "3");
    this->expectBoth("NEW2", "4");
    this->expectQuietRun();
}

TYPED_TEST(KindContract, APreviewWritesNothingAndShowsWhatTheRunDoes) {
    this->expectPreviewPredictsTheRun();
}

TYPED_TEST(KindContract, ARunInterruptedAtAnyWriteIsFinishedByTheNext) {
    using Kind = TypeParam;
    auto& one = this->side1;
    auto& two = this->side2;
    this->mixedHistory();
    const QString start1 = one.descriptor, start2 = two.descriptor;
    one.close();
    two.close();
    // The pair as it was before the interrupted run, again, under new names; opened unless
    // another process is to have it first.
    TempFolder folder;
    const auto copyStart = [&](const QString& name, bool open = true) {
        for (auto [from, side, to] : {std::tuple{start1, &one, name + "-1.kivo"}, {start2, &two, name + "-2.kivo"}}) {
            side->close();
            side->descriptor = folder.file(to);
            QFile::remove(side->descriptor);
            ASSERT_TRUE(QFile::copy(from, side->descriptor));
            if (open)
                side->open(this->location_);
        }
    };
    // The uninterrupted run: what every interrupted one must end with, and how many writes it makes.
    copyStart("reference");
    TCountingWriteFault counter(std::numeric_limits<int>::max());
    {
        TInstalledWriteFault installed(counter);
        ASSERT_EQ(this->run(), TSyncOutcome::Finished);
    }
    this->expectMixedResult();
    const QStringList reference1 = Kind::describe(one), reference2 = Kind::describe(two);
    const int writes = counter.count();
    ASSERT_GT(writes, 0);
    // The next run finishes the work: the reference's content, and a run after it with nothing to
    // do (at every point by its summary; by every row of both databases, which costs more to read,
    // after the kill).
    const auto expectFinished = [&](bool everyRow) {
        ASSERT_EQ(this->run(), TSyncOutcome::Finished);
        EXPECT_EQ(Kind::describe(one), reference1);
        EXPECT_EQ(Kind::describe(two), reference2);
        if (everyRow) {
            this->expectQuietRun();
        } else {
            ASSERT_EQ(this->run(), TSyncOutcome::Finished);
            EXPECT_TRUE(wroteNothing(this->summary)) << this->summary.toText().join('\n').toStdString();
        }
    };

    for (int failAt = 1; failAt <= writes; ++failAt) {
        SCOPED_TRACE(testing::Message() << "write " << failAt << " of " << writes << " fails");
        copyStart("trial");
        TCountingWriteFault fault(failAt);
        {
            TInstalledWriteFault installed(fault);
            EXPECT_THROW(this->run(), EDatabaseError);
        }
        EXPECT_TRUE(fault.fired());
        EXPECT_FALSE(one.db->InTransaction(1) || two.db->InTransaction(1));
        expectFinished(/*everyRow=*/false);
        if (this->HasFailure())
            return;  // one point that does not converge says enough
    }

    // A process killed at a write (in the middle of the run) leaves what a failure there leaves.
    // The program reads the system's clock, which is behind the test's: the records it wrote are
    // older than the items they name, so the next run finds those pairs changed on both sides,
    // and equal.
    copyStart("killed", /*open=*/false);
    QProcessEnvironment environment = cliEnvironment();
    environment.insert("KIVOSYNC_WRITE_FAULT", QStringLiteral("exit:%1").arg((writes + 1) / 2));
    const CliRun killed = runCli(
        {"sync", one.descriptor, two.descriptor, "--kinds=" + kindWords(Kind::options()), "--delete", "--private"},
        environment);
    EXPECT_EQ(killed.exitCode, 70) << killed.err.toStdString();
    one.open(this->location_);
    two.open(this->location_);
    expectFinished(/*everyRow=*/true);
}

TYPED_TEST(KindContract, PrivateElementsStayHome) {
    using Kind = TypeParam;
    if constexpr (!Kind::kMasks) {
        GTEST_SKIP() << "the kind has no access masks";
    } else {
        auto& one = this->side1;
        auto& two = this->side2;
        this->add(one, {{"HIDDEN", 1}, {"GONE", 2}});
        ASSERT_EQ(this->run(), TSyncOutcome::Finished);
        this->later();
        // A new private element; a paired one made private and changed; a paired one made private
        // whose partner is deleted.
        this->add(one, {{"OPEN", 3}, {"SECRET", 4}});
        Kind::makePrivate(one, "SECRET");
        Kind::makePrivate(one, "HIDDEN");
        Kind::change(one, "HIDDEN", 11);
        Kind::makePrivate(one, "GONE");
        Kind::remove(two, "GONE");
        TSyncOptions options = Kind::options();
        options.IncludePrivate = false;
        ASSERT_EQ(this->run(dirBoth, options), TSyncOutcome::Finished);
        this->expectValue(two, "OPEN", "3");
        this->expectValue(two, "SECRET", kNone);
        this->expectValue(two, "HIDDEN", "1");
        this->expectValue(one, "HIDDEN", "11");
        // A private element neither carries a deletion nor is deleted by one.
        this->expectValue(one, "GONE", "2");
        this->expectValue(two, "GONE", kNone);
        EXPECT_EQ(this->counts().side(TSyncSide::DB2).skipped[int(TSkipReason::Private)], 2);
    }
}

TYPED_TEST(KindContract, WhatARunOverwroteOrDeletedComesBackFromItsLog) {
    if constexpr (!TypeParam::kStoredRows) {
        GTEST_SKIP() << "the run log keeps no rows of the kind";
    } else {
        auto& one = this->side1;
        auto& two = this->side2;
        this->mixedHistory();
        TempFolder state;
        const ScopedStateHome stateHome(state.path());
        const TSyncOptions options = TypeParam::options();
        TRunLog log({one.descriptor, one.db->idDB(), false}, {two.descriptor, two.db->idDB(), false}, dirBoth, options);
        ASSERT_TRUE(log.active()) << log.problem().toStdString();
        ASSERT_EQ(this->run(dirBoth, options, &log), TSyncOutcome::Finished);
        log.finish(this->summary);
        QString problem;
        const std::optional<TRunLogRecord> record = ReadRunLog(log.runId(), problem);
        ASSERT_TRUE(record) << problem.toStdString();

        // DB2's change of CHARLIE lost to DB1's later one; DELTA went from DB1 as it went from DB2.
        this->later();
        for (auto [title, action, side] : {std::tuple{"CHARLIE", "update", &two}, {"DELTA", "delete", &one}}) {
            SCOPED_TRACE(title);
            const QJsonObject* line = LoggedWrite(*record, title, action, side == &one ? 1 : 2);
            ASSERT_TRUE(line) << RunLogText(*record).join('\n').toStdString();
            const std::optional<TRestorableWrite> write =
                FindRestorableWrite(*record, line->value("id").toString().toLongLong(), problem);
            ASSERT_TRUE(write) << problem.toStdString();
            EXPECT_FALSE(ChangedSinceRun(*side->db, *write));
            RestoreWrite(*side->db, *write, NowDayCount());
        }
        this->expectValue(two, "CHARLIE", "32");
        this->expectValue(one, "DELTA", "4");
        // Restored, they are changes of their own that the next run carries.
        ASSERT_EQ(this->run(), TSyncOutcome::Finished);
        this->expectBoth("CHARLIE", "32");
        this->expectBoth("DELTA", "4");
        this->expectConverged();
        this->expectQuietRun();
    }
}

// ---- On the server ----

namespace {

// New items on a server start private: the masks of what a run writes there matter.
template <class Kind>
class KindContractServerTest : public KindContract<Kind> {
protected:
    KindContractServerTest() : KindContract<Kind>(Backend::Server) {}
};

TYPED_TEST_SUITE(KindContractServerTest, AllKinds, KindName);

}  // namespace

TYPED_TEST(KindContractServerTest, APreviewWritesNothingAndShowsWhatTheRunDoes) {
    this->expectPreviewPredictsTheRun();
}
