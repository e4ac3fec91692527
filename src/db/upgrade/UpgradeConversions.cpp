/*
 * Converts the data that goes with the schema scripts: IDs, access bits, escaped texts, message
 * times, split columns and mail settings. Most functions read rows through eachRow and write them
 * back with a prepared statement, changing only rows that need it. They do not commit; the chain
 * calls them inside its transactions. Some can be repeated, while the conversions of times, long
 * texts and attachment names must take effect once, so the chain commits these together with the
 * version. Randomness and time zone come in as arguments.
 */
#include "db/upgrade/UpgradeConversions.h"

#include "db/AnsiCodec.h"
#include "db/TDB.h"
#include "db/upgrade/SchemaCatalogue.h"
#include "db/upgrade/SchemaLookup.h"
#include "shell/KivoError.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <cmath>
#include <vector>

namespace kivo::upgrade {

namespace {

constexpr int kNoteTreeKind = 12;
constexpr int kToDoListKind = 13;
constexpr int64_t kMillisecondsPerDay = 86400000;

// Calls row once for each result row with the cursor standing on it. The callback reads columns by
// index and must leave moving the cursor to this loop.
template <typename Row>
void eachRow(TDB& db, const QString& sqlText, Row row) {
    TSQL* sql = db.ExecReadSQL(sqlText);
    TSQLCloser closer(sql);
    for (; !sql->Eof(); sql->Next())
        row(sql);
}

// The width of a VARCHAR column of the current schema.
int varcharWidth(const QString& table, const QString& column) {
    const CatalogueTable* t = SchemaCatalogue::Current().table(table);
    const CatalogueColumn* c = t ? t->column(column) : nullptr;
    if (!c || !c->definition.startsWith("VARCHAR(", Qt::CaseInsensitive))
        throw EKivoError(QString("The schema has no text column %1.%2.").arg(table, column));
    // The prefix is 8 characters long: in VARCHAR(100) the closing bracket is at index 11, so 3
    // characters from index 8 are read, which gives 100.
    return c->definition.mid(8, c->definition.indexOf(')') - 8).toInt();
}

// A container ID: positive, the kind in bits 24 to 31, the rest random.
int32_t containerId(const TRandom& random, int kind) {
    // For kind 12 the result lies between 0x0C000000 and 0x0CFFFFFF. A kind above 127 would set
    // the sign bit, and unusedId would turn down every draw.
    return int32_t((uint32_t(kind) << 24) | (uint32_t(random()) & 0xFFFFFF));
}

// Draws until the ID is positive and the lookup gives a negative result, which is taken to mean
// that the ID is free.
int32_t unusedId(TDB& db, const QString& existsSql, const std::function<int32_t()>& draw) {
    for (;;) {
        const int32_t id = draw();
        if (id > 0 && db.ReadFieldAsInteger(existsSql, id) < 0)
            return id;
    }
}

// Turns a count of days since 1899-12-30 into date and time fields; the UTC label only keeps Qt
// from applying a zone. 1.5 gives 1899-12-31 12:00.
QDateTime dayCountToUtcFields(double dayCount) {
    const int64_t ms = int64_t(std::llround(dayCount * kMillisecondsPerDay));
    // Negative values are rounded down, not toward zero, so that the rest cannot be negative.
    // -0.25 days is -21,600,000 ms: days becomes -1 and the rest 64,800,000 ms, which is 18:00 on
    // 1899-12-29.
    const int64_t days = ms >= 0 ? ms / kMillisecondsPerDay : -((-ms + kMillisecondsPerDay - 1) / kMillisecondsPerDay);
    const int64_t rest = ms - days * kMillisecondsPerDay;
    return QDateTime(QDate(1899, 12, 30).addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)), Qt::UTC);
}

// The way back from dayCountToUtcFields: 1899-12-31 12:00 gives 1.5.
double utcFieldsToDayCount(const QDateTime& utc) {
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return double(epoch.msecsTo(utc)) / double(kMillisecondsPerDay);
}

}  // namespace

