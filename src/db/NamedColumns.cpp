/*
 * Ties SQL text and column values together by name instead of by position. The statement builders
 * number the parameters in the order of the column list, with the key last; NamedRecord turns a
 * name back into that number, so it must be given the list its statement was built from. When
 * reading, ColumnNames holds the names of a select list or query, and NamedRow looks a field's
 * index up there before asking the query for the value. A name outside the list throws EKivoError
 * in both directions.
 */
#include "db/NamedColumns.h"

#include "db/TSQL.h"
#include "shell/KivoError.h"

#include <cstring>
#include <type_traits>

namespace kivo {

namespace {

bool sameName(const QString& listed, QAnyStringView name) {
    return QAnyStringView::compare(listed, name, Qt::CaseInsensitive) == 0;
}

// The ASCII text of a name with its letters in lower case, in `out` (at most `capacity` bytes);
// false for a name with any other character or a longer one, which is compared by the general
// rule. Column names are ASCII; items look their columns up by name for every value of every row
// they read, and the general comparison folds each character through the Unicode tables.
template <class Char>
bool foldAscii(const Char* text, qsizetype size, char* out, qsizetype capacity) {
    if (size > capacity)
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = sizeof(Char) == 1 ? char16_t(uchar(text[i])) : char16_t(text[i]);
        // This also turns away UTF-8 text beyond ASCII, since each byte of a multi-byte character
        // is 0x80 or above.
        if (unit >= 0x80)
            return false;
        out[i] = char(unit >= 'A' && unit <= 'Z' ? unit - 'A' + 'a' : unit);
    }
    return true;
}

// Being noreturn, it lets index() and bind() rely on having a valid position after the call.
[[noreturn]] void undeclared(QAnyStringView column, const char* what) {
    throw EKivoError(QStringLiteral("The column %1 is not among the %2.").arg(column.toString(), QLatin1String(what)));
}

QString parameterList(int count) {
    QStringList parameters;
    for (int i = 0; i < count; ++i)
        parameters << QStringLiteral(":P%1").arg(i);
    return parameters.join(QLatin1Char(','));
}

}  // namespace

// Table T with columns A,B and key ID gives "insert into T (A,B,ID) values(:P0,:P1,:P2)": the
// key's parameter has the number columns.size(). Without columns the result is a null string, not
// a statement.
QString InsertStatement(const QString& table, const QStringList& columns, const QString& key) {
    if (columns.isEmpty())
        return {};
    return QStringLiteral("insert into %1 (%2,%3) values(%4)")
        .arg(table, columns.join(QLatin1Char(',')), key, parameterList(int(columns.size()) + 1));
}

// For the same A,B and ID: "update T set A=:P0,B=:P1 where ID=:P2". The numbering equals that of
// InsertStatement, so the same binding code fits both.
QString UpdateStatement(const QString& table, const QStringList& columns, const QString& key) {
    if (columns.isEmpty())
        return {};
    QStringList assignments;
    for (int i = 0; i < columns.size(); ++i)
        assignments << QStringLiteral("%1=:P%2").arg(columns.at(i)).arg(i);
    return QStringLiteral("update %1 set %2 where %3=:P%4")
        .arg(table, assignments.join(QLatin1Char(',')), key)
        .arg(columns.size());
}

// ---- ColumnNames ----

ColumnNames::ColumnNames(const QString& selectList) {
    // A position in names_ serves as the field index in the query, so an entry must hold no comma
    // of its own: it would shift those after it.
    for (const QString& entry : selectList.split(QLatin1Char(','))) {
        QString name = entry.trimmed();
        // "C.idContact" is read as "idContact"; an expression ("char_length(Body)") keeps its text.
        const int dot = name.indexOf(QLatin1Char('.'));
        if (dot >= 0 && !name.contains(QLatin1Char('(')))
            name = name.mid(dot + 1);
        names_ << name;
    }
    foldNames();
}

ColumnNames::ColumnNames(const TSQL& query) {
    for (int i = 0; i < query.FieldCount(); ++i)
        names_ << query.FieldName(i);
    foldNames();
}

void ColumnNames::foldNames() {
    folded_.clear();
    for (const QString& name : names_) {
        QByteArray folded(name.size(), Qt::Uninitialized);
        if (!foldAscii(reinterpret_cast<const char16_t*>(name.utf16()), name.size(), folded.data(), folded.size()))
            folded.clear();  // compared by the general rule
        // Pushed even when empty, to keep folded_ at the same indexes as names_.
        folded_.push_back(folded);
    }
}

