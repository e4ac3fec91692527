// Terminal prompts: environment variables answer once, then the terminal, then nothing.

#include "cli/TerminalStatusView.h"
#include "cli/TerminalUserInterface.h"
#include "db/SessionState.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <cstdio>

using namespace kivo;
using namespace kivo::cli;

namespace {

// A terminal that answers from a list and records the prompts and whether echo was off.
struct FakeTerminal {
    // Looked up at each call, so a test can take the terminal away or bring it back after the user
    // interface was built.
    bool present = true;
    QStringList answers;
    QStringList prompts;
    // Filled together with prompts, so secret[i] belongs to prompts[i], even for a read that then
    // fails.
    QList<bool> secret;

    // The functions capture this, so the fake must outlive the interface that uses them. In the
    // fixture it does: fake is a member and each ui is local to a test.
    TerminalUserInterface::Terminal terminal() {
        TerminalUserInterface::Terminal t;
        t.available = [this] { return present; };
        t.readLine = [this](const QString& prompt, bool isSecret, QString& line) {
            prompts << prompt;
            secret << isSecret;
            // An empty list acts like the end of input: the read fails and line stays as it was.
            if (answers.isEmpty())
                return false;
            line = answers.takeFirst();
            return true;
        };
        return t;
    }
};

class TerminalUserInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment belongs to the whole process, so a value left by an earlier test would
        // answer in place of the terminal. TearDown clears the same names.
        for (const char* name : {"KT_LOGIN", "KT_PASSWORD", "KT_DATA"})
            qunsetenv(name);
    }
    void TearDown() override { SetUp(); }
    PromptVariables vars{"KT_LOGIN", "KT_PASSWORD", "KT_DATA"};
    FakeTerminal fake;
};

TEST(PromptVariablesTest, NamesCarryTheSideSuffix) {
    const PromptVariables one = PromptVariables::withSuffix("1");
    EXPECT_EQ(one.login, "KIVOSYNC_LOGIN1");
    EXPECT_EQ(one.password, "KIVOSYNC_PASSWORD1");
    EXPECT_EQ(one.dataPassword, "KIVOSYNC_DATA_PASSWORD1");
    // An empty suffix gives the plain names, for commands with just one database.
    EXPECT_EQ(PromptVariables::withSuffix("").dataPassword, "KIVOSYNC_DATA_PASSWORD");
}

TEST_F(TerminalUserInterfaceTest, DataPasswordVariableAnswersOnceThenTheTerminal) {
    qputenv("KT_DATA", "from env");
    fake.answers << "typed";
    TerminalUserInterface ui(vars, fake.terminal());
    QString password = "prefilled";
    ASSERT_TRUE(ui.inputPassword(password, "x.kivo"));
    EXPECT_EQ(password, "from env");
    // No prompt was recorded, so the variable answered without the terminal being used.
    EXPECT_TRUE(fake.prompts.isEmpty());
    ASSERT_TRUE(ui.inputPassword(password, "x.kivo"));
    EXPECT_EQ(password, "typed");
    ASSERT_EQ(fake.secret.size(), 1);
    EXPECT_TRUE(fake.secret.front());  // read without echo
    EXPECT_TRUE(fake.prompts.front().contains("x.kivo"));
}

TEST_F(TerminalUserInterfaceTest, NoVariableAndNoTerminalCancels) {
    fake.present = false;
    TerminalUserInterface ui(vars, fake.terminal());
    QString password = "kept";
    EXPECT_FALSE(ui.inputPassword(password, "x.kivo"));
    // A cancelled prompt must leave the caller's values as they were, here the password and below
    // the login.
    EXPECT_EQ(password, "kept");
    QString login = "anna";
    QString serverPassword;
    bool remember = true;
    EXPECT_FALSE(ui.inputLogin("", "Login data", login, serverPassword, remember));
    EXPECT_EQ(login, "anna");
    EXPECT_TRUE(fake.prompts.isEmpty());
}

TEST_F(TerminalUserInterfaceTest, LoginFromVariablesOrTyped) {
    qputenv("KT_LOGIN", "bob");
    qputenv("KT_PASSWORD", "pw");
    TerminalUserInterface ui(vars, fake.terminal());
    QString login = "anna";
    QString password;
    bool remember = true;
    ASSERT_TRUE(ui.inputLogin("", "Login data", login, password, remember));
    // The variable wins over the login the caller had filled in.
    EXPECT_EQ(login, "bob");
    EXPECT_EQ(password, "pw");
    EXPECT_FALSE(remember);  // nothing is remembered from the command line

    // Asked again (the first answer was refused): the terminal, login with echo and the prefilled
    // login kept on an empty line, password without echo.
    fake.answers << ""
                 << "secret";
    ASSERT_TRUE(ui.inputLogin("", "Login data", login, password, remember));
    EXPECT_EQ(login, "bob");
    EXPECT_EQ(password, "secret");
    // Both prompts come from the second call; the first one was answered by the variables.
    ASSERT_EQ(fake.secret.size(), 2);
    EXPECT_FALSE(fake.secret[0]);
    EXPECT_TRUE(fake.secret[1]);
}