void WriteVersion(TDB& db, int version, int subVersion) {
    // Has no condition on the row and does not commit: Chain::reach supplies the transaction that
    // ties the version to the conversions before it.
    StatementHold sql = db.PrepareWriteSQL(1, "update DBParams set DBVersion=:P0,DBSubVersion=:P1 /*$NoCr*/");
    sql->SetInteger(0, version);
    sql->SetInteger(1, subVersion);
    sql->ExecQuery();
}

void FixReminderKinds(TDB& db) {
    // The order counts: reminders of to-dos get ItemType 4 first, so the delete below no longer
    // sees them with ItemType 0. Of those that still have 0 it spares the ones whose idTask is a
    // contact.
    db.ExecWriteSQL(1, "update Reminders set ItemType=4 where idTask in(select idToDo from ToDos)",
                    /*inTransaction=*/true);
    db.ExecWriteSQL(1, "delete from Reminders where ItemType=0 and idTask not in(select idContact from Contacts)",
                    /*inTransaction=*/true);
}

void EnsureDatabaseId(TDB& db, const TRandom& random) {
    // An ID that is already set stays, so a second run changes nothing.
    StatementHold sql = db.PrepareWriteSQL(1, "update DBParams set ID=:P0 where ID is null or ID=0 /*$NoCr*/");
    int32_t id = 0;
    // The random source may give zero or negative numbers; they are drawn again, as 0 counts as
    // having no ID.
    while (id < 1)
        id = random();
    sql->SetInteger(0, id);
    sql->ExecQuery();
}

void CreateFirstToDoList(TDB& db, const TRandom& random, const QString& name) {
    // An existing list ends it here, so a second run adds no second list.
    if (HasRow(db, "select first 1 1 from ToDoLists"))
        return;
    const int32_t id = unusedId(db, "select 1 from ToDoLists where idToDoList=:P0",
                                [&] { return containerId(random, kToDoListKind); });
    StatementHold insert = db.PrepareWriteSQL(
        1,
        "insert into ToDoLists (idToDoList,LastChanged,IdEditor,Name,Color) values(:P0,current_timestamp,1,:P1,"
        "536870911)");
    insert->SetInteger(0, id);
    insert->SetUTF8String(1, name + " 1");
    insert->ExecQuery();
    // To-dos without a list, marked by null or by 0, go into the new one.
    StatementHold update = db.PrepareWriteSQL(1, "update ToDos set idList=:P0 where idList is null or idList=0");
    update->SetInteger(0, id);
    update->ExecQuery();
}

int ActiveUserCount(TDB& db) {
    // Counts by the same condition AssignUserBits selects by, so the check before the upgrade and
    // the chain agree on the number.
    return db.ReadFieldAsInteger("select count(*) from Users where UserActive>0 /*$NoCr*/");
}

void AssignUserBits(TDB& db) {
    std::vector<int32_t> users;
    eachRow(db, "select idUser from Users where UserActive>0 order by idUser /*$NoCr*/",
            [&](TSQL* sql) { users.push_back(sql->AsInteger(0)); });
    if (users.size() > 64)
        throw EKivoError(QString("%1 users are active; at most 64 can get an access bit each.").arg(users.size()));
    // P0 stands in three places and is set once, so both access masks start out equal to the
    // user's own mask.
    StatementHold sql = db.PrepareWriteSQL(
        1, "update Users set UserMask=:P0,ReadAccessMask=:P0,WriteAccessMask=:P0 where idUser=:P1 /*$NoCr*/");
    // Bits are given out in order of user ID: the first active user gets 1, the third 4. The shift
    // is unsigned because the 64th user gets bit 63, which becomes the sign bit once the mask is
    // stored as a signed number.
    for (size_t bit = 0; bit < users.size(); ++bit) {
        sql->SetInt64(0, int64_t(uint64_t(1) << bit));
        sql->SetInteger(1, users[bit]);
        sql->ExecQuery();
    }
    db.ExecWriteSQL(1, "update Users set EditNoteIcon=1,FullAccess=1 where idUser=1 /*$NoCr*/", /*inTransaction=*/true);
}

