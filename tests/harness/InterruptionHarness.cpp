// The interruption harness: proves that a synchronisation ended at any write, by a kill or by a
// failing statement, loses nothing, duplicates nothing and brings nothing deleted back.
//
// It builds a pair of databases with a mixed history (items on both sides, changed on one side and
// on both, deleted on one side, moved between parents, private items, a second user), runs one
// uninterrupted synchronisation on a copy for the reference result and the number W of its write
// points, then for points spread over 1..W: copies the starting pair, runs with the process ended
// at that write (or that write failing), runs again twice without interruption (the second of them
// must change nothing), and compares every kind's items with the reference.
//
// With --server-cut, DB2 lives on the loopback test server (scripts/test-server) and the run is
// cut there instead: at the chosen write the program runs the server's own tool to shut DB2 down
// at once, closing every attachment (KIVOSYNC_WRITE_FAULT=run:N:COMMAND), so the run's next
// statement on DB2 meets a dead connection. That run must fail (status 1) saying that the
// connection to DB2 was lost, without hanging; then DB2 is brought online again and the next
// runs must converge as above.
//
// Usage: interruption-harness [POINTS]               (default 50)
//        interruption-harness --server-cut [POINTS]  (default 6)
// Exit status 0 when every point converged.

#include "ServerShutdown.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TestItems.h"
#include "db/ConnectedUser.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/TContFieldReminder.h"
#include "items/TContact.h"
#include "items/TContactField.h"
#include "items/TContactGroup.h"
#include "items/TContactList.h"
#include "items/TTask.h"
#include "items/TTaskList.h"
#include "items/TTaskRepeatInfo.h"
#include "items/TToDo.h"
#include "items/TToDoList.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>

using namespace kivo;
using namespace kivo::test;

