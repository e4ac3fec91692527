// What a new database holds: the objects of schema 7.2 and its default rows.

#include "SchemaTestDatabase.h"

#include "db/NewDatabase.h"
#include "db/SchemaInfo.h"

#include <QRegularExpression>
#include <QSet>

using namespace kivo;
using namespace kivo::test;

namespace {

// Returns the first column of each row. The names are trimmed because Firebird's system tables can
// pad them with blanks, and a padded name would match nothing in the comparisons below. A query
// without rows gives an empty list.
QStringList names(TDB& db, const QString& sql) {
    QStringList result;
    TSQL* query = db.ExecReadSQL(sql);
    TSQLCloser closer(query);
    for (; !query->Eof(); query->Next())
        result << query->AsString(0).trimmed();
    return result;
}

// The objects the grant list names, without the right in front.
QSet<QString> grantedObjects() {
    QSet<QString> objects;
    // The object is the last word of a line: "ON PROCEDURE P" gives P and "ON V" gives V. A line
    // of another shape would add an empty name, which is no table, view or procedure, so the check
    // of the granted objects would fail on it.
    static const QRegularExpression object("ON (PROCEDURE )?(\\w+)$");
    for (const QString& line : GrantScript())
        objects << object.match(line).captured(2);
    return objects;
}

}  // namespace

class SchemaObjectsTest : public SchemaTest {};

TEST_P(SchemaObjectsTest, HasTheTablesViewsProceduresAndExceptionsOfSchema72) {
    // The system flag leaves out Firebird's own relations, the missing view definition leaves out
    // views, and a relation type of 0 or null keeps the ordinary, persistent tables.
    const QStringList tables =
        names(admin,
              "select rdb$relation_name from rdb$relations where rdb$system_flag=0 and rdb$view_blr is null "
              "and coalesce(rdb$relation_type,0)=0");
    // The exact count catches a table that was added by mistake as well as a missing one, so it
    // has to be changed together with the schema.
    EXPECT_EQ(tables.size(), 53);
    for (const QString& table : SchemaInfoItemTables())
        EXPECT_TRUE(tables.contains(table)) << table.toStdString();

    // Every view is one the grant list hands out (users reach nothing else), and every object
    // the list names exists.
    const QStringList views = names(
        admin, "select rdb$relation_name from rdb$relations where rdb$system_flag=0 and rdb$view_blr is not null");
    EXPECT_EQ(views.size(), 63);
    const QSet<QString> granted = grantedObjects();
    for (const QString& view : views)
        EXPECT_TRUE(granted.contains(view)) << view.toStdString();
    const QStringList procedures = names(admin, "select rdb$procedure_name from rdb$procedures");
    EXPECT_EQ(procedures.size(), 12);
    // This is the other direction: a grant for an object that does not exist would make
    // ExecuteGrants fail when it is run for a user.
    for (const QString& object : granted)
        EXPECT_TRUE(tables.contains(object) || views.contains(object) || procedures.contains(object))
            << object.toStdString();

    struct Exception {
        const char* name;
        const char* message;
    } exceptions[] = {{"NORIGHTS", "No rights to perform operation"}, {"NONOTE", "Note not exists"},
                      {"NONOTETREE", "NoteTree not exists"},          {"NOTODOLIST", "ToDoList not exists"},
                      {"NOMAILACCOUNT", "MailAccount not exists"},    {"NOMAILFOLDER", "MailFolder not exists"}};
    // The total of six and the six matches below together mean that no other exception exists. The
    // message is compared too, as it is the text a caller gets to see.
    EXPECT_EQ(value(admin, "select count(*) from rdb$exceptions where coalesce(rdb$system_flag,0)=0"), 6);
    for (const Exception& e : exceptions)
        EXPECT_EQ(value(admin, QString("select count(*) from rdb$exceptions where rdb$exception_name='%1' and "
                                       "rdb$message='%2'")
                                   .arg(e.name)
                                   .arg(e.message)),
                  1)
            << e.name;

    // Indices that Firebird names itself and those of the primary keys are left out, and so is
    // USERS_IDX1, which the next check looks at by itself.
    EXPECT_EQ(value(admin,
                    "select count(*) from rdb$indices where coalesce(rdb$system_flag,0)=0 and "
                    "rdb$index_name not starting with 'RDB$' and rdb$index_name not starting with 'PK_' "
                    "and rdb$index_name<>'USERS_IDX1'"),
              41);
    // The flag is 1 for a unique index, so the database itself refuses two users with equal values
    // in the indexed columns.
    EXPECT_EQ(value(admin, "select rdb$unique_flag from rdb$indices where rdb$index_name='USERS_IDX1'"), 1);
    EXPECT_EQ(value(admin, "select count(*) from rdb$generators where rdb$generator_name='GEN_USERS_ID'"), 1);
}