void RepairContainers(TDB& db, const TRandom& random, const QString& noteTreeName, const QString& toDoListName) {
    struct Kind {
        const char* items;
        const char* idColumn;
        const char* containerColumn;
        const char* containers;
        const char* containerId;
        int viewId;  // the view whose selected item names the default container
        int kind;
        QString name;
    };
    // The loop runs the same statements for notes in trees and for to-dos in lists. Names of
    // tables and columns come from these constants and are put into the text, while IDs and
    // container names go in as parameters.
    const Kind kinds[] = {
        {"Notes", "idNote", "idNoteTree", "NoteTrees", "idNoteTree", 5, kNoteTreeKind, noteTreeName},
        {"ToDos", "idToDo", "idList", "ToDoLists", "idToDoList", 6, kToDoListKind, toDoListName},
    };
    for (const Kind& k : kinds) {
        // Finds items that name no container or one that does not exist. For a null column NOT IN
        // gives unknown rather than true, hence the separate null test.
        const QString homeless = QString(
                                     "select first 1 1 from %1 where Status=0 and (%2 is null or %2 not in "
                                     "(select %3 from %4))")
                                     .arg(k.items, k.containerColumn, k.containerId, k.containers);
        if (HasRow(db, homeless)) {
            // The default container: the one the administrator's view has selected, else the first.
            int32_t target =
                db.ReadFieldAsInteger(QString("select first 1 C.%1 from %2 C join ViewParams V on V.SelectedItem=C.%1 "
                                              "where V.idView=%3 and V.idUser=1")
                                          .arg(k.containerId, k.containers)
                                          .arg(k.viewId));
            if (target == 0)
                target = db.ReadFieldAsInteger(
                    QString("select first 1 %1 from %2 order by %1").arg(k.containerId, k.containers));
            if (target == 0) {
                target = unusedId(db, QString("select 1 from %1 where %2=:P0").arg(k.containers, k.containerId),
                                  [&] { return containerId(random, k.kind); });
                StatementHold insert = db.PrepareWriteSQL(
                    1, QString("insert into %1 (%2,ReadAccess,WriteAccess,LastChanged,IdEditor,Name) values "
                               "(:P0,-1,-1,current_timestamp,1,:P1)")
                           .arg(k.containers, k.containerId));
                insert->SetInteger(0, target);
                insert->SetUTF8String(1, k.name + " 1");
                insert->ExecQuery();
            }
            // Uses the same condition as the homeless query, so the items found there are the ones
            // that move: a note in tree 77 goes to the target when no tree 77 exists.
            StatementHold move = db.PrepareWriteSQL(
                1, QString("update %1 set %2=:P0 where Status=0 and (%2 is null or %2 not in (select %3 from %4))")
                       .arg(k.items, k.containerColumn, k.containerId, k.containers));
            move->SetInteger(0, target);
            move->ExecQuery();
        }
        // Runs even when no item was homeless. An item whose parent is missing, or has a Status
        // other than 0, gets idParent 0, the value the condition treats as having no parent.
        db.ExecWriteSQL(1,
                        QString("update %1 set idParent=0 where idParent<>0 and Status=0 and idParent not in "
                                "(select %2 from %1 where Status=0)")
                            .arg(k.items, k.idColumn),
                        /*inTransaction=*/true);
    }
}

// The ampersand is left alone, so text already escaped comes out unchanged: a<b becomes a&lt;b,
// which holds no bracket any more. This is what lets EscapeHtml run twice.
QByteArray EscapeHtmlBytes(const QByteArray& bytes) {
    if (!bytes.contains('<') && !bytes.contains('>'))
        return bytes;
    QByteArray escaped;
    escaped.reserve(bytes.size() + 16);
    for (char c : bytes) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return escaped;
}

