// Thread parameters and templates: the login and the lines as views of the stored texts, the
// default template of a type, IDs another user holds, deletions that last, and errors that never
// show a password.

#include "ItemsDatabase.h"
#include "db/DatabaseError.h"
#include "items/StoredLines.h"
#include "items/TTemplateList.h"
#include "items/TThreadParamList.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

TEST(StoredTextViewTest, LoginsAndLines) {
    const struct {
        QByteArray stored;
        QString login, password;
    } logins[] = {
        {"me|secret", "me", "secret"},
        {"bob", "bob", ""},  // no bar: the login, and no password
        {"", "", ""},
        {"|pw", "", "pw"},
        {"a|b|c", "a", "b|c"},
    };
    for (const auto& l : logins) {
        TThreadParam param;
        param.SetStoredLogin(l.stored);
        EXPECT_EQ(param.Login(), l.login) << l.stored.toStdString();
        EXPECT_EQ(param.Password(), l.password) << l.stored.toStdString();
    }
    TThreadParam param;
    param.SetStoredLogin("bob");
    param.SetPassword("pw");
    EXPECT_EQ(param.StoredLogin(), "bob|pw");
    param.SetLogin("ann");
    EXPECT_EQ(param.StoredLogin(), "ann|pw");

    const struct {
        QString text;
        QStringList lines;
    } texts[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\n\nc", {"a", "b", "", "c"}},
        {"\r\n", {""}},
    };
    for (const auto& t : texts)
        EXPECT_EQ(LinesOfText(t.text), t.lines) << t.text.toStdString();
    EXPECT_EQ(TextOfLines({"a", "b"}), "a\r\nb\r\n");
    EXPECT_EQ(TextOfLines({}), "");
}

class ThreadParamTemplateTest : public ItemsDatabaseTest {};

TEST_P(ThreadParamTemplateTest, MakingATemplateTheDefaultTakesItFromItsTypeOnly) {
    TTemplateList list(db_);
    TTemplate* first = list.AddNew();
    TTemplate* second = list.AddNew();
    TTemplate* filter = list.AddNew();
    EXPECT_EQ(second->Index(), 1);
    filter->SetTemplateType(ttToDosFilter);
    first->SetName("first");
    second->SetName("second");
    filter->SetName("filter");
    first->SetDefault(true);
    filter->SetDefault(true);
    second->SetDefault(true);
    EXPECT_FALSE(first->Default());
    EXPECT_TRUE(second->Default());
    EXPECT_TRUE(filter->Default());
    list.Store(/*InTransaction=*/false);

    TTemplateList loaded(db_);
    loaded.Load(ttToDo);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded[0]->Name(), "first");  // in their order
    EXPECT_FALSE(loaded[0]->Default());
    EXPECT_TRUE(loaded[1]->Default());
    EXPECT_EQ(loaded.FindTemplate(QStringLiteral("second"), /*AllowAdd=*/false), loaded[1]);
    EXPECT_EQ(loaded.FindTemplate(QString(), /*AllowAdd=*/true), nullptr);
    TTemplate* added = loaded.FindTemplate(QStringLiteral("third"), /*AllowAdd=*/true);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name(), "third");
    EXPECT_EQ(loaded.Count(), 3);
}

// Templates and thread parameters are keyed by their ID alone and read through per-user views: a
// row of another user with the same ID is invisible, and the store draws another ID instead of
// failing on it.
TEST_P(ThreadParamTemplateTest, AnIDAnotherUserHoldsIsDrawnAgain) {
    exec("insert into Templates (idTemplate,Name) values(500,'theirs')");
    exec("insert into Threads (idThread,SyncType,Name) values(600,6,'theirs')");
    exec("update Templates set idUser=2 where idTemplate=500");
    exec("update Threads set idUser=2 where idThread=600");

    TTemplateList templates(db_);
    TTemplate* mine = templates.AddNew();
    mine->SetidTemplate(500);
    mine->SetName("mine");
    templates.Store(/*InTransaction=*/false);
    EXPECT_NE(mine->idTemplate(), 500);
    EXPECT_FALSE(mine->Modified());

    TThreadParamList threads(db_);
    TThreadParam* param = threads.AddNew();
    param->SetidThreadParam(600);
    param->SetSyncType(6);
    param->SetName("mine");
    threads.Store(/*InTransaction=*/false);
    EXPECT_NE(param->idThreadParam(), 600);

    EXPECT_EQ(readInt("select count(*) from Templates where idTemplate=500 and Name='theirs' and idUser=2"), 1);
    EXPECT_EQ(readInt("select count(*) from Threads where idThread=600 and Name='theirs' and idUser=2"), 1);
    TTemplateList reread(db_);
    reread.LoadAll();
    ASSERT_EQ(reread.Count(), 1);
    EXPECT_EQ(reread[0]->Name(), "mine");
}

TEST_P(ThreadParamTemplateTest, ADeletionLastsBeyondTheNextTransaction) {
    exec("insert into Threads (idThread,SyncType,Name) values(101,6,'a')");
    exec("insert into Threads (idThread,SyncType,Name) values(102,6,'b')");
    TThreadParamList threads(db_);
    threads.LoadAll();
    ASSERT_EQ(threads.Count(), 2);
    threads.DeleteParam(101, /*InTransaction=*/false);
    threads.DeleteParam(999, /*InTransaction=*/false);  // not in the list: nothing
    // Starting transaction 1 rolls back whatever it holds: the deletion was committed before.
    db_.StartTransaction(1);
    db_.RollbackTransaction(1);
    threads.LoadAll();
    ASSERT_EQ(threads.Count(), 1);
    EXPECT_EQ(threads[0]->idThreadParam(), 102);

    // In the caller's transaction, the caller decides.
    db_.StartTransaction(1);
    threads.DeleteParam(102, /*InTransaction=*/true);
    db_.RollbackTransaction(1);
    threads.Load(102);
    EXPECT_EQ(threads.Count(), 1);
}

TEST_P(ThreadParamTemplateTest, AFailingStoreNamesTheParameterButNeverItsPassword) {
    TThreadParamList threads(db_);
    TThreadParam* param = threads.AddNew();
    param->SetSyncType(6);
    param->SetName(QString(101, 'n'));  // the column holds 100
    param->SetLogin("me");
    param->SetPassword("top-secret");
    try {
        threads.Store(/*InTransaction=*/false);
        FAIL() << "a name longer than its column was stored";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.message().contains(QString::number(param->idThreadParam())));
        EXPECT_FALSE(error.message().contains("top-secret"));
    }
    EXPECT_TRUE(param->Modified());
    EXPECT_FALSE(param->DescribeForError().contains("top-secret"));
    EXPECT_EQ(readInt("select count(*) from Threads"), 0);
}

KIVO_INSTANTIATE_EMBEDDED(ThreadParamTemplateTest);

}  // namespace
