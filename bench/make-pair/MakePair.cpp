// make-pair: two new local databases holding a synchronisation's worth of items, for sync-bench.
//
//     make-pair [--seed S] [--cipher NAME] [--owner2 LOGIN] N DB1 DB2
//
// The pair holds N contacts, N/2 tasks and N/2 to-dos (rows, both databases together), each
// database half of them. A tenth of each kind (a fifth of each database's rows) are the same
// items in both databases with equal content and change times: the first synchronisation pairs
// them. The rest is each database's own and is copied to the other one.
//   - contacts: names, phones, e-mail, a postal address on 30 %, a birthday on 20 %, two user
//     fields ("Customer number", "Contract end") on half of them, notes on 20 %, tags on 10 %,
//     a picture on 1 %; in groups of about 50 (a fifth of the groups below another group);
//   - tasks: 10 % in weekly series of five (the first task, its rule and four occurrences), a
//     reminder on 10 %, categories, locations and texts on some;
//   - to-dos: in six lists that both databases have under the same names, a fifth of them below
//     another to-do, a tenth assigned to a contact;
//   - masks: most items for everybody, some for the second user "ANNA" too, a few private.
// Rows are written as the program writes them (the field-data text, item IDs with their kind in
// the top byte, per-user rows of groups and to-dos), with prepared statements in one transaction
// per database. Everything follows from the seed: the same arguments make the same pair.
//
// --cipher NAME enciphers both databases with the data password in KIVOSYNC_DATA_PASSWORD, as
// "kivosync-cli create --cipher" does. --owner2 LOGIN makes the second database for that login
// (it is user 1 there), so that a server can serve a copy of it to that login.
//
// Exit status 0 when both databases were made, 1 on failure, 2 on a usage error. An existing
// file is never overwritten.

#include "db/AnsiCodec.h"
#include "db/CryptoAlgorithmNames.h"
#include "db/DatabaseEncipherer.h"
#include "db/FirebirdClient.h"
#include "db/NewDatabase.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/FieldData.h"
#include "items/FieldDataColumns.h"
#include "items/ItemID.h"
#include "items/ItemTypes.h"
#include "items/RecurrenceCalendar.h"
#include "items/TBaseField.h"
#include "items/TContactField.h"
#include "shell/DataPaths.h"
#include "shell/ErrorText.h"
#include "shell/KivoError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <cstdio>
#include <optional>
#include <random>

using namespace kivo;

namespace {

// Built-in contact fields the rows fill (see the default rows of a new database).
constexpr int32_t kPhoneField = 3;
constexpr int32_t kMobileField = 4;
constexpr int32_t kEmailField = 5;
constexpr int32_t kAddressField = 6;  // the head; 7 to 10 are its components
constexpr int32_t kBirthdayField = 19;
constexpr int32_t kCompanyField = 22;
constexpr int32_t kGroupCommentField = 83;

// The day all change times are counted from: 1 March 2024.
constexpr double kBaseDay = 45352;

const char* const kFirstNames[] = {"Ida",  "Lars",  "Mette", "Jonas", "Sofia", "Per",    "Anna",  "Erik",
                                   "Maja", "Oskar", "Elin",  "Nils",  "Frida", "Gustav", "Karin", "Olof"};
const char* const kLastNames[] = {"Berg",     "Lind",    "Holm", "Dahl",     "Strand",  "Ek",      "Norberg", "Sund",
                                  "Wikström", "Åkesson", "Lund", "Forsberg", "Hedlund", "Sjöberg", "Nyström", "Öberg"};
const char* const kCities[] = {"Uppsala", "Malmö", "Göteborg", "Lund", "Umeå", "Västerås"};
const char* const kListNames[] = {"Home", "Work", "Garden", "Shopping", "Projects", "Later"};
const char* const kWords[] = {"review", "budget", "plan",   "call",  "visit",  "order",   "draft",  "meeting",
                              "report", "repair", "letter", "notes", "travel", "invoice", "design", "test"};

// Item counts of one kind: rows in both databases, the same items in both, each database's own.
struct KindCounts {
    int shared = 0;
    int own = 0;  // per database
};

KindCounts countsFor(int rowsBothDatabases) {
    const int perDatabase = rowsBothDatabases / 2;
    const int shared = rowsBothDatabases / 10;
    return {shared, perDatabase - shared};
}

// The logical items of one kind: [0, shared) in both databases, then DB1's own, then DB2's own.
// `side` 0 or 1; the ranges of the items one database holds.
struct Range {
    int first;
    int count;
};
std::vector<Range> rangesOf(const KindCounts& counts, int side) {
    return {{0, counts.shared}, {counts.shared + side * counts.own, counts.own}};
}

// Content comes from the item's number alone, so that an item of both databases is the same
// in each; IDs come from the database's own random sequence.
std::mt19937_64 contentRandom(uint64_t seed, int kind, int item) {
    std::seed_seq sequence{uint32_t(seed), uint32_t(seed >> 32), uint32_t(kind), uint32_t(item)};
    return std::mt19937_64(sequence);
}

int pick(std::mt19937_64& random, int count) {
    return int(random() % uint64_t(count));
}

bool chance(std::mt19937_64& random, int percent) {
    return int(random() % 100) < percent;
}

QByteArray pictureBytes(int item) {
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((item * 37) % 360, 120, 220));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawEllipse(18, 10, 60, 60);
    painter.drawLine(0, item % 96, 95, 95 - item % 96);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Options {
    int n = 0;
    uint64_t seed = 1;
    std::optional<TABSCryptoAlgorithm> cipher;
    QString dataPassword;
    QString owner2 = QStringLiteral("SYSDBA");
    QString db[2];
};

// One database of the pair being filled.
class PairWriter {
public:
    PairWriter(TDB& db, const Options& options, int side) : db_(db), options_(options), side_(side) {
        SetRandom64State(options.seed * 2654435761u + uint64_t(side) + 1);
    }