// The data is a run of fields, each with a header of 12 hexadecimal digits before its value. Field
// 99 with the value a<b reads 000000630003a<b and comes out as 000000630006a&lt;b. Work ends at
// the first field 99.
QByteArray EscapeNotesField(const QByteArray& fieldsData) {
    constexpr int kHeader = 12;  // 8 hexadecimal digits of field ID, 4 of length
    int position = 0;
    while (position + kHeader <= fieldsData.size()) {
        bool idOk = false;
        bool lengthOk = false;
        const uint id = fieldsData.mid(position, 8).toUInt(&idOk, 16);
        const int length = int(fieldsData.mid(position + 8, 4).toUInt(&lengthOk, 16));
        // After a broken header, or a length that reaches past the end, the start of the next
        // field is unknown, so the data is returned unchanged.
        if (!idOk || !lengthOk || position + kHeader + length > fieldsData.size())
            return fieldsData;
        if (id == 99) {
            const QByteArray value = fieldsData.mid(position + kHeader, length);
            const QByteArray escaped = EscapeHtmlBytes(value);
            // Four hexadecimal digits hold at most 0xFFFF, so a value that would grow past this
            // stays as it was.
            if (escaped == value || escaped.size() > 0xFFFF)
                return fieldsData;
            return fieldsData.left(position + 8) +
                   QByteArray::number(escaped.size(), 16).toUpper().rightJustified(4, '0') + escaped +
                   fieldsData.mid(position + kHeader + length);
        }
        position += kHeader + length;
    }
    return fieldsData;
}

void EscapeHtml(TDB& db) {
    for (const char* table : {"Tasks", "ToDos"}) {
        const QString idColumn = QString(table) == "Tasks" ? "idTask" : "idToDo";
        const int titleWidth = varcharWidth(QString(table).toUpper(), "TITLE");
        StatementHold update =
            db.PrepareWriteSQL(1, QString("update %1 set Title=:P0,Text=:P1 where %2=:P2").arg(table, idColumn));
        eachRow(db, QString("select Title,Text,%1 from %2").arg(idColumn, table), [&](TSQL* sql) {
            const QByteArray title = sql->AsRawBytes(0);
            const QByteArray text = sql->AsRawBytes(1);
            QByteArray newTitle = EscapeHtmlBytes(title);
            const QByteArray newText = EscapeHtmlBytes(text);
            if (newTitle.size() > titleWidth)
                newTitle = title;  // the escaped title would not fit its column
            // Rows without a change are not written, which also covers a title kept for its length
            // when the text has no bracket.
            if (newTitle == title && newText == text)
                return;
            // A null is written back as null, not as an empty text.
            if (sql->IsNull(0))
                update->SetNull(0);
            else
                update->SetRawBytes(0, newTitle);
            if (sql->IsNull(1))
                update->SetNull(1);
            else
                update->SetRawBytes(1, newText);
            update->SetInt64(2, sql->AsInt64(2));
            update->ExecQuery();
        });
    }
    for (const char* table : {"Contacts", "Groups"}) {
        StatementHold update =
            db.PrepareWriteSQL(1, QString("update %1 set FieldsData=:P0 where idContact=:P1").arg(table));
        eachRow(db, QString("select FieldsData,idContact from %1").arg(table), [&](TSQL* sql) {
            const QByteArray fields = sql->AsRawBytes(0);
            const QByteArray escaped = EscapeNotesField(fields);
            // Also holds for malformed data and for a value that would grow too long, which
            // EscapeNotesField hands back as they are.
            if (escaped == fields)
                return;
            update->SetRawBytes(0, escaped);
            update->SetInt64(1, sql->AsInt64(1));
            update->ExecQuery();
        });
    }
}

