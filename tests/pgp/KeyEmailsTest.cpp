// The e-mail list of a stored key: the comma text other programs write into the same column, read
// and written the same way, and the address each user ID gives.

#include "pgp/CommaText.h"
#include "pgp/KeyEmails.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Checks comma text in both directions, then the address taken from a user ID. Reading is held
// against a table of texts; writing is checked mainly by reading the result back, so both
// functions must agree on quoting, and two exact strings fix the written form itself. A failing
// row prints the text it worked on.
TEST(CommaTextTest, ReadsTheStoredForms) {
    struct Case {
        QString text;
        QStringList items;
    };
    // A comma leaves an item on both sides, even an empty one, while an empty text gives no item
    // and a pair of quotes gives one empty item. A closing quote ends its item without a comma,
    // and a NUL ends the whole text.
    const std::vector<Case> cases = {
        {"a@x.org,b@y.org", {"a@x.org", "b@y.org"}},
        {"", {}},
        {"  a@x.org , b@y.org  ", {"a@x.org", "b@y.org"}},
        // Blanks end an unquoted item, as in the other programs' reader.
        {"a@x.org b@y.org", {"a@x.org", "b@y.org"}},
        {"\"john smith\"@x.org", {"john smith", "@x.org"}},
        {"\"with \"\"quotes\"\", and a comma\",b", {"with \"quotes\", and a comma", "b"}},
        {"\"unterminated", {"unterminated"}},
        {",a", {"", "a"}},
        {"a,", {"a", ""}},
        {"a,,b", {"a", "", "b"}},
        {"\"\"", {""}},
        {QString("a@x.org") + QChar(0) + ",hidden", {"a@x.org"}},
        {"\ta@x.org\r\n", {"a@x.org"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadCommaText(c.text), c.items) << c.text.toStdString();
}

TEST(CommaTextTest, WritesWhatReadsBack) {
    // A list of one empty item must not be written as an empty text, which reads back as no items.
    // An item with a blank or comma inside survives only when quoted, since both end an unquoted
    // one.
    const std::vector<QStringList> lists = {
        {"a@x.org", "b@y.org"},  {"john smith@x.org", "quote\"d", "comma,in", "tab\there"}, {""}, {"", ""}, {"a", ""},
        {"ünïcode@exämple.org"},
    };
    for (const QStringList& list : lists)
        EXPECT_EQ(ReadCommaText(WriteCommaText(list)), list) << WriteCommaText(list).toStdString();
    EXPECT_EQ(WriteCommaText({"a@x.org", "b@y.org"}), "a@x.org,b@y.org");
    EXPECT_EQ(WriteCommaText({"say \"hi\"@x.org"}), "\"say \"\"hi\"\"@x.org\"");
}

TEST(KeyEmailsTest, TakesTheAddressOfEachUserId) {
    struct Case {
        QString userId;
        QString address;
    };
    // The address keeps its case and its non-ASCII letters. A comma inside a quoted name does not
    // split the user ID, and a group gives its first member only.
    const std::vector<Case> cases = {
        {"Alice Example <alice@example.org>", "alice@example.org"},
        {"alice@example.org", "alice@example.org"},
        {"Alice (work) <Alice.Work@Example.org>", "Alice.Work@Example.org"},
        {"\"Example, Alice\" <alice@example.org>", "alice@example.org"},
        {"Jörg Müller <jörg@müller.example>", "jörg@müller.example"},
        {"Alice Example", ""},
        {"", ""},
        {"<>", ""},
        {"Team: alice@example.org, bob@example.org;", "alice@example.org"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserIdAddress(c.userId), c.address) << c.userId.toStdString();
}

}  // namespace