    void write() {
        TOwnTransaction transaction(db_, false);
        db_.ExecWriteSQL(1, QStringLiteral("update DBParams set ID=%1").arg(CreateID(1)), /*inTransaction=*/true);
        writeUsers();
        writeContactFields();
        writeContactsAndGroups();
        writeTasks();
        writeToDos();
        transaction.commit();
    }

private:
    // A second user, in both databases: masks name its bit, copies translate it by name. The
    // users table stays plain in an enciphered database.
    void writeUsers() {
        StatementHold insert = db_.PrepareWriteSQL(
            1, QStringLiteral("insert into Users (LastChanged,Name,AccessLevel,UserMask,ReadAccessMask,"
                              "WriteAccessMask,FullAccess,EditCategory,EditContField,EditNoteIcon,FullName,"
                              "UserActive) values(:P0,:P1,1,2,3,3,0,1,1,1,:P2,1) /*$NoCr*/"));
        insert->SetDateTime(0, kBaseDay);
        insert->SetString(1, QStringLiteral("ANNA"));
        insert->SetString(2, QStringLiteral("Anna Berg"));
        insert->ExecQuery();
    }

    // Two user fields, in both databases under the same names with IDs of their own.
    void writeContactFields() {
        StatementHold insert = db_.PrepareWriteSQL(
            1, QStringLiteral("insert into ContactFields (idField,LastChanged,Enabled,Name,GrIndex,FieldType,"
                              "TaskCategory,ShowAtBottom,DefFieldIndex) values(:P0,:P1,1,:P2,0,:P3,-1,0,:P4)"));
        const struct {
            const char* name;
            TFieldType type;
        } fields[] = {{"Customer number", ftText}, {"Contract end", ftDate}};
        int index = 62;
        for (const auto& field : fields) {
            const int32_t id = CreateID(kFirstUserFieldID);
            userFields_.push_back(id);
            insert->SetInteger(0, id);
            insert->SetDateTime(1, kBaseDay);
            insert->SetString(2, QString::fromUtf8(field.name));
            insert->SetInteger(3, field.type);
            insert->SetInteger(4, index++);
            insert->ExecQuery();
        }
    }

    static int64_t mask(std::mt19937_64& random) {
        const int roll = pick(random, 100);
        if (roll < 3)
            return 0;  // private
        if (roll < 13)
            return 3;  // the administrator and ANNA
        return int64_t(kAllAccess);
    }

    QByteArray fieldData(std::vector<TFieldRecord> records) const { return WriteFieldData(records); }

    static void record(std::vector<TFieldRecord>& records, int32_t id, const QString& value) {
        if (!value.isEmpty())
            records.push_back({id, value.toUtf8()});
    }