double LocalDayCountToUtc(double dayCount, const QTimeZone& zone) {
    // Zero is the 1899-12-30 that MessageTimesToUtc treats as no time. It has to stay zero; the
    // zone's offset would turn it into a time.
    if (dayCount == 0)
        return 0;
    // The local wall-clock time, written as if it were UTC.
    const QDateTime wall = dayCountToUtcFields(dayCount);
    // The offsets in force around it; a valid reading U of the wall time has offset(U) = wall - U.
    const int before = zone.offsetFromUtc(wall.addDays(-1));
    // Looking a day to either side gives the offsets before and after a clock change near the wall
    // time; far from a change the two are equal and the loop tests the same value twice.
    const int after = zone.offsetFromUtc(wall.addDays(1));
    int chosen = 0;
    bool found = false;
    for (int offset : {before, after}) {
        const QDateTime utc = wall.addSecs(-offset);
        // With a change from 7200 to 3600 seconds at 01:00 UTC, the wall time 02:30 occurs twice:
        // 00:30 UTC has offset 7200 and 01:30 UTC has 3600. Both pass, and the larger offset gives
        // 00:30 UTC.
        if (zone.offsetFromUtc(utc) == offset && (!found || offset > chosen)) {
            chosen = offset;  // of two readings the first occurrence: the larger offset
            found = true;
        }
    }
    // With a change from 3600 to 7200 seconds at 01:00 UTC, 02:30 does not occur: 01:30 UTC
    // already has 7200 and 00:30 UTC still has 3600, so neither passes. The standard offset 3600
    // gives 01:30 UTC.
    if (!found)
        chosen = zone.standardTimeOffset(wall);  // a skipped local time: read as standard time
    return utcFieldsToDayCount(wall.addSecs(-chosen));
}

void MessageTimesToUtc(TDB& db, const QTimeZone& zone) {
    StatementHold update =
        db.PrepareWriteSQL(1, "update Messages set Created=:P0,Sent=:P1,Received=:P2 where idMessage=:P3");
    // A row comes up when at least one of its three times is set. The others are written back with
    // it, zero staying zero and null staying null.
    eachRow(db,
            "select Created,Sent,Received,idMessage from Messages where Created<>'1899-12-30' or "
            "Sent<>'1899-12-30' or Received<>'1899-12-30'",
            [&](TSQL* sql) {
                for (int i = 0; i < 3; ++i) {
                    if (sql->IsNull(i))
                        update->SetNull(i);
                    else
                        update->SetDateTime(i, LocalDayCountToUtc(sql->AsDateTime(i), zone));
                }
                update->SetInt64(3, sql->AsInt64(3));
                update->ExecQuery();
            });
}

void SplitLongTexts(TDB& db) {
    struct Split {
        const char* table;
        const char* column;
        const char* overflow;
        const char* id;
    };
    const Split splits[] = {{"CONTACTS", "FIELDSDATA", "FIELDSDATA2", "idContact"},
                            {"GROUPS", "FIELDSDATA", "FIELDSDATA2", "idContact"},
                            {"NOTETABS", "TEXT", "TEXT2", "idNoteTab"},
                            {"PASSENTRIES", "FIELDSDATA", "FIELDSDATA2", "idPassEntry"},
                            {"TASKS", "TEXT", "TEXT2", "idTask"},
                            {"TODOS", "TEXT", "TEXT2", "idToDo"}};
    for (const Split& s : splits) {
        // The VARCHAR part holds as many bytes as its column; readers join the parts as bytes.
        const int width = varcharWidth(s.table, s.column);
        StatementHold update = db.PrepareWriteSQL(
            1, QString("update %1 set %2=:P0,%3=:P1 where %4=:P2").arg(s.table, s.column, s.overflow, s.id));
        eachRow(db, QString("select %1,%2 from %3").arg(s.overflow, s.id, s.table), [&](TSQL* sql) {
            const QByteArray whole = sql->AsRawBytes(0);
            // Here the main column is left alone; writing would replace its content with an empty
            // text.
            if (whole.isEmpty())
                return;
            // The whole text is read from the overflow column. With a width of 10, a text of 25
            // bytes puts 10 into the main column and leaves 15 in the overflow; one of 8 bytes
            // leaves the overflow empty. A second run would put the 15 remaining bytes over the
            // first 10, so this must be applied once.
            update->SetRawBytes(0, whole.left(width));
            update->SetRawBytes(1, whole.mid(width));
            update->SetInt64(2, sql->AsInt64(1));
            update->ExecQuery();
        });
    }
}

