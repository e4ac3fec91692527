// kivosync-cli synchronising contacts under different locales: a date value of a user field that
// only one database has arrives in the other with the same day, whatever the machine's language
// and date format.

#include "CliProcess.h"
#include "db/ConnectedUser.h"
#include "db/TDB.h"
#include "items/ItemTime.h"
#include "items/TContact.h"
#include "items/TContactField.h"
#include "items/TContactList.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// A birthday is a built-in contact field, so both databases know it under this same ID and the
// test needs no lookup for it.
constexpr int32_t kBirthday = 19;

using ContactSyncCommandTest = TwoLocalDatabasesTest;

// Gives the text in which the test stores and expects a date: the day count with no decimals.
// QString::number and Qt::ISODate ignore the locale, so the expected text can't change with the
// machine's settings.
QString dayText(const char* iso) {
    return QString::number(DateToDayCount(QDate::fromString(QString::fromLatin1(iso), Qt::ISODate)), 'f', 0);
}

}  // namespace

TEST_F(ContactSyncCommandTest, DatesArriveAsTheSameDayUnderEveryLocale) {
    struct Case {
        const char* locale;
        const char* pair;
    };
    // The locale goes only to the program. The short pair name goes into the file names, so the
    // second round starts from fresh databases rather than from the pair already synchronised.
    for (const Case& c : {Case{"de_DE.UTF-8", "de"}, Case{"en_US.UTF-8", "us"}}) {
        SCOPED_TRACE(c.locale);
        const QString first = folder.file(QStringLiteral("first-%1.kivo").arg(c.pair));
        const QString second = folder.file(QStringLiteral("second-%1.kivo").arg(c.pair));
        NewLocalDatabase(first);
        NewLocalDatabase(second);
        {
            TDB db;
            db.Open(second);
            const TUserRights rights = ReadConnectedUserRights(db);
            TContactList contacts(db, rights, /*Group=*/false);
            // AddField gives an index into the field list, negative when it fails. Values are
            // stored under the field's ID, which is why the index is turned into idField() below.
            const int index = contacts.Fields().AddField("Wedding day", ftDate);
            ASSERT_GE(index, 0);
            TContact* eve = contacts.AddNew();
            eve->SetFieldByID(kContactFirstNameField, "Eve");
            eve->SetStoredField(contacts.Fields().Get(index)->idField(), dayText("2001-09-08"));
            eve->SetStoredField(kBirthday, dayText("1976-12-31"));
            contacts.Store(/*InTransaction=*/false);
            db.Close();
        }
        QProcessEnvironment env = cliEnvironment();
        env.insert("LANG", c.locale);
        // LC_ALL overrides LANG and the single LC_ settings, so a value inherited from the machine
        // can't decide the date format.
        env.insert("LC_ALL", c.locale);
        const CliRun run = runCli({"sync", first, second}, env);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

        TDB db;
        db.Open(first);
        const TUserRights rights = ReadConnectedUserRights(db);
        TContactList contacts(db, rights, /*Group=*/false);
        contacts.LoadAll();
        // Looked up by name and type, because the run creates the definition in this database and
        // the ID it gets here need not be the one used in the second.
        const int index = contacts.Fields().IndexOfField("Wedding day", ftDate, /*EnabledOnly=*/true);
        ASSERT_GE(index, 0) << "the definition was not created";
        const int32_t id = contacts.Fields().Get(index)->idField();
        EXPECT_GE(id, kFirstUserFieldID);
        const TContact* eve = static_cast<const TContact*>(contacts.FindItem(QStringLiteral("Eve")));
        ASSERT_TRUE(eve);
        EXPECT_EQ(eve->StoredField(id), dayText("2001-09-08"));
        // The built-in date makes the same journey as the user field, so a failure of just one of
        // the two shows which path changed the day.
        EXPECT_EQ(eve->StoredField(kBirthday), dayText("1976-12-31"));
        db.Close();
    }
}
