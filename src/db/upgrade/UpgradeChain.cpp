/*
 * Brings a database from the version it was found at to 7.2, one step after another.
 * RunUpgradeChain builds a Chain whose run goes down a row of version tests: the first that holds
 * is the entry point, and the later ones hold too, because the found version lies below their
 * limits. A step runs its scripts, then reach commits its last conversions together with the new
 * version. At the end finish puts columns and indexes in order, builds the code, grants rights and
 * compares the result with the reference before it writes the final version.
 */
#include "db/upgrade/UpgradeChain.h"

#include "db/GrantScript.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/upgrade/CodeLayer.h"
#include "db/upgrade/MessageIndex.h"
#include "db/upgrade/SchemaCatalogue.h"
#include "db/upgrade/SchemaLookup.h"
#include "db/upgrade/SchemaMetadata.h"
#include "db/upgrade/UpgradeConversions.h"
#include "db/upgrade/UpgradeEnvironment.h"
#include "db/upgrade/UpgradeScript.h"
#include "db/upgrade/UpgradeVersions.h"
#include "shell/KivoError.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/Status.h"

#include <functional>
#include <vector>

namespace kivo::upgrade {

namespace {

constexpr auto kSkipExisting = TScriptErrors::SkipExisting;

// The indexes an interrupted message index rebuild leaves switched off.
const char* const kMessageIndexes[] = {"MESSAGES_IDX3", "MESSAGES_IDX4", "MESSAGEEMAILS_IDX1", "MESSAGEEMAILS_IDX2"};

// Made for one run. v_ keeps the version as found and does not follow the steps, whereas s_ is
// moved along by them, since later steps test it and reach writes it with the version.
class Chain {
public:
    Chain(TDB& db, const TUpgradeStart& start)
        : db_(db),
          catalogue_(SchemaCatalogue::Current()),
          scripts_(db, catalogue_),
          v_(start.version),
          s_(start.subVersion),
          moveUser_(start.moveUser),
          environment_(upgradeEnvironment()) {}

    void run(const SchemaMetadata& reference);

private:
    // The status names the version the next step brings the database to.
    void step(int version) { StatusText(GetLangStr(LangText::UpgradingTo).arg(VersionText(version))); }
    // Runs `conversions` and writes `version` with the chain's sub-version in one transaction.
    void reach(int version, const std::function<void()>& conversions = {}) {
        // Conversions and version share one transaction: when a conversion throws, the version
        // stays old and the step is run again by the next upgrade. Conversions that must not be
        // applied twice, such as the one to UTC, depend on this.
        TOwnTransaction transaction(db_, /*inCallerTransaction=*/false);
        if (conversions)
            conversions();
        WriteVersion(db_, version, s_);
        transaction.commit();
    }
    // For work that can be repeated: it is committed on its own, before the version of its step is
    // written.
    void inTransaction(const std::function<void()>& work) {
        TOwnTransaction transaction(db_, /*inCallerTransaction=*/false);
        work();
        transaction.commit();
    }
    void switchMessageIndexesOn();
    void finish(const SchemaMetadata& reference);
    void arrangeColumns();
    void arrangeIndexes();
    void grantActiveUsers();