// Folds the wanted name once into a stack buffer, tries `hint`, then scans from the front; -1 when
// nothing matches. If a name occurs twice, the scan finds the first, but a hint may pick the later
// one.
int ColumnNames::IndexOf(QAnyStringView name, int hint) const {
    constexpr qsizetype kLongestFolded = 64;
    char buffer[kLongestFolded];
    const qsizetype size = name.size();
    const bool ascii = name.visit([&](auto view) {
        return size > 0 &&
               foldAscii(
                   reinterpret_cast<const std::conditional_t<sizeof(*view.data()) == 1, char, char16_t>*>(view.data()),
                   size, buffer, kLongestFolded);
    });
    const auto matches = [&](int i) {
        const QByteArray& folded = folded_[size_t(i)];
        // Both sides must have folded; otherwise the general comparison decides. In ASCII one code
        // unit is one character, so size and bytes can be compared directly.
        if (ascii && !folded.isEmpty())
            return folded.size() == size && std::memcmp(folded.constData(), buffer, size_t(size)) == 0;
        return sameName(names_.at(i), name);
    };
    const int count = int(names_.size());
    if (hint >= 0 && hint < count && matches(hint))
        return hint;
    for (int i = 0; i < count; ++i)
        if (matches(i))
            return i;
    return -1;
}

// ---- NamedRow ----

int NamedRow::index(QAnyStringView column) const {
    const int i = columns_.IndexOf(column, next_);
    if (i < 0)
        undeclared(column, "columns read");
    // Columns read in select order thus match at the first try. After the last of three, next_ is
    // 3 and out of range, and the scan finds column 0 of the next row at once.
    next_ = i + 1;
    return i;
}

// Leaves next_ alone, so a test does not disturb the reading order.
bool NamedRow::Has(QAnyStringView column) const {
    return columns_.IndexOf(column, next_) >= 0;
}
bool NamedRow::IsNull(QAnyStringView column) const {
    return query_.IsNull(index(column));
}
int32_t NamedRow::AsInteger(QAnyStringView column) const {
    return query_.AsInteger(index(column));
}
int64_t NamedRow::AsInt64(QAnyStringView column) const {
    return query_.AsInt64(index(column));
}
double NamedRow::AsDateTime(QAnyStringView column) const {
    return query_.AsDateTime(index(column));
}
QString NamedRow::AsString(QAnyStringView column) const {
    return query_.AsString(index(column));
}
QString NamedRow::AsUTF8String(QAnyStringView column) const {
    return query_.AsUTF8String(index(column));
}
QByteArray NamedRow::AsRawBytes(QAnyStringView column) const {
    return query_.AsRawBytes(index(column));
}

// ---- NamedRecord ----

NamedRecord::NamedRecord(TSQL& statement, const QStringList& columns)
    : statement_(statement), columns_(columns), bound_(size_t(columns.size()), false) {}

// Gives the parameter number of the column and marks it as bound. Only the first match is marked,
// so the names in the list must be distinct for CheckComplete to pass.
int NamedRecord::bind(QAnyStringView column) {
    for (int i = 0; i < columns_.size(); ++i) {
        if (sameName(columns_.at(i), column)) {
            bound_[size_t(i)] = true;
            return i;
        }
    }
    undeclared(column, "columns written");
}

bool NamedRecord::Has(QAnyStringView column) const {
    for (const QString& name : columns_)
        if (sameName(name, column))
            return true;
    return false;
}

// An explicit null counts as a value given.
void NamedRecord::SetNull(QAnyStringView column) {
    statement_.SetNull(bind(column));
}
void NamedRecord::SetInteger(QAnyStringView column, int32_t value) {
    statement_.SetInteger(bind(column), value);
}
void NamedRecord::SetInt64(QAnyStringView column, int64_t value) {
    statement_.SetInt64(bind(column), value);
}
void NamedRecord::SetDateTime(QAnyStringView column, double dayCount) {
    statement_.SetDateTime(bind(column), dayCount);
}
void NamedRecord::SetBoolean(QAnyStringView column, bool value) {
    statement_.SetBoolean(bind(column), value);
}
void NamedRecord::SetString(QAnyStringView column, const QString& value) {
    statement_.SetString(bind(column), value);
}
void NamedRecord::SetUTF8String(QAnyStringView column, const QString& value) {
    statement_.SetUTF8String(bind(column), value);
}
void NamedRecord::SetRawBytes(QAnyStringView column, const QByteArray& value) {
    statement_.SetRawBytes(bind(column), value);
}

// Names the first column without a value. Marks are never cleared, so a record reused for a second
// row would pass on the marks of the first.
void NamedRecord::CheckComplete() const {
    for (size_t i = 0; i < bound_.size(); ++i)
        if (!bound_[i])
            throw EKivoError(QStringLiteral("No value was given for the column %1.").arg(columns_.at(int(i))));
}

}  // namespace kivo
