#pragma once
// A stored row declared once. A class names every column of its row in one table, a
// RowDeclaration: the column's name, how its value is read from a loaded row and bound to a
// statement (a member, an accessor, or a custom pair for the few columns that need one), and its
// role. Everything the class does with its rows follows from that table:
//
//   - SelectList: the columns a load reads, in the table's order; Read takes the current row of a
//     query over that select list by position;
//   - InsertSQL / UpdateSQL and Write: the record's statements over its stored columns, the key
//     bound last;
//   - UserDataInsertSQL / UserDataUpdateSQL: the same over the per-user columns of the per-user
//     view (Write with the user-data statements);
//   - UpdateColumnsSQL / WriteColumns: an update of a few named columns of the row (a picture with
//     its change time);
//   - DeleteSQL, SQL(RowStatement::UpdateOrInsert): a row deleted by its key; a row written
//     whether or not it exists (rows that are nothing but their key);
//   - IfUnchangedSQL(Update / Delete): the record's update or delete, made only while the row's
//     "LastChanged" still holds the value the object was loaded with (bound after the key, at
//     UnchangedParam), so that a change another connection committed since the load is never
//     overwritten.
// The model is Firebird's FB_MESSAGE: one list of fields gives both the message and where each
// value goes. Nobody counts parameter or column positions.
//
// Roles (RowRole): stored content (loaded when it has a reader, written by the record's insert
// and update), read only (loaded, never written: an editor the database stamps, a joined
// reminder), the connected user's own value (loaded, written through the per-user view), written
// only when the row is made (a user's bit), and the key (loaded when it has a reader, bound after
// the values of every statement; a key the database makes on insert is left out of the insert).
//
// Parts: a declaration is made of parts (vectors of entries), so that what several classes share
// is declared once: the columns of every item, those tasks and to-dos share, then the class's own.
// An entry covers one column, or several that one custom reader and writer handle together (a
// text split over a VARCHAR and its "...2" blob column).
//
// NULLs: the columns that were NULL when an object was loaded are remembered in the object (its
// RowNulls, bit i for column i of the declaration). A remembered column whose value is still the
// value NULL reads as (0, an empty text, no bytes, day 0, false) is bound as NULL again, so a row
// loaded, changed in other columns and stored keeps its NULLs. CopyNulls hands the bits of the content columns of
// one object to another of the same class (a copy carries a NULL of its source).
//
// Errors: EKivoError for a declaration that cannot be made (more columns than RowNulls holds, an
// entry of more than eight), for an update of a column the declaration does not write, for a row
// with fewer columns than the select list, and when a writer left a column of a statement without
// a value (naming it; a pooled statement would otherwise send the value of the row written
// before). A statement the declaration has nothing for (no stored column, no key) is empty. Thread: a
// declaration is immutable once made (usually a function-local static) and may be shared; Read and
// Write run on the statement's thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace kivo {

class TSQL;

// The columns of one object's row that were NULL when it was loaded: bit i for column i.
class RowNulls {
public:
    static constexpr int kMaxColumns = 64;
    bool Test(int column) const { return column >= 0 && column < kMaxColumns && ((bits_ >> column) & 1u) != 0; }
    void Set(int column, bool isNull) {
        const uint64_t bit = uint64_t(1) << column;
        bits_ = isNull ? (bits_ | bit) : (bits_ & ~bit);
    }
    void Clear() { bits_ = 0; }
    bool Any() const { return bits_ != 0; }
    uint64_t Bits() const { return bits_; }
    void SetBits(uint64_t bits) { bits_ = bits; }
    bool operator==(const RowNulls&) const = default;

private:
    uint64_t bits_ = 0;
};

enum class RowRole : uint8_t {
    Stored,        // content: loaded (with a reader), written by the record's insert and update
    ReadOnly,      // loaded, never written
    UserData,      // the connected user's own value, written through the per-user view
    InsertOnly,    // loaded (with a reader), written when the row is made, never changed
    Key,           // names the row: bound after the values, in the where clause of updates
    GeneratedKey,  // a key the database gives on insert (left out of the insert)
};

// How a SMALLINT flag reads: only 1 is true, or every value above 0.
enum class TrueWhen : uint8_t { One, Positive };

