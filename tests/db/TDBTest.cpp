// The database access layer against real Firebird, embedded and on the loopback server.

#include "BackendTest.h"
#include "db/DatabaseError.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/WriteFaults.h"

#include <gtest/gtest.h>
#include <QFile>
#include <optional>

using namespace kivo;
using namespace kivo::test;

// Drives TDB through bound writes, pooled reads, scripts, batches, transactions and failing opens,
// and checks the outcome by reading the data back. A fixture derived from BackendTest opens db_ on
// a new database with an empty table T, so each test starts with its own connection and no rows.
// Writes name transaction 1 or 2, and the flag after the SQL says whether the caller has already
// started it; with false the helper starts and commits its own. Tests that need a connection not
// yet opened, or a refused one, use a separate fixture or plain tests.
class TDBTest : public BackendTest {
protected:
    // gtest goes on in this method after a skip or fatal failure inside the base SetUp, which ends
    // only the base call, so the state has to be asked for before location() is used. The login is
    // set before Open, and the table is committed here, so a test can roll back its own writes
    // without losing T.
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A table of its own in a copy of the template: cheaper than creating an empty database.
        name_ = location().newDatabase("t.kivo");
        location().setLogin(db_);
        db_.Open(name_);
        db_.ExecSQLStrings(1,
                           "create table T (ID bigint not null primary key, NAME varchar(40), "
                           "DATA blob sub_type 0, MEMO blob sub_type 1, STAMP timestamp);",
                           false, false);
    }
    // No test calls this while a write transaction is open, so the number is that of committed
    // rows. Keep it so, or a count could depend on what the reading side sees of unfinished work.
    int countRows() { return db_.ReadFieldAsInteger("select count(*) from T"); }

    TDB db_;
    QString name_;
};

// Values cross the network in the server's encoding (blobs in pieces): both backends.
class TDBValueTest : public TDBTest {};

TEST_P(TDBValueTest, BlobsKeepEveryByte) {
    // The pattern runs 00 FF 02 00 FF 05 and so on, so zero bytes occur all through it and code
    // that stops at a terminator would cut it short. 70000 bytes are also more than the 65535 that
    // fit in one Firebird blob segment, so the value has to travel in several.
    QByteArray binary;
    for (int i = 0; i < 70000; ++i)
        binary.append(char(i % 3 == 0 ? 0x00 : i % 3 == 1 ? 0xFF : i % 256));
    StatementHold insert = db_.PrepareWriteSQL(1, "insert into T (ID, DATA, MEMO) values (:P0, :P1, :P2)");
    db_.StartTransaction(1);
    insert->SetInt64(0, 1);
    insert->SetRawBytes(1, binary);
    // The CR LF pair and the three-byte euro sign show that a text blob gets neither line-end
    // conversion nor a lossy character set.
    insert->SetUTF8String(2, QString::fromUtf8("Grüße\r\n€"));
    insert->ExecQuery();
    db_.CommitTransaction(1);

    TSQL* read = db_.PrepareReadSQL("select DATA, MEMO from T where ID=:P0");
    TSQLCloser closer(read);
    read->SetInt64(0, 1);
    read->ExecQuery();
    // ExecQuery already stands on the first row; Next is needed only for the second and later
    // ones.
    ASSERT_FALSE(read->Eof());
    EXPECT_EQ(read->AsRawBytes(0), binary);
    EXPECT_EQ(read->AsUTF8String(1), QString::fromUtf8("Grüße\r\n€"));
}

TEST_P(TDBValueTest, TextFormsKeepTheirBytes) {
    StatementHold insert = db_.PrepareWriteSQL(1, "insert into T (ID, NAME) values (:P0, :P1)");
    db_.StartTransaction(1);
    insert->SetInt64(0, 1);
    // SetString sends one byte per character here and SetUTF8String sends UTF-8, so the same text
    // is stored as 6 bytes in row 1 and 9 in row 2. A reader must use the form that matches the
    // writer, since the column does not record which one was used.
    insert->SetString(1, QString::fromUtf8("Café €"));  // Windows-1252: 43 61 66 E9 20 80
    insert->ExecQuery();
    insert->SetInt64(0, 2);
    insert->SetUTF8String(1, QString::fromUtf8("Café €"));
    insert->ExecQuery();
    insert->SetInt64(0, 3);
    insert->SetNull(1);
    insert->ExecQuery();
    db_.CommitTransaction(1);

    TSQL* read = db_.ExecReadSQL("select NAME from T order by ID");
    TSQLCloser closer(read);
    // The raw bytes are compared as well as the text: a setter and getter wrong in the same way
    // would still agree with each other.
    EXPECT_EQ(read->AsRawBytes(0), QByteArray("Caf\xE9 \x80"));
    EXPECT_EQ(read->AsString(0), QString::fromUtf8("Café €"));
    read->Next();
    EXPECT_EQ(read->AsRawBytes(0), QString::fromUtf8("Café €").toUtf8());
    EXPECT_EQ(read->AsUTF8String(0), QString::fromUtf8("Café €"));
    read->Next();
    // IsNull is what identifies the null, because AsString gives an empty text for it, as it may
    // for a stored empty text.
    EXPECT_TRUE(read->IsNull(0));
    EXPECT_EQ(read->AsString(0), QString());
    read->Next();
    EXPECT_TRUE(read->Eof());
}

