// Another user edits a server database while a run of the built kivosync-cli writes into it: the
// other user's SQL is committed just before one chosen write of the run (the write-fault switch's
// "run:N:COMMAND"), at the update of the very contact and to-do the run is changing, at the move
// to the trash of a contact deleted on the other side, at the write after each of them, and at
// writes spread over the run. Whatever the moment, the other user's change is never lost: a row
// changed since the run read it is neither overwritten nor deleted (counted as skipped,
// "changedMeanwhile"), the next runs carry the later change to both sides (a change made after
// the deletion wins over it), and then nothing is left to do.

#include "CliProcess.h"
#include "RunFacts.h"
#include "ServerSql.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "db/ConnectedUser.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/TContact.h"
#include "items/TContactField.h"
#include "items/TContactList.h"
#include "items/TToDo.h"
#include "items/TToDoList.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <map>
#include <optional>
#include <set>
#include <tuple>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr int32_t kPhone = 3;
const QString kOtherUsersEdit = QStringLiteral(
    "UPDATE Contacts SET Tags='meanwhile', LastChanged=CURRENT_TIMESTAMP WHERE Subject IN ('Ann','Bob') AND "
    "Status=0;\n"
    "UPDATE ToDos SET Tags='meanwhile', LastChanged=CURRENT_TIMESTAMP WHERE Title='Call' AND Status=0;");

class ConcurrentEditCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto found = testServer();
        if (!found) {
            if (qEnvironmentVariableIntValue("KIVO_REQUIRE_SERVER") == 1)
                FAIL() << "KIVO_REQUIRE_SERVER=1 but KIVO_TEST_SERVER is not set";
            GTEST_SKIP() << "no test server configured (KIVO_TEST_SERVER)";
        }
        if (!HaveServerSqlTool())
            GTEST_SKIP() << "the server's isql was not found";
        server = *found;
        serverFolder = server->newFolder();
        env.insert("KIVOSYNC_LOGIN2", server->login);
        env.insert("KIVOSYNC_PASSWORD2", server->password);
    }

    void open(TDB& db, const QString& descriptor) const {
        if (DatabaseDescriptor(descriptor).isServer())
            db.DBParams() = QStringList{"User_Name=" + server->login, "Password=" + server->password};
        else
            db.DBParams() << "User_Name=SYSDBA";
        db.Open(descriptor);
    }

    // A local database and a server one that have met, holding contacts Ann and Bob and to-do
    // "Call"; then Ann and "Call" are changed and Bob is deleted in the local one, so that the next
    // run updates the two and deletes Bob on the server.
    std::pair<QString, QString> pairToUpdate(const QString& name) {
        const QString one = local.file(name + ".kivo");
        NewLocalDatabase(one);
        const QString two = NewServerDatabase(*server, *serverFolder, name + "-two.kivo");
        {
            TDB db;
            open(db, one);
            const TUserRights rights = ReadConnectedUserRights(db);
            TContactList contacts(db, rights, /*Group=*/false);
            for (const char* first : {"Ann", "Bob"}) {
                TContact* contact = contacts.AddNew();
                contact->SetAccess(kAllAccess);
                contact->SetFieldByID(kContactFirstNameField, first);
                contact->SetFieldByID(kPhone, "111");
            }
            contacts.Store(false);
            TToDoList toDos(db, rights);
            TToDo* call = toDos.AddNew();
            call->SetAccess(kAllAccess);
            call->SetTitle("Call");
            toDos.Store(false);
        }
        EXPECT_EQ(sync(one, two).exitCode, 0);
        QThread::msleep(5);
        {
            TDB db;
            open(db, one);
            const TUserRights rights = ReadConnectedUserRights(db);
            TContactList contacts(db, rights, /*Group=*/false);
            contacts.LoadAll();
            static_cast<TContact*>(contacts.FindItem("Ann"))->SetFieldByID(kPhone, "222");
            contacts.Store(false);
            contacts.DeleteItem(contacts.FindItem("Bob"), /*ToTrash=*/true, /*InTransaction=*/false);
            TToDoList toDos(db, rights);
            toDos.LoadAll();
            static_cast<TToDo*>(toDos.FindItem("Call"))->SetLocation("desk");
            toDos.Store(false);
        }
        QThread::msleep(5);
        return {one, two};
    }

    CliRun sync(const QString& one, const QString& two, const QString& writeFault = {}) const {
        QProcessEnvironment runEnv = env;
        if (!writeFault.isEmpty())
            runEnv.insert("KIVOSYNC_WRITE_FAULT", writeFault);
        return runCli({"sync", one, two, "--kinds", "contacts,todos", "--json"}, runEnv);
    }

    // The live contacts and to-do "Call" as `descriptor` holds them: "tags|content", sorted.
    QStringList items(const QString& descriptor) const {
        TDB db;
        open(db, descriptor);
        QStringList rows;
        for (const char* sql :
             {"select coalesce(Tags,'')||'|'||coalesce(FieldsData,'') from Contacts where Status=0",
              "select coalesce(Tags,'')||'|'||coalesce(Location,'') from ToDos where Status=0 and Title='Call'"}) {
            TSQL* q = db.ExecReadSQL(QString::fromLatin1(sql));
            TSQLCloser closer(q);
            for (; !q->Eof(); q->Next())
                rows << q->AsUTF8String(0);
        }
        rows.sort();
        return rows;
    }
    bool bobLives(const QString& descriptor) const {
        return items(descriptor).join(';').contains("Bob");
    }

    static int skippedMeanwhile(const CliRun& run, const char* kind) {
        for (const QJsonValue row : QJsonDocument::fromJson(run.out.toUtf8()).object().value("kinds").toArray())
            if (row.toObject().value("kind").toString() == QLatin1String(kind))
                return row.toObject().value("db2").toObject().value("skipped").toObject().value("changedMeanwhile").toInt();
        return -1;
    }

    std::optional<TestServer> server;
    std::unique_ptr<TestServer::Folder> serverFolder;
    TempFolder local;
    QProcessEnvironment env = cliEnvironment();
};