// One column of the current row of a query.
class RowCell {
public:
    RowCell() = default;
    RowCell(const TSQL& query, int column) : query_(&query), column_(column) {}
    bool IsNull() const;
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDateTime() const;
    QString AsString() const;  // ANSI
    QString AsUTF8String() const;
    QByteArray AsRawBytes() const;
    const TSQL& Query() const { return *query_; }
    int Column() const { return column_; }

private:
    const TSQL* query_ = nullptr;
    int column_ = 0;
};

// One parameter of a statement, for one column. A value equal to what NULL reads as is bound as
// NULL when the column was NULL when the object was loaded (LoadedNull).
class RowValue {
public:
    RowValue() = default;
    RowValue(TSQL& statement, int param, bool loadedNull)
        : statement_(&statement), param_(param), loadedNull_(loadedNull) {}
    bool Bound() const { return bound_; }
    void SetNull();
    void SetInteger(int32_t value);
    // A column whose NULL reads as `nullReadsAs` (a category of -1, none).
    void SetInteger(int32_t value, int32_t nullReadsAs);
    void SetInt64(int64_t value);
    void SetDateTime(double dayCount);
    void SetBoolean(bool value);           // SMALLINT 1 or 0
    void SetString(const QString& value);  // ANSI
    void SetUTF8String(const QString& value);
    void SetRawBytes(const QByteArray& value);

private:
    bool nullAgain(bool readsAsNull);
    TSQL* statement_ = nullptr;
    int param_ = 0;
    bool loadedNull_ = false;
    bool bound_ = false;
};

// The entries of a declaration, over objects whose most general class is Base.
template <class Base>
struct RowEntry {
    QStringList Columns;  // the entry's columns: one for most entries
    RowRole Role = RowRole::Stored;
    std::function<void(Base&, std::span<const RowCell>)> Read;  // empty: the entry is not loaded
    std::function<void(Base&, std::span<RowValue>)> Write;      // empty: the entry is not written
    QString SelectAs = {};  // the select-list text of a single column when it is not its name ("C.idContact")

    // The same entry, never loaded (a key that a load names in its where clause instead).
    RowEntry WrittenOnly() const {
        RowEntry entry = *this;
        entry.Read = {};
        return entry;
    }
};

template <class Base>
using RowPart = std::vector<RowEntry<Base>>;

// Where a declaration's rows live.
struct RowTables {
    QString Table = {};          // the view or table the record is written to
    QString UserDataTable = {};  // the per-user view; empty when the row has no per-user columns
    QString Marker = {};         // appended to every statement ("/*$NoCr*/" for tables never enciphered)
};

// The statements a declaration makes.
enum class RowStatement : uint8_t { Insert, Update, UserDataInsert, UserDataUpdate, Delete, UpdateOrInsert };

// The columns, their roles and the statements of a declaration, whatever the class.
class RowLayout {
public:
    struct Column {
        QString Name;
        QString Select;
        RowRole Role;
        bool Loaded;
        bool Written;
    };

    RowLayout(RowTables tables, std::vector<Column> columns);

    const RowTables& Tables() const { return tables_; }
    const Column& ColumnAt(int index) const { return columns_.at(size_t(index)); }
    // The first column with this name (compared without regard to case), or -1.
    int IndexOf(QStringView name) const;

    // The loaded columns joined by ",", in the declaration's order.
    const QString& SelectList() const { return selectList_; }
    // The same with one column read through another expression ("RemShowTime" for "ShowTime").
    QString SelectListWith(QStringView column, const QString& expression) const;
    // The names of the loaded columns, in select-list order.
    QStringList LoadedColumns() const;
    int LoadedCount() const { return int(loaded_.size()); }
    // The position of a column in the select list, or -1 when it is not loaded.
    int SelectPosition(int column) const { return column < 0 ? -1 : selectPosition_.at(size_t(column)); }
    // The position of the first column with this name in the select list, or -1.
    int SelectPositionOf(QStringView name) const { return SelectPosition(IndexOf(name)); }

