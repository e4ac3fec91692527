// Databases kept in step with several partners and byte copies, through the built kivosync-cli:
// an edit that must arrive everywhere, a deletion made before two databases met, a byte copy that
// meets a third database before its original, a byte copy synchronised with its original, nameless
// contacts among three databases, and restoring an item after a run that gave a database a new ID.
// Every database is new (a copy of the build's template, as "create" makes it) or a byte copy.

#include "CliProcess.h"
#include "RunFacts.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "db/ConnectedUser.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/TContact.h"
#include "items/TContactField.h"
#include "items/TContactList.h"
#include "items/TTask.h"
#include "items/TTaskList.h"
#include "items/TToDo.h"
#include "items/TToDoList.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr int32_t kPhone = 3;

using Local = LocalConnection;

class PartnersCommandTest : public ::testing::Test {
protected:
    QString fresh(const QString& name) {
        const QString file = folder.file(name);
        NewLocalDatabase(file);
        return file;
    }
    QString byteCopy(const QString& of, const QString& name) {
        const QString file = folder.file(name);
        EXPECT_TRUE(QFile::copy(of, file));
        return file;
    }
    // A two-way run (or one way with "--to2"/"--to1"); its JSON summary.
    QJsonObject sync(const QString& a, const QString& b, const QStringList& more = {}) {
        // Later edits carry later change times than the run's.
        QThread::msleep(5);
        const CliRun run = runCli(
            QStringList{"sync", a, b, "--kinds", "contacts,tasks,todos", "--delete", "--force-delete", "--json"} +
            more);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        QThread::msleep(5);
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }
    // A round of runs between every two of `files`; true when none of them wrote anything.
    bool round(const QStringList& files) {
        bool quiet = true;
        for (int i = 0; i < files.size(); ++i)
            for (int j = i + 1; j < files.size(); ++j)
                quiet = WritesOfSummary(sync(files[i], files[j])) == 0 && quiet;
        return quiet;
    }

    static void addContact(const QString& file, const QString& first, const QString& phone = {}) {
        Local side(file);
        TContactList contacts(side.db, side.rights, /*Group=*/false);
        TContact* contact = contacts.AddNew();
        contact->SetAccess(kAllAccess);
        contact->SetStatusReadOnly(false);
        if (!first.isEmpty())
            contact->SetFieldByID(kContactFirstNameField, first);
        if (!phone.isEmpty())
            contact->SetFieldByID(kPhone, phone);
        contacts.Store(false);
    }
    static void setPhone(const QString& file, const QString& subject, const QString& phone) {
        Local side(file);
        TContactList contacts(side.db, side.rights, /*Group=*/false);
        contacts.LoadAll();
        static_cast<TContact*>(contacts.FindItem(subject))->SetFieldByID(kPhone, phone);
        contacts.Store(false);
    }
    static void trashContact(const QString& file, const QString& subject) {
        Local side(file);
        TContactList contacts(side.db, side.rights, /*Group=*/false);
        contacts.LoadAll();
        contacts.DeleteItem(contacts.FindItem(subject), /*ToTrash=*/true, /*InTransaction=*/false);
    }
    static void addTask(const QString& file, const QString& title, double start, const QString& location = {}) {
        Local side(file);
        TTaskList tasks(side.db, side.rights);
        TTask* task = tasks.AddNew();
        task->SetAccess(kAllAccess);
        task->SetTitle(title);
        task->SetStartTime(start);
        task->SetEndTime(start + 1.0 / 24);
        task->SetLocation(location);
        tasks.Store(false);
    }
    static void addToDo(const QString& file, const QString& title, const QString& location = {}) {
        Local side(file);
        TToDoList toDos(side.db, side.rights);
        TToDo* toDo = toDos.AddNew();
        toDo->SetAccess(kAllAccess);
        toDo->SetTitle(title);
        toDo->SetLocation(location);
        toDos.Store(false);
    }
    // The live items of a database by content, sorted: equal lists are equal databases.
    static QStringList items(const QString& file) {
        Local side(file);
        QStringList rows;
        for (const char* sql :
             {"select 'contact '||coalesce(Subject,'')||'|'||coalesce(FieldsData,'') from Contacts where Status=0",
              "select 'task '||Title||'|'||coalesce(Location,'') from Tasks where Status=0",
              "select 'todo '||Title||'|'||coalesce(Location,'')||'|'||coalesce(L.Name,'') from ToDos T left join "
              "ToDoLists L on L.idToDoList=T.idList where T.Status=0"}) {
            TSQL* q = side.db.ExecReadSQL(QString::fromLatin1(sql));
            TSQLCloser closer(q);
            for (; !q->Eof(); q->Next())
                rows << q->AsUTF8String(0);
        }
        rows.sort();
        return rows;
    }
    static QString phoneOf(const QString& file, const QString& subject) {
        Local side(file);
        TContactList contacts(side.db, side.rights, /*Group=*/false);
        contacts.LoadAll();
        const auto* contact = static_cast<const TContact*>(contacts.FindItem(subject));
        return contact ? contact->StoredField(kPhone) : QStringLiteral("(none)");
    }