// One prepared statement executed again and again with values of other forms and lengths (a
// longer and a shorter text, null, a number or a text for the same marker, an empty text): each
// row holds what was bound for it, however the previous execution sent its values.
TEST_P(TDBValueTest, EachExecutionSendsItsOwnValues) {
    db_.ExecSQLStrings(1, "create table U (ID bigint not null primary key, NAME varchar(40), N integer);", false,
                       false);
    StatementHold insert = db_.PrepareWriteSQL(1, "insert into U (ID, NAME, N) values (:P0, :P1, :P2)");
    struct Row {
        int id;
        std::optional<QString> name;  // nothing: null
        std::optional<QString> numberAsText;
        std::optional<int> number;
    };
    // The order matters, as each row follows one of another shape: 40 characters, the full column
    // width, come right after one character, and row 4 sends nulls between real values. Row 5
    // holds a present but empty name, which must be stored as empty text and not as null.
    // "-2147483648" is the lowest value of a 32-bit integer, sent as text.
    const Row rows[] = {
        {1, QStringLiteral("a"), std::nullopt, 5},
        {2, QString(40, QLatin1Char('x')), QStringLiteral("12345"), std::nullopt},
        {3, QStringLiteral("bc"), QStringLiteral("7"), std::nullopt},
        {4, std::nullopt, std::nullopt, std::nullopt},
        {5, QString(), std::nullopt, -3},
        {6, QStringLiteral("long enough to need more room"), QStringLiteral("-2147483648"), std::nullopt},
        {7, QStringLiteral("z"), std::nullopt, 9},
    };
    db_.StartTransaction(1);
    for (const Row& row : rows) {
        insert->SetInt64(0, row.id);
        // Each pass binds all three markers, with SetNull where there is no value, so nothing from
        // the previous row is relied on. No row has both forms of the number.
        if (row.name)
            insert->SetUTF8String(1, *row.name);
        else
            insert->SetNull(1);
        if (row.numberAsText)
            insert->SetString(2, *row.numberAsText);
        else if (row.number)
            insert->SetInteger(2, *row.number);
        else
            insert->SetNull(2);
        insert->ExecQuery();
    }
    db_.CommitTransaction(1);

    TSQL* read = db_.ExecReadSQL("select ID, NAME, N from U order by ID");
    TSQLCloser closer(read);
    for (const Row& row : rows) {
        ASSERT_FALSE(read->Eof()) << row.id;
        EXPECT_EQ(read->AsInteger(0), row.id);
        EXPECT_EQ(read->IsNull(1), !row.name.has_value()) << row.id;
        EXPECT_EQ(read->AsUTF8String(1), row.name.value_or(QString())) << row.id;
        // The text form is chosen first, as in the binding above, so "12345" is expected back as
        // the integer 12345.
        const std::optional<int> number = row.numberAsText ? std::optional<int>(row.numberAsText->toInt()) : row.number;
        EXPECT_EQ(read->IsNull(2), !number.has_value()) << row.id;
        // A null integer reads as 0, as in row 4, hence the separate null check before it.
        EXPECT_EQ(read->AsInteger(2), number.value_or(0)) << row.id;
        read->Next();
    }
    EXPECT_TRUE(read->Eof());
}