TEST_P(SchemaObjectsTest, PostsTheSeventeenEvents) {
    // The doubled quotes stand for one quote inside the SQL text, so NOTE is looked for as
    // POST_EVENT 'NOTE';. The closing quote keeps it from matching NOTETAB or NOTETREE. More than
    // one trigger may post the same event, hence the test for above zero.
    for (const char* event :
         {"ATTACHMENT", "CATEGORY", "CONTACT", "CONTACTDATEFIELD", "CONTACTFIELD", "GROUP", "NOTE", "NOTETAB",
          "NOTETREE", "PASSENTRY", "PASSENTRYFIELD", "PASSGROUP", "REMINDER", "TASK", "TASKFIELD", "TODO", "TODOLIST"})
        EXPECT_GT(value(admin, QString("select count(*) from rdb$triggers where rdb$trigger_source "
                                       "containing 'POST_EVENT ''%1'';'")
                                   .arg(event)),
                  0)
            << event;
}

// The query goes through the dependencies Firebird records for views, triggers and procedures, and
// counts those on a table, view, procedure, exception or generator without any privilege entry for
// the dependent object. An object that depends on itself is left out. It asks whether some right
// was granted, not whether it is the right one.
TEST_P(SchemaObjectsTest, ViewsTriggersAndProceduresHoldTheRightsTheyUse) {
    // Each object a view, trigger or procedure depends on is granted to it; otherwise a login that
    // holds only the grant list would be refused inside a trigger.
    const QString missing =
        "select count(*) from rdb$dependencies d where d.rdb$dependent_type in (1,2,5) "
        "and d.rdb$depended_on_type in (0,1,5,7,14) and d.rdb$depended_on_name not starting with 'RDB$' "
        "and d.rdb$dependent_name not starting with 'RDB$' and d.rdb$depended_on_name<>d.rdb$dependent_name "
        "and not exists(select 1 from rdb$user_privileges p where p.rdb$user=d.rdb$dependent_name "
        "and p.rdb$relation_name=d.rdb$depended_on_name)";
    EXPECT_EQ(value(admin, missing), 0);
}

TEST_P(SchemaObjectsTest, HoldsTheDefaultRows) {
    // The embedded backend creates without a login and its first user is SYSDBA; otherwise it is
    // the login in upper case, and the name is compared exactly.
    const QString creator =
        location().backend() == Backend::Embedded ? QString("SYSDBA") : location().login().toUpper();
    EXPECT_EQ(value(admin, QString("select count(*) from Users where idUser=1 and Name='%1' and UserMask=1 and "
                                   "ReadAccessMask=1 and WriteAccessMask=1 and FullAccess=1 and EditCategory=1 and "
                                   "EditContField=1 and EditNoteIcon=1 and UserActive=1")
                               .arg(creator)),
              1);
    EXPECT_EQ(value(admin, "select count(*) from Categories"), 10);
    // The ids leave out 8. As the total is 10 as well, these ten are the whole table. They have a
    // color but no name.
    EXPECT_EQ(value(admin,
                    "select count(*) from Categories where idCategory in (1,2,3,4,5,6,7,9,10,11) and "
                    "LastChanged='0001-01-01' and Name is null and Color is not null"),
              10);
    // Ten different values between 0 and 9 mean that each position is taken exactly once.
    EXPECT_EQ(value(admin, "select count(distinct CategoryIndex) from Categories where CategoryIndex between 0 and 9"),
              10);
    EXPECT_EQ(value(admin, "select count(*) from ContactFields"), 72);
    EXPECT_EQ(value(admin, "select count(*) from ContactFields where GrIndex<0"), 10);  // the group fields
    // The built-in addresses, phones and e-mail fields carry their types.
    EXPECT_EQ(value(admin, "select count(*) from ContactFields where FieldType=7"), 20);
    EXPECT_EQ(value(admin, "select FieldType from ContactFields where idField=3"), 5);
    EXPECT_EQ(value(admin, "select FieldType from ContactFields where idField=5"), 6);
    EXPECT_EQ(value(admin, "select FieldType from ContactFields where idField=19"), 1);
    EXPECT_EQ(value(admin, "select count(*) from Fields where idUser=-1"), 139);
    EXPECT_EQ(value(admin, "select count(*) from Fields where idUser=-1 and idTable=3"), 20);
    // Both ends of the range count: 801 to 805 are five ids, and a disabled field among them would
    // lower the count.
    EXPECT_EQ(value(admin, "select count(*) from PassEntryFields where idField between 801 and 805 and Enabled=1"), 5);
    // Icon 0 is included, so the ids 0 to 72 make 73 rows.
    EXPECT_EQ(
        value(admin, "select count(*) from NoteIcons where idNoteIcon between 0 and 72 and LastChanged='0001-01-01'"),
        73);
    // "Never changed" is 1 January of year 1, not a two-digit year read as 2001.
    EXPECT_EQ(value(admin, "select count(*) from Categories where extract(year from LastChanged)=1"), 10);
    // Queries here read DBParams without a where clause, so they depend on its having exactly one
    // row.
    EXPECT_EQ(value(admin, "select count(*) from DBParams"), 1);
    EXPECT_EQ(value(admin, "select DBVersion from DBParams"), 114);
    EXPECT_EQ(value(admin, "select DBSubVersion from DBParams"), 0);
    // Zero is the hash of an empty password, so a new database starts without one.
    EXPECT_EQ(value(admin, "select PasswordHash from DBParams"), 0);
    // The number differs from one database to the next, so only its sign can be checked here.
    EXPECT_GT(admin.idDB(), 0);
    // Nothing else: no items in a new database.
    for (const char* table : {"CONTACTS", "GROUPS", "NOTES", "NOTETREES", "TASKS", "TODOS", "TODOLISTS", "PASSENTRIES",
                              "PASSGROUPS", "MESSAGES", "MAILACCOUNTS", "SYNCINFO", "PARAMS"})
        EXPECT_EQ(value(admin, QString("select count(*) from %1").arg(table)), 0) << table;
}