TEST_F(TerminalUserInterfaceTest, FillLoginStateUsesTheVariablesUp) {
    qputenv("KT_LOGIN", "carol");
    qputenv("KT_DATA", "d");
    fake.present = false;
    TerminalUserInterface ui(vars, fake.terminal());
    TLoginState state;
    state.DBPassword = "untouched";
    ui.fillLoginState(state);
    EXPECT_EQ(state.DBLogin, "carol");
    // KT_PASSWORD is not set, and a variable that is missing leaves its field alone.
    EXPECT_EQ(state.DBPassword, "untouched");
    EXPECT_EQ(state.DBDataPassword, "d");
    // The offered data password was wrong: no second answer from the same variable.
    QString password;
    EXPECT_FALSE(ui.inputPassword(password, "x.kivo"));

    // Another side's variables answer again.
    qputenv("KT_DATA2", "e");
    ui.setVariables(PromptVariables{"KT_LOGIN2", "KT_PASSWORD2", "KT_DATA2"});
    EXPECT_TRUE(ui.inputPassword(password, "y.kivo"));
    EXPECT_EQ(password, "e");
    // SetUp and TearDown do not know this name, so it is removed by hand.
    qunsetenv("KT_DATA2");
}

TEST_F(TerminalUserInterfaceTest, QuestionsAnswerNoWithoutATerminal) {
    fake.present = false;
    TerminalUserInterface ui(vars, fake.terminal());
    // With nobody to ask, a question gets the answer that does nothing, Cancel or No. A message
    // with just an Ok button still returns Ok.
    EXPECT_EQ(ui.showMessage("Warning", "Retry?", MessageIcon::Warning, MessageButtons::OkCancel),
              MessageResult::Cancel);
    EXPECT_EQ(ui.showMessage("Warning", "Delete?", MessageIcon::Question, MessageButtons::YesNo), MessageResult::No);
    EXPECT_EQ(ui.showMessage("Error", "Failed", MessageIcon::Error, MessageButtons::Ok), MessageResult::Ok);
    fake.present = true;
    fake.answers << "ok"
                 << "y";
    EXPECT_EQ(ui.showMessage("Warning", "Retry?", MessageIcon::Warning, MessageButtons::OkCancel), MessageResult::Ok);
    EXPECT_EQ(ui.showMessage("Warning", "Delete?", MessageIcon::Question, MessageButtons::YesNo), MessageResult::Yes);
}

TEST(TerminalStatusViewTest, LineShowsTextAndShareDone) {
    TStatus s;
    s.Title = "Sync";
    s.Text = "Contacts";
    // No progress count is set yet, so the line has no percentage.
    EXPECT_EQ(TerminalStatusView::formatLine(s), "Sync: Contacts");
    s.ProgressCount = 4;
    s.ProgressStep = 2;
    s.Pos = 1;
    s.Max = 2;
    // ProgressStep counts from 1, so step 2 means one step is complete. 1.5 / 4 is 0.375, which is
    // rounded up to 38 and not cut to 37.
    EXPECT_EQ(TerminalStatusView::percentDone(s), 38);  // (1 + 1/2) / 4
    EXPECT_EQ(TerminalStatusView::formatLine(s), "Sync: Contacts [ 38%]");
    s.Max = 0;  // a step of unknown size counts as not started
    // (1 + 0) / 4 is 25 percent; the zero maximum must not be used as a divisor.
    EXPECT_EQ(TerminalStatusView::percentDone(s), 25);
}

TEST(TerminalStatusViewTest, WritesNothingWhenNotATerminal) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        TerminalStatusView quiet(file, false);
        TStatus s;
        s.Text = "Working";
        quiet.statusShown(s, true);
        quiet.statusChanged(s);
        quiet.statusHidden();
    }
    // The write position serves as a byte count. Since the quiet view leaves it at 0, anything
    // above 0 at the end was written by the second view.
    EXPECT_EQ(std::ftell(file), 0);
    {
        TerminalStatusView loud(file, true);
        TStatus s;
        s.Text = "Working";
        loud.statusShown(s, false);
        loud.statusHidden();
    }
    EXPECT_GT(std::ftell(file), 0);
    std::fclose(file);
}

}  // namespace
