// Whether an open may use, must upgrade or refuses a database, by its version and the connected
// user; and that every refusal, the person's "no" and a shortage of space write nothing.

#include "UpgradeTestSupport.h"
#include "db/WriteFaults.h"
#include "shell/LangTexts.h"

#include <climits>

using namespace kivo;
using namespace kivo::test;

namespace {

// OtherUser leaves user 1 in place under another name, while AdministratorWithAnotherId leaves no
// user 1 at all. That difference decides whether a 4.0 database upgrades.
enum class Who { Administrator, OtherUser, AdministratorWithAnotherId };
// The three refusals share one set of checks and differ only in the message expected, so a new
// kind of refusal also needs its text chosen in the switch of the first test.
enum class Outcome { Opens, Upgrades, RefusedNewer, RefusedUnknown, RefusedNeedsAdministrator };

// Prepares a database through a connection of its own. Call it before a WriteCount exists, or the
// preparation is counted as writes of the open.
void exec(const QString& path, const QString& sql) {
    TDB db;
    db.Open(path);
    db.ExecSQLStrings(1, sql, /*inTransaction=*/false, /*noShowError=*/false);
    db.Close();
}

// Taken before and after an open, the two lists show whether a refused open changed any stored
// row.
QStringList stored(const QString& path) {
    TDB db;
    db.Open(path);
    return StoredTables(db);
}

// Counts every write statement and commit of the process while it lives.
struct WriteCount {
    // The counter fails the write whose number it is given. INT_MAX is never reached here, so it
    // only counts.
    TCountingWriteFault counter{INT_MAX};
    // Declared after the counter because it refers to it: members are destroyed in reverse order,
    // so the hook goes before the counter it points to.
    TInstalledWriteFault installed{counter};
    int writes() const { return counter.count(); }
};

}  // namespace

class UpgradeDecisionTest : public UpgradeTestBase {
protected:
    // The database of `version` as `who` finds it.
    QString prepared(int version, Who who) {
        const QString path = oldDatabase(version);
        // Only the name of user 1 changes, so that row keeps its full access. The login SYSDBA
        // then finds row 3, which has FULLACCESS 0.
        if (who == Who::OtherUser) {
            // User 1 is somebody else; the connecting login is an ordinary user.
            exec(path,
                 "update Users set Name='OWNER' where idUser=1;"
                 "insert into Users (IDUSER,NAME,USERMASK,READACCESSMASK,WRITEACCESSMASK,FULLACCESS,EDITCATEGORY,"
                 "EDITCONTFIELD,EDITNOTEICON,USERACTIVE) values (3,'SYSDBA',64,64,64,0,0,0,0,1)");
        } else if (who == Who::AdministratorWithAnotherId) {
            // Before 4.1 the embedded administrator may be another user than 1, with rows of its own.
            exec(path,
                 "update Users set idUser=3 where idUser=1;"
                 "update MailAccounts set idUser=3 where idUser=1;"
                 "update MailFolders set idUser=3 where idUser=1;"
                 "update Messages set idUser=3 where idUser=1;"
                 "update ReminderUserData set idUser=3 where idUser=1;"
                 "update Contacts set idCreator=3,idEditor=3 where idEditor=1");
        }
        return path;
    }
    // Everything in the folder besides the database (a copy or backup of an upgrade).
    QStringList othersBeside(const QString& path) {
        // Expects the database under test to be the only file the test put in the folder. A second
        // one would be reported as a leftover copy.
        QStringList others = files();
        others.removeAll(QFileInfo(path).fileName());
        return others;
    }
};