    // The statement text; empty when the declaration has nothing for it (no stored column, no key).
    const QString& SQL(RowStatement statement) const { return sql_[size_t(statement)]; }
    const QString& InsertSQL() const { return SQL(RowStatement::Insert); }
    const QString& UpdateSQL() const { return SQL(RowStatement::Update); }
    const QString& UserDataInsertSQL() const { return SQL(RowStatement::UserDataInsert); }
    const QString& UserDataUpdateSQL() const { return SQL(RowStatement::UserDataUpdate); }
    const QString& DeleteSQL() const { return SQL(RowStatement::Delete); }
    // The update or delete guarded by the row's change time (see above); empty without a written
    // "LastChanged" column. Write binds it as the plain statement; the loaded time goes to
    // UnchangedParam.
    const QString& IfUnchangedSQL(RowStatement which) const {
        return which == RowStatement::Update ? updateIfUnchangedSql_ : deleteIfUnchangedSql_;
    }
    int UnchangedParam(RowStatement which) const {
        return which == RowStatement::Update ? unchangedParam_ : int(keyCount_);
    }
    // "update Table set c=:P0,... where key=:Pn": the named columns (in this order) of the row.
    QString UpdateColumnsSQL(const QStringList& columns) const;

    // Bits of the content columns (CopyNulls hands these on).
    uint64_t ContentMask() const { return contentMask_; }

protected:
    // The parameter of every column in a statement (-1: not in it).
    using ParamMap = std::vector<int>;
    const ParamMap& Params(RowStatement statement) const { return params_[size_t(statement)]; }
    ParamMap ColumnsParams(const QStringList& columns) const;
    // EKivoError unless the query's row has the select list's columns from `firstColumn` on.
    void CheckRow(const TSQL& query, int firstColumn) const;
    [[noreturn]] static void Unbound(const QString& column);
    [[noreturn]] static void Refuse(const QString& message);

private:
    void MakeStatements();

    RowTables tables_;
    std::vector<Column> columns_;
    std::vector<int> loaded_;          // column indexes in select-list order
    std::vector<int> selectPosition_;  // per column
    QString selectList_;
    static constexpr size_t kStatements = 6;
    std::array<QString, kStatements> sql_;
    std::array<ParamMap, kStatements> params_;
    QString updateIfUnchangedSql_;
    QString deleteIfUnchangedSql_;
    int unchangedParam_ = -1;
    size_t keyCount_ = 0;
    uint64_t contentMask_ = 0;
};

template <class Base>
class RowDeclaration : public RowLayout {
public:
    // `nulls`: where an object keeps its NULL bits (nullptr: the rows' NULLs are not kept).
    // `parts` in the order of the select list.
    RowDeclaration(RowNulls Base::*nulls, RowTables tables, std::initializer_list<RowPart<Base>> parts)
        : RowDeclaration(Joined{}, nulls, std::move(tables), join(parts)) {}

    // Reads the current row of a query over SelectList, whose first column is `firstColumn`, into
    // `owner`, and remembers which columns were NULL.
    void Read(Base& owner, const TSQL& query, int firstColumn = 0) const {
        CheckRow(query, firstColumn);
        RowNulls scratch;  // a declaration without NULL tracking
        RowNulls& nulls = nulls_ ? owner.*nulls_ : scratch;
        nulls.Clear();
        std::array<RowCell, kMaxEntryColumns> cells;
        for (const Entry& entry : entries_) {
            if (!entry.read)
                continue;
            for (int k = 0; k < entry.count; ++k) {
                const int column = entry.first + k;
                cells[size_t(k)] = RowCell(query, firstColumn + SelectPosition(column));
                nulls.Set(column, cells[size_t(k)].IsNull());
            }
            entry.read(owner, std::span<const RowCell>(cells.data(), size_t(entry.count)));
        }
    }

    // Binds `owner`'s values to a statement of this declaration (SQL(statement)). A per-user row
    // made anew takes the values as they are: the NULLs read came from the row that was missing.
    void Write(Base& owner, TSQL& statement, RowStatement which) const {
        write(owner, statement, Params(which), /*keepNulls=*/which != RowStatement::UserDataInsert);
    }
    // Binds the named columns and the key to a statement made by UpdateColumnsSQL(columns).
    void WriteColumns(Base& owner, TSQL& statement, const QStringList& columns) const {
        write(owner, statement, ColumnsParams(columns), /*keepNulls=*/true);
    }