TEST_P(TDBValueTest, DateTimesRoundTripAsDayCounts) {
    // Day 0 is 30 December 1899, so 45000.75 is 15 March 2023 at 18:00 and 1.5 is noon on 31
    // December 1899. The index in this array is also the row's ID.
    const double values[] = {0.0, 45000.75, -693593.0 /* 1 January of year 1 */, 1.5, -1.25};
    StatementHold insert = db_.PrepareWriteSQL(1, "insert into T (ID, STAMP) values (:P0, :P1)");
    db_.StartTransaction(1);
    for (int i = 0; i < 5; ++i) {
        insert->SetInt64(0, i);
        insert->SetDateTime(1, values[i]);
        insert->ExecQuery();
    }
    db_.CommitTransaction(1);
    // The tolerance of 1e-8 day is about 0.86 ms, wider than the 0.1 ms steps in which Firebird
    // stores a timestamp.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(db_.ReadFieldAsDateTime("select STAMP from T where ID=:P0", i), values[i], 1e-8) << i;
    // The round trip alone would pass if writing and reading were shifted alike. Letting the
    // server print row 2 ties the day count to a real date.
    EXPECT_EQ(db_.ReadFieldAsString("select cast(STAMP as varchar(30)) from T where ID=2"), "0001-01-01 00:00:00.0000");
}

TEST_P(TDBTest, SingleValueReadersTellNoRowApart) {
    // T is empty here. Without a parameter a missing row reads as 0 or an empty text, the same as
    // a stored 0 would.
    EXPECT_EQ(db_.ReadFieldAsInteger("select ID from T"), 0);
    EXPECT_EQ(db_.ReadFieldAsInt64("select ID from T"), 0);
    EXPECT_EQ(db_.ReadFieldAsString("select NAME from T"), QString());
    EXPECT_EQ(db_.ReadFieldAsDateTime("select STAMP from T"), 0.0);
    // With an ID parameter the integer readers answer -1 for a missing row, so 0 can be told from
    // "not there" but a stored -1 cannot. The date reader returns 0.0 in both forms.
    EXPECT_EQ(db_.ReadFieldAsInteger("select ID from T where ID=:P0", 5), -1);
    EXPECT_EQ(db_.ReadFieldAsInt64("select ID from T where ID=:P0", 5), -1);
    EXPECT_EQ(db_.ReadFieldAsDateTime("select STAMP from T where ID=:P0", 5), 0.0);

    db_.ExecWriteSQL(1, "insert into T (ID, NAME) values (7, 'seven')", false);
    EXPECT_EQ(db_.ReadFieldAsInteger("select ID from T where ID=:P0", 7), 7);
    EXPECT_EQ(db_.ReadFieldAsInt64("select ID from T"), 7);
    EXPECT_EQ(db_.ReadFieldAsString("select NAME from T"), "seven");
}

TEST_P(TDBTest, ReadPoolNeverTakesOverAnOpenStatement) {
    // Six rows are needed because the fifth cursor starts at ID 5 and is then moved on to 6.
    for (int i = 1; i <= 6; ++i)
        db_.ExecWriteSQL(1, QString("insert into T (ID) values (%1)").arg(i), false);
    const QString text = "select ID from T where ID >= :P0 order by ID";

    // The same text twice while the first is open gives a second statement.
    TSQL* first = db_.PrepareReadSQL(text);
    first->SetInt64(0, 1);
    first->ExecQuery();
    TSQL* second = db_.PrepareReadSQL(text);
    EXPECT_NE(first, second);
    second->SetInt64(0, 2);
    second->ExecQuery();

    // Five open at once: the pool grows and every cursor keeps its place.
    TSQL* third = db_.ExecReadSQL("select ID from T where ID >= 3 order by ID");
    TSQL* fourth = db_.ExecReadSQL("select ID from T where ID >= 4 order by ID");
    TSQL* fifth = db_.ExecReadSQL("select ID from T where ID >= 5 order by ID");
    // The exact count holds because this connection has run no other read before; an extra
    // ReadField call or countRows above could change it.
    EXPECT_EQ(db_.ReadPoolSize(), 5);
    TSQL* open[] = {first, second, third, fourth, fifth};
    // The cursors are read only after all five are open, so one that had been taken over would
    // show a wrong ID or be closed. Each is closed at the end of its turn, which frees it for the
    // reuse checked below.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(open[i]->Open());
        EXPECT_EQ(open[i]->AsInteger(0), i + 1);
        open[i]->Next();
        EXPECT_EQ(open[i]->AsInteger(0), i + 2);
        open[i]->Close();
    }
    // Closed statements with the same text (surrounding white space aside) are reused.
    for (const QString& same : {text, " " + text + "\n"}) {
        TSQL* again = db_.PrepareReadSQL(same);
        // Either of the two statements with this text will do; which one the pool picks is not
        // fixed.
        EXPECT_TRUE(again == first || again == second);
    }
    EXPECT_EQ(db_.ReadPoolSize(), 5);
}