    TempFolder folder;
};

}  // namespace

// A, B and C have all met; A changes a phone, a moment later C changes it too. Runs A-B, B-C,
// A-B: the later change reaches A (it used to stay at A's own, since B's copy carried C's older
// change time, older than the A-B record).
TEST_F(PartnersCommandTest, AnEditReachesEveryPartner) {
    const QString a = fresh("a.kivo"), b = fresh("b.kivo"), c = fresh("c.kivo");
    addContact(a, "Ann", "111");
    sync(a, b);
    sync(b, c);
    sync(a, c);
    setPhone(a, "Ann", "222");
    QThread::msleep(20);
    setPhone(c, "Ann", "333");
    sync(a, b);
    sync(b, c);
    sync(a, b);
    for (const QString& file : {a, b, c})
        EXPECT_EQ(phoneOf(file, "Ann"), "333") << file.toStdString();
    EXPECT_TRUE(round({a, b, c}));
}

// B holds Ann and Bob; runs A-B and B-C; A trashes Ann before A has met C. A deletion reaches every
// partner once: after a round Ann lives nowhere, and the next round writes nothing (it used to go
// round for ever, each round deleting one copy and making another).
TEST_F(PartnersCommandTest, ADeletionMadeBeforeTwoDatabasesMetSettles) {
    const QString a = fresh("a.kivo"), b = fresh("b.kivo"), c = fresh("c.kivo");
    addContact(b, "Ann");
    addContact(b, "Bob");
    sync(a, b);
    sync(b, c);
    trashContact(a, "Ann");
    sync(a, c);
    sync(a, b);
    sync(b, c);
    for (const QString& file : {a, b, c})
        EXPECT_EQ(items(file), QStringList{"contact Bob|000000010003Bob"}) << file.toStdString();
    EXPECT_TRUE(round({a, c, b}));
    EXPECT_TRUE(round({a, b, c}));
}

// C is a byte copy of A (the same database ID); both gain a contact; C meets B before A does (or
// after A and B met once), then A. Nothing is deleted that no user deleted: B's own new task and
// to-do stay, whichever order and direction the later runs take.
TEST_F(PartnersCommandTest, AByteCopyThatMeetsAThirdDatabaseFirst) {
    for (const bool aMetBFirst : {false, true}) {
        SCOPED_TRACE(aMetBFirst ? "A and B met before the copy" : "B meets the copy first");
        const QString prefix = aMetBFirst ? "met-" : "new-";
        const QString a = fresh(prefix + "a.kivo"), b = fresh(prefix + "b.kivo");
        addContact(a, "Ann");
        addToDo(a, "Call");
        if (aMetBFirst)
            sync(a, b);
        const QString c = byteCopy(a, prefix + "c.kivo");
        addContact(c, "Carl");
        addContact(a, "Dora");  // made in A after the copy: it may take the ID Carl has in C
        sync(c, b);
        sync(c, a);
        addTask(b, "Meeting in B", 46400.4);
        addToDo(b, "New in B");
        sync(a, b);
        sync(b, c);
        sync(a, c);
        sync(b, c, {"--to2"});
        sync(b, a);
        round({a, b, c});
        const QStringList expected = items(a);
        // Every item somebody made, once, and nothing deleted (each a prefix of its row).
        for (const char* item :
             {"contact Ann|", "contact Carl|", "contact Dora|", "task Meeting in B|", "todo Call|", "todo New in B|"})
            EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                                    [item](const QString& row) { return row.startsWith(QLatin1String(item)); }),
                      1)
                << item << " in " << expected.join("; ").toStdString();
        EXPECT_EQ(items(b), expected);
        EXPECT_EQ(items(c), expected);
        EXPECT_TRUE(round({a, b, c}));
    }
}