    void writeContactsAndGroups() {
        const KindCounts contacts = countsFor(options_.n);
        const QString contactColumns = QStringLiteral(
            "insert into Contacts (idContact,Created,LastChanged,Subject,FieldsData,FieldsData2,ReadAccess,"
            "WriteAccess,Tags,Picture,Status,CollAdr) values(:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9,0,0)");
        StatementHold insertContact = db_.PrepareWriteSQL(1, contactColumns);
        StatementHold insertGroup = db_.PrepareWriteSQL(
            1, QStringLiteral("insert into Groups (idContact,idParent,Created,LastChanged,Subject,FieldsData,"
                              "ReadAccess,WriteAccess,Status,CollAdr) values(:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,0,0)"));
        StatementHold insertGroupUser = db_.PrepareWriteSQL(
            1, QStringLiteral("insert into GroupUserData (idContact,GroupIndex,Expanded) values(:P0,:P1,0)"));
        StatementHold insertMember =
            db_.PrepareWriteSQL(1, QStringLiteral("insert into Assignees (idTask,idContact) values(:P0,:P1)"));

        constexpr int kGroupSize = 50;
        for (const Range& range : rangesOf(contacts, side_)) {
            // The groups of this range first (parents before their subgroups), then the contacts.
            const int groups = (range.count + kGroupSize - 1) / kGroupSize;
            std::vector<int64_t> groupIds;
            for (int g = 0; g < groups; ++g) {
                const int item = range.first / kGroupSize + g;
                std::mt19937_64 random = contentRandom(options_.seed, 1, item);
                const int64_t id = CreateID(itContGroup);
                groupIds.push_back(id);
                const QString name = QStringLiteral("Group %1 %2").arg(kWords[pick(random, 16)]).arg(item);
                std::vector<TFieldRecord> records;
                record(records, kGroupNameField, name);
                if (chance(random, 30))
                    record(records, kGroupCommentField, QStringLiteral("Everybody of the %1 circle").arg(name));
                const double changed = kBaseDay + pick(random, 300) + 0.25;
                insertGroup->SetInt64(0, id);
                insertGroup->SetInt64(1, g % 5 == 4 ? groupIds[size_t(g - 1)] : 0);
                insertGroup->SetDateTime(2, changed - 10);
                insertGroup->SetDateTime(3, changed);
                insertGroup->SetUTF8String(4, name);
                insertGroup->SetRawBytes(5, fieldData(records));
                insertGroup->SetInt64(6, int64_t(kAllAccess));
                insertGroup->SetInt64(7, int64_t(kAllAccess));
                insertGroup->ExecQuery();
                insertGroupUser->SetInt64(0, id);
                insertGroupUser->SetInteger(1, g);
                insertGroupUser->ExecQuery();
            }
            for (int k = 0; k < range.count; ++k) {
                const int item = range.first + k;
                std::mt19937_64 random = contentRandom(options_.seed, 0, item);
                const int64_t id = CreateID(itContact);
                const QString first = QString::fromUtf8(kFirstNames[pick(random, 16)]);
                const QString last = QString::fromUtf8(kLastNames[pick(random, 16)]) + QStringLiteral(" %1").arg(item);
                std::vector<TFieldRecord> records;
                record(records, kContactFirstNameField, first);
                record(records, kContactLastNameField, last);
                record(records, kPhoneField, QStringLiteral("+46 18 %1").arg(100000 + item));
                if (chance(random, 50))
                    record(records, kMobileField, QStringLiteral("+46 70 %1").arg(1000000 + item * 7));
                record(records, kEmailField, QStringLiteral("%1.%2@example.org").arg(first.toLower()).arg(item));
                if (chance(random, 40))
                    record(records, kCompanyField, QStringLiteral("%1 AB").arg(kLastNames[pick(random, 16)]));
                if (chance(random, 30)) {
                    record(records, kAddressField, QStringLiteral("Home"));
                    record(records, kAddressField + 1, QStringLiteral("Storgatan %1").arg(1 + pick(random, 90)));
                    record(records, kAddressField + 2, QString::fromUtf8(kCities[pick(random, 6)]));
                    record(records, kAddressField + 3, QStringLiteral("%1").arg(75000 + pick(random, 900)));
                    record(records, kAddressField + 4, QStringLiteral("Sweden"));
                }
                if (chance(random, 20))
                    record(records, kBirthdayField, QString::number(qint64(20000 + pick(random, 20000))));
                if (chance(random, 50)) {
                    record(records, userFields_[0], QStringLiteral("C-%1").arg(500000 + item));
                    if (chance(random, 40))
                        record(records, userFields_[1], QString::number(qint64(kBaseDay + 100 + pick(random, 900))));
                }
                if (chance(random, 20))
                    record(records, kContactNotesField,
                           QStringLiteral("<p>Met at the %1 %2.</p><p>Prefers <b>mail</b>.</p>")
                               .arg(kWords[pick(random, 16)], kWords[pick(random, 16)]));
                const QByteArray data = fieldData(records);
                const TFieldDataColumns columns = SplitFieldData(data, kContactFieldsDataBytes);
                const double changed = kBaseDay + pick(random, 300) + double(pick(random, 86400)) / 86400;
                const int64_t access = mask(random);
                insertContact->SetInt64(0, id);
                insertContact->SetDateTime(1, changed - 30);
                insertContact->SetDateTime(2, changed);
                insertContact->SetUTF8String(3, first + QLatin1Char(' ') + last);
                insertContact->SetRawBytes(4, columns.first);
                if (columns.rest.isEmpty())
                    insertContact->SetNull(5);
                else
                    insertContact->SetRawBytes(5, columns.rest);
                insertContact->SetInt64(6, access);
                insertContact->SetInt64(7, access);
                if (chance(random, 10))
                    insertContact->SetUTF8String(8, QStringLiteral("customer,%1").arg(kWords[pick(random, 16)]));
                else
                    insertContact->SetNull(8);
                if (item % 100 == 7)
                    insertContact->SetRawBytes(9, pictureBytes(item));
                else
                    insertContact->SetNull(9);
                insertContact->ExecQuery();
                insertMember->SetInt64(0, groupIds[size_t(k / kGroupSize)]);
                insertMember->SetInt64(1, id);
                insertMember->ExecQuery();
                contacts_.push_back(id);
            }
        }
    }

