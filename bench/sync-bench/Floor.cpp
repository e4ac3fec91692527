/*
 * Moves rows between two Firebird databases as raw message buffers, without building item objects.
 * A FloorSide holds one attachment with a read transaction that lasts as long as the object and,
 * once startWriting has run, a write transaction. Its readQuery turns a result into TableRows,
 * which insertRows of the other side can send on column by column. FirstRun loads both sides
 * before it writes, lets copyMissing fill side 1 and commits, then does the same for side 2 and
 * adds the sync records there. LaterRun and ViewReads write nothing and drop what they fetched.
 */
#include "Floor.h"

#include "db/FirebirdClient.h"
#include "db/TDB.h"
#include "items/ItemID.h"
#include "items/ItemTypes.h"
#include "items/TContactGroup.h"
#include "items/TTask.h"
#include "items/TToDo.h"
#include "sync/SyncTypes.h"

#include <ibase.h>
#include <QHash>
#include <QSet>
#include <cstring>
#include <memory>
#include <vector>

namespace kivo::bench {

namespace {

using fb::checked;
using Firebird::IMessageMetadata;

// The tables of the kinds a default run synchronises (users, contacts with groups and their
// fields, categories, tasks, to-dos with lists and fields, links) and the records.
const char* const kTables[] = {"USERS",
                               "CATEGORIES",
                               "CONTACTFIELDS",
                               "CONTACTS",
                               "GROUPS",
                               "CONTACTUSERDATA",
                               "GROUPUSERDATA",
                               "ASSIGNEES",
                               "TASKS",
                               "TASKFIELDS",
                               "REPEATINFO",
                               "REMINDERS",
                               "REMINDERUSERDATA",
                               "TODOLISTS",
                               "TODOLISTUSERDATA",
                               "TODOS",
                               "TODOUSERDATA",
                               "LINKS",
                               "SYNCINFO"};

// The program's transaction settings (TDB).
std::vector<unsigned char> readParameters() {
    // With rec_version a reader takes the last committed version of a row that another transaction
    // is changing, instead of stopping at it.
    return {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
}
std::vector<unsigned char> writeParameters() {
    // With no_rec_version and wait, meeting another transaction's uncommitted change to a row
    // blocks until that transaction ends.
    return {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_no_rec_version, isc_tpb_wait};
}

// Where one field lies in a message buffer. Both offsets count bytes from the start of the message
// and hold only for the metadata they were read from, so a source row and an insert message each
// need their own Columns.
struct Column {
    QByteArray name;
    unsigned type = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// Keeps the order of the message's fields; insertRows relies on this when it matches columns and
// parameters by position.
std::vector<Column> columnsOf(IMessageMetadata* metadata) {
    const unsigned count = checked([&](fb::Status* s) { return metadata->getCount(s); });
    std::vector<Column> columns(count);
    for (unsigned i = 0; i < count; ++i) {
        Column& c = columns[i];
        c.name = checked([&](fb::Status* s) { return metadata->getField(s, i); });
        // The lowest bit of a Firebird SQL type code is the nullable flag. Clearing it turns 497
        // into 496, so that the comparisons with SQL_LONG and the other constants hold for
        // nullable columns too.
        c.type = checked([&](fb::Status* s) { return metadata->getType(s, i); }) & ~1u;
        c.length = checked([&](fb::Status* s) { return metadata->getLength(s, i); });
        c.offset = checked([&](fb::Status* s) { return metadata->getOffset(s, i); });
        c.nullOffset = checked([&](fb::Status* s) { return metadata->getNullOffset(s, i); });
    }
    return columns;
}

// The indicator is a 16-bit word of its own beside the value; zero means a value is present, and
// insertRows writes -1 for null.
bool isNull(const std::vector<unsigned char>& row, const Column& c) {
    return *reinterpret_cast<const int16_t*>(row.data() + c.nullOffset) != 0;
}

// The bytes of one value (a VARCHAR without its length word).
QByteArray valueBytes(const std::vector<unsigned char>& row, const Column& c) {
    // A null gives the same empty bytes as an empty VARCHAR, so the two are equal in a key.
    if (isNull(row, c))
        return {};
    const unsigned char* data = row.data() + c.offset;
    // A VARCHAR starts with a two-byte length: with 5 in it, the five bytes after the word are
    // returned and the unused rest of the field is left out.
    if (c.type == SQL_VARYING)
        return QByteArray(reinterpret_cast<const char*>(data + 2), *reinterpret_cast<const uint16_t*>(data));
    // Everything else comes back at its full declared width: a CHAR with its padding, a number or
    // timestamp in its binary form, a blob as its ID and not its content.
    return QByteArray(reinterpret_cast<const char*>(data), int(c.length));
}

// Reads an integer column of any width as 64 bits. Null becomes 0, so a caller cannot tell it from
// a stored 0.
int64_t integerOf(const std::vector<unsigned char>& row, const Column& c) {
    if (isNull(row, c))
        return 0;
    const unsigned char* data = row.data() + c.offset;
    switch (c.type) {
        case SQL_SHORT:
            return *reinterpret_cast<const int16_t*>(data);
        case SQL_LONG:
            return *reinterpret_cast<const int32_t*>(data);
        // Whatever is neither SMALLINT nor INTEGER is read as eight bytes, which suits BIGINT.
        default:
            return *reinterpret_cast<const int64_t*>(data);
    }
}

// Every row of one table, as fetched, with its blobs read whole.
struct TableRows {
    std::vector<Column> columns;
    // The raw messages, laid out as `columns` says. A blob field in them holds just an ID that
    // means something in the source database alone; the content is at the same row and column of
    // `blobs`.
    std::vector<std::vector<unsigned char>> rows;
    std::vector<std::vector<QByteArray>> blobs;  // per row, per column (empty unless a blob)

    // Compares names exactly, so they are given in upper case, as Firebird stores unquoted names.
    int indexOf(const char* name) const {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == name)
                return int(i);
        // The callers index with the result unchecked, so a name passed to integer() or key() has
        // to be a column of this table.
        return -1;
    }
    int64_t integer(size_t row, const char* name) const { return integerOf(rows[row], columns[size_t(indexOf(name))]); }
    // Builds a byte string under which rows of both databases can be compared; the order of
    // `names` has to be the same on both sides.
    QByteArray key(size_t row, std::initializer_list<const char*> names) const {
        QByteArray key;
        for (const char* name : names) {
            key += valueBytes(rows[row], columns[size_t(indexOf(name))]);
            // The separator keeps neighbouring values apart: without it ("AB", "C") and ("A",
            // "BC") would give the same key.
            key += '\x1f';
        }
        return key;
    }
};

// One database: its attachment, the read transaction and the write transaction.
}  // namespace

// Stands outside the unnamed namespace because Floor.h declares it in kivo::bench and FloorPair
// points to it; inside, it would be a different type.
class FloorSide {
public:
    FloorSide(const QString& descriptor, const FloorLogin& server) {
        const fb::Login user = fb::LoginFor(descriptor, server.login, server.password);
        connection_.attach(descriptor, user.name, user.password, DatabaseDescriptor(descriptor).isLocal());
        // Started once here and used for every query and blob of this side. As it is
        // read-committed, a later query also sees what has been committed since.
        read_ = std::make_unique<FirebirdTransaction>(connection_, readParameters());
        read_->start();
    }
    ~FloorSide() {
        // Both transactions have to go before the attachment they run on. Left to the members' own
        // destruction, they would go only after the detach below.
        write_.reset();
        read_.reset();
        connection_.detachQuietly();
    }