    // The destination takes the source's NULL bits of the content columns and keeps its own of
    // the others.
    void CopyNulls(const Base& from, Base& to) const {
        if (!nulls_)
            return;
        const uint64_t mask = ContentMask();
        RowNulls& nulls = to.*nulls_;
        nulls.SetBits((nulls.Bits() & ~mask) | ((from.*nulls_).Bits() & mask));
    }

private:
    static constexpr int kMaxEntryColumns = 8;
    struct Entry {
        int first;
        int count;
        std::function<void(Base&, std::span<const RowCell>)> read;
        std::function<void(Base&, std::span<RowValue>)> write;
    };

    static RowPart<Base> join(std::initializer_list<RowPart<Base>> parts) {
        RowPart<Base> all;
        for (const RowPart<Base>& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    static std::vector<Column> columnsOf(const RowPart<Base>& entries) {
        std::vector<Column> columns;
        for (const RowEntry<Base>& entry : entries) {
            for (qsizetype k = 0; k < entry.Columns.size(); ++k) {
                const QString& name = entry.Columns.at(k);
                const QString select = entry.Columns.size() == 1 && !entry.SelectAs.isEmpty() ? entry.SelectAs : name;
                columns.push_back({name, select, entry.Role, bool(entry.Read), bool(entry.Write)});
            }
        }
        return columns;
    }

    struct Joined {};
    RowDeclaration(Joined, RowNulls Base::*nulls, RowTables tables, RowPart<Base> entries)
        : RowLayout(std::move(tables), columnsOf(entries)), nulls_(nulls) {
        int first = 0;
        for (RowEntry<Base>& entry : entries) {
            const int count = int(entry.Columns.size());
            if (count > kMaxEntryColumns)
                Refuse(QStringLiteral("An entry of a row declaration covers at most %1 columns: %2")
                           .arg(kMaxEntryColumns)
                           .arg(entry.Columns.join(QLatin1Char(','))));
            entries_.push_back({first, count, std::move(entry.Read), std::move(entry.Write)});
            first += count;
        }
    }

    void write(Base& owner, TSQL& statement, const ParamMap& params, bool keepNulls) const {
        const RowNulls none;
        const RowNulls& nulls = nulls_ && keepNulls ? owner.*nulls_ : none;
        std::array<RowValue, kMaxEntryColumns> values;
        for (const Entry& entry : entries_) {
            if (!entry.write || params[size_t(entry.first)] < 0)
                continue;
            for (int k = 0; k < entry.count; ++k) {
                const int column = entry.first + k;
                values[size_t(k)] = RowValue(statement, params[size_t(column)], nulls.Test(column));
            }
            entry.write(owner, std::span<RowValue>(values.data(), size_t(entry.count)));
            for (int k = 0; k < entry.count; ++k)
                if (!values[size_t(k)].Bound())
                    Unbound(ColumnAt(entry.first + k).Name);
        }
    }

    RowNulls Base::*nulls_;
    std::vector<Entry> entries_;
};

// The entries of the common kinds of value, over a member of `Owner` (a class derived from Base,
// or Base itself) or an accessor of it. A NULL reads as 0, an empty text or no bytes.
template <class Base>
struct RowColumns {
    using Entry = RowEntry<Base>;
    using Cells = std::span<const RowCell>;
    using Values = std::span<RowValue>;

    // SMALLINT and INTEGER columns, into any integer or enumeration member.
    template <class Owner, class M>
    static Entry Int16(const QString& name, M Owner::*member, RowRole role = RowRole::Stored) {
        return Int32(name, member, role);
    }
    template <class Owner, class M>
    static Entry Int32(const QString& name, M Owner::*member, RowRole role = RowRole::Stored) {
        return member_(
            name, role, member, [](M& field, const RowCell& cell) { field = M(cell.AsInteger()); },
            [](const M& field, RowValue& value) { value.SetInteger(int32_t(field)); });
    }
    // The same, written from an accessor (a value as its column holds it).
    template <class Owner, class M, class Getter>
    static Entry Int16(const QString& name, M Owner::*member, Getter getter, RowRole role) {
        Entry entry = Int32(name, member, role);
        entry.Write = [getter](Base& owner, Values values) {
            values[0].SetInteger(int32_t(std::invoke(getter, static_cast<Owner&>(owner))));
        };
        return entry;
    }
    // BIGINT columns.
    template <class Owner, class M>
    static Entry Int64(const QString& name, M Owner::*member, RowRole role = RowRole::Stored) {
        return member_(
            name, role, member, [](M& field, const RowCell& cell) { field = M(cell.AsInt64()); },
            [](const M& field, RowValue& value) { value.SetInt64(int64_t(field)); });
    }
    // A 64-bit access mask in a BIGINT column.
    template <class Owner, class M>
    static Entry AccessMask(const QString& name, M Owner::*member, RowRole role = RowRole::Stored) {
        return Int64(name, member, role);
    }
    // A flag stored as SMALLINT 1 or 0.
    template <class Owner>
    static Entry Boolean(const QString& name, bool Owner::*member, RowRole role = RowRole::Stored,
                         TrueWhen when = TrueWhen::One) {
        return member_(
            name, role, member,
            [when](bool& field, const RowCell& cell) {
                field = when == TrueWhen::One ? cell.AsInteger() == 1 : cell.AsInteger() > 0;
            },
            [](const bool& field, RowValue& value) { value.SetBoolean(field); });
    }
    // A day-count date-time.
    template <class Owner>
    static Entry DateTime(const QString& name, double Owner::*member, RowRole role = RowRole::Stored) {
        return member_(
            name, role, member, [](double& field, const RowCell& cell) { field = cell.AsDateTime(); },
            [](const double& field, RowValue& value) { value.SetDateTime(field); });
    }
    // Text as UTF-8, or in the ANSI code page.
    template <class Owner>
    static Entry Utf8(const QString& name, QString Owner::*member, RowRole role = RowRole::Stored) {
        return member_(
            name, role, member, [](QString& field, const RowCell& cell) { field = cell.AsUTF8String(); },
            [](const QString& field, RowValue& value) { value.SetUTF8String(field); });
    }
    template <class Owner>
    static Entry Ansi(const QString& name, QString Owner::*member, RowRole role = RowRole::Stored) {
        return member_(
            name, role, member, [](QString& field, const RowCell& cell) { field = cell.AsString(); },
            [](const QString& field, RowValue& value) { value.SetString(field); });
    }
    // Bytes passed unchanged.
    template <class Owner>
    static Entry Bytes(const QString& name, QByteArray Owner::*member, RowRole role = RowRole::Stored) {
        return member_(
            name, role, member, [](QByteArray& field, const RowCell& cell) { field = cell.AsRawBytes(); },
            [](const QByteArray& field, RowValue& value) { value.SetRawBytes(field); });
    }
    // Columns with a reader and a writer of their own (either may be empty: not loaded, not written).
    template <class Owner>
    static Entry Custom(QStringList columns, RowRole role, std::function<void(Owner&, Cells)> read,
                        std::function<void(Owner&, Values)> write) {
        Entry entry{std::move(columns), role, {}, {}};
        if (read)
            entry.Read = [read = std::move(read)](Base& owner, Cells cells) {
                read(static_cast<Owner&>(owner), cells);
            };
        if (write)
            entry.Write = [write = std::move(write)](Base& owner, Values values) {
                write(static_cast<Owner&>(owner), values);
            };
        return entry;
    }

private:
    template <class Owner, class M, class ReadCell, class WriteValue>
    static Entry member_(const QString& name, RowRole role, M Owner::*member, ReadCell readCell,
                         WriteValue writeValue) {
        Entry entry{{name}, role, {}, {}};
        entry.Read = [member, readCell](Base& owner, Cells cells) {
            readCell(static_cast<Owner&>(owner).*member, cells[0]);
        };
        entry.Write = [member, writeValue](Base& owner, Values values) {
            writeValue(static_cast<const Owner&>(owner).*member, values[0]);
        };
        return entry;
    }
};

}  // namespace kivo