TEST_P(SchemaObjectsTest, ExecuteGrantsGivesEveryListedObjectAndTheChosenEditRights) {
    // BOB must start with no rights at all, otherwise the counts below could include rights that
    // ExecuteGrants did not give.
    EXPECT_EQ(value(admin, "select count(*) from rdb$user_privileges where rdb$user='BOB'"), 0);
    // Of the four edit rights only the first is given here, the one that allows changing
    // CATEGORIES.
    ExecuteGrants(admin, "BOB", true, false, false, false);
    // Firebird stores a row for each single right, so an object granted ALL appears several times.
    // Counting distinct names gives one per object.
    const int64_t granted = value(admin,
                                  "select count(distinct rdb$relation_name) from rdb$user_privileges "
                                  "where rdb$user='BOB'");
    EXPECT_EQ(granted, GrantScript().size());  // each line's object once, CATEGORIES with ALL as well
    EXPECT_EQ(value(admin,
                    "select count(*) from rdb$user_privileges where rdb$user='BOB' and "
                    "rdb$relation_name='CATEGORIES' and rdb$privilege='U'"),
              1);
    // The right to edit icons was not chosen, so NOTEICONS may be there for reading but must not
    // have the update right.
    EXPECT_EQ(value(admin,
                    "select count(*) from rdb$user_privileges where rdb$user='BOB' and "
                    "rdb$relation_name='NOTEICONS' and rdb$privilege='U'"),
              0);
}

TEST_P(SchemaObjectsTest, ALoginWithQuotesAndSemicolonsIsGrantedAsOneName) {
    // The name holds a double quote, a semicolon and a blank. Inside a quoted identifier the quote
    // has to be doubled, as in "O""HARA; DROP"; otherwise the name would end after the O and the
    // rest would be read as SQL.
    const QString login = "O\"HARA; DROP";
    ExecuteGrants(admin, login, false, false, false, false);
    EXPECT_EQ(value(admin,
                    "select count(distinct rdb$relation_name) from rdb$user_privileges "
                    "where rdb$user='O\"HARA; DROP'"),
              GrantScript().size());
    // None of the pieces may have become a user of its own, which would mean that the name was
    // split.
    EXPECT_EQ(value(admin, "select count(*) from rdb$user_privileges where rdb$user in ('O', 'HARA', 'DROP')"), 0);
}

KIVO_INSTANTIATE_EMBEDDED(SchemaObjectsTest);

// Two databases made in a row get different identities (the sync records depend on it).
TEST(NewDatabaseIdentityTest, EachNewDatabaseGetsItsOwnId) {
    TempFolder folder;
    // A set keeps equal numbers once, so two entries at the end mean two different ids.
    QSet<int32_t> ids;
    for (int i = 0; i < 2; ++i) {
        const QString name = folder.file(QString("db%1.kivo").arg(i));
        CreateNewDatabase(name, {}, {});
        TDB db;
        // The id is read through a new connection after the create has finished, so it is the one
        // stored in the file.
        db.Open(name);
        ids << db.idDB();
        EXPECT_GT(db.idDB(), 0);
    }
    EXPECT_EQ(ids.size(), 2);
}