    void writeTasks() {
        const KindCounts tasks = countsFor(options_.n / 2);
        StatementHold insert = db_.PrepareWriteSQL(
            1, QStringLiteral("insert into Tasks (idTask,idParent,Created,LastChanged,StartTime,EndTime,Title,Text,"
                              "Location,Priority,Category,Completion,Exclusive,Repeating,AllDay,ReadAccess,"
                              "WriteAccess,Tags,Status) values(:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9,:P10,:P11,0,"
                              ":P12,0,:P13,:P14,:P15,0)"));
        StatementHold insertRule = db_.PrepareWriteSQL(
            1,
            QStringLiteral("insert into RepeatInfo (idTask,RepeatType,RepeatEndType,OccurCount,Number,NDay,"
                           "WeekMask,WeekNumber,NWeekDay,NMonth,Regenerate) values(:P0,1,0,5,1,:P1,:P2,1,:P3,:P4,0)"));
        StatementHold insertReminder = db_.PrepareWriteSQL(
            1, QStringLiteral("insert into ReminderEditView (idReminder,idTask,ShowTime,SoundType,SoundFile,"
                              "MessageType,MessageText,RunProgram) values(:P0,:P1,:P2,0,'',0,'','')"));
        // Every 46th task of a range starts a series of five: a tenth of the rows are in series.
        for (const Range& range : rangesOf(tasks, side_)) {
            int rows = 0;
            for (int unit = 0; rows < range.count; ++unit) {
                const int item = range.first + unit;
                std::mt19937_64 random = contentRandom(options_.seed, 3, item);
                const bool series = unit % 46 == 45 && rows + 5 <= range.count;
                const int64_t id = CreateID(itTask);
                const QString title = QStringLiteral("%1 %2 with %3")
                                          .arg(QString::fromUtf8(kWords[pick(random, 16)]))
                                          .arg(item)
                                          .arg(QString::fromUtf8(kFirstNames[pick(random, 16)]));
                const double day = kBaseDay + pick(random, 700);
                const double start = day + (8 + pick(random, 10)) / 24.0;
                const double changed = kBaseDay + pick(random, 300) + double(pick(random, 86400)) / 86400;
                const int64_t access = mask(random);
                const QString text = chance(random, 30)
                                         ? QStringLiteral("<p>Bring the %1.</p>").arg(kWords[pick(random, 16)])
                                         : QString();
                const QString location =
                    chance(random, 30) ? QStringLiteral("Room %1").arg(pick(random, 40)) : QString();
                const int category = chance(random, 30) ? 1 + pick(random, 7) : 0;
                const int priority = pick(random, 3);
                const int completion = chance(random, 20) ? 100 : 0;
                const int count = series ? 5 : 1;
                for (int o = 0; o < count; ++o) {
                    const int64_t rowId = o == 0 ? id : CreateID(itTask);
                    insert->SetInt64(0, rowId);
                    insert->SetInt64(1, series ? id : 0);
                    insert->SetDateTime(2, changed - 20);
                    insert->SetDateTime(3, changed);
                    insert->SetDateTime(4, start + 7 * o);
                    insert->SetDateTime(5, start + 7 * o + 1.0 / 24);
                    insert->SetUTF8String(6, title);
                    insert->SetRawBytes(7, text.toUtf8());
                    insert->SetUTF8String(8, location);
                    insert->SetInteger(9, priority);
                    insert->SetInteger(10, category);
                    insert->SetInteger(11, series ? 0 : completion);
                    insert->SetInteger(12, series ? 1 : 0);
                    insert->SetInt64(13, access);
                    insert->SetInt64(14, access);
                    insert->SetNull(15);
                    insert->ExecQuery();
                }
                if (series) {
                    const int weekDay = DayOfTheWeek(day);
                    insertRule->SetInt64(0, id);
                    insertRule->SetInteger(1, 1);
                    insertRule->SetInteger(2, WeekDayBit(weekDay));
                    insertRule->SetInteger(3, weekDay);
                    insertRule->SetInteger(4, 1);
                    insertRule->ExecQuery();
                } else if (completion == 0 && chance(random, 10)) {
                    insertReminder->SetInt64(0, GetRandInt64());
                    insertReminder->SetInt64(1, id);
                    insertReminder->SetDateTime(2, start - 0.25 / 24);
                    insertReminder->ExecQuery();
                }
                rows += count;
            }
        }
    }

