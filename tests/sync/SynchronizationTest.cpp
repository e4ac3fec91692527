// The run as a whole: which steps run, the same-ID case, errors, cancellation, and a run with
// one database on the loopback server.

#include "StatusRecorder.h"
#include "SyncTestDatabases.h"
#include "db/DatabaseIdentity.h"
#include "db/NewDatabase.h"
#include "shell/KivoError.h"
#include "shell/Status.h"
#include "sync/SyncTypes.h"
#include "sync/Synchronization.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

using namespace kivo;
using namespace kivo::test;

// A fixture type of its own lets this suite be instantiated separately from SameDatabaseTest,
// which also has a branch for the server.
class SynchronizationTest : public SyncTest {};

TEST_P(SynchronizationTest, StepsFollowTheChosenKinds) {
    // Each case lists only the kinds it is about, not the full set of steps. The to-do case shows
    // that choosing an item type also brings in Categories, while Users runs even with nothing
    // chosen.
    struct Case {
        TItemTypes items;
        std::vector<std::pair<TSyncKindId, TSyncKindState>> expected;
    } cases[] = {
        {TItemTypes(),
         {{TSyncKindId::Users, TSyncKindState::Done},
          {TSyncKindId::Categories, TSyncKindState::NotSelected},
          {TSyncKindId::Contacts, TSyncKindState::NotSelected},
          {TSyncKindId::Links, TSyncKindState::NotBuilt},
          {TSyncKindId::PGPKeys, TSyncKindState::NotBuilt}}},
        {TItemTypes{itToDo},
         {{TSyncKindId::Categories, TSyncKindState::Done},
          {TSyncKindId::ToDos, TSyncKindState::Done},
          {TSyncKindId::Tasks, TSyncKindState::NotSelected},
          {TSyncKindId::Contacts, TSyncKindState::NotSelected}}},
        {TItemTypes{itPassEntry},
         {{TSyncKindId::NoteIcons, TSyncKindState::NotBuilt},
          {TSyncKindId::Notes, TSyncKindState::NotSelected},
          {TSyncKindId::PassEntries, TSyncKindState::NotBuilt}}},
        {TItemTypes{itMessage},
         {{TSyncKindId::Mail, TSyncKindState::NotBuilt},
          {TSyncKindId::CollectedAddresses, TSyncKindState::NotSelected}}},
        {TItemTypes(uint16_t(1181)),
         {{TSyncKindId::Users, TSyncKindState::Done},
          {TSyncKindId::Mail, TSyncKindState::NotBuilt},
          {TSyncKindId::CollectedAddresses, TSyncKindState::NotBuilt},
          {TSyncKindId::Categories, TSyncKindState::Done},
          {TSyncKindId::Templates, TSyncKindState::NotBuilt}}},
    };
    // The cases run in turn on the same two databases and overwrite one summary. The checks after
    // the loop read what the last case left, so reordering the cases changes what they test.
    for (const Case& c : cases) {
        TSyncOptions options;
        options.SyncItems = c.items;
        ASSERT_EQ(sync(dirBoth, options), TSyncOutcome::Finished);
        for (auto [kind, state] : c.expected)
            EXPECT_EQ(summary.kind(kind).state, state)
                << "items " << c.items.Bits() << ", kind " << syncKindKey(kind).toStdString();
    }
    // Kinds this build has no routine for are shown, not hidden; so are the parts of a kind.
    EXPECT_TRUE(summary.toText().join("\n").contains("Notes: not available in this build"));
    const TSyncKindSummary& toDos = summary.kind(TSyncKindId::ToDos);
    // Stops the test here if a part is missing, because the next two lines dereference the
    // pointers.
    ASSERT_TRUE(toDos.findPart("todoLists") && toDos.findPart("todoFields"));
    EXPECT_EQ(toDos.findPart("todoLists")->state, TSyncKindState::Done);
    EXPECT_EQ(toDos.findPart("todoFields")->state, TSyncKindState::Done);
}