namespace {

// Shared by the reporting in main(). The stream buffers its text, so a failure line is flushed as
// soon as it is written; the closing summary goes out at the latest when the stream is destroyed
// at program end.
QTextStream out(stdout);

// The test server when DB2 lives there (--server-cut).
std::optional<TestServer> server;

// Result of one run of the command line program. An exitCode of -1 stands for a run that did not
// end normally, so it can't be mistaken for one of the statuses main() expects.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run runCli(const QStringList& args, const QString& fault = {}) {
    static TempFolder config;
    static TempFolder state;  // the runs' logs
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_STATE_HOME", state.path());
    env.remove("KIVOSYNC_WRITE_FAULT");
    if (server) {
        env.insert("KIVOSYNC_LOGIN2", server->login);
        env.insert("KIVOSYNC_PASSWORD2", server->password);
    }
    if (!fault.isEmpty())
        env.insert("KIVOSYNC_WRITE_FAULT", fault);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KIVOSYNC_CLI_PATH), args);
    Run run;
    if (!process.waitForFinished(300000)) {
        // A run that hangs is a failure of its own kind, never mistaken for one that finished.
        process.kill();
        process.waitForFinished();
        run.exitCode = -2;
        run.err = "the program did not end within 300 seconds";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

const QStringList kKinds = {"--kinds", "contacts,tasks,todos", "--delete", "--private"};

// Where one pair lives: DB1 always in a local folder, DB2 beside it or in a folder of the server.
class Pair {
public:
    Pair() {
        if (server)
            serverFolder_ = server->newFolder();
    }
    QString a() const { return local_.file("a.kivo"); }
    // DB2's descriptor, and its file on this machine (the loopback server shares the folders).
    QString b() const { return serverFolder_ ? server->descriptor(*serverFolder_, "b.kivo") : local_.file("b.kivo"); }
    QString bFile() const { return serverFolder_ ? serverFolder_->path() + "/b.kivo" : b(); }
    const TestServer::Folder* serverFolder() const { return serverFolder_.get(); }

private:
    TempFolder local_;
    std::unique_ptr<TestServer::Folder> serverFolder_;
};

Run sync(const Pair& pair, const QString& fault = {}, bool json = false) {
    QStringList args = {"sync", pair.a(), pair.b()};
    args += kKinds;
    if (json)
        args << "--json";
    return runCli(args, fault);
}

// Whether a JSON summary says that nothing was written.
bool changedNothing(const QString& json) {
    const QJsonObject summary = QJsonDocument::fromJson(json.toUtf8()).object();
    for (const QJsonValue kind : summary.value("kinds").toArray())
        for (const char* side : {"db1", "db2"}) {
            const QJsonObject counts = kind.toObject().value(side).toObject();
            // One nonzero number on either side of one kind is enough. Counts under other names in
            // the summary are not looked at.
            if (counts.value("copied").toInt() || counts.value("updated").toInt() || counts.value("deleted").toInt())
                return false;
        }
    return true;
}

struct Side {
    TDB db;
    TUserRights rights;
    explicit Side(const QString& file) {
        if (DatabaseDescriptor(file).isServer())
            db.DBParams() << "User_Name=" + server->login << "Password=" + server->password;
        else
            db.DBParams() << "User_Name=SYSDBA";
        db.Open(file);
        rights = ReadConnectedUserRights(db);
    }
};

void exec(TDB& db, const QString& sql) {
    db.ExecWriteSQL(1, sql, false);
}

// A task of an hour from `start`.
TTask* task(TTaskList& list, const QString& title, double start) {
    return NewTask(list, title, start, start + kHour);
}

// A contact (or group, in a group list) readable and writable by everybody.
TContact* contact(TContactList& list, const QString& first, const QString& last = {}) {
    TContact* c = list.AddNew();
    c->SetAccess(kAllAccess);
    c->SetFieldByID(list.Group() ? kGroupNameField : kContactFirstNameField, first);
    if (!last.isEmpty())
        c->SetFieldByID(kContactLastNameField, last);
    return c;
}

TContact* named(const TContactList& list, const QString& subject) {
    return static_cast<TContact*>(list.FindItem(subject));
}

constexpr int32_t kPhone = 3;
constexpr int32_t kBirthday = 19;

void pause() {
    QThread::msleep(20);  // later edits carry later change times
}

// The starting pair: synchronised once, then changed on both sides.
void buildStartingPair(const Pair& pair) {
    NewLocalDatabase(pair.a());
    if (pair.serverFolder())
        NewServerDatabase(*server, *pair.serverFolder(), "b.kivo");
    else
        NewLocalDatabase(pair.b());
    const double base = 45500;  // August 2024
    {
        Side a(pair.a());
        exec(a.db,
             "insert into Users (LastChanged,Name,UserMask,ReadAccessMask,WriteAccessMask,FullAccess,EditCategory,"
             "EditContField,EditNoteIcon,UserActive) values(current_timestamp,'BOB',2,2,2,0,1,0,0,1)");
        TTaskList tasks(a.db, a.rights);
        task(tasks, "shared", base);
        for (int i = 1; i <= 4; ++i)
            task(tasks, QString("one %1").arg(i), base + i);
        task(tasks, "private one", base + 9)->SetAccess(0);
        TTask* master = task(tasks, "standup", base + 20 + 9.0 / 24);
        tasks.Store(false);
        master->RepeatInfo().SetStartDate(master->StartTime());
        master->RepeatInfo().SetOccurCount(3);
        master->RepeatInfo().Store(false);
        TToDoList toDos(a.db, a.rights);
        TToDo* home = NewToDo(toDos, "Home");
        NewToDo(toDos, "Paint", home);
        NewToDo(toDos, "Clean", home);
        NewToDo(toDos, "Garden");
        toDos.Store(false);

        TContactList contacts(a.db, a.rights, /*Group=*/false);
        TContact* ann = contact(contacts, "Ann", "Lee");
        ann->SetStoredField(kBirthday, QString::number(base - 12000));
        contact(contacts, "Bob", "Stone")->SetFieldByID(kPhone, "111");
        contact(contacts, "Secret")->SetAccess(0);
        contact(contacts, "Dora");
        contacts.Store(false);
        TContFieldReminder reminder(a.db, ann->idItem(), kBirthday);
        reminder.SetTime(base - 12000 + 0.375);
        reminder.Store(2, /*CheckModified=*/false, /*InTransaction=*/false);
        TContactList groups(a.db, a.rights, /*Group=*/true);
        TContact* friends = contact(groups, "Friends");
        groups.Store(false);
        TContact* chess = contact(groups, "Chess");
        chess->SetidParent(friends->idItem());
        groups.Store(false);
        static_cast<TContactGroup*>(chess)->ReplaceContacts({QString::number(ann->idItem())});
        static_cast<TContactGroup*>(friends)->ReplaceContacts(
            {QString::number(ann->idItem()), QString::number(named(contacts, "Bob Stone")->idItem())});
        groups.Store(false);
    }
    {
        Side b(pair.b());
        TContactList contacts(b.db, b.rights, /*Group=*/false);
        contact(contacts, "Ann", "Lee");
        contact(contacts, "Carl");
        contact(contacts, "Eve")->SetFieldByID(kPhone, "222");
        contacts.Store(false);
        TContactList groups(b.db, b.rights, /*Group=*/true);
        contact(groups, "Work");
        contact(groups, "Friends");
        groups.Store(false);
    }
    {
        Side b(pair.b());
        TTaskList tasks(b.db, b.rights);
        task(tasks, "shared", base);
        for (int i = 1; i <= 4; ++i)
            task(tasks, QString("two %1").arg(i), base + 10 + i);
        tasks.Store(false);
        TToDoList toDos(b.db, b.rights);
        TToDo* work = NewToDo(toDos, "Work");
        NewToDo(toDos, "Report", work);
        NewToDo(toDos, "Slides", work);
        toDos.Store(false);
    }
    if (sync(pair).exitCode != 0)
        throw std::runtime_error("the first synchronisation of the starting pair failed");
    pause();
    // Changes after the first run: one side, both sides, deletions, moves.
    {
        Side a(pair.a());
        TTaskList tasks(a.db, a.rights);
        tasks.LoadAll();
        for (int i = tasks.Count() - 1; i >= 0; --i) {
            TTask* t = tasks.Get(i);
            if (t->Subject() == "one 1" || t->Subject() == "shared")
                t->SetLocation("changed in one");
            else if (t->Subject() == "two 2")
                tasks.DeleteItem(t, /*ToTrash=*/true, /*InTransaction=*/false);
        }
        task(tasks, "new in one", base + 30);
        tasks.Store(false);
        TToDoList toDos(a.db, a.rights);
        toDos.LoadAll();
        TToDo* chores = NewToDo(toDos, "Chores");
        for (int i = 0; i < toDos.Count(); ++i)
            if (toDos.Get(i)->Subject() == "Clean" || toDos.Get(i)->Subject() == "Slides")
                toDos.Get(i)->SetidParent(chores->idItem());
        toDos.Store(false);

        TContactList contacts(a.db, a.rights, /*Group=*/false);
        contacts.LoadAll();
        named(contacts, "Ann Lee")->SetFieldByID(kPhone, "changed in one");
        named(contacts, "Eve")->SetFieldByID(kPhone, "changed in one");
        contacts.DeleteItem(named(contacts, "Dora"), /*ToTrash=*/true, /*InTransaction=*/false);
        contact(contacts, "Finn");
        contacts.Store(false);
        TContactList groups(a.db, a.rights, /*Group=*/true);
        groups.LoadAll();
        TContact* clubs = contact(groups, "Clubs");
        groups.Store(false);
        named(groups, "Chess")->SetidParent(clubs->idItem());
        groups.Store(false);
        // A to-do assigned to Ann: the assignee travels through the contact records.
        TToDo* garden = nullptr;
        for (int i = 0; i < toDos.Count(); ++i)
            if (toDos.Get(i)->Subject() == "Garden")
                garden = toDos.Get(i);
        if (garden) {
            garden->SetAssignees({QString::number(named(contacts, "Ann Lee")->idItem())});
            toDos.Store(false);
        }
    }
    pause();
    {
        Side b(pair.b());
        TTaskList tasks(b.db, b.rights);
        tasks.LoadAll();
        for (int i = tasks.Count() - 1; i >= 0; --i) {
            TTask* t = tasks.Get(i);
            if (t->Subject() == "two 1" || t->Subject() == "shared")
                t->SetLocation("changed in two");
            else if (t->Subject() == "one 3")
                tasks.DeleteItem(t, /*ToTrash=*/true, /*InTransaction=*/false);
        }
        tasks.Store(false);
        TToDoList toDos(b.db, b.rights);
        toDos.LoadAll();
        for (int i = toDos.Count() - 1; i >= 0; --i)
            if (toDos.Get(i)->Subject() == "Paint")
                toDos.DeleteItem(toDos.Get(i), /*ToTrash=*/true, /*InTransaction=*/false);
        NewToDo(toDos, "new in two");
        toDos.Store(false);

        TContactList contacts(b.db, b.rights, /*Group=*/false);
        contacts.LoadAll();
        named(contacts, "Eve")->SetFieldByID(kPhone, "changed in two");
        named(contacts, "Carl")->SetFieldByID(kPhone, "333");
        contacts.DeleteItem(named(contacts, "Bob Stone"), /*ToTrash=*/true, /*InTransaction=*/false);
        TContactList groups(b.db, b.rights, /*Group=*/true);
        groups.LoadAll();
        groups.DeleteItem(named(groups, "Work"), /*ToTrash=*/true, /*InTransaction=*/false);
        static_cast<TContactGroup*>(named(groups, "Friends"))
            ->ReplaceContacts(static_cast<TContactGroup*>(named(groups, "Friends"))->Contacts() +
                              QStringList{QString::number(named(contacts, "Carl")->idItem())});
        groups.Store(false);
    }
}

// Every kind's live items of one database by content, sorted (duplicates show as repeats).
QStringList dump(const QString& file) {
    Side side(file);
    QStringList rows;
    const auto query = [&](const QString& prefix, const QString& sql) {
        TSQL* q = side.db.PrepareReadSQL(sql);
        TSQLCloser closer(q);
        q->ExecQuery();
        for (; !q->Eof(); q->Next()) {
            QStringList values;
            for (int c = 0; c < q->FieldCount(); ++c)
                values << q->AsUTF8String(c);
            rows << prefix + values.join('|');
        }
    };
    query("user ", "select Name from Users");
    query("task ",
          "select T.Title,T.StartTime,T.EndTime,T.Location,T.Repeating,T.ReadAccess,P.Title from Tasks T "
          "left join Tasks P on P.idTask=T.idParent where T.Status=0");
    query("rule ", "select T.Title,R.OccurCount from RepeatInfo R join Tasks T on T.idTask=R.idTask");
    query("todo ", "select T.Title,P.Title from ToDos T left join ToDos P on P.idToDo=T.idParent where T.Status=0");
    query("assignee ",
          "select T.Title,C.Subject from Assignees A join ToDos T on T.idToDo=A.idTask join Contacts C on "
          "C.idContact=A.idContact where T.Status=0");
    query("contact ", "select Subject,FieldsData,ReadAccess from Contacts where Status=0");
    query("group ",
          "select G.Subject,P.Subject from Groups G left join Groups P on P.idContact=G.idParent where G.Status=0");
    query("member ",
          "select G.Subject,C.Subject from Assignees A join Groups G on G.idContact=A.idTask join Contacts C on "
          "C.idContact=A.idContact where G.Status=0 and C.Status=0");
    query("reminder ",
          "select C.Subject,R.idField,R.ShowTime from Reminders R join Contacts C on C.idContact=R.idTask where "
          "C.Status=0");
    rows.sort();
    return rows;
}

bool sameAs(const Pair& pair, const QStringList& refA, const QStringList& refB, QString& why) {
    const QStringList a = dump(pair.a());
    const QStringList b = dump(pair.b());
    for (const auto& [got, want, name] : {std::tuple{&a, &refA, "DB1"}, {&b, &refB, "DB2"}}) {
        if (*got == *want)
            continue;
        QStringList missing, extra;
        for (const QString& row : *want)
            if (got->count(row) < want->count(row))
                missing << row;
        for (const QString& row : *got)
            if (want->count(row) < got->count(row))
                extra << row;
        why = QString("%1 differs: missing [%2], extra [%3]").arg(name, missing.join("; "), extra.join("; "));
        return false;
    }
    return true;
}

// Copies of a pair nobody is attached to (a server copy: written by this side, opened by the
// server from its folder, as TestDatabase.h makes them).
void copyPair(const Pair& from, const Pair& to) {
    for (const auto& [source, target] : {std::pair{from.a(), to.a()}, {from.bFile(), to.bFile()}}) {
        QFile::remove(target);
        if (!QFile::copy(source, target))
            throw std::runtime_error("copying a database failed");
    }
    if (to.serverFolder())
        QFile::setPermissions(to.bFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                              QFileDevice::WriteOther);
}

// Whether an interrupted run ended as it must: the status, and for a cut the message.
QString interruptedWrongly(const Run& run, const QString& mode, const Pair& pair) {
    const int expected = mode == "exit" ? 70 : 1;
    if (run.exitCode != expected)
        return QString("the interrupted run ended with %1 (%2)").arg(run.exitCode).arg(run.err.trimmed());
    if (mode == "cut" && !run.err.contains(GetLangStr(LangText::ConnectionLost).arg(pair.b())))
        return "the cut run did not say that the connection to DB2 was lost: " + run.err.trimmed();
    return {};
}

// What keeps the pair from converging on the reference in two uninterrupted runs; empty when
// it converges.
QString convergenceProblem(const Pair& pair, const QStringList& refA, const QStringList& refB) {
    if (const Run next = sync(pair); next.exitCode != 0)
        return "the run after the interruption failed: " + next.err.trimmed();
    if (!changedNothing(sync(pair, {}, true).out))
        return "the second run after the interruption still changed something";
    QString why;
    sameAs(pair, refA, refB, why);  // `why` says what differs
    return why;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool serverCut = args.removeAll("--server-cut") > 0;
    const int wanted = !args.isEmpty() ? std::max(1, args.first().toInt()) : serverCut ? 6 : 50;
    try {
        if (serverCut) {
            server = testServer();
            if (!server)
                throw std::runtime_error("--server-cut needs the test server (eval \"$(scripts/test-server)\")");
            if (!HaveServerTool())
                throw std::runtime_error("--server-cut needs the server's gfix tool, which was not found");
            InitLang();
        }
        Pair start, reference, trial;
        buildStartingPair(start);

        copyPair(start, reference);
        const Run counted = sync(reference, "count");
        if (counted.exitCode != 0)
            throw std::runtime_error(("the reference run failed: " + counted.err).toStdString());
        const int marker = counted.err.indexOf("write points: ");
        const int writes = marker < 0 ? 0 : counted.err.mid(marker + 14).section('\n', 0, 0).toInt();
        if (writes <= 0)
            throw std::runtime_error("the reference run reported no write points");
        const QStringList refA = dump(reference.a());
        const QStringList refB = dump(reference.b());
        if (!changedNothing(sync(reference, {}, true).out))
            throw std::runtime_error("a second uninterrupted run changed something");

        std::vector<int> points;
        for (int i = 0; i < wanted; ++i)
            points.push_back(1 + int((int64_t(i) * (writes - 1)) / std::max(1, wanted - 1)));
        points.erase(std::unique(points.begin(), points.end()), points.end());

        int failures = 0;
        const QStringList modes = serverCut ? QStringList{"cut"} : QStringList{"exit", "fail"};
        for (const QString& mode : modes) {
            for (int point : points) {
                copyPair(start, trial);
                const QString fault =
                    mode == "cut" ? QString("run:%1:%2").arg(point).arg(ServerShutdownCommand(*server, trial.b()))
                                  : QString("%1:%2").arg(mode).arg(point);
                const Run interrupted = sync(trial, fault);
                QString why = interruptedWrongly(interrupted, mode, trial);
                if (mode == "cut")
                    BringServerDatabaseOnline(*server, trial.b());
                if (why.isEmpty())
                    why = convergenceProblem(trial, refA, refB);
                if (!why.isEmpty()) {
                    ++failures;
                    out << mode << " at write " << point << ": " << why << "\n";
                    out.flush();
                }
            }
        }
        if (serverCut)
            out << "interruption harness: " << writes << " write points, " << points.size()
                << " points tried, each cut by shutting DB2 down on the server: " << failures << " failed\n";
        else
            out << "interruption harness: " << writes << " write points, " << points.size()
                << " points tried, each ended by a kill and by a failing write: " << failures << " failed\n";
        return failures == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        out << "interruption harness: " << error.what() << "\n";
        return 1;
    }
}
