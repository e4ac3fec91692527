// upgrade-bench [--messages N] [--contacts N]: how long a large database of version 5.8 takes to
// become 7.2 (the whole open, with the copy, the chain, the message index and the check), and
// whether the message index rebuild grows linearly with the messages: 10 times the messages may
// take at most 12 times as long. Prints both and ends with status 1 when the rebuild is not
// linear. Not part of the test suite (minutes, not seconds).

#include "OldDatabase.h"
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "db/OwnTransaction.h"
#include "db/SessionState.h"
#include "db/TDatabase.h"
#include "db/upgrade/MessageIndex.h"
#include "db/upgrade/ReferenceSchema.h"
#include "db/upgrade/UpgradeEnvironment.h"
#include "shell/LangStr.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>
#include <exception>

using namespace kivo;
using namespace kivo::test;

namespace {

// Also the stride of the reply links: message numbers that differ by a multiple of this value
// share a folder.
constexpr int kFolders = 100;

// `count` messages spread over the folders, replying to earlier ones of their folder, from and to
// a few hundred addresses, in one transaction.
void insertMessages(TDB& db, int count, bool withAccountColumn) {
    // The fixed seed repeats the same draws on every run, and no draw depends on `count`, so a
    // smaller database holds exactly the first messages of a larger one.
    QRandomGenerator random(5);
    TOwnTransaction transaction(db, /*inCallerTransaction=*/false);
    if (withAccountColumn) {
        for (int f = 0; f < kFolders; ++f)
            db.ExecWriteSQL(1,
                            QString("insert into MailFolders (idFolder,idParent,idAccount,idUser,Name) values "
                                    "(%1,0,101,1,'folder %1')")
                                .arg(1000 + f),
                            /*inTransaction=*/true);
    }
    // Prepared once and bound anew for each row. :P2 stands twice, so one bound value fills both
    // Created and LastChanged.
    StatementHold sql = db.PrepareWriteSQL(
        1,
        "insert into Messages (idMessage,idParent,idFolder,idAccount,idUser,Created,LastChanged,Subject,Headers,"
        "MsgSize) values (:P0,0,:P1,101,1,:P2,:P2,'bench',:P3,:P4)");
    for (int i = 0; i < count; ++i) {
        const int folder = i % kFolders;
        QByteArray headers =
            "Message-ID: <" + QByteArray::number(i) + "@bench>\r\nSubject: message " + QByteArray::number(i) + "\r\n";
        // The first 100 messages have no earlier one in their folder. Of the rest, about two in
        // three are replies.
        if (i >= kFolders && random.bounded(3) != 0) {
            // Steps back 1 to 50 whole rounds of folders, never below zero. For i = 250, i /
            // kFolders is 2, so the parent is 150 or 50, both in folder 50 like the reply.
            const int parent = i - kFolders * int(1 + random.bounded(qMin(i / kFolders, 50)));
            // The first reference is the parent's number modulo 1000, which stays in the same
            // folder because 1000 is a multiple of kFolders: parent 2350 gives 350, then 2350. A
            // parent below 1000 is named twice.
            headers += "In-Reply-To: <" + QByteArray::number(parent) + "@bench>\r\nReferences: <" +
                       QByteArray::number(parent % (kFolders * 10)) + "@bench> <" + QByteArray::number(parent) +
                       "@bench>\r\n";
        }
        // Name and address are drawn separately, so one address turns up under many names.
        headers += "From: Person " + QByteArray::number(random.bounded(300)) + " <p" +
                   QByteArray::number(random.bounded(300)) + "@bench.org>\r\nTo: p" +
                   QByteArray::number(random.bounded(300)) + "@bench.org\r\nCc: p" +
                   QByteArray::number(random.bounded(300)) + "@bench.org, p" + QByteArray::number(random.bounded(300)) +
                   "@bench.org\r\n";
        sql->SetInt64(0, 1000000 + i);
        sql->SetInteger(1, 1000 + folder);
        // One minute per message, as a day has 1440, so a parent is always older than its reply.
        sql->SetDateTime(2, 44000.0 + double(i) / 1440.0);
        sql->SetRawBytes(3, Compressed(headers));
        // The size counts the headers before compression, plus a flat 2000 although no body is
        // stored.
        sql->SetInteger(4, int(headers.size()) + 2000);
        sql->ExecQuery();
    }
    transaction.commit();
}

void insertContacts(TDB& db, int count) {
    TOwnTransaction transaction(db, /*inCallerTransaction=*/false);
    StatementHold sql = db.PrepareWriteSQL(
        1,
        "insert into Contacts (idContact,ReadAccess,WriteAccess,Created,LastChanged,IdCreator,IdEditor,Status,"
        "Subject,FieldsData) values (:P0,-1,-1,current_timestamp,current_timestamp,1,1,0,:P1,:P2)");
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "Contact " + QByteArray::number(i);
        sql->SetInt64(0, 2000000 + i);
        sql->SetRawBytes(1, name);
        // The name goes in after its byte length as four upper-case hex digits: "Contact 42" has
        // 10 bytes, giving 000A.
        sql->SetRawBytes(2, "00000001" + QByteArray::number(name.size(), 16).toUpper().rightJustified(4, '0') + name +
                                "000000630010notes <of> them");
        sql->ExecQuery();
    }
    transaction.commit();
}

