// The mark with which the schema's triggers tell their own nested writes apart must cost the same
// for every write of a transaction, however many writes came before: a first sync writes tens of
// thousands of rows in one transaction. Measured in page fetches the engine counts for the
// transaction (read from its monitoring tables), not in time.

#include "SchemaTestDatabase.h"

using namespace kivo;
using namespace kivo::test;

namespace {

class SchemaWriteMarkTest : public SchemaTest {
protected:
    // Page fetches so far of the writing transaction, seen from a transaction of its own (the
    // monitoring tables show a snapshot taken when a transaction first reads them).
    int64_t pageFetches(int64_t transactionId) {
        admin.StartTransaction(2);
        StatementHold sql = admin.PrepareWriteSQL(
            2,
            "select i.MON$PAGE_FETCHES from MON$TRANSACTIONS t join MON$IO_STATS i on i.MON$STAT_ID=t.MON$STAT_ID "
            "where t.MON$TRANSACTION_ID=:P0");
        sql->SetInt64(0, transactionId);
        sql->ExecQuery();
        const int64_t fetches = sql->Eof() ? -1 : sql->AsInt64(0);
        sql->Close();
        admin.RollbackTransaction(2);
        return fetches;
    }

    // Inserts contacts first..last and changes each once, in the open write transaction.
    void writeContacts(int first, int last) {
        StatementHold insert = admin.PrepareWriteSQL(
            1,
            "insert into ContactEditView (idContact,ReadAccess,WriteAccess,Created,LastChanged,Subject) "
            "values (:P0,-1,-1,current_timestamp,current_timestamp,:P1)");
        for (int i = first; i <= last; ++i) {
            insert->SetInt64(0, i);
            insert->SetString(1, QString("contact %1").arg(i));
            insert->ExecQuery();
        }
        StatementHold update =
            admin.PrepareWriteSQL(1,
                                  "update ContactEditView set Subject=:P0, LastChanged=current_timestamp "
                                  "where idContact=:P1");
        for (int i = first; i <= last; ++i) {
            update->SetString(0, QString("changed %1").arg(i));
            update->SetInt64(1, i);
            update->ExecQuery();
        }
    }
};

}  // namespace

TEST_P(SchemaWriteMarkTest, EachWriteCostsTheSameHoweverManyCameBefore) {
    constexpr int kBatch = 100;
    constexpr int kBetween = 1500;
    admin.StartTransaction(1);
    StatementHold id = admin.PrepareWriteSQL(1, "select current_transaction from rdb$database");
    id->ExecQuery();
    const int64_t transaction = id->AsInt64(0);
    id->Close();

    writeContacts(1, kBatch);  // the first pages and index levels
    const int64_t beforeEarly = pageFetches(transaction);
    writeContacts(kBatch + 1, 2 * kBatch);
    const int64_t early = pageFetches(transaction) - beforeEarly;

    writeContacts(2 * kBatch + 1, 2 * kBatch + kBetween);
    const int64_t beforeLate = pageFetches(transaction);
    writeContacts(2 * kBatch + kBetween + 1, 3 * kBatch + kBetween);
    const int64_t late = pageFetches(transaction) - beforeLate;
    admin.CommitTransaction(1);

    ASSERT_GT(early, 0);
    // The same batch of writes after fifteen times as many earlier ones: a mark whose cost grows
    // with the writes before it shows here many times over.
    EXPECT_LE(double(late), 1.5 * double(early)) << "early batch " << early << " page fetches, late batch " << late;
    EXPECT_EQ(admin.ReadFieldAsInteger("select count(*) from Contacts where Subject starting with 'changed'"),
              3 * kBatch + kBetween);
}

// The mark still does its job after a statement that failed while it was raised: the failure
// undoes the mark with everything else, so the next write of the transaction is rights-checked
// (a mark left raised would switch the checks off for the rest of the transaction).
TEST_P(SchemaWriteMarkTest, StatementThatFailsWhileMarkedLeavesNoMarkBehind) {
    // A rule that a nested write of the read-access propagation breaks.
    admin.ExecSQLStrings(
        1, "alter table GROUPS add constraint POISON_STAYS_PUBLIC check (SUBJECT <> 'poison' or READACCESS = -1);",
        false, false);
    const int64_t parent = (int64_t(1) << 56) + 1;
    const int64_t child = (int64_t(1) << 56) + 2;
    exec(admin, QString("insert into GroupEditView (idContact,idParent,ReadAccess,WriteAccess,Subject) "
                        "values (%1,0,-1,-1,'parent')")
                    .arg(parent));
    exec(admin, QString("insert into GroupEditView (idContact,idParent,ReadAccess,WriteAccess,Subject) "
                        "values (%1,%2,-1,-1,'poison')")
                    .arg(child)
                    .arg(parent));
    exec(admin,
         "insert into ContactEditView (idContact,ReadAccess,WriteAccess,Created,LastChanged,Subject) "
         "values (1,-1,4,current_timestamp,current_timestamp,'bob')");
    giveToBob("Contacts", "idContact", 1);
    setActingRights(actingMask_, actingMask_, false);

    user.StartTransaction(1);
    // The parent's new read access reaches the child inside the marked part of the trigger, and
    // the child refuses it.
    EXPECT_THROW(
        user.ExecWriteSQL(
            1, QString("update GroupEditView set ReadAccess=%1 where idContact=%2").arg(actingMask_).arg(parent), true),
        EDatabaseError);
    try {
        user.ExecWriteSQL(1, "update ContactEditView set Subject='taken over' where idContact=1", true);
        ADD_FAILURE() << "a write without the right went through after a failed statement";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("NORIGHTS")) << e.message().toStdString();
    }
    user.RollbackTransaction(1);
    EXPECT_EQ(admin.ReadFieldAsString("select Subject from Contacts where idContact=1").trimmed(), "bob");
}

KIVO_INSTANTIATE_BACKENDS(SchemaWriteMarkTest);