TEST_P(SynchronizationTest, SummaryAsJson) {
    // ANNA exists only in DB1, so a run towards DB2 has exactly one user to copy; that is the 1
    // expected under db2 below.
    AddUser(db1(), "ANNA", 2);
    ASSERT_EQ(sync(dirTo2), TSyncOutcome::Finished);
    const QJsonObject json = summary.toJson();
    EXPECT_EQ(json["outcome"].toString(), "finished");
    EXPECT_EQ(json["direction"].toInt(), 1);
    const QJsonArray kinds = json["kinds"].toArray();
    // The array has an entry for every kind, including those that did not run, and users comes
    // first, so index 0 can be read below.
    ASSERT_EQ(kinds.size(), syncKindCount);
    const QJsonObject users = kinds[0].toObject();
    EXPECT_EQ(users["kind"].toString(), "users");
    EXPECT_EQ(users["state"].toString(), "done");
    EXPECT_EQ(users["db2"].toObject()["copied"].toInt(), 1);
    EXPECT_EQ(users["db1"].toObject()["skipped"].toObject()["noRight"].toInt(), 0);
}

TEST_P(SynchronizationTest, InvalidDirectionIsRefused) {
    // Neither 0 nor 4 is an accepted direction. The refusal comes as an exception, yet the summary
    // must still say Failed and no sync record may have been written.
    EXPECT_THROW(sync(0), EKivoError);
    EXPECT_THROW(sync(4), EKivoError);
    EXPECT_EQ(summary.outcome, TSyncOutcome::Failed);
    EXPECT_EQ(SyncRecordCount(db2()), 0);
}

TEST_P(SynchronizationTest, AnErrorEndsTheRunAndKeepsFinishedKinds) {
    AddUser(db1(), "ANNA", 2);
    // Present only in DB1, so the run has to insert it into DB2, where the trigger below raises
    // its exception.
    AddCategory(db1(), 800, "Blocked", 1, 40000);
    // DB2 refuses new categories.
    db2().ExecSQLStrings(1,
                         "CREATE EXCEPTION NO_NEW_CATEGORIES 'no new categories here';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER CATEGORIES_REFUSE FOR CATEGORIES BEFORE INSERT AS BEGIN "
                         "EXCEPTION NO_NEW_CATEGORIES; END^\n"
                         "SET TERM ; ^\n",
                         false, false);
    TSyncOptions options;
    // Choosing tasks puts the failing categories step between a finished step (Users) and one not
    // yet begun (Tasks), so all three states can be checked.
    options.SyncItems = TItemTypes{itTask};
    try {
        sync(dirBoth, options);
        // Reached only if the run returns normally; without it a swallowed error would go
        // unnoticed at this point.
        FAIL() << "the run should have ended with the database's error";
    } catch (const EKivoError& e) {
        EXPECT_TRUE(e.message().contains("no new categories here")) << e.message().toStdString();
    }
    EXPECT_EQ(summary.outcome, TSyncOutcome::Failed);
    EXPECT_EQ(summary.kind(TSyncKindId::Users).state, TSyncKindState::Done);
    EXPECT_EQ(summary.kind(TSyncKindId::Categories).state, TSyncKindState::Failed);
    EXPECT_EQ(summary.kind(TSyncKindId::Tasks).state, TSyncKindState::Pending);
    // The failed step must not leave a write transaction open on either connection, or later
    // writes would join it.
    EXPECT_FALSE(db1().InTransaction(1));
    EXPECT_FALSE(db2().InTransaction(1));
    // The users step had finished: its user and records stay.
    EXPECT_EQ(Count(db2(), "select count(*) from Users where Name='ANNA'"), 1);
    // Two records, one for the administrator both databases share and one for ANNA.
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Users), 2);
    // Nothing of the failed step remains, not even records for the categories that both databases
    // already had.
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Categories), 0);
    EXPECT_EQ(Count(db2(), "select count(*) from Categories where Name='Blocked'"), 0);
}