    void writeToDos() {
        const KindCounts toDos = countsFor(options_.n / 2);
        StatementHold insertList = db_.PrepareWriteSQL(
            1, QStringLiteral("insert into ToDoLists (idToDoList,ReadAccess,WriteAccess,LastChanged,Name,Color) "
                              "values(:P0,-1,-1,:P1,:P2,:P3)"));
        std::vector<int32_t> lists;
        for (int i = 0; i < 6; ++i) {
            const int32_t id = int32_t(CreateID(itToDoList));
            lists.push_back(id);
            insertList->SetInteger(0, id);
            insertList->SetDateTime(1, kBaseDay);
            insertList->SetString(2, QString::fromUtf8(kListNames[i]));
            insertList->SetInteger(3, 0x40A0F0 + i * 0x101010);
            insertList->ExecQuery();
        }
        StatementHold insert = db_.PrepareWriteSQL(
            1, QStringLiteral("insert into ToDos (idToDo,idParent,idList,Created,LastChanged,Title,Text,StartTime,"
                              "EndTime,Priority,Completion,Completed,Category,ShowInSch,ReadAccess,WriteAccess,"
                              "Status) values(:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9,:P10,:P11,:P12,0,:P13,:P14,0)"));
        StatementHold insertUser = db_.PrepareWriteSQL(
            1, QStringLiteral("insert into ToDoUserData (idToDo,Expanded,ToDoIndex) values(:P0,1,:P1)"));
        StatementHold insertAssignee =
            db_.PrepareWriteSQL(1, QStringLiteral("insert into Assignees (idTask,idContact) values(:P0,:P1)"));
        const KindCounts contacts = countsFor(options_.n);
        for (const Range& range : rangesOf(toDos, side_)) {
            int64_t parent = 0;
            int32_t parentList = 0;
            int64_t parentAccess = 0;
            for (int k = 0; k < range.count; ++k) {
                const int item = range.first + k;
                std::mt19937_64 random = contentRandom(options_.seed, 4, item);
                const int64_t id = CreateID(itToDo);
                const bool child = k % 5 == 4 && parent != 0;
                const int32_t list = child ? parentList : lists[size_t(pick(random, 6))];
                // A child is seen by whoever sees its parent (the database narrows it so).
                const int64_t access = child ? parentAccess : mask(random);
                const double changed = kBaseDay + pick(random, 300) + double(pick(random, 86400)) / 86400;
                const bool dated = chance(random, 50);
                const double start = dated ? kBaseDay + pick(random, 500) : 0;
                const int completion = chance(random, 30) ? 100 : pick(random, 3) * 25;
                insert->SetInt64(0, id);
                insert->SetInt64(1, child ? parent : 0);
                insert->SetInteger(2, list);
                insert->SetDateTime(3, changed - 5);
                insert->SetDateTime(4, changed);
                insert->SetUTF8String(5, QStringLiteral("%1 the %2 %3")
                                             .arg(QString::fromUtf8(kWords[pick(random, 16)]),
                                                  QString::fromUtf8(kWords[pick(random, 16)]))
                                             .arg(item));
                insert->SetRawBytes(
                    6, chance(random, 25) ? QByteArray("<p>See the notes from Monday.</p>") : QByteArray());
                insert->SetDateTime(7, start);
                insert->SetDateTime(8, dated ? start + pick(random, 5) : 0);
                insert->SetInteger(9, pick(random, 3));
                insert->SetInteger(10, completion);
                insert->SetDateTime(11, completion == 100 ? changed : 0);
                insert->SetInteger(12, chance(random, 30) ? 1 + pick(random, 7) : 0);
                insert->SetInt64(13, access);
                insert->SetInt64(14, access);
                insert->ExecQuery();
                insertUser->SetInt64(0, id);
                insertUser->SetInteger(1, k);
                insertUser->ExecQuery();
                // A to-do of both databases is assigned to a contact of both, an own one to an own one.
                if (chance(random, 10) && !contacts_.empty()) {
                    const int shared = contacts.shared;
                    const bool ofBoth = range.first == 0;
                    const int pool = ofBoth ? shared : int(contacts_.size()) - shared;
                    if (pool > 0) {
                        insertAssignee->SetInt64(0, id);
                        insertAssignee->SetInt64(1, contacts_[size_t((ofBoth ? 0 : shared) + item % pool)]);
                        insertAssignee->ExecQuery();
                    }
                }
                if (!child) {
                    parent = id;
                    parentList = list;
                    parentAccess = access;
                }
            }
        }
    }