    TDB& db_;
    const SchemaCatalogue& catalogue_;
    UpgradeScriptRunner scripts_;
    // Changes only in run, where a 6.5 database without the index columns is treated as 5.8.
    int v_;
    int s_;
    int32_t moveUser_;
    TUpgradeEnvironment environment_;
};

void Chain::switchMessageIndexesOn() {
    for (const char* index : kMessageIndexes) {
        // Only an index that exists and is switched off matches, so a database too old to have
        // these indexes passes with no statement run.
        if (HasRow(db_, QString("select 1 from rdb$indices where rdb$index_name='%1' and rdb$index_inactive=1 "
                                "/*$Stored*/")
                            .arg(index)))
            scripts_.RunStatement(QString("ALTER INDEX %1 ACTIVE").arg(index));
    }
}

void Chain::run(const SchemaMetadata& reference) {
    switchMessageIndexesOn();
    // Comes before the steps, since conversions such as AssignUserBits and RepairContainers
    // address the administrator as user 1.
    if (moveUser_ > 0)
        inTransaction([&] { MoveUserToAdministrator(db_, moveUser_); });
    // The old code goes before the scripts change the tables and is replaced only in finish, so no
    // step in between can rely on it.
    DropCode(db_);

    // The versions are hexadecimal, one digit each for major and minor: 0x20 is 2.0, and reach(34)
    // below writes 0x22. A 2.5 database fails this test and the next one and enters at the step to
    // 2.7.
    if (v_ <= 0x20) {
        step(0x22);
        if (s_ <= 2)
            inTransaction([&] { FixReminderKinds(db_); });
        if (s_ <= 5) {
            // The column has to exist before EnsureDatabaseId can fill it.
            scripts_.RunStatement("ENSURE COLUMN DBPARAMS.ID");
            inTransaction([&] { EnsureDatabaseId(db_, environment_.random); });
        }
        scripts_.Run("AddCatItCount");
        // WriteVersion updates DBParams without a condition, so a row with no version would be
        // given one as well; such rows have to go before reach is called.
        inTransaction([&] {
            db_.ExecWriteSQL(1, "delete from DBParams where DBVersion is null /*$NoCr*/", /*inTransaction=*/true);
        });
        scripts_.Run("To22Script");
        reach(34);
    }
    if (v_ <= 0x22) {
        step(0x25);
        scripts_.Run("To25_0Script", kSkipExisting);
        scripts_.Run("To25_1Script", kSkipExisting);
        scripts_.Run("To25_2Script");
        // The sub-version starts anew with 2.5. A 2.2 database found with sub-version 3 would
        // otherwise fail the test for less than 1 in the next step and miss To251Script.
        s_ = 0;
        reach(37);
    }
    if (v_ <= 0x25) {
        step(0x27);
        if (s_ < 1)
            scripts_.Run("To251Script");
        scripts_.Run("To27Script");
        s_ = 0;
        reach(39);
    }
    if (v_ <= 0x27) {
        step(0x30);
        // (2.7.1 changed a trigger only: the code of the current schema replaces it.)
        if (s_ <= 1)
            scripts_.Run("To272Script");
        scripts_.Run("To30Script", kSkipExisting);
        s_ = 0;
        reach(48, [&] { CreateFirstToDoList(db_, environment_.random, GetLangStr(LangText::NewToDoListName)); });
    }
    if (v_ <= 0x30) {
        step(0x31);
        // Holds too for a database that comes from an older version, as the step before has set s_
        // to 0.
        if (s_ < 1) {
            if (db_.ReadFieldAsInteger(
                    "select count(idField) from Fields where idUser<0 and idTable=7 and Visible>0") == 0)
                scripts_.Run("Fix30");
            scripts_.Run("To301Script");
        }
        // (3.0.2 changed a trigger only.)
        scripts_.Run("To31Script");
        // The icons were never changed: year 1.
        scripts_.RunStatement("ENSURE ROWS NOTEICONS");
        s_ = 1;
        reach(49);
    }
    if (v_ <= 0x31) {
        step(0x32);
        scripts_.Run("To32Script", kSkipExisting);
        // Sub-version 5 says that the layouts of 3.2.5 are there too (the next step skips them).
        scripts_.Run("To325Script");
        s_ = 5;
        reach(50, [&] {
            AssignUserBits(db_);
            RepairContainers(db_, environment_.random, GetLangStr(LangText::NewNoteTreeName),
                             GetLangStr(LangText::NewToDoListName));
        });
    }
    if (v_ <= 0x32) {
        step(0x35);
        // A database just brought to 3.2 above has s_ = 5 and skips this; one found at 3.2 with
        // sub-version 4 or less still runs it.
        if (s_ <= 4)
            scripts_.Run("To325Script");
        // Committed before the version is written, so a resumed step does it again. EscapeHtml
        // allows this, as it leaves text already escaped unchanged.
        inTransaction([&] {
            db_.ExecWriteSQL(1, "update Users set ReadAccessMask=0,WriteAccessMask=0 where ReadAccessMask is null",
                             /*inTransaction=*/true);
            EscapeHtml(db_);
        });
        scripts_.Run("To352Script", kSkipExisting);
        s_ = 2;
        reach(53);
    }
    if (v_ <= 0x35) {
        step(0x37);
        scripts_.RunStatement("DROP VIEW CONTACTFIELDEDITVIEW", kSkipExisting);
        scripts_.Run("To37Script");
        s_ = 1;
        reach(55);
    }
    if (v_ <= 0x37) {
        step(0x40);
        scripts_.Run("To40Script", kSkipExisting);
        reach(64);
    }
    if (v_ <= 0x40) {
        step(0x42);
        scripts_.Run("To42Script", kSkipExisting);
        // Not repeatable: with an offset of one hour 12:00 becomes 11:00, and a second run would
        // make it 10:00. It therefore commits together with the version.
        reach(66, [&] { MessageTimesToUtc(db_, environment_.timeZone); });
    }
    if (v_ <= 0x42) {
        step(0x45);
        // The user data goes first because its condition looks the reminders up; once those were
        // deleted, the subselect would no longer find them.
        inTransaction([&] {
            // Reminders of nothing go, with the state each user kept of them.
            db_.ExecWriteSQL(1,
                             "delete from ReminderUserData where idReminder in(select idReminder from Reminders "
                             "where idTask=0 or ItemType is null)",
                             /*inTransaction=*/true);
            db_.ExecWriteSQL(1, "delete from Reminders where idTask=0 or ItemType is null", /*inTransaction=*/true);
        });
        scripts_.Run("To45Script", kSkipExisting);
        s_ = 1;
        // SplitLongTexts and AttachmentNamesToUtf8 would spoil their own results in a second run,
        // so they share the transaction of the version.
        reach(69, [&] {
            SplitLongTexts(db_);
            AttachmentNamesToUtf8(db_);
            FixMessageAccounts(db_);
        });
    }
    if (v_ <= 0x45) {
        step(0x50);
        scripts_.Run("To50Script", kSkipExisting);
        // Reads the old outgoing server columns of MAILACCOUNTS, so it runs before To50Finish;
        // where OUTSERVER is already gone it does nothing.
        inTransaction([&] { MoveSmtpSettings(db_, environment_.random); });
        scripts_.Run("To50Finish");
        reach(80, [&] { MergeDuplicateSmtpServers(db_); });
    }
    if (v_ <= 0x50) {
        step(0x55);
        scripts_.Run("To55Script", kSkipExisting);
        reach(85);
    }
    if (v_ <= 0x55) {
        step(0x58);
        scripts_.Run("To58Script", kSkipExisting);
        reach(88);
    }
    // A 5.8 database with the index columns is left from an upgrade that stopped; a 6.5 one
    // without them never got its message index.
    const bool indexColumns = Column(db_, "MESSAGES", "IDMESSAGESTR").has_value();
    // The columns of the unfinished attempt are dropped, and the step to 6.5 below makes the index
    // from the start.
    if (indexColumns && v_ == 0x58)
        scripts_.Run("DropMessageIndex", kSkipExisting);
    // Lowering v_ sends the database through the step to 6.5 once more, which builds the index.
    if (!indexColumns && v_ == 0x65)
        v_ = 0x58;
    if (v_ <= 0x58) {
        step(0x65);
        inTransaction([&] { SetMailOwners(db_); });
        scripts_.Run("To65Script", kSkipExisting);
        RebuildMessageIndex(db_, environment_.indexWorkers);
        // Renamed only while the new name is missing, since an earlier attempt at this step may
        // have got past this point.
        if (!Column(db_, "SYNCINFO", "IDSTR"))
            scripts_.RunStatement("ALTER TABLE SYNCINFO ALTER IDSTRD TO IDSTR");
        reach(101);
    }
    if (v_ <= 0x65) {
        step(0x72);
        if (!HasRow(db_, "select idField from Fields where idField=95"))
            scripts_.RunStatement("ENSURE ROWS FIELDS WHERE IDFIELD IN (95, 218, 320, 713, 895)");
        if (!HasRow(db_, "select idField from Fields where idTable=5"))
            scripts_.RunStatement("ENSURE ROWS FIELDS WHERE IDTABLE IN (5)");
        // No reach follows: 7.2 is written by finish after the comparison, so an upgrade that
        // stops here goes on from 6.5.
        scripts_.Run("To72Script", kSkipExisting);
    }
    finish(reference);
}

void Chain::arrangeColumns() {
    for (const CatalogueTable& table : catalogue_.tables()) {
        QStringList present = ColumnNames(db_, table.name);
        if (present.isEmpty())
            continue;
        int position = 0;
        for (const CatalogueColumn& column : table.columns) {
            // A column that is missing takes up no position; judging the shape is left to the
            // comparison in finish.
            if (!present.contains(column.name))
                continue;
            // The places before position are settled, and a move to this place does not disturb
            // them. With A, B, C wanted and A, C, B present, B is found at index 2 instead of 1
            // and sent to POSITION 2, as the statement counts from 1.
            if (present.indexOf(column.name) != position) {
                scripts_.RunStatement(
                    QString("ALTER TABLE %1 ALTER %2 POSITION %3").arg(table.name, column.name).arg(position + 1));
                // The move shifts other columns, so the order is read again.
                present = ColumnNames(db_, table.name);
            }
            ++position;
        }
    }
}

void Chain::arrangeIndexes() {
    for (const QString& index : catalogue_.indexNames())
        if (!IndexExists(db_, index))
            scripts_.RunStatement("ENSURE INDEX " + index);
    // Indexes the schema does not have go (a key's index stays: the comparison names the key);
    // switched-off ones are switched on.
    std::vector<std::pair<QString, bool>> indexes;
    {
        // The list is read to its end before an index is changed, as DROP INDEX and ALTER INDEX
        // alter the very system table this query reads.
        TSQL* sql = db_.ExecReadSQL(
            "select rdb$index_name, rdb$index_inactive from rdb$indices where coalesce(rdb$system_flag,0)=0 and "
            "rdb$index_name not in (select rdb$index_name from rdb$relation_constraints where rdb$index_name is not "
            "null) /*$Stored*/");
        TSQLCloser closer(sql);
        for (; !sql->Eof(); sql->Next())
            indexes.emplace_back(sql->AsString(0).trimmed(), !sql->IsNull(1) && sql->AsInteger(1) == 1);
    }
    for (const auto& [index, inactive] : indexes) {
        if (!catalogue_.indexNames().contains(index))
            scripts_.RunStatement("DROP INDEX " + index);
        else if (inactive)
            scripts_.RunStatement(QString("ALTER INDEX %1 ACTIVE").arg(index));
    }
}

void Chain::grantActiveUsers() {
    struct User {
        QString name;
        bool editCategory;
        bool editContField;
        bool editNoteIcon;
    };
    // Collected first, so that the grants are carried out after the reading is over.
    std::vector<User> users;
    {
        TSQL* sql = db_.ExecReadSQL(
            "select Name,EditCategory,EditContField,EditNoteIcon from Users where UserActive>0 /*$NoCr*/");
        TSQLCloser closer(sql);
        for (; !sql->Eof(); sql->Next())
            users.push_back(
                {sql->AsString(0).trimmed(), sql->AsInteger(1) == 1, sql->AsInteger(2) == 1, sql->AsInteger(3) == 1});
    }
    for (const User& user : users)
        ExecuteGrants(db_, user.name, user.editCategory, user.editContField, user.editNoteIcon,
                      /*inTransaction=*/false);
}

void Chain::finish(const SchemaMetadata& reference) {
    arrangeColumns();
    arrangeIndexes();
    db_.ReleaseStatements();
    BuildCode(db_, catalogue_);
    grantActiveUsers();
    // An empty text means that the shapes agree. On a difference the throw comes before 7.2 is
    // written, so the database stays at the last version a step has reached.
    const QString difference = SchemaMetadata::FirstDifference(reference, SchemaMetadata::Read(db_));
    if (!difference.isEmpty())
        throw EKivoError(
            QString("The upgraded database is not shaped like a new database of version 7.2: %1.").arg(difference));
    s_ = 0;
    reach(0x72, [&] { db_.ExecWriteSQL(1, "update Users set FullAccess=1 where idUser=1", /*inTransaction=*/true); });
}

}  // namespace

void RunUpgradeChain(TDB& db, const TUpgradeStart& start, const SchemaMetadata& reference) {
    Chain chain(db, start);
    chain.run(reference);
}

TUpgradeStart ReadSchemaVersion(TDB& db) {
    TSQL* sql = db.ExecReadSQL("select DBVersion,DBSubVersion from DBParams where DBVersion is not null /*$NoCr*/");
    TSQLCloser closer(sql);
    if (sql->Eof())
        throw EKivoError(
            QString("The database %1 has no version in its parameters row DBParams.").arg(db.DatabaseName()));
    TUpgradeStart start;
    start.version = sql->AsInteger(0);
    // A null sub-version counts as 0, which makes the steps run their sub-version scripts from the
    // first one on.
    start.subVersion = sql->IsNull(1) ? 0 : sql->AsInteger(1);
    // Major and minor take one hexadecimal digit each, so a version has to lie between 0 and 0xFF.
    if (start.version < 0 || start.version > 0xFF)
        throw EKivoError(
            QString("The database %1 holds an invalid schema version (%2).").arg(db.DatabaseName()).arg(start.version));
    return start;
}

}  // namespace kivo::upgrade