TEST_P(SynchronizationTest, CancelInTheMiddleOfAKind) {
    // Forty categories, IDs 1000 to 1039, make the step long enough for the 25th progress report
    // to fall inside it. With far fewer, the run could finish before the cancellation.
    for (int i = 0; i < 40; ++i)
        AddCategory(db1(), 1000 + i, QStringLiteral("c%1").arg(i), i, 40000);
    StatusRecorder recorder;
    ShowStatus(QString(), 1, true);
    StatusNextStep();
    // The users step reports a few times; the categories step once per category.
    recorder.cancelAfterProgressReports(25);
    TSyncOptions options;
    options.SyncItems = TItemTypes{itTask, itToDo};
    const TSyncOutcome outcome = sync(dirBoth, options);
    HideStatus();
    EXPECT_EQ(outcome, TSyncOutcome::Cancelled);
    EXPECT_EQ(summary.outcome, TSyncOutcome::Cancelled);
    EXPECT_EQ(summary.kind(TSyncKindId::Users).state, TSyncKindState::Done);
    EXPECT_EQ(summary.kind(TSyncKindId::Categories).state, TSyncKindState::Cancelled);
    EXPECT_EQ(summary.kind(TSyncKindId::Tasks).state, TSyncKindState::Pending);
    // Links would otherwise be reported as NotBuilt; Pending shows that the run stopped before it
    // got that far.
    EXPECT_EQ(summary.kind(TSyncKindId::Links).state, TSyncKindState::Pending);
    // IDs from 100 up are the test's own categories. Some had been handled when the cancellation
    // came, so a count of 0 means the step is kept whole or not at all.
    EXPECT_EQ(Count(db2(), "select count(*) from Categories where idCategory>=100"), 0);
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Categories), 0);
    // Only the shared administrator is paired here, as this test adds no user. The finished users
    // step keeps its record despite the cancellation.
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Users), 1);
    EXPECT_FALSE(db1().InTransaction(1));
    EXPECT_FALSE(db2().InTransaction(1));

    // Not cancelled, the next run finishes.
    ASSERT_EQ(sync(dirBoth, options), TSyncOutcome::Finished);
    EXPECT_EQ(CategoryNames(db1()), CategoryNames(db2()));
}

TEST_P(SynchronizationTest, ByteCopyGetsANewIdAndIsMatchedAfresh) {
    // Added before the file is copied, so this category and ANNA exist in both databases, while
    // category 901 is added afterwards to the copy alone.
    AddCategory(db1(), 900, "Both", 1, 40000);
    AddUser(db1(), "ANNA", 2);
    // A stale record of DB1 about a database with its own ID (what a copy made earlier leaves).
    const int32_t oldId = db1().idDB();
    Exec(db1(), QStringLiteral("insert into SyncInfoView (SyncType,idDevice,idDatabase,idRecord,Hash,idLocalRecord) "
                               "values(5,%1,8,1,0,1)")
                    .arg(oldId));
    // Both connections must be closed before the files are replaced, so that the copy is complete
    // and no connection holds the old file.
    side1.close();
    side2.close();
    // QFile::copy does not overwrite an existing file, so the target has to go first.
    ASSERT_TRUE(QFile::remove(side2.descriptor));
    ASSERT_TRUE(QFile::copy(side1.descriptor, side2.descriptor));
    reopen();
    AddCategory(db2(), 901, "Only in the copy", 2, 40000);
    // Confirms the starting point: the copy carries its source's ID, which is what the run must
    // detect.
    ASSERT_EQ(db2().idDB(), oldId);

    ASSERT_EQ(sync(dirBoth), TSyncOutcome::Finished);
    EXPECT_TRUE(summary.sameDatabaseID);
    // The open connection already reports the new ID. Reopening the side below shows that the ID
    // was stored as well.
    const int32_t newId = db1().idDB();
    EXPECT_NE(newId, oldId);
    side1.open(location());
    EXPECT_EQ(db1().idDB(), newId);  // written to DBParams
    // The stale record came along under the old ID and must be gone. Rows with idDatabase 0 are
    // meeting tokens and are left out.
    EXPECT_EQ(
        Count(db1(), QStringLiteral("select count(*) from SyncInfo where idDevice=%1 and idDatabase<>0").arg(oldId)),
        0);
    // Everything paired again by matching; the copy-only category reached DB1.
    EXPECT_EQ(CategoryNames(db1()), CategoryNames(db2()));
    EXPECT_EQ(UserNames(db1()), UserNames(db2()));
    // Records are held by DB2 under DB1's new ID. The users are the administrator and ANNA; the 12
    // categories are the template's 10 plus "Both" and "Only in the copy".
    EXPECT_EQ(Count(db2(), QStringLiteral("select count(*) from SyncInfo where idDevice=%1 and idDatabase in(%2,%3)")
                               .arg(newId)
                               .arg(SyncCode::Users)
                               .arg(SyncCode::Categories)),
              2 /* users */ + 12 /* categories */);
    // DB2 already had everything, so the matching only writes records and changes no item there.
    EXPECT_TRUE(summary.total(TSyncSide::DB2).empty());

    // From now on the two are partners like any others.
    ASSERT_EQ(sync(dirBoth), TSyncOutcome::Finished);
    // The flag describes a single run: with different IDs now, it has to be false again.
    EXPECT_FALSE(summary.sameDatabaseID);
    EXPECT_TRUE(summary.total(TSyncSide::DB1).empty());
}