TEST_F(UpgradeDecisionTest, VersionAndUserDecideWhatTheOpenDoes) {
    struct Case {
        int version;
        Who who;
        Outcome outcome;
    };
    // A version holds one digit in each half of the byte, so 0x72 is 7.2. The two 0x71 rows fix
    // the order of the refusals: an ordinary user is told that an administrator is needed, and
    // only the administrator learns that 7.1 is unknown. For 0x73 the user makes no difference.
    const Case cases[] = {
        {0x73, Who::Administrator, Outcome::RefusedNewer},
        {0x73, Who::OtherUser, Outcome::RefusedNewer},
        {0x72, Who::Administrator, Outcome::Opens},
        {0x72, Who::OtherUser, Outcome::Opens},
        {0x71, Who::Administrator, Outcome::RefusedUnknown},
        {0x71, Who::OtherUser, Outcome::RefusedNeedsAdministrator},
        {0x66, Who::Administrator, Outcome::RefusedUnknown},
        {0x65, Who::Administrator, Outcome::Upgrades},
        {0x65, Who::OtherUser, Outcome::RefusedNeedsAdministrator},
        {0x40, Who::Administrator, Outcome::Upgrades},
        // A user 1 exists, so the administrator's row cannot become user 1.
        {0x40, Who::OtherUser, Outcome::RefusedNeedsAdministrator},
        {0x40, Who::AdministratorWithAnotherId, Outcome::Upgrades},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("version %1, case %2").arg(c.version, 0, 16).arg(n).toStdString());
        const QString path = prepared(c.version, c.who);
        // The message list grows across the cases, so each case looks only at what was added after
        // this count.
        const int messagesBefore = int(ui->messages().size());

        const QStringList rowsBefore = stored(path);
        TDatabase db;
        // Held by pointer so that counting can end right after the open. The number is read first,
        // because reset() destroys the counter.
        auto writes = std::make_unique<WriteCount>();
        const bool opened = open(db, path);
        const int written = writes->writes();
        writes.reset();
        const QStringList shown = ui->messageTexts().mid(messagesBefore);
        switch (c.outcome) {
            case Outcome::Opens:
                EXPECT_TRUE(opened);
                EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
                EXPECT_TRUE(othersBeside(path).isEmpty()) << othersBeside(path).join(' ').toStdString();
                // Holds for OtherUser too, since prepared() renamed user 1 without touching its
                // rights.
                EXPECT_EQ(db.ReadFieldAsInteger("select FullAccess from Users where idUser=1"), 1);
                break;
            case Outcome::Upgrades:
                // Stops the test on failure, as the queries below need an open database.
                ASSERT_TRUE(opened) << shown.join('\n').toStdString();
                EXPECT_EQ(db.ReadFieldAsInteger("select DBVersion from DBParams"), 0x72);
                EXPECT_EQ(db.rights().CurrentUserID, 1);
                EXPECT_TRUE(db.rights().CurrentFullAccess);
                break;
            case Outcome::RefusedNewer:
            case Outcome::RefusedUnknown:
            case Outcome::RefusedNeedsAdministrator: {
                EXPECT_FALSE(opened);
                EXPECT_FALSE(db.Connected());
                // The version is split into its digits for the text: 0x66 gives 6 and 6, shown as
                // "6.6". The newer case has "7" and "3" written out, so another newer version in
                // the table would need this line changed.
                const QString text = c.outcome == Outcome::RefusedNewer
                                         ? GetLangStr(LangText::DatabaseNewer).arg("7.2", path, "7", "3")
                                     : c.outcome == Outcome::RefusedUnknown
                                         ? GetLangStr(LangText::UnknownSchemaVersion)
                                               .arg(path, QString("%1.%2").arg(c.version >> 4).arg(c.version & 0xF))
                                         : GetLangStr(LangText::NeedsUpgrade);
                // Compares the whole list, so a second message fails the case as well as a wrong
                // text.
                EXPECT_EQ(shown, QStringList{text});
                // Nothing was written, and nothing was made beside it.
                EXPECT_EQ(written, 0);
                EXPECT_EQ(stored(path), rowsBefore);
                EXPECT_TRUE(othersBeside(path).isEmpty()) << othersBeside(path).join(' ').toStdString();
                break;
            }
        }
        if (c.who == Who::AdministratorWithAnotherId && opened) {
            // The row and everything that named it became user 1.
            EXPECT_EQ(db.ReadFieldAsInteger("select idUser from Users where Name='SYSDBA'"), 1);
            for (const char* sql :
                 {"select count(*) from MailAccounts where idUser=3", "select count(*) from Messages where idUser=3",
                  "select count(*) from ReminderUserData where idUser=3",
                  "select count(*) from Contacts where idEditor=3 or idCreator=3"})
                EXPECT_EQ(db.ReadFieldAsInteger(sql), 0) << sql;
            // Counts of zero would also result if the rows had been lost. This account shows that
            // its row survived and now belongs to user 1.
            EXPECT_EQ(db.ReadFieldAsInteger("select idUser from MailAccounts where idAccount=121"), 1);
        }
        db.Close();
        QFile::remove(path);
        // An upgrade may leave a backup, which the next case would take for a file of its own
        // making. The list is built once, before the first removal.
        for (const QString& other : othersBeside(path))
            QFile::remove(file(other));
        ++n;
    }
}