double rebuildSeconds(const QString& path) {
    TDB db;
    db.Open(path);
    QElapsedTimer timer;
    // Started after the open, so only the rebuild is timed.
    timer.start();
    upgrade::RebuildMessageIndex(db, 2);
    return double(timer.elapsed()) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int messages = 100000;
    int contacts = 100000;
    const QStringList args = application.arguments().mid(1);
    // Options are read in pairs: an unknown name is skipped with its value, and a last option
    // without a value is ignored.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--messages")
            messages = args[i + 1].toInt();
        else if (args[i] == "--contacts")
            contacts = args[i + 1].toInt();
    }
    QTextStream out(stdout);
    try {
        InitLang(KIVO_SOURCE_DATA_DIR, 0x0409);
        ScriptedUserInterface ui;
        upgrade::TUpgradeEnvironment environment;
        environment.consent = upgrade::TUpgradeConsent::Given;
        upgrade::TScopedUpgradeEnvironment scoped(environment);
        upgrade::ReferenceMetadata();
        TempFolder folder;

        // The whole upgrade of a large 5.8 database.
        const QString old = folder.file("old.kivo");
        MakeOldDatabase(0x58, 0, old);
        {
            // The inner scope destroys this connection before the timed open of the same file.
            TDB db;
            db.Open(old);
            insertMessages(db, messages, /*withAccountColumn=*/true);
            insertContacts(db, contacts);
        }
        // Resets the shared login state, so the open below starts from a default one.
        loginState() = TLoginState();
        TDatabase database;
        QString name = old;
        QElapsedTimer timer;
        timer.start();
        // A refusal is turned into an exception carrying the messages shown, which ends the run
        // with status 2.
        if (!database.Open(name))
            throw std::runtime_error("the upgrade was refused: " + ui.messageTexts().join(' ').toStdString());
        // Read before Close, so closing is not counted.
        const double upgradeSeconds = double(timer.elapsed()) / 1000.0;
        database.Close();
        out << "upgrade from 5.8 of " << messages << " messages and " << contacts << " contacts: " << upgradeSeconds
            << " s\n";

        // The message index alone, at a tenth and at the whole size.
        const int small = messages / 10;
        double seconds[2] = {0, 0};
        const int sizes[2] = {small, messages};
        for (int i = 0; i < 2; ++i) {
            const QString path = folder.file(QString("index%1.kivo").arg(i));
            NewLocalDatabase(path);
            {
                TDB db;
                db.Open(path);
                // The folders and messages inserted next all name account 101.
                db.ExecWriteSQL(1, "insert into MailAccounts (idAccount,idUser,Name) values (101,1,'bench')", false);
                insertMessages(db, sizes[i], /*withAccountColumn=*/true);
            }
            seconds[i] = rebuildSeconds(path);
            out << "message index of " << sizes[i] << " messages: " << seconds[i] << " s\n";
        }
        // Times are whole milliseconds, so a very short first run can read as 0; the ratio is then
        // 0 rather than a division by zero. With 0.5 s and 5.5 s it is 11 and passes; with 6.5 s
        // it is 13 and gives status 1.
        const double ratio = seconds[0] > 0 ? seconds[1] / seconds[0] : 0;
        out << "ratio " << ratio << " (at most 12)\n";
        return ratio <= 12 ? 0 : 1;
    } catch (const std::exception& e) {
        // Status 2 keeps a run that broke off apart from a measured ratio over the limit.
        QTextStream(stderr) << "upgrade-bench: " << e.what() << "\n";
        return 2;
    }
}