KIVO_INSTANTIATE_EMBEDDED(SynchronizationTest);

// One database named twice: whatever the spelling of its name, the run is refused before anything
// is written, on either side.
class SameDatabaseTest : public SyncTest {};

TEST_P(SameDatabaseTest, OneDatabaseNamedTwiceIsRefusedBeforeAnythingIsWritten) {
    AddCategory(db1(), 900, "Mine", 1, 40000);
    AddUser(db1(), "ANNA", 2);
    // Records about a partner, which a new ID would orphan.
    Exec(db1(),
         "insert into SyncInfoView (SyncType,idDevice,idDatabase,idRecord,Hash,idLocalRecord) "
         "values(5,12345,8,900,0,900)");
    const QString path = DatabaseDescriptor(side1.descriptor).path();
    // An empty server part means a local file, and decides which other spellings can be tried.
    const QString server = DatabaseDescriptor(side1.descriptor).server();
    struct Name {
        QString what;
        QString descriptor;
    };
    std::vector<Name> names{{"the same name", side1.descriptor}};
    if (server.isEmpty()) {
        const QString folder = QFileInfo(path).absolutePath();
        // The extra "/./" changes the text of the path but not the file it leads to.
        names.push_back({"another spelling", folder + "/./" + QFileInfo(path).fileName()});
        const QString hardLink = folder + "/hard-link.kivo";
        const QString symLink = folder + "/symbolic-link.kivo";
        // A hard link is a full name of its own that resolves to no other path, so only comparing
        // the files themselves can reveal it.
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);
        ASSERT_TRUE(QFile::link(path, symLink));
        names.push_back({"a hard link", hardLink});
        names.push_back({"a symbolic link", symLink});
    } else {
        names.push_back(
            {"another spelling of the server", (server == "localhost" ? "127.0.0.1" : server) + ":" + path});
    }
    // Taken after all rows are prepared, so any later difference comes from a run that should have
    // been refused.
    const QStringList before = StoredTables(db1());
    for (const Name& name : names) {
        SCOPED_TRACE(name.what.toStdString());
        // A second connection to the same database, opened beside side1 under the other name.
        SyncTestSide again;
        again.descriptor = name.descriptor;
        again.open(location());
        EXPECT_TRUE(SameDatabase(db1(), *again.db));
        EXPECT_TRUE(SameDatabase(*again.db, db1()));
        // Either argument may be the one a run writes to first, so the refusal is tested with each
        // name in each position.
        for (bool swapped : {false, true}) {
            // A new summary for every run, so Failed cannot be left over from the one before.
            TSyncSummary runSummary;
            TDB& a = swapped ? *again.db : db1();
            TDB& b = swapped ? db1() : *again.db;
            const TUserRights& ra = swapped ? again.rights : side1.rights;
            const TUserRights& rb = swapped ? side1.rights : again.rights;
            EXPECT_THROW(Synchronization(a, ra, b, rb, dirBoth, TSyncOptions{}, runSummary), EKivoError);
            EXPECT_EQ(runSummary.outcome, TSyncOutcome::Failed);
        }
        EXPECT_EQ(StoredTables(*again.db), before);
        again.close();
        // Reopened so that the second comparison reads through a new connection, not through the
        // one that took part in the runs.
        side1.open(location());
        EXPECT_EQ(StoredTables(db1()), before);
    }
    // Two different databases are not the same, even with one ID (a byte copy is one case).
    EXPECT_FALSE(SameDatabase(db1(), db2()));
    // Gives DB2 the ID of DB1 and reopens it to pick that up. The databases must still count as
    // different, so the decision cannot rest on the ID.
    Exec(db2(), QStringLiteral("update DBParams set ID=%1").arg(db1().idDB()));
    side2.open(location());
    EXPECT_FALSE(SameDatabase(db1(), db2()));
}

