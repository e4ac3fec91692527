// The grant list and the statements made from it for one login.

#include "db/GrantScript.h"
#include "shell/KivoError.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

using namespace kivo;

TEST(GrantScriptTest, ListsTheRightsOfTheSchema) {
    const QStringList& lines = GrantScript();
    // The counts are exact, so adding or removing a procedure or full view grant has to be matched
    // here.
    EXPECT_EQ(lines.filter(QRegularExpression("^EXECUTE ON PROCEDURE ")).size(), 12);
    EXPECT_EQ(lines.filter(QRegularExpression("^SELECT ON \\w+FULLVIEW$")).size(), 16);  // 15 full views + attachments
    for (const char* line :
         {"ALL ON ASSIGNEES", "ALL ON LINKS", "ALL ON CONTACTEDITVIEW", "ALL ON FIELDEDITVIEW", "ALL ON SYNCINFOVIEW",
          "ALL ON PARAM2VIEW", "SELECT ON DBPARAMS", "SELECT ON USERVIEW", "EXECUTE ON PROCEDURE EDITCHECK"})
        EXPECT_TRUE(lines.contains(line)) << line;
    // No table of items is handed out: the views and triggers guard them.
    for (const char* table : {"CONTACTS", "NOTES", "TASKS", "USERS", "ATTACHMENTS", "SYNCINFO"})
        EXPECT_FALSE(lines.contains(QString("ALL ON %1").arg(table))) << table;
    // removeDuplicates returns how many entries it removed, so 0 means that no right is listed
    // twice. It changes the list, hence the copy.
    QStringList unique = lines;
    EXPECT_EQ(unique.removeDuplicates(), 0);
}

TEST(GrantScriptTest, QuotesTheLoginAsOneIdentifier) {
    // Each inner quote is doubled and the whole name is then wrapped in quotes: two quotes become
    // four, plus the outer pair makes six. In the third case the doubling keeps the text after the
    // quote inside the identifier, so it cannot end the name and start another grantee.
    struct Case {
        QString login, quoted;
    } cases[] = {
        {"ALICE", "\"ALICE\""},   {"O\"HARA", "\"O\"\"HARA\""}, {"X\" TO PUBLIC; --", "\"X\"\" TO PUBLIC; --\""},
        {"\"\"", "\"\"\"\"\"\""}, {"Zoë", "\"Zoë\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteLoginIdentifier(c.login), c.quoted) << c.login.toStdString();
}

TEST(GrantScriptTest, RefusesEmptyNamesAndControlCharacters) {
    // A name of blanks counts as empty. The control characters cover both ends of the range: 0,
    // tab and newline below the blank, and 127 above the printable ASCII characters.
    for (const QString& login : {QString(), QString("  "), QString("A\nB"), QString("A\tB"), QString("A") + QChar(0),
                                 QString("A") + QChar(127)})
        EXPECT_THROW(GrantStatements(login, false, false, false), EKivoError) << login.toStdString();
}

TEST(GrantScriptTest, MakesOneStatementPerLineAndOnePerEditRight) {
    const QStringList plain = GrantStatements("O\"HARA", false, false, false);
    // An assert, because the lines below rely on the statements matching the list one to one.
    ASSERT_EQ(plain.size(), GrantScript().size());
    EXPECT_EQ(plain.first(), "GRANT " + GrantScript().first() + " TO \"O\"\"HARA\"");
    for (const QString& statement : plain)
        EXPECT_TRUE(statement.endsWith(" TO \"O\"\"HARA\"")) << statement.toStdString();

    // Each flag is set alone first, so that a mix-up between two flags shows; the last case sets
    // all three and fixes their order.
    struct Case {
        bool category, contField, noteIcon;
        QStringList extra;
    } cases[] = {
        {true, false, false, {"GRANT ALL ON CATEGORIES TO \"BOB\""}},
        {false, true, false, {"GRANT ALL ON CONTACTFIELDS TO \"BOB\""}},
        {false, false, true, {"GRANT ALL ON NOTEICONS TO \"BOB\""}},
        {true,
         true,
         true,
         {"GRANT ALL ON CATEGORIES TO \"BOB\"", "GRANT ALL ON CONTACTFIELDS TO \"BOB\"",
          "GRANT ALL ON NOTEICONS TO \"BOB\""}},
    };
    for (const Case& c : cases) {
        const QStringList statements = GrantStatements("BOB", c.category, c.contField, c.noteIcon);
        // Skipping as many statements as the list has lines leaves just the extra ones, so they
        // have to come after the common grants.
        EXPECT_EQ(statements.mid(GrantScript().size()), c.extra);
    }
}

TEST(GrantScriptTest, NeverGrantsLinksToPublic) {
    // Both spellings count as PUBLIC, and exactly one statement is dropped for it.
    for (const QString& login : {QString("PUBLIC"), QString("public")}) {
        const QStringList statements = GrantStatements(login, false, false, false);
        EXPECT_EQ(statements.size(), GrantScript().size() - 1);
        // The blank after LINKS ends the table name, so a longer name starting with LINKS would
        // not match.
        EXPECT_TRUE(statements.filter("ON LINKS ").isEmpty()) << login.toStdString();
    }
    // A login that merely starts with PUBLIC keeps the grant: the whole name decides, not a
    // prefix.
    EXPECT_EQ(GrantStatements("PUBLICIST", false, false, false).filter("ON LINKS ").size(), 1);
}