TEST_P(TDBTest, ScriptsHonourTerminatorsCommitsAndEmptyChunks) {
    // The procedure body contains semicolons, so the script changes the terminator to ^ around it;
    // otherwise the body would be cut at its first one. The insert after COMMIT shows that the
    // script can go on writing once its transaction has been ended in the middle.
    db_.ExecSQLStrings(1,
                       "insert into T (ID) values (1);\n"
                       "insert into T (ID) values (2);;\n"  // an empty chunk does not end the script
                       "insert into T (ID) values (3);\n"
                       "SET TERM ^ ;\n"
                       "create procedure P_DOUBLE (X integer) returns (Y integer) as begin Y = :X * 2; suspend; end^\n"
                       "SET TERM ; ^\n"
                       "COMMIT;\n"
                       "insert into T (ID) values (4);",
                       false, false);
    EXPECT_EQ(countRows(), 4);
    EXPECT_EQ(db_.ReadFieldAsInteger("select Y from P_DOUBLE(21)"), 42);
}

TEST_P(TDBTest, ScriptErrorsPropagateOrAreSkipped) {
    // The last argument true skips a failing statement: the inserts before and after it both stay,
    // which makes two rows.
    db_.ExecSQLStrings(
        1, "insert into T (ID) values (1); insert into NOSUCHTABLE values (1); insert into T (ID) values (2);", false,
        true);
    EXPECT_EQ(countRows(), 2);

    db_.StartTransaction(1);
    try {
        // Here the transaction is the caller's and errors are not skipped. Row 3 goes in, the
        // second statement raises, and row 3 stays pending until the rollback below.
        db_.ExecSQLStrings(1, "insert into T (ID) values (3); insert into NOSUCHTABLE values (1);", true, false);
        FAIL() << "the failing statement must raise";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("NOSUCHTABLE")) << e.message().toStdString();
    }
    // The caller's transaction is still open and decides.
    EXPECT_TRUE(db_.InTransaction(1));
    db_.RollbackTransaction(1);
    EXPECT_EQ(countRows(), 2);
}

TEST_P(TDBTest, BatchRunsOncePerIdAndRefusesNonIntegers) {
    db_.ExecSQLStrings(1,
                       "insert into T (ID) values (1); insert into T (ID) values (2); insert into T (ID) values (3);",
                       false, false);
    // An empty list means no execution at all, not one execution with an unset marker.
    db_.ExecSQLBatch(1, "delete from T where ID=:P0", "", false);
    EXPECT_EQ(countRows(), 3);
    // The list begins with a valid 1, yet row 1 must survive too: a bad entry leaves no partial
    // result.
    EXPECT_THROW(db_.ExecSQLBatch(1, "delete from T where ID=:P0", "1, 2 or 1=1", false), EKivoError);
    EXPECT_EQ(countRows(), 3);
    // A marker used twice gets the same ID in both places on each run, and the blank after the
    // comma is accepted. IDs 1 and 3 go, 2 stays.
    db_.ExecSQLBatch(1, "delete from T where ID=:P0 or ID=:P0", "1, 3", false);
    EXPECT_EQ(countRows(), 1);
    EXPECT_EQ(db_.ReadFieldAsInteger("select ID from T"), 2);
}

TEST_P(TDBTest, WriteTransactionsAreExplicit) {
    EXPECT_FALSE(db_.InTransaction(1));
    db_.StartTransaction(1);
    db_.ExecWriteSQL(1, "insert into T (ID) values (1)", true);
    // Preparing the same text again gives back the statement that has just run, so its row count
    // can still be read.
    EXPECT_EQ(db_.PrepareWriteSQL(1, "insert into T (ID) values (1)")->RowsAffected(), 1);
    db_.RollbackTransaction(1);
    EXPECT_EQ(countRows(), 0);
    db_.ExecWriteSQL(1, "insert into T (ID) values (1)", false);
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_EQ(countRows(), 1);
    // Transaction 2 is separate from 1.
    db_.StartTransaction(2);
    db_.ExecWriteSQL(2, "delete from T", true);
    EXPECT_FALSE(db_.InTransaction(1));
    db_.CommitTransaction(2);
    EXPECT_EQ(countRows(), 0);
    // Only 1 and 2 are used as write transaction numbers; 3 raises an error.
    EXPECT_THROW(db_.StartTransaction(3), EKivoError);
}