TEST_F(UpgradeDecisionTest, TheWindowAsksFirstAndANoWritesNothing) {
    upgrade::upgradeEnvironment().consent = upgrade::TUpgradeConsent::Ask;
    const QString path = oldDatabase(0x58);

    const QStringList rowsBefore = stored(path);
    // The answer has to be set before the open, which asks its question and acts on the reply
    // within the same call.
    ui->answerMessage(MessageResult::No);
    {
        // The block ends the counting and the first TDatabase before the file is read again and
        // before the second open, which is meant to write.
        WriteCount writes;
        TDatabase db;
        EXPECT_FALSE(open(db, path));
        EXPECT_EQ(writes.writes(), 0);
    }
    // first() needs a message to exist, so a wrong count ends the test here.
    ASSERT_EQ(ui->messages().size(), 1);
    const auto& question = ui->messages().first();
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(question.icon, MessageIcon::Question);
    EXPECT_EQ(question.text,
              GetLangStr(LangText::UpgradeNeeded)
                      .arg(path, "5.8", "7.2",
                           GetLangStr(LangText::UpgradeBackupBeside).arg(QFileInfo(path).absolutePath())) +
                  " " + GetLangStr(LangText::UpgradeQuestion));
    EXPECT_EQ(stored(path), rowsBefore);
    EXPECT_TRUE(othersBeside(path).isEmpty());

    // The same file is opened again, which shows that a "no" leaves the database fit for a later
    // upgrade.
    ui->answerMessage(MessageResult::Yes);
    TDatabase db;
    ASSERT_TRUE(open(db, path));
    EXPECT_EQ(db.ReadFieldAsInteger("select DBVersion from DBParams"), 0x72);
}

TEST_F(UpgradeDecisionTest, RefusedConsentSaysWhyAndWritesNothing) {
    upgrade::upgradeEnvironment().consent = upgrade::TUpgradeConsent::Refused;
    upgrade::upgradeEnvironment().refusalHint = "Give the word.";
    const QString path = oldDatabase(0x65);
    const QStringList rowsBefore = stored(path);
    WriteCount writes;
    TDatabase db;
    EXPECT_FALSE(open(db, path));
    EXPECT_EQ(writes.writes(), 0);
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_EQ(ui->messages().first().icon, MessageIcon::Error);
    // The hint from the environment is expected word for word at the end, after a full stop and a
    // space.
    EXPECT_TRUE(ui->messages().first().text.endsWith(". Give the word."));
    EXPECT_EQ(stored(path), rowsBefore);
    EXPECT_TRUE(othersBeside(path).isEmpty());
}

TEST_F(UpgradeDecisionTest, NoUpgradeStartsWithoutRoomOrWithMoreUsersThanBits) {
    struct Case {
        int version;
        const char* change;  // made to the database before it is opened
        int64_t freeBytes;
        int message;
    };
    // The first case offers 1 MiB (1 << 20). The second offers 1 TiB, so space cannot be the
    // reason for its refusal; the shift is done in 64 bits because 1 << 40 does not fit an int.
    // Its loop adds 60 users, with IDs 100 to 159, and SET TERM keeps the semicolons inside the
    // block from ending the statement.
    const Case cases[] = {
        {0x65, "", 1 << 20, LangText::UpgradeNoSpace},
        // 65 active users before 3.2, where each needs a bit of its own.
        {0x31,
         "SET TERM ^ ;\nexecute block as declare i integer = 100; begin while (i < 160) do begin "
         "insert into Users (IDUSER,NAME,FULLACCESS,EDITCATEGORY,EDITCONTFIELD,EDITNOTEICON,USERACTIVE) "
         "values (:i, 'U' || :i, 0, 0, 0, 0, 1); i = i + 1; end end^",
         int64_t(1) << 40, LangText::UpgradeTooManyUsers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const QString path = oldDatabase(c.version);
        if (*c.change)
            exec(path, c.change);
        const QStringList rowsBefore = stored(path);
        // Replaces the measured free space with the figure of the case, whatever folder is asked
        // about.
        upgrade::upgradeEnvironment().freeBytes = [&](const QString&) { return c.freeBytes; };
        const int messagesBefore = int(ui->messages().size());
        WriteCount writes;
        TDatabase db;
        EXPECT_FALSE(open(db, path));
        EXPECT_EQ(writes.writes(), 0);
        const QStringList shown = ui->messageTexts().mid(messagesBefore);
        ASSERT_EQ(shown.size(), 1);
        // Only the text before the first placeholder is compared, so the filled-in values do not
        // matter. The check tells messages apart only while that leading part is not empty and
        // differs between them.
        EXPECT_TRUE(shown.first().startsWith(GetLangStr(c.message).section('%', 0, 0))) << shown.first().toStdString();
        EXPECT_EQ(stored(path), rowsBefore);
        EXPECT_TRUE(othersBeside(path).isEmpty()) << othersBeside(path).join(' ').toStdString();
        QFile::remove(path);
    }
}
