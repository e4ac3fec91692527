// A connection held in a preview: what it writes it reads back, commits and rollbacks of its
// write transactions act as savepoints, nobody else ever sees the writes, and however the preview
// ends (its end, closing the connection, destroying it) nothing of it stays. (A killed process is
// the command-line tests' part: the preview there runs in a process of its own.)

#include "BackendTest.h"
#include "db/DatabaseError.h"
#include "db/OwnTransaction.h"
#include "db/PreviewScope.h"
#include "db/TDB.h"
#include "shell/KivoError.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

class PreviewTransactionTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        name_ = location().newDatabase("p.kivo");
        location().setLogin(db_);
        db_.Open(name_);
        db_.ExecSQLStrings(1, "create table T (ID integer not null primary key, NAME varchar(40), DATA blob);", false,
                           false);
        insert(db_, 1, "kept");
    }
    static void insert(TDB& db, int id, const QString& name, bool inTransaction = false) {
        TOwnTransaction transaction(db, inTransaction);
        StatementHold sql = db.PrepareWriteSQL(1, "insert into T (ID, NAME, DATA) values (:P0, :P1, :P2)");
        sql->SetInteger(0, id);
        sql->SetUTF8String(1, name);
        sql->SetRawBytes(2, name.toUtf8());
        sql->ExecQuery();
        transaction.commit();
    }
    static QString names(TDB& db) {
        QStringList out;
        TSQL* q = db.ExecReadSQL("select NAME from T order by ID");
        TSQLCloser closer(q);
        for (; !q->Eof(); q->Next())
            out << q->AsUTF8String(0);
        return out.join(',');
    }
    // What another connection sees.
    QString namesSeenElsewhere() {
        TDB other;
        location().setLogin(other);
        other.Open(name_);
        const QString seen = names(other);
        other.Close();
        return seen;
    }

    TDB db_;
    QString name_;
};

TEST_P(PreviewTransactionTest, WritesAreReadBackInsideAndRolledBackAtTheEnd) {
    {
        TPreviewScope preview(db_);
        EXPECT_TRUE(db_.InPreview());
        insert(db_, 2, "committed in the preview");
        EXPECT_EQ(names(db_), "kept,committed in the preview") << "a commit releases a savepoint";
        {
            TOwnTransaction open(db_, false);
            insert(db_, 3, "rolled back", /*inTransaction=*/true);
            EXPECT_EQ(names(db_), "kept,committed in the preview,rolled back") << "read inside, before the commit";
        }  // rolled back to its savepoint
        EXPECT_EQ(names(db_), "kept,committed in the preview");
        db_.ExecWriteSQL(1, "update T set NAME='changed' where ID=1", /*inTransaction=*/false);
        db_.ExecSQLStrings(
            1, "insert into T (ID, NAME) values (4, 'script');COMMIT;insert into T (ID, NAME) values (5, 'after');",
            false, false);
        EXPECT_EQ(names(db_), "changed,committed in the preview,script,after");
        EXPECT_EQ(namesSeenElsewhere(), "kept") << "nobody else sees a preview";
    }
    EXPECT_FALSE(db_.InPreview());
    EXPECT_EQ(names(db_), "kept");
    EXPECT_EQ(namesSeenElsewhere(), "kept");
    // Back to ordinary transactions: commits last again.
    insert(db_, 6, "after the preview");
    EXPECT_EQ(namesSeenElsewhere(), "kept,after the preview");
}

TEST_P(PreviewTransactionTest, ClosingOrDestroyingTheConnectionRollsThePreviewBack) {
    db_.StartPreview();
    insert(db_, 2, "never kept");
    db_.Close();
    EXPECT_FALSE(db_.InPreview());
    EXPECT_EQ(namesSeenElsewhere(), "kept");
    {
        TDB doomed;
        location().setLogin(doomed);
        doomed.Open(name_);
        doomed.StartPreview();
        insert(doomed, 3, "never kept either");
    }
    EXPECT_EQ(namesSeenElsewhere(), "kept");
}

TEST_P(PreviewTransactionTest, APreviewStartsOnlyWithNoWriteOpen) {
    {
        TOwnTransaction open(db_, false);
        EXPECT_THROW(db_.StartPreview(), EKivoError);
        EXPECT_TRUE(db_.InTransaction(1)) << "the open transaction is left alone";
    }
    db_.StartTransaction(1);
    EXPECT_THROW(db_.StartPreview(), EKivoError);
    db_.RollbackTransaction(1);
    {
        StatementHold held = db_.PrepareWriteSQL(1, "delete from T");
        EXPECT_THROW(db_.StartPreview(), EKivoError);
    }
    db_.StartPreview();
    EXPECT_THROW(db_.StartPreview(), EKivoError);
    db_.EndPreview();
    db_.EndPreview();  // nothing to end
    EXPECT_EQ(names(db_), "kept");
}

// Nothing a preview runs can end its transaction: statements that would commit, roll back or
// start one are refused, and what came before them is still rolled back at the end.
TEST_P(PreviewTransactionTest, StatementsThatEndATransactionAreRefused) {
    {
        TPreviewScope preview(db_);
        insert(db_, 2, "before the commit");
        for (const char* statement : {"commit", "commit retain", "rollback", "set transaction", "savepoint S1"}) {
            SCOPED_TRACE(statement);
            EXPECT_THROW(db_.ExecWriteSQL(1, statement, /*inTransaction=*/false), EDatabaseError);
        }
        EXPECT_THROW(db_.ExecSQLStrings(1, "insert into T (ID, NAME) values (3, 'x');commit retain;", false, false),
                     EDatabaseError);
        EXPECT_EQ(namesSeenElsewhere(), "kept");
    }
    EXPECT_EQ(names(db_), "kept");
    EXPECT_EQ(namesSeenElsewhere(), "kept");
}

KIVO_INSTANTIATE_BACKENDS(PreviewTransactionTest);

}  // namespace