TEST_P(TDBTest, StatementsWithoutTransactionAreRefused) {
    StatementHold insert = db_.PrepareWriteSQL(1, "insert into T (ID) values (:P0)");
    insert->SetInt64(0, 1);
    // Binding works without a transaction, but execution raises an error and does not start one by
    // itself.
    EXPECT_THROW(insert->ExecQuery(), EDatabaseError);
    EXPECT_EQ(countRows(), 0);
}

TEST_P(TDBTest, TheGuardRollsBackWhatItStartedAndNothingElse) {
    // Started by the guard: an error before the commit takes its writes back.
    try {
        TOwnTransaction transaction(db_, false);
        db_.ExecWriteSQL(1, "insert into T (ID) values (1)", true);
        // Leaves the block without commit(), so the guard's destructor is what ends the
        // transaction during unwinding.
        throw EKivoError("failed half-way");
    } catch (const EKivoError&) {
    }
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_EQ(countRows(), 0);
    // Joined: the caller's transaction is left to the caller, committed or not.
    db_.StartTransaction(1);
    db_.ExecWriteSQL(1, "insert into T (ID) values (2)", true);
    {
        // With true the guard owns nothing, and the end of its scope neither commits nor rolls
        // back rows 2 and 3.
        TOwnTransaction joined(db_, true);
        EXPECT_FALSE(joined.owns());
        db_.ExecWriteSQL(1, "insert into T (ID) values (3)", true);
    }
    EXPECT_TRUE(db_.InTransaction(1));
    db_.CommitTransaction(1);
    EXPECT_EQ(countRows(), 2);
    // A failing statement of a write helper rolls back what the helper started.
    EXPECT_THROW(db_.ExecWriteSQL(1, "insert into T (ID) values (2)", false), EDatabaseError);
    EXPECT_FALSE(db_.InTransaction(1));
}

TEST_P(TDBTest, AHeldTransactionCannotBeRestartedOrEndedBySomeoneElse) {
    // From here until commit() transaction 1 belongs to the guard, and only the guard may end it.
    TOwnTransaction held(db_, false);
    db_.ExecWriteSQL(1, "insert into T (ID) values (1)", true);
    EXPECT_TRUE(db_.TransactionHeld(1));
    EXPECT_FALSE(db_.TransactionHeld(2));
#ifdef NDEBUG
    // Each of these would end the holder's work: refused, and the work is still there.
    EXPECT_THROW(db_.StartTransaction(1), EKivoError);
    EXPECT_THROW(db_.CommitTransaction(1), EKivoError);
    EXPECT_THROW(db_.RollbackTransaction(1), EKivoError);
    EXPECT_THROW(db_.ExecWriteSQL(1, "insert into T (ID) values (2)", false), EKivoError);
    EXPECT_THROW(TOwnTransaction(db_, false), EKivoError);
#else
    // Without NDEBUG the same misuse stops the process. The death test runs the call in a child
    // process, so the held transaction of this one goes on and the checks below apply to both
    // builds.
    EXPECT_DEATH(db_.StartTransaction(1), "held write transaction");
#endif
    // Transaction 2 is free, and writing inside the held one is fine.
    db_.ExecWriteSQL(2, "insert into T (ID) values (5)", false);
    // Passing TransactionHeld(1) as the flag makes the write join a held transaction and otherwise
    // run in its own. Here it is true, so the row is committed with the guard's.
    db_.ExecWriteSQL(1, "insert into T (ID) values (3)", db_.TransactionHeld(1));
    EXPECT_TRUE(db_.InTransaction(1));
    held.commit();
    EXPECT_FALSE(db_.TransactionHeld(1));
    // Rows 1 and 3 come from the held transaction and 5 from transaction 2.
    EXPECT_EQ(countRows(), 3);
}