// A byte copy synchronised with its original changes nothing: two different contacts named "John"
// (two tasks "Meeting" at one time, two to-dos "Call") are the same items on both sides, not pairs
// by chance that overwrite each other.
TEST_F(PartnersCommandTest, AByteCopySynchronisedWithItsOriginalChangesNothing) {
    const QString a = fresh("a.kivo");
    addContact(a, "John", "111");
    addContact(a, "John", "222");
    addTask(a, "Meeting", 46400.4, "room 1");
    addTask(a, "Meeting", 46400.4, "room 2");
    addToDo(a, "Call", "mother");
    addToDo(a, "Call", "bank");
    const QString laptop = byteCopy(a, "laptop.kivo");
    setPhone(laptop, "John", "333");  // one of the two Johns changes on the laptop
    const QStringList before = items(laptop);
    const QJsonObject first = sync(a, laptop);
    EXPECT_TRUE(first.value("sameDatabaseId").toBool());
    EXPECT_EQ(items(a), before);
    EXPECT_EQ(items(laptop), before);
    EXPECT_TRUE(round({a, laptop}));
}

// Contacts without names, each made once, never multiply among three databases (they used to gain
// one more copy per round).
TEST_F(PartnersCommandTest, NamelessContactsDoNotMultiply) {
    const QString a = fresh("a.kivo"), b = fresh("b.kivo"), c = fresh("c.kivo");
    addContact(a, {}, "555-1");
    addContact(b, {}, "555-2");
    for (int rounds = 0; rounds < 3; ++rounds)
        round({a, b, c});
    const QStringList expected = items(a);
    EXPECT_EQ(expected.size(), 2) << expected.join("; ").toStdString();
    EXPECT_EQ(items(b), expected);
    EXPECT_EQ(items(c), expected);
    EXPECT_TRUE(round({a, b, c}));
}

// A run that gave its first database a new ID (a byte copy meeting its original) still lets
// restore-item find the item's database, and never writes one side's row into the other.
TEST_F(PartnersCommandTest, RestoreItemAfterARunThatRenewedADatabaseID) {
    const QString a = fresh("a.kivo");
    addContact(a, "Ann", "111");
    const QString copy = byteCopy(a, "copy.kivo");
    setPhone(a, "Ann", "222");
    QThread::msleep(20);
    setPhone(copy, "Ann", "333");  // the later change: the run overwrites a's
    const QJsonObject summary = sync(a, copy);
    ASSERT_TRUE(summary.value("newDatabaseId").toInt() != 0);
    ASSERT_EQ(phoneOf(a, "Ann"), "333");
    const QString runId = summary.value("log").toObject().value("run").toString();
    QString id;
    for (const QJsonValue w :
         QJsonDocument::fromJson(runCli({"log", runId, "--json"}).out.toUtf8()).object().value("writes").toArray())
        if (w.toObject().value("action").toString() == "update")
            id = w.toObject().value("id").toString();
    ASSERT_FALSE(id.isEmpty());
    // The other database, which holds the item under the same ID, is not where it was overwritten.
    const CliRun wrong = runCli({"restore-item", runId, id, "--db", copy});
    EXPECT_EQ(wrong.exitCode, 1) << wrong.out.toStdString();
    EXPECT_EQ(phoneOf(copy, "Ann"), "333");
    const CliRun restored = runCli({"restore-item", runId, id});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(phoneOf(a, "Ann"), "222");
}