TEST_F(ConcurrentEditCommandTest, AnotherUsersChangeCommittedDuringARunIsNeverLost) {
    // The writes of the run, listed on a pair of their own: which one trashes Bob, which updates
    // Ann, which "Call".
    std::map<QString, int> updateOf;  // "trash"/"contact"/"todo" → its write point
    std::set<int> points;
    int total = 0;
    {
        const auto [one, two] = pairToUpdate("listed");
        const CliRun listed = sync(one, two, "list");
        ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        const QRegularExpression line(QStringLiteral("^kivosync-cli: write (\\d+): (.*?): (.*)$"),
                                      QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(listed.err); it.hasNext();) {
            const auto match = it.next();
            const int number = match.captured(1).toInt();
            total = std::max(total, number);
            if (match.captured(2) != two)
                continue;
            const QString what = match.captured(3);
            // The statement of each row, by what only it writes.
            for (const auto& [word, start, names] :
                 {std::tuple{"trash", "update ContactEditView set", "Status=1"},
                  std::tuple{"contact", "update ContactEditView set", "FieldsData="},
                  std::tuple{"todo", "update ToDoEditView set", "Title="}})
                if (what.startsWith(QLatin1String(start), Qt::CaseInsensitive) && what.contains(QLatin1String(names)) &&
                    !updateOf.count(word)) {
                    updateOf[word] = number;
                    points.insert(number);
                    points.insert(number + 1);  // the write after it (the next row, or the commit)
                }
        }
        ASSERT_EQ(updateOf.size(), 3u) << listed.err.toStdString();
    }
    // And writes spread over the whole run.
    for (int n = 1; n <= total; n += std::max(1, total / 4))
        points.insert(n);

    for (const int point : points) {
        SCOPED_TRACE("the other user commits before write " + std::to_string(point));
        const auto [one, two] = pairToUpdate(QStringLiteral("at-%1").arg(point));
        const QString command =
            ServerSqlCommand(*server, two, kOtherUsersEdit, local.file(QStringLiteral("edit-%1.sql").arg(point)));
        const CliRun run = sync(one, two, QStringLiteral("run:%1:%2").arg(point).arg(command));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The other user may have waited for nothing: the script fails when the run holds the row.
        const bool edited = !run.err.contains("the write-fault command failed");
        if (point == updateOf["trash"] || point == updateOf["contact"] || point == updateOf["todo"]) {
            ASSERT_TRUE(edited) << run.err.toStdString();
            const char* kind = point == updateOf["todo"] ? "todos" : "contacts";
            EXPECT_GE(skippedMeanwhile(run, kind), 1) << run.out.toStdString();
        }
        // Bob was changed on the server before the run could delete him: he comes back.
        const bool bobChanged = bobLives(two);
        EXPECT_EQ(bobChanged, point <= updateOf["trash"] && edited);
        for (int more = 0; more < 2; ++more)
            ASSERT_EQ(sync(one, two).exitCode, 0);
        const CliRun last = sync(one, two);
        EXPECT_EQ(WritesOfSummary(QJsonDocument::fromJson(last.out.toUtf8()).object()), 0) << last.out.toStdString();
        const QStringList held = items(two);
        EXPECT_EQ(items(one), held);
        ASSERT_EQ(held.size(), bobChanged ? 3 : 2) << held.join("; ").toStdString();
        for (const QString& row : held) {
            EXPECT_TRUE(row.startsWith(edited ? "meanwhile|" : "|")) << row.toStdString();
        }
        if (!edited) {
            EXPECT_TRUE(held.join(';').contains("|desk")) << held.join("; ").toStdString();
        }
    }
}

}  // namespace