KIVO_INSTANTIATE_BACKENDS(SameDatabaseTest);

TEST(SameLocalFileTest, NamesOfOneFile) {
    TempFolder folder;
    const QString a = folder.file("a.kivo");
    const QString b = folder.file("b.kivo");
    // Both files get the same content, so the comparison of a and b below can only tell them apart
    // as files.
    for (const QString& f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    ASSERT_TRUE(QFile::link(a, folder.file("link.kivo")));
    EXPECT_TRUE(SameLocalFile(a, a));
    // Leaves the folder and enters it again: for a folder /t/x the name is /t/x/../x/a.kivo.
    EXPECT_TRUE(SameLocalFile(a, folder.path() + "/../" + QFileInfo(folder.path()).fileName() + "/a.kivo"));
    EXPECT_TRUE(SameLocalFile(a, folder.file("link.kivo")));
    EXPECT_FALSE(SameLocalFile(a, b));
    // A name without a file is simply not the same file; it is no error.
    EXPECT_FALSE(SameLocalFile(a, folder.file("missing.kivo")));
}

// The first database a local file, the second on the loopback server. Each was created by a
// different login, so each administrator becomes a user of the other database.
TEST(MixedBackendServerTest, LocalFileWithServerDatabase) {
    KIVO_REQUIRE_TEST_SERVER(server);
    DatabaseLocation local(Backend::Embedded);
    DatabaseLocation remote(Backend::Server);
    SyncTestSide side1, side2;
    side1.descriptor = local.newDatabase("local.kivo");
    side2.descriptor = remote.newDatabase("remote.kivo");
    side1.open(local);
    side2.open(remote);
    // These references hold because neither side is reopened during the test; they dangle once the
    // sides are closed at the end.
    TDB& db1 = *side1.db;
    TDB& db2 = *side2.db;
    AddCategory(db1, 950, "Local", 1, 40000);
    AddCategory(db2, 951, "Remote", 2, 40000);
    TSyncSummary summary;
    ASSERT_EQ(Synchronization(db1, side1.rights, db2, side2.rights, dirBoth, TSyncOptions{}, summary),
              TSyncOutcome::Finished);
    // UserNames sorts its result, so the expected list works only with a server login that sorts
    // before "SYSDBA".
    EXPECT_EQ(UserNames(db1), (QStringList{server.login, "SYSDBA"}));
    EXPECT_EQ(UserNames(db2), UserNames(db1));
    EXPECT_EQ(CategoryNames(db1), CategoryNames(db2));
    EXPECT_EQ(SyncRecordCount(db2, SyncCode::Users), 2);

    // DB1 drops its copy of the server's administrator. That user is DB2's connected user and
    // its administrator: never deleted there, and brought back into DB1.
    Exec(db1, QStringLiteral("delete from Users where Name='%1'").arg(server.login));
    ASSERT_EQ(Synchronization(db1, side1.rights, db2, side2.rights, dirBoth, TSyncOptions{}, summary),
              TSyncOutcome::Finished);
    EXPECT_EQ(UserNames(db2), (QStringList{server.login, "SYSDBA"}));
    EXPECT_EQ(UserNames(db1), UserNames(db2));
    // The deletion that was not carried out is counted on DB2, the side where the user was kept.
    EXPECT_EQ(summary.kind(TSyncKindId::Users).side(TSyncSide::DB2).skipped[int(TSkipReason::Protected)], 1);

    // And once more in the other order: nothing to do.
    ASSERT_EQ(Synchronization(db2, side2.rights, db1, side1.rights, dirBoth, TSyncOptions{}, summary),
              TSyncOutcome::Finished);
    // With the arguments exchanged, DB1 in this summary is the server database. Both totals must
    // be empty, which shows that restoring the user left nothing to repeat.
    EXPECT_TRUE(summary.total(TSyncSide::DB1).empty());
    EXPECT_TRUE(summary.total(TSyncSide::DB2).empty());
    side1.close();
    side2.close();
}