    TDB& db_;
    const Options& options_;
    int side_;
    std::vector<int32_t> userFields_;
    std::vector<int64_t> contacts_;  // in range order: the shared ones first
};

void makeDatabase(const Options& options, int side) {
    const QString path = options.db[side];
    if (QFileInfo::exists(path))
        throw EKivoError(QStringLiteral("The file %1 already exists.").arg(path));
    const QString owner = side == 1 ? options.owner2 : QStringLiteral("SYSDBA");
    // The embedded engine takes the owner from the connection: that login becomes user 1.
    FirebirdConnection::create(path, owner.toUtf8(), {}, /*embedded=*/true);
    TDB db;
    db.DBParams() << QStringLiteral("User_Name=") + owner;
    db.Open(path);
    FillNewDatabase(db, ReadNewDatabaseScripts(schemaFolder()));
    if (options.cipher)
        EncipherDatabase(db, options.dataPassword, *options.cipher);
    PairWriter(db, options, side).write();
    db.Close();
}

int usage(const QString& problem) {
    QTextStream err(stderr);
    if (!problem.isEmpty())
        err << "make-pair: " << problem << "\n";
    err << "Usage: make-pair [--seed S] [--cipher NAME] [--owner2 LOGIN] N DB1 DB2\n"
           "  N: contacts in both databases together (tasks and to-dos: N/2 each); DB1, DB2: new local files.\n"
           "  --cipher NAME enciphers both with the data password in KIVOSYNC_DATA_PASSWORD.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    QStringList positional;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--seed") && hasValue) {
            options.seed = args[++i].toULongLong();
        } else if (arg == QLatin1String("--cipher") && hasValue) {
            options.cipher = cryptoAlgorithmFromName(args[++i]);
            if (!options.cipher)
                return usage(QStringLiteral("--cipher needs one of: ") + cryptoAlgorithmShortNames().join(", "));
        } else if (arg == QLatin1String("--owner2") && hasValue) {
            options.owner2 = args[++i].toUpper();
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return usage(QStringLiteral("unknown option ") + arg);
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 3)
        return usage({});
    bool ok = false;
    options.n = positional[0].toInt(&ok);
    if (!ok || options.n < 20)
        return usage(QStringLiteral("N must be a number of at least 20"));
    options.db[0] = positional[1];
    options.db[1] = positional[2];
    if (options.cipher) {
        options.dataPassword = qEnvironmentVariable("KIVOSYNC_DATA_PASSWORD");
        if (options.dataPassword.isEmpty() || !isAnsiRepresentable(options.dataPassword))
            return usage(
                QStringLiteral("--cipher needs a data password of Western European characters in "
                               "KIVOSYNC_DATA_PASSWORD"));
    }
    try {
        fb::prepareEmbeddedEngine();
        for (int side : {0, 1})
            makeDatabase(options, side);
    } catch (const std::exception& e) {
        QTextStream(stderr) << "make-pair: " << errorText(e) << "\n";
        return 1;
    }
    return 0;
}