void AttachmentNamesToUtf8(TDB& db) {
    StatementHold update = db.PrepareWriteSQL(1, "update Attachments set FileName=:P0 where idAttachment=:P1");
    eachRow(db, "select FileName,idAttachment from Attachments where FileName<>''", [&](TSQL* sql) {
        const QByteArray name = sql->AsRawBytes(0);
        bool ascii = true;
        for (char c : name)
            ascii = ascii && uchar(c) < 0x80;
        // ASCII names have the same bytes in UTF-8. The others must be converted once only, since
        // a second pass would take UTF-8 bytes for ANSI ones.
        if (ascii)
            return;
        update->SetRawBytes(0, fromAnsi(name).toUtf8());
        update->SetInt64(1, sql->AsInt64(1));
        update->ExecQuery();
    });
}

void FixMessageAccounts(TDB& db) {
    // A message whose account does not exist takes the account of its folder; where the folder is
    // not found either, the subselect has no row and the result is null.
    db.ExecWriteSQL(1,
                    "update Messages M set idAccount=(select idAccount from MailFolders where idFolder=M.idFolder) "
                    "where idAccount not in(select idAccount from MailAccounts)",
                    /*inTransaction=*/true);
}

void MoveSmtpSettings(TDB& db, const TRandom& random) {
    // Lets a resumed step call this again after the old columns have gone.
    if (!Column(db, "MAILACCOUNTS", "OUTSERVER"))
        return;
    StatementHold insert =
        db.PrepareWriteSQL(1,
                           "insert into MailSMTPServers (idServer,idUser,LastChanged,Server,Port,SSL,Login) values "
                           "(:P0,0,current_timestamp,:P1,:P2,:P3,:P4)");
    StatementHold point =
        db.PrepareWriteSQL(1, "update MailAccounts set idOutServer=:P0 where idAccount=:P1 and idUser=:P2");
    // Holds the IDs in the table and those drawn below, so two accounts cannot be given the same
    // new server ID.
    QSet<int32_t> taken;
    eachRow(db, "select idServer from MailSMTPServers", [&](TSQL* sql) { taken.insert(sql->AsInteger(0)); });
    // Accounts that already point to a server are passed over, so the move can be repeated. Each
    // remaining account gets a server row of its own; MergeDuplicateSmtpServers joins equal ones
    // afterwards. The rows start with idUser 0, and SetMailOwners gives them an owner in the step
    // to 6.5.
    eachRow(db,
            "select idAccount,idUser,OutServer,OutPort,OutSSL,OutLogin from MailAccounts where idOutServer is null "
            "and OutServer<>''",
            [&](TSQL* sql) {
                int32_t id = 0;
                while (id < 100 || taken.contains(id))
                    id = random();
                taken.insert(id);
                insert->SetInteger(0, id);
                insert->SetRawBytes(1, sql->AsRawBytes(2));
                // Query column i goes to parameter i - 1, because the query begins with two
                // account columns and the insert with a single ID: OutPort moves from column 3 to
                // parameter 2.
                for (int i = 3; i <= 4; ++i) {
                    if (sql->IsNull(i))
                        insert->SetNull(i - 1);
                    else
                        insert->SetInteger(i - 1, sql->AsInteger(i));
                }
                if (sql->IsNull(5))
                    insert->SetNull(4);
                else
                    insert->SetRawBytes(4, sql->AsRawBytes(5));
                insert->ExecQuery();
                point->SetInteger(0, id);
                point->SetInteger(1, sql->AsInteger(0));
                // The account is matched by idAccount and idUser together, so a row of another
                // user with the same account number is not repointed.
                point->SetInteger(2, sql->AsInteger(1));
                point->ExecQuery();
            });
}