TEST_P(TDBTest, TheWriteFaultHookSeesEveryWriteStatementAndCommit) {
    struct Recorder : TWriteFaultHook {
        QStringList seen;
        // A commit has no statement of its own to record, so it is noted as a word; the prefix is
        // the transaction number.
        void beforeWrite(TDB&, int idTR, TWriteStep step, const QString& sql) override {
            seen << QStringLiteral("%1:%2").arg(idTR).arg(step == TWriteStep::Commit ? QStringLiteral("commit") : sql);
        }
    } recorder;
    {
        TInstalledWriteFault installed(recorder);
        db_.ExecWriteSQL(1, "insert into T (ID) values (1)", false);
        countRows();  // reads pass no hook
        db_.ExecSQLBatch(2, "delete from T where ID=:P0", "1,2", false);
    }
    // The batch passes the hook once per ID, with the marker still in the text, but commits once
    // for the whole list: two entries for the insert and three for the batch.
    EXPECT_EQ(recorder.seen, (QStringList{"1:insert into T (ID) values (1)", "1:commit", "2:delete from T where ID=:P0",
                                          "2:delete from T where ID=:P0", "2:commit"}));
    // Uninstalled, nothing is seen.
    db_.ExecWriteSQL(1, "insert into T (ID) values (1)", false);
    EXPECT_EQ(recorder.seen.size(), 5);

    // The counting hook fails the n-th write; a failed commit leaves nothing behind.
    for (int failAt : {1, 2}) {
        TCountingWriteFault fault(failAt);
        // Declared after the hook it installs, so it is destroyed first and no destroyed hook
        // stays installed.
        TInstalledWriteFault installed(fault);
        EXPECT_THROW(db_.ExecWriteSQL(1, "insert into T (ID) values (7)", false), EDatabaseError);
        EXPECT_TRUE(fault.fired());
        EXPECT_FALSE(db_.InTransaction(1));
    }
    EXPECT_EQ(db_.ReadFieldAsInteger("select count(*) from T where ID=7"), 0);
}

// A derived fixture needs its own instantiation: the value tests run on both backends, the rest of
// the TDB tests on the embedded one only.
KIVO_INSTANTIATE_BACKENDS(TDBValueTest);
KIVO_INSTANTIATE_EMBEDDED(TDBTest);

// Does not build on TDBTest, whose SetUp would already have opened a connection.
class TDBOpenTest : public BackendTest {};

TEST_P(TDBOpenTest, BadDescriptorsGiveClearErrorsAndStayClosed) {
    TDB db;
    location().setLogin(db);
    const QString missing = location().descriptor("missing.kivo");
    try {
        db.Open(missing);
        FAIL() << "opening a missing database must fail";
    } catch (const EKivoError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_FALSE(db.Connected());
}

TEST_P(TDBOpenTest, CreateRefusesAnExistingDatabase) {
    const QString name = location().descriptor("twice.kivo");
    TDB::CreateDatabase(name, location().login(), location().password());
    // The second call must fail without harming the first database, which is why the file is
    // opened afterwards.
    EXPECT_THROW(TDB::CreateDatabase(name, location().login(), location().password()), EKivoError);
    TDB db;
    location().setLogin(db);
    db.Open(name);
    EXPECT_TRUE(db.Connected());
    db.Close();
    EXPECT_FALSE(db.Connected());
}

KIVO_INSTANTIATE_BACKENDS(TDBOpenTest);

TEST(TDBLocalTest, NotADatabaseFileIsRefusedAndLeftAlone) {
    TempFolder folder;
    const QString path = folder.file("junk.kivo");
    {
        // The inner scope closes the file, which flushes it, before the database layer tries to
        // open it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(10000, 'x'));
    }
    TDB db;
    EXPECT_THROW(db.Open(path), EDatabaseError);
    EXPECT_FALSE(db.Connected());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing the whole content shows that the failed open neither wrote to the file nor
    // shortened it.
    EXPECT_EQ(f.readAll(), QByteArray(10000, 'x'));
}

TEST(TDBLocalTest, CreateRefusesAMissingFolder) {
    TempFolder folder;
    EXPECT_THROW(TDB::CreateDatabase(folder.file("no/such/folder/x.kivo")), EKivoError);
}

TEST(TDBServerTest, WrongLoginAndDeadServerAreRefused) {
    KIVO_REQUIRE_TEST_SERVER(server);
    auto folder = server.newFolder();
    const QString name = server.descriptor(*folder, "login.kivo");
    // Created with the right login, so that the password is the only thing wrong in the first
    // attempt.
    TDB::CreateDatabase(name, server.login, server.password);

    TDB db;
    db.DBParams() = QStringList{"User_Name=" + server.login, "Password=wrong"};
    try {
        db.Open(name);
        FAIL() << "a wrong password must be refused";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("password", Qt::CaseInsensitive)) << e.message().toStdString();
    }
    EXPECT_FALSE(db.Connected());

    // Nothing listens on this port.
    db.DBParams() = QStringList{"User_Name=" + server.login, "Password=" + server.password};
    EXPECT_THROW(db.Open("127.0.0.1/3099:" + folder->path() + "/login.kivo"), EDatabaseError);
    EXPECT_FALSE(db.Connected());
}