    Firebird::IAttachment* attachment() const { return connection_.attachment(); }

    TableRows readTable(const char* table) { return readQuery(QByteArray("select * from ") + table); }

    // Every row of `sql`, as fetched, with its blobs read whole; kept only with `keep`.
    TableRows readQuery(const QByteArray& sql, bool keep = true) {
        // The length 0 tells the client that the text ends with a null character; 3 is the SQL
        // dialect.
        Firebird::IStatement* statement = checked([&](fb::Status* s) {
            return attachment()->prepare(s, read_->handle(), 0, sql.constData(), 3,
                                         Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        });
        IMessageMetadata* metadata = checked([&](fb::Status* s) { return statement->getOutputMetadata(s); });
        TableRows rows;
        rows.columns = columnsOf(metadata);
        const unsigned length = checked([&](fb::Status* s) { return metadata->getMessageLength(s); });
        Firebird::IResultSet* cursor = checked(
            [&](fb::Status* s) { return statement->openCursor(s, read_->handle(), nullptr, nullptr, metadata, 0); });
        // One buffer serves every fetch, so its content lasts only until the next fetchNext.
        std::vector<unsigned char> buffer(length);
        while (checked([&](fb::Status* s) { return cursor->fetchNext(s, buffer.data()); }) ==
               Firebird::IStatus::RESULT_OK) {
            std::vector<QByteArray> blobs(rows.columns.size());
            // Blobs are fetched here even when the row is then dropped, so that a query run
            // without `keep` still bears their cost.
            for (size_t c = 0; c < rows.columns.size(); ++c)
                if (rows.columns[c].type == SQL_BLOB && !isNull(buffer, rows.columns[c]))
                    blobs[c] = readBlob(*reinterpret_cast<ISC_QUAD*>(buffer.data() + rows.columns[c].offset));
            if (!keep)
                continue;
            // Stores a copy, since the next fetch overwrites the buffer. Both vectors grow
            // together, which keeps their row indexes equal.
            rows.rows.push_back(buffer);
            rows.blobs.push_back(std::move(blobs));
        }
        // The cursor is closed before the statement it came from is freed.
        fb::finishOrRelease(cursor, fb::closeHandle);
        metadata->release();
        fb::finishOrRelease(statement, fb::freeHandle);
        return rows;
    }

    // Has to come before insertRows and insertRecords, which use write_ without testing it.
    void startWriting() {
        write_ = std::make_unique<FirebirdTransaction>(connection_, writeParameters());
        write_->start();
    }
    void commit() { write_->commit(); }

    // Inserts the chosen rows of `source` (a table of the other database) with one prepared
    // statement; `adjust` may change a row's message before it is sent.
    template <class Adjust>
    void insertRows(const char* table, const TableRows& source, const std::vector<size_t>& chosen, Adjust&& adjust) {
        // With no rows to send, not even the statement is prepared.
        if (chosen.empty())
            return;
        QByteArray sql = QByteArray("insert into ") + table + " (";
        QByteArray markers;
        // Names each column instead of relying on the target table's own order: columns A and B of
        // table T give "insert into T (A,B) values (?,?)".
        for (size_t c = 0; c < source.columns.size(); ++c) {
            sql += (c ? "," : "") + source.columns[c].name;
            markers += c ? ",?" : "?";
        }
        sql += ") values (" + markers + ")";
        Firebird::IStatement* statement = checked([&](fb::Status* s) {
            return attachment()->prepare(s, write_->handle(), 0, sql.constData(), 3,
                                         Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        });
        IMessageMetadata* input = checked([&](fb::Status* s) { return statement->getInputMetadata(s); });
        // The parameters have their own offsets and lengths, which need not equal those of the
        // fetched rows; hence the copying field by field.
        const std::vector<Column> targets = columnsOf(input);
        std::vector<unsigned char> message(checked([&](fb::Status* s) { return input->getMessageLength(s); }));
        for (size_t row : chosen) {
            const std::vector<unsigned char>& from = source.rows[row];
            // Parameter c belongs to source column c, because the statement was built from the
            // same list in the same order.
            for (size_t c = 0; c < targets.size(); ++c) {
                const Column& in = source.columns[c];
                const Column& out = targets[c];
                const bool null = isNull(from, in);
                *reinterpret_cast<int16_t*>(message.data() + out.nullOffset) = null ? -1 : 0;
                // Only the indicator is set for a null. The value bytes may still be those of the
                // row before, which the indicator makes meaningless.
                if (null)
                    continue;
                // The ID in the source row is of no use in this database, so the content goes into
                // a new blob, created in the write transaction, and the row gets the new ID.
                if (in.type == SQL_BLOB) {
                    const QByteArray& bytes = source.blobs[row][c];
                    ISC_QUAD id{};
                    Firebird::IBlob* blob = checked(
                        [&](fb::Status* s) { return attachment()->createBlob(s, write_->handle(), &id, 0, nullptr); });
                    // Written in pieces because a segment's length has to fit in 16 bits. 70000
                    // bytes go as 32768, 32768 and 4464; an empty blob gets no segment but is
                    // still created, and so stays distinct from null.
                    for (int pos = 0; pos < bytes.size(); pos += 32768) {
                        const unsigned chunk = unsigned(std::min<qsizetype>(32768, bytes.size() - pos));
                        checked([&](fb::Status* s) { blob->putSegment(s, chunk, bytes.constData() + pos); });
                    }
                    // The blob is finished before the row that refers to it is executed.
                    fb::finishOrRelease(blob, fb::closeHandle);
                    std::memcpy(message.data() + out.offset, &id, sizeof id);
                } else if (in.type == SQL_VARYING) {
                    // Copies the length word and the used bytes only: 7 bytes for a text of 5.
                    // What an earlier, longer value left behind them lies beyond the length and
                    // does not count.
                    const uint16_t length = *reinterpret_cast<const uint16_t*>(from.data() + in.offset);
                    std::memcpy(message.data() + out.offset, from.data() + in.offset, 2u + length);
                } else {
                    // The width is the source column's, so both databases have to declare the
                    // column alike.
                    std::memcpy(message.data() + out.offset, from.data() + in.offset, in.length);
                }
            }
            // Called once the message is complete, with the parameters' layout and not the
            // source's, so `adjust` can find and replace any field.
            adjust(message, targets);
            checked([&](fb::Status* s) {
                return statement->execute(s, write_->handle(), input, message.data(), nullptr, nullptr);
            });
        }
        input->release();
        fb::finishOrRelease(statement, fb::freeHandle);
    }

    // One record per pair, as a first run stores them (partner type, device, kind, both IDs, the
    // time, an empty text).
    void insertRecords(int32_t device, const std::vector<std::pair<int, int>>& pairsPerKind) {
        // LastChanged is filled by the server and takes no parameter, so IDStr, the eighth column,
        // is parameter 6.
        const char* sql =
            "insert into SyncInfoView (SyncType,idDevice,idDatabase,idRecord,Hash,idLocalRecord,LastChanged,IDStr) "
            "values(?,?,?,?,?,?,current_timestamp,?)";
        Firebird::IStatement* statement = checked([&](fb::Status* s) {
            return attachment()->prepare(s, write_->handle(), 0, sql, 3,
                                         Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        });
        IMessageMetadata* input = checked([&](fb::Status* s) { return statement->getInputMetadata(s); });
        const std::vector<Column> params = columnsOf(input);
        std::vector<unsigned char> message(checked([&](fb::Status* s) { return input->getMessageLength(s); }));
        // Stores the value in the width the engine reports for the parameter, cutting off higher
        // bits where that is narrower, and marks it as not null.
        const auto set = [&](size_t index, int64_t value) {
            const Column& p = params[index];
            *reinterpret_cast<int16_t*>(message.data() + p.nullOffset) = 0;
            unsigned char* data = message.data() + p.offset;
            if (p.type == SQL_SHORT)
                *reinterpret_cast<int16_t*>(data) = int16_t(value);
            else if (p.type == SQL_LONG)
                *reinterpret_cast<int32_t*>(data) = int32_t(value);
            else
                *reinterpret_cast<int64_t*>(data) = value;
        };
        *reinterpret_cast<int16_t*>(message.data() + params[6].nullOffset) = 0;
        *reinterpret_cast<uint16_t*>(message.data() + params[6].offset) = 0;
        // The empty IDStr was put into the message once, above; set() does not touch parameter 6,
        // so it holds for every record.
        for (const auto& [kind, count] : pairsPerKind) {
            for (int i = 0; i < count; ++i) {
                set(0, int(stKivo));
                set(1, device);
                set(2, kind);
                set(3, GetRandInt64());
                set(4, 0);
                set(5, GetRandInt64());
                // Both IDs in the message come from GetRandInt64 and not from the copied rows: the
                // records match a first run's in number and form, but do not point to the items.
                checked([&](fb::Status* s) {
                    return statement->execute(s, write_->handle(), input, message.data(), nullptr, nullptr);
                });
            }
        }
        input->release();
        fb::finishOrRelease(statement, fb::freeHandle);
    }

private:
    // Opened in the read transaction, the one in which the row with this ID was fetched.
    QByteArray readBlob(ISC_QUAD id) {
        Firebird::IBlob* blob =
            checked([&](fb::Status* s) { return attachment()->openBlob(s, read_->handle(), &id, 0, nullptr); });
        QByteArray bytes;
        char buffer[32768];
        for (;;) {
            unsigned got = 0;
            const int result = checked([&](fb::Status* s) { return blob->getSegment(s, sizeof buffer, buffer, &got); });
            // Only the end of the blob stops the loop. A segment longer than the buffer is
            // reported with a status of its own, and its remainder arrives with the next call, so
            // partial pieces are appended like whole ones.
            if (result == Firebird::IStatus::RESULT_NO_DATA)
                break;
            bytes.append(buffer, int(got));
        }
        fb::finishOrRelease(blob, fb::closeHandle);
        return bytes;
    }

    FirebirdConnection connection_;
    std::unique_ptr<FirebirdTransaction> read_;
    // Null until startWriting; a side that is only read never gets one.
    std::unique_ptr<FirebirdTransaction> write_;
};

namespace {

using Side = FloorSide;
using Tables = QHash<QByteArray, TableRows>;

// Holds all the tables in memory at once, keyed by the names in kTables.
Tables readAll(Side& side) {
    Tables tables;
    for (const char* table : kTables)
        tables.insert(table, side.readTable(table));
    return tables;
}

// The rows of `table` in `from` whose key the other database's rows lack.
std::vector<size_t> missing(const Tables& from, const Tables& to, const char* table,
                            std::initializer_list<const char*> key) {
    // Looking up a const QHash yields a value, which the reference keeps alive. A table that
    // readAll did not load would appear here as one without rows.
    const TableRows& source = from[table];
    const TableRows& target = to[table];
    QSet<QByteArray> present;
    present.reserve(qsizetype(target.rows.size()));
    for (size_t i = 0; i < target.rows.size(); ++i)
        present.insert(target.key(i, key));
    // The chosen rows are not added to `present`, so duplicates are all copied: with A, B, B in
    // the source and A in the target, rows 1 and 2 are chosen.
    std::vector<size_t> chosen;
    for (size_t i = 0; i < source.rows.size(); ++i)
        if (!present.contains(source.key(i, key)))
            chosen.push_back(i);
    return chosen;
}

// IDs that occur more than once collapse into one; `column` has to be an integer column.
QSet<int64_t> idsOf(const TableRows& rows, const std::vector<size_t>& chosen, const char* column) {
    QSet<int64_t> ids;
    for (size_t i : chosen)
        ids.insert(rows.integer(i, column));
    return ids;
}

// The rows of `table` whose `column` names one of `owners`.
std::vector<size_t> rowsOf(const TableRows& rows, const char* column, const QSet<int64_t>& owners) {
    std::vector<size_t> chosen;
    for (size_t i = 0; i < rows.rows.size(); ++i)
        if (owners.contains(rows.integer(i, column)))
            chosen.push_back(i);
    return chosen;
}

// For tables whose rows go over as they were read. They keep their IDs, so links between copied
// rows hold without translation.
void noChange(std::vector<unsigned char>&, const std::vector<Column>&) {}

// What the first run writes into `to`: the items only `from` has, with what belongs to them.
// Returns the number of items copied per record kind.
std::vector<std::pair<int, int>> copyMissing(Side& to, const Tables& fromRows, const Tables& toRows) {
    const std::vector<size_t> contacts = missing(fromRows, toRows, "CONTACTS", {"SUBJECT"});
    const std::vector<size_t> groups = missing(fromRows, toRows, "GROUPS", {"SUBJECT"});
    // The start is part of the key, so tasks that share a title but begin at different times count
    // as different tasks.
    const std::vector<size_t> tasks = missing(fromRows, toRows, "TASKS", {"TITLE", "STARTTIME"});
    const std::vector<size_t> toDos = missing(fromRows, toRows, "TODOS", {"TITLE"});
    const QSet<int64_t> groupIds = idsOf(fromRows["GROUPS"], groups, "IDCONTACT");
    const QSet<int64_t> taskIds = idsOf(fromRows["TASKS"], tasks, "IDTASK");
    const QSet<int64_t> toDoIds = idsOf(fromRows["TODOS"], toDos, "IDTODO");

    // A to-do goes into the list of the same name.
    QHash<int64_t, int64_t> lists;
    {
        // Maps list IDs of the source to those of the target by name: if "Home" is 7 there and 12
        // here, 7 leads to 12. Where the target has a name twice, the list read last wins.
        const TableRows& source = fromRows["TODOLISTS"];
        const TableRows& target = toRows["TODOLISTS"];
        QHash<QByteArray, int64_t> byName;
        for (size_t i = 0; i < target.rows.size(); ++i)
            byName.insert(target.key(i, {"NAME"}), target.integer(i, "IDTODOLIST"));
        for (size_t i = 0; i < source.rows.size(); ++i)
            lists.insert(source.integer(i, "IDTODOLIST"), byName.value(source.key(i, {"NAME"})));
    }
    const TableRows& toDoRows = fromRows["TODOS"];
    const auto translateList = [&](std::vector<unsigned char>& message, const std::vector<Column>& targets) {
        // The index comes from the source's columns but is used on the parameters, which have the
        // same order.
        const Column& target = targets[size_t(toDoRows.indexOf("IDLIST"))];
        // An ID that is not in the map stays as it is. A null IDLIST stays null, since its
        // indicator is not touched.
        int32_t* list = reinterpret_cast<int32_t*>(message.data() + target.offset);
        *list = int32_t(lists.value(*list, *list));
    };

    // IDTASK in ASSIGNEES can hold the ID of a group or of a to-do, so the members of the copied
    // groups and the rows of the copied to-dos are found in one pass.
    QSet<int64_t> owners = groupIds;
    owners.unite(toDoIds);
    to.insertRows("CONTACTS", fromRows["CONTACTS"], contacts, noChange);
    to.insertRows("GROUPS", fromRows["GROUPS"], groups, noChange);
    to.insertRows("GROUPUSERDATA", fromRows["GROUPUSERDATA"], rowsOf(fromRows["GROUPUSERDATA"], "IDCONTACT", groupIds),
                  noChange);
    to.insertRows("TASKS", fromRows["TASKS"], tasks, noChange);
    to.insertRows("REPEATINFO", fromRows["REPEATINFO"], rowsOf(fromRows["REPEATINFO"], "IDTASK", taskIds), noChange);
    to.insertRows("REMINDERS", fromRows["REMINDERS"], rowsOf(fromRows["REMINDERS"], "IDTASK", taskIds), noChange);
    to.insertRows("TODOS", toDoRows, toDos, translateList);
    to.insertRows("TODOUSERDATA", fromRows["TODOUSERDATA"], rowsOf(fromRows["TODOUSERDATA"], "IDTODO", toDoIds),
                  noChange);
    to.insertRows("ASSIGNEES", fromRows["ASSIGNEES"], rowsOf(fromRows["ASSIGNEES"], "IDTASK", owners), noChange);
    // FirstRun matches these entries with its `kinds` array by index, so both have to keep the
    // same order.
    return {{SyncCode::Contacts, int(contacts.size())},
            {SyncCode::ContGroups, int(groups.size())},
            {SyncCode::Tasks, int(tasks.size())},
            {SyncCode::ToDos, int(toDos.size())}};
}

// Takes the ID from the first row of DBPARAMS, or 0 if the table is empty.
int32_t databaseId(Side& side) {
    const TableRows params = side.readTable("DBPARAMS");
    return params.rows.empty() ? 0 : int32_t(params.integer(0, "ID"));
}

}  // namespace

// If attaching the second database throws, the first side is already complete and is detached
// again.
FloorPair::FloorPair(const QString& db1, const QString& db2, const FloorLogin& server)
    : side1_(std::make_unique<FloorSide>(db1, server)), side2_(std::make_unique<FloorSide>(db2, server)) {}

// Defined here because FloorSide is incomplete in Floor.h, and unique_ptr needs the full type to
// delete it.
FloorPair::~FloorPair() = default;

void FloorPair::FirstRun() {
    FloorSide& side1 = *side1_;
    FloorSide& side2 = *side2_;
    // Both sides are read before either is written. If side 2 were compared with side 1 after the
    // first commit, the rows just copied from side 2 would take part in the comparison.
    const Tables rows1 = readAll(side1);
    const Tables rows2 = readAll(side2);
    const int32_t device = databaseId(side1);

    side1.startWriting();
    const std::vector<std::pair<int, int>> to1 = copyMissing(side1, rows2, rows1);
    // The two transactions are independent: should the work on side 2 fail, the copies in side 1
    // remain.
    side1.commit();

    side2.startWriting();
    const std::vector<std::pair<int, int>> to2 = copyMissing(side2, rows1, rows2);
    // Every item ends up paired: those of both databases, and each copy with its source.
    std::vector<std::pair<int, int>> pairs;
    const struct {
        int kind;
        const char* table;
    } kinds[] = {{SyncCode::Contacts, "CONTACTS"},
                 {SyncCode::ContGroups, "GROUPS"},
                 {SyncCode::Tasks, "TASKS"},
                 {SyncCode::ToDos, "TODOS"}};
    // The rows DB2 had at the start plus its copies make up all pairs. With 100 contacts in DB1,
    // 90 in DB2 and 80 in common, 20 are copied to DB2 and 90 + 20 = 110 records result: 80 shared
    // and 30 copied one way or the other.
    for (size_t k = 0; k < std::size(kinds); ++k) {
        const int inDB2 = int(rows2[kinds[k].table].rows.size());
        pairs.push_back({kinds[k].kind, inDB2 + to2[k].second});
    }
    // Goes into the same transaction as the rows copied to DB2, so both are committed together.
    side2.insertRecords(device, pairs);
    side2.commit();
}

// Each result is dropped at the end of its statement, so the rows of the two databases are not in
// memory together, as they are in FirstRun.
void FloorPair::LaterRun() {
    readAll(*side1_);
    readAll(*side2_);
}

void FloorPair::ViewReads() {
    // Takes the column list from the item class and the view from its kind, so the query follows
    // changes to either; only the filter is written out here.
    const auto load = [](TItemType kind, const ItemRow& row, const char* filter) {
        return QStringLiteral("select %1 from %2 where %3")
            .arg(row.SelectList(), ItemKindInfo(kind).FullView, QLatin1String(filter))
            .toUtf8();
    };
    std::vector<QByteArray> queries = {
        load(itContact, TContact::DeclaredRow(/*CollectedAdr=*/false), "Status=0 and CollAdr=0"),
        load(itContGroup, TContactGroup::DeclaredRow(/*CollectedAdr=*/false), "Status=0 and CollAdr=0"),
        load(itTask, TTask::DeclaredRow(), "Status=0"),
        load(itToDo, TToDo::DeclaredRow(), "Status=0"),
        "select A.idTask,A.idContact from Assignees A join ContactEditView C on A.idContact=C.idContact where "
        "C.Status=0 and A.idTask in(select idContact from GroupEditView)",
        "select idContact,ReadAccess from ContactEditView where Status=0",
    };
    // One query per record kind, with the numbers put into the text, as readQuery passes no
    // parameters.
    for (int kind : {SyncCode::Contacts, SyncCode::ContGroups, SyncCode::Tasks, SyncCode::ToDos})
        queries.push_back(QStringLiteral("select idRecord,Hash,idLocalRecord,LastChanged,IDStr from SyncInfoView where "
                                         "SyncType=%1 and idDatabase=%2 order by LastChanged,idLocalRecord,idRecord")
                              .arg(int(stKivo))
                              .arg(kind)
                              .toUtf8());
    // The same texts run on both sides. Without `keep` each row is fetched with its blobs and then
    // discarded, so memory does not grow with the number of rows.
    for (FloorSide* side : {side1_.get(), side2_.get()})
        for (const QByteArray& sql : queries)
            side->readQuery(sql, /*keep=*/false);
}

}  // namespace kivo::bench