void MergeDuplicateSmtpServers(TDB& db) {
    QHash<QString, int32_t> first;                    // key -> the server kept
    std::vector<std::pair<int32_t, int32_t>> merges;  // (kept, merged)
    // Reading by ascending ID makes the lowest ID of a group the one that is kept: equal servers
    // 120, 340 and 500 give the merges (120, 340) and (120, 500).
    eachRow(db, "select idServer,idUser,Server,Port,SSL,Login from MailSMTPServers order by idServer", [&](TSQL* sql) {
        QStringList key;
        // Everything except the server's ID is compared, the user included; null and an empty text
        // count as equal.
        for (int i = 1; i <= 5; ++i)
            key << (sql->IsNull(i) ? QString() : sql->AsString(i));
        const QString joined = key.join('|');
        const auto kept = first.constFind(joined);
        if (kept == first.constEnd())
            first.insert(joined, sql->AsInteger(0));
        else
            merges.emplace_back(*kept, sql->AsInteger(0));
    });
    if (merges.empty())
        return;
    StatementHold repoint = db.PrepareWriteSQL(1, "update MailAccounts set idOutServer=:P0 where idOutServer=:P1");
    StatementHold remove = db.PrepareWriteSQL(1, "delete from MailSMTPServers where idServer=:P0");
    // Accounts are repointed before the row goes, so none is left naming a deleted server.
    for (const auto& [kept, merged] : merges) {
        repoint->SetInteger(0, kept);
        repoint->SetInteger(1, merged);
        repoint->ExecQuery();
        remove->SetInteger(0, merged);
        remove->ExecQuery();
    }
}

void SetMailOwners(TDB& db) {
    // Without the exists condition an identity that no account uses would get a null owner; this
    // way it keeps the one it has.
    db.ExecWriteSQL(1,
                    "update MailIdentities I set idUser=(select first 1 idUser from MailAccounts A where "
                    "I.idIdentity=A.idIdentity) where exists(select 1 from MailAccounts A where "
                    "I.idIdentity=A.idIdentity)",
                    /*inTransaction=*/true);
    // A server used by accounts of users 3 and 7 goes to 7, the highest ID.
    db.ExecWriteSQL(
        1,
        "update MailSMTPServers S set idUser=(select Max(idUser) from MailAccounts A where "
        "S.idServer=A.idOutServer) where exists(select 1 from MailAccounts A where S.idServer=A.idOutServer)",
        /*inTransaction=*/true);
}

void MoveUserToAdministrator(TDB& db, int32_t idUser) {
    if (db.ReadFieldAsInteger("select count(*) from Users where idUser=1 /*$NoCr*/") > 0)
        throw EKivoError("The administrator's user row cannot become user 1: a user 1 exists.");
    // Every column that names a user: owners of per-user rows, creators and editors of items.
    std::vector<std::pair<QString, QString>> columns;
    // The columns are looked up in the system tables, since which tables exist depends on the
    // version the database is at. Relation type 0, or null, leaves out views, and trim removes the
    // padding of system names.
    eachRow(
        db,
        "select trim(rf.rdb$relation_name),trim(rf.rdb$field_name) from rdb$relation_fields rf join rdb$relations r "
        "on r.rdb$relation_name=rf.rdb$relation_name where coalesce(r.rdb$system_flag,0)=0 and "
        "coalesce(r.rdb$relation_type,0)=0 and rf.rdb$field_name in ('IDUSER','IDCREATOR','IDEDITOR') "
        "order by 1,2 /*$Stored*/",
        [&](TSQL* sql) { columns.emplace_back(sql->AsString(0), sql->AsString(1)); });
    // USER is the login name of the connection, so only the connected user's own row can be
    // renumbered. If the ID belongs to another name no row is affected, and the throw below ends
    // the upgrade.
    StatementHold user = db.PrepareWriteSQL(1, "update Users set idUser=1 where idUser=:P0 and Name=USER /*$NoCr*/");
    user->SetInteger(0, idUser);
    user->ExecQuery();
    if (user->RowsAffected() != 1)
        throw EKivoError("The administrator's user row could not become user 1.");
    for (const auto& [table, column] : columns) {
        // The row in this table was renumbered above, under the stricter condition on the name.
        if (table == "USERS")
            continue;
        // If the administrator had ID 5, a 5 in any of these columns becomes 1, so that items and
        // per-user rows stay with the same person.
        StatementHold move =
            db.PrepareWriteSQL(1, QString("update %1 set %2=1 where %2=:P0 /*$NoCr*/").arg(table, column));
        move->SetInteger(0, idUser);
        move->ExecQuery();
    }
}

}  // namespace kivo::upgrade
