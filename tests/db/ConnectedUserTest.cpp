// Reading the connected user and its rights, the routine the open sequence and the tests share.

#include "BackendTest.h"
#include "db/ConnectedUser.h"
#include "shell/KivoError.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Changes the row of user 1 with plain SQL and checks what the reading functions make of it. The
// fixture opens a new database for each test, so changes never reach the next one. ReadUserRights
// takes a user number and may return nothing, ReadConnectedUser reports through Found and Active,
// and ReadConnectedUserRights throws when there is no user.
class ConnectedUserTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip or fatal failure in the base SetUp ends just that function, so it has to be
        // checked before the location is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        location().setLogin(db_);
        db_.Open(location().newDatabase("user.kivo"));
    }
    void exec(const QString& sql) { db_.ExecWriteSQL(1, sql, false); }
    TDB db_;
};

}  // namespace

TEST_P(ConnectedUserTest, FlagsGiveTheRightsTheirRulesSay) {
    // NULL counts as "not 1" everywhere.
    const struct Case {
        const char* flags;  // FullAccess,EditCategory,EditContField,EditNoteIcon
        // The last three are negated rights. "1,0,0,0" sets noEditCategory alone, and a 2 counts
        // as not set.
        bool fullAccess, noEditCategory, noEditContField, noEditNoteIcon;
    } cases[] = {
        {"1,1,1,1", true, false, false, false}, {"0,0,0,0", false, true, true, true},
        {"1,0,0,0", true, true, false, false},  // full access edits fields and icons, not categories
        {"0,1,1,0", false, false, false, true}, {"null,null,null,null", false, true, true, true},
        {"2,2,2,2", false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const QStringList v = QString(c.flags).split(',');
        exec(QString("update Users set WriteAccessMask=6,FullAccess=%1,EditCategory=%2,EditContField=%3,"
                     "EditNoteIcon=%4 where idUser=1")
                 .arg(v[0], v[1], v[2], v[3]));
        const std::optional<TUserRights> rights = ReadUserRights(db_, 1);
        ASSERT_TRUE(rights.has_value());
        EXPECT_EQ(rights->CurrentUserID, 1);
        EXPECT_EQ(rights->CurrentWriteAccessMask, 6);
        EXPECT_EQ(rights->CurrentFullAccess, c.fullAccess);
        EXPECT_EQ(rights->NoEditCategory, c.noEditCategory);
        EXPECT_EQ(rights->NoEditContField, c.noEditContField);
        EXPECT_EQ(rights->NoEditNoteIcon, c.noEditNoteIcon);
        // The connected user is user 1, so both ways of reading must agree.
        EXPECT_EQ(ReadConnectedUserRights(db_).NoEditCategory, c.noEditCategory);
    }
}

TEST_P(ConnectedUserTest, ALoginWithoutItsRowHasNoRights) {
    EXPECT_TRUE(ReadConnectedUser(db_).Found);
    exec("update Users set UserActive=0 where idUser=1");
    EXPECT_FALSE(ReadConnectedUser(db_).Active);
    // The row is found by login name, so renaming it is enough to lose the user although number 1
    // still exists.
    exec("update Users set Name='SOMEONE ELSE' where idUser=1");
    const TConnectedUser user = ReadConnectedUser(db_);
    EXPECT_FALSE(user.Found);
    EXPECT_EQ(user.idUser, 0);
    EXPECT_FALSE(ReadUserRights(db_, 1).has_value());
    EXPECT_THROW(ReadConnectedUserRights(db_), EKivoError);
}

// TEST_P tests run only for an instantiated suite.
KIVO_INSTANTIATE_EMBEDDED(ConnectedUserTest);
