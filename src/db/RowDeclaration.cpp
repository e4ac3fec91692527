/*
 * Turns one list of declared columns into the SQL statements of a table and, for each, a map from
 * column index to parameter number. The RowLayout constructor derives the select list, the
 * positions of loaded columns and the statements once; later calls only look things up or build an
 * update of chosen columns. The statement text and its map are made separately but must number
 * parameters alike: values first, then keys, each in the order of its group. RowCell reads a
 * column of a query by position, and RowValue binds one parameter, keeping a loaded NULL as NULL
 * when its value did not change.
 */
#include "db/RowDeclaration.h"

#include "db/TSQL.h"
#include "shell/KivoError.h"

#include <algorithm>

namespace kivo {

namespace {

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isKey(RowRole role) {
    return role == RowRole::Key || role == RowRole::GeneratedKey;
}

// An empty statement stays empty instead of becoming a lone marker. The marker is added after the
// placeholders are filled in, so a percent sign in it is not taken for one.
QString withMarker(const QString& sql, const QString& marker) {
    return marker.isEmpty() || sql.isEmpty() ? sql : sql + QLatin1Char(' ') + marker;
}

// ":P0,:P1,..." for `count` parameters.
QString parameterList(int count) {
    // A count of 3 gives ":P0,:P1,:P2"; 0 gives an empty text.
    QStringList parameters;
    for (int i = 0; i < count; ++i)
        parameters << QStringLiteral(":P%1").arg(i);
    return parameters.join(QLatin1Char(','));
}

}  // namespace

// ---- RowCell ----

bool RowCell::IsNull() const {
    // A cell holds no value of its own: each read asks the query at that moment, so the query must
    // still exist and stand on the wanted row.
    return query_->IsNull(column_);
}
int32_t RowCell::AsInteger() const {
    return query_->AsInteger(column_);
}
int64_t RowCell::AsInt64() const {
    return query_->AsInt64(column_);
}
double RowCell::AsDateTime() const {
    return query_->AsDateTime(column_);
}
QString RowCell::AsString() const {
    return query_->AsString(column_);
}
QString RowCell::AsUTF8String() const {
    return query_->AsUTF8String(column_);
}
QByteArray RowCell::AsRawBytes() const {
    return query_->AsRawBytes(column_);
}

// ---- RowValue ----

bool RowValue::nullAgain(bool readsAsNull) {
    // Keeps NULL from turning into 0 or an empty text when a row is read and written back. With
    // loadedNull_ set, writing 0 to an integer column binds NULL and writing 5 binds 5; without
    // it, 0 is bound as 0. The value counts as bound even when this returns false, because the
    // setters that call it then bind the value themselves.
    bound_ = true;
    if (!loadedNull_ || !readsAsNull)
        return false;
    statement_->SetNull(param_);
    return true;
}

void RowValue::SetNull() {
    // An explicit NULL is bound whatever loadedNull_ says, so it needs no call of nullAgain.
    bound_ = true;
    statement_->SetNull(param_);
}
void RowValue::SetInteger(int32_t value) {
    SetInteger(value, 0);
}
// For columns whose NULL is read as something other than 0. With nullReadsAs -1, a column loaded
// as NULL stays NULL when -1 is written, while 0 is stored as a real 0.
void RowValue::SetInteger(int32_t value, int32_t nullReadsAs) {
    if (!nullAgain(value == nullReadsAs))
        statement_->SetInteger(param_, value);
}
void RowValue::SetInt64(int64_t value) {
    if (!nullAgain(value == 0))
        statement_->SetInt64(param_, value);
}
void RowValue::SetDateTime(double dayCount) {
    if (!nullAgain(dayCount == 0))
        statement_->SetDateTime(param_, dayCount);
}
void RowValue::SetBoolean(bool value) {
    if (!nullAgain(!value))
        statement_->SetBoolean(param_, value);
}
void RowValue::SetString(const QString& value) {
    if (!nullAgain(value.isEmpty()))
        statement_->SetString(param_, value);
}
void RowValue::SetUTF8String(const QString& value) {
    if (!nullAgain(value.isEmpty()))
        statement_->SetUTF8String(param_, value);
}
void RowValue::SetRawBytes(const QByteArray& value) {
    if (!nullAgain(value.isEmpty()))
        statement_->SetRawBytes(param_, value);
}

// ---- RowLayout ----

RowLayout::RowLayout(RowTables tables, std::vector<Column> columns)
    : tables_(std::move(tables)), columns_(std::move(columns)) {
    // Checked before the loop, because the shift for contentMask_ is defined only for indexes
    // below 64. The column limit must therefore not be raised above 64.
    if (columns_.size() > size_t(RowNulls::kMaxColumns))
        Refuse(QStringLiteral("A row declaration holds at most %1 columns (%2 has %3).")
                   .arg(RowNulls::kMaxColumns)
                   .arg(tables_.Table)
                   .arg(columns_.size()));
    QStringList selects;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& column = columns_[i];
        // The size is taken before the push, so it is this column's place in the select list. If
        // the first and third of three columns are loaded, selectPosition_ becomes 0, -1, 1 and
        // loaded_ becomes 0, 2.
        selectPosition_.push_back(column.Loaded ? int(loaded_.size()) : -1);
        if (column.Loaded) {
            loaded_.push_back(int(i));
            selects << column.Select;
        }
        // One bit for each column index, set for Stored columns only. A key followed by two stored
        // columns gives binary 110, which is 6.
        if (column.Role == RowRole::Stored)
            contentMask_ |= uint64_t(1) << i;
    }
    selectList_ = selects.join(QLatin1Char(','));
    MakeStatements();
}

int RowLayout::IndexOf(QStringView name) const {
    // The first match wins, so a name declared twice yields the earlier column.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (sameName(columns_[i].Name, name))
            return int(i);
    return -1;
}

// Only the text of one entry changes; the order and number of entries stay, so selectPosition_
// still fits the result. A name that is not a loaded column leaves the list as it was.
QString RowLayout::SelectListWith(QStringView column, const QString& expression) const {
    QStringList selects;
    for (int i : loaded_)
        selects << (sameName(columns_[size_t(i)].Name, column) ? expression : columns_[size_t(i)].Select);
    return selects.join(QLatin1Char(','));
}

QStringList RowLayout::LoadedColumns() const {
    QStringList names;
    for (int i : loaded_)
        names << columns_[size_t(i)].Name;
    return names;
}

// Sorts the written columns by role, then builds each statement for which there are columns. A
// statement that cannot be built keeps an empty text and a map of -1 entries.
void RowLayout::MakeStatements() {
    // The columns of each group, in the declaration's order.
    std::vector<int> stored, insertOnly, userData, keys;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& column = columns_[i];
        if (!column.Written)
            continue;
        switch (column.Role) {
            case RowRole::Stored:
                stored.push_back(int(i));
                break;
            case RowRole::InsertOnly:
                insertOnly.push_back(int(i));
                break;
            case RowRole::UserData:
                userData.push_back(int(i));
                break;
            case RowRole::Key:
            case RowRole::GeneratedKey:
                keys.push_back(int(i));
                break;
            case RowRole::ReadOnly:
                break;
        }
    }
    // Compares names rather than indexes, since one database column may be declared twice, for
    // example as a key and as a stored value.
    const auto named = [this](const std::vector<int>& among, int column) {
        for (int i : among)
            if (sameName(columns_[size_t(i)].Name, columns_[size_t(column)].Name))
                return true;
        return false;
    };
    // The keys an insert writes: not those the database makes, not those written as values anyway.
    const auto insertedKeys = [&](const std::vector<int>& values) {
        // Without the test by name, a column declared both as key and as value would be listed
        // twice in the insert. The key's own entry in the map then stays -1, and the value goes in
        // through the other declaration.
        std::vector<int> out;
        for (int key : keys)
            if (columns_[size_t(key)].Role == RowRole::Key && !named(values, key))
                out.push_back(key);
        return out;
    };
    const auto names = [this](const std::vector<int>& list) {
        QStringList out;
        for (int i : list)
            out << columns_[size_t(i)].Name;
        return out;
    };
    const auto numbered = [this](const std::vector<std::vector<int>>& groups) {
        // Numbers run on across the groups. With a key at index 0 and stored columns at 1 and 2,
        // the groups {1,2} and {0} give the map 2, 0, 1, matching "set ...=:P0,...=:P1 where
        // ...=:P2".
        ParamMap params(columns_.size(), -1);
        int next = 0;
        for (const std::vector<int>& group : groups)
            for (int column : group)
                params[size_t(column)] = next++;
        return params;
    };
    // firstParam is the number of values before the condition, or 0 in a delete. Callers make sure
    // that there is a key, since an empty condition would leave a bare "where".
    const auto where = [&](int firstParam) {
        QStringList conditions;
        int param = firstParam;
        for (int key : keys)
            conditions << QStringLiteral("%1=:P%2").arg(columns_[size_t(key)].Name).arg(param++);
        return conditions.join(QStringLiteral(" and "));
    };
    const auto assignments = [this](const std::vector<int>& list) {
        QStringList out;
        int param = 0;
        for (int i : list)
            out << QStringLiteral("%1=:P%2").arg(columns_[size_t(i)].Name).arg(param++);
        return out.join(QLatin1Char(','));
    };
    const auto insert = [&](const QString& table, const std::vector<int>& values, const std::vector<int>& extraKeys,
                            RowStatement statement) {
        // The column names, the parameter list and the map all come from this one vector, so they
        // cannot get out of step.
        std::vector<int> all = values;
        all.insert(all.end(), extraKeys.begin(), extraKeys.end());
        sql_[size_t(statement)] =
            withMarker(QStringLiteral("insert into %1 (%2) values(%3)")
                           .arg(table, names(all).join(QLatin1Char(',')), parameterList(int(all.size()))),
                       tables_.Marker);
        params_[size_t(statement)] = numbered({all});
    };
    const auto update = [&](const QString& table, const std::vector<int>& values, RowStatement statement) {
        sql_[size_t(statement)] = withMarker(
            QStringLiteral("update %1 set %2 where %3").arg(table, assignments(values), where(int(values.size()))),
            tables_.Marker);
        params_[size_t(statement)] = numbered({values, keys});
    };
    for (ParamMap& params : params_)
        params.assign(columns_.size(), -1);

    // Insert-only columns follow the stored ones here and appear in no update, so their value is
    // fixed when the row is made.
    std::vector<int> values = stored;
    values.insert(values.end(), insertOnly.begin(), insertOnly.end());
    if (!values.empty())
        insert(tables_.Table, values, insertedKeys(values), RowStatement::Insert);
    if (!stored.empty() && !keys.empty()) {
        update(tables_.Table, stored, RowStatement::Update);
        const auto changeTime = std::find_if(stored.begin(), stored.end(), [this](int i) {
            return sameName(columns_[size_t(i)].Name, u"LastChanged");
        });
        if (changeTime != stored.end()) {
            // The expected old LastChanged is the last parameter, after values and keys: with 3
            // stored columns and 1 key it is number 4. The parameters before it are numbered as in
            // the plain update, whose map therefore fits this statement too.
            unchangedParam_ = int(stored.size() + keys.size());
            // "is not distinct from" is true when both sides are NULL, where "=" would not be. A
            // row whose LastChanged was never set can thus still be matched.
            updateIfUnchangedSql_ =
                withMarker(QStringLiteral("update %1 set %2 where %3 and LastChanged is not distinct from :P%4")
                               .arg(tables_.Table, assignments(stored), where(int(stored.size())))
                               .arg(unchangedParam_),
                           tables_.Marker);
            // The delete has no values, so the keys start at 0 and the old LastChanged takes the
            // number equal to the key count.
            keyCount_ = keys.size();
            deleteIfUnchangedSql_ =
                withMarker(QStringLiteral("delete from %1 where %2 and LastChanged is not distinct from :P%3")
                               .arg(tables_.Table, where(0))
                               .arg(keys.size()),
                           tables_.Marker);
        }
    }
    // Values go to the second table, under the same key columns as the main one. Without a key
    // only the insert is made, as an update could not name its row.
    if (!userData.empty() && !tables_.UserDataTable.isEmpty()) {
        insert(tables_.UserDataTable, userData, insertedKeys(userData), RowStatement::UserDataInsert);
        if (!keys.empty())
            update(tables_.UserDataTable, userData, RowStatement::UserDataUpdate);
    }
    if (!keys.empty()) {
        sql_[size_t(RowStatement::Delete)] =
            withMarker(QStringLiteral("delete from %1 where %2").arg(tables_.Table, where(0)), tables_.Marker);
        params_[size_t(RowStatement::Delete)] = numbered({keys});
        // Insert-only columns are left out, because this statement may also change an existing row
        // and would overwrite them.
        const std::vector<int> extra = insertedKeys(stored);
        std::vector<int> all = stored;
        all.insert(all.end(), extra.begin(), extra.end());
        // Matches on every written Key column, including one already listed among the stored
        // values; generated keys are not written and so cannot be matched. Stored A and B with key
        // K give "(A,B,K) values(:P0,:P1,:P2) matching (K)".
        std::vector<int> matching;
        for (int key : keys)
            if (columns_[size_t(key)].Role == RowRole::Key)
                matching.push_back(key);
        sql_[size_t(RowStatement::UpdateOrInsert)] =
            withMarker(QStringLiteral("update or insert into %1 (%2) values(%3) matching (%4)")
                           .arg(tables_.Table, names(all).join(QLatin1Char(',')), parameterList(int(all.size())),
                                names(matching).join(QLatin1Char(','))),
                       tables_.Marker);
        params_[size_t(RowStatement::UpdateOrInsert)] = numbered({all});
    }
}

// The map for UpdateColumnsSQL with the same list. Listed columns are numbered in the caller's
// order, not the declaration's: for B, A and key K the result is B 0, A 1, K 2, and the rest stay
// -1. Keys are refused in the list because they belong to the condition.
RowLayout::ParamMap RowLayout::ColumnsParams(const QStringList& columns) const {
    ParamMap params(columns_.size(), -1);
    int next = 0;
    for (const QString& name : columns) {
        const int column = IndexOf(name);
        if (column < 0 || !columns_[size_t(column)].Written || isKey(columns_[size_t(column)].Role))
            Refuse(QStringLiteral("The column %1 is not a written column of %2.").arg(name, tables_.Table));
        params[size_t(column)] = next++;
    }
    // Keys follow in the declaration's order, as in the condition loop of UpdateColumnsSQL;
    // changing one loop without the other would bind keys to the wrong parameters.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (isKey(columns_[i].Role) && columns_[i].Written)
            params[i] = next++;
    return params;
}

QString RowLayout::UpdateColumnsSQL(const QStringList& columns) const {
    static_cast<void>(ColumnsParams(columns));  // refuses a column that is not written
    QStringList assignments;
    int param = 0;
    for (const QString& name : columns)
        assignments << QStringLiteral("%1=:P%2").arg(name).arg(param++);
    QStringList conditions;
    for (const Column& column : columns_)
        if (isKey(column.Role) && column.Written)
            conditions << QStringLiteral("%1=:P%2").arg(column.Name).arg(param++);
    // Without a key condition the update would not be limited to one row, so it is refused rather
    // than built.
    if (assignments.isEmpty() || conditions.isEmpty())
        Refuse(QStringLiteral("An update of %1 needs columns and a key.").arg(tables_.Table));
    return withMarker(
        QStringLiteral("update %1 set %2 where %3")
            .arg(tables_.Table, assignments.join(QLatin1Char(',')), conditions.join(QStringLiteral(" and "))),
        tables_.Marker);
}

void RowLayout::CheckRow(const TSQL& query, int firstColumn) const {
    // Compares the number of columns only, not their names. Five loaded columns read from column 2
    // on need a query of at least 7; further columns after them are allowed.
    if (query.FieldCount() < firstColumn + LoadedCount())
        Refuse(QStringLiteral("A row of %1 read from %2 columns from column %3 on, where %4 are declared.")
                   .arg(tables_.Table)
                   .arg(query.FieldCount())
                   .arg(firstColumn)
                   .arg(LoadedCount()));
}

void RowLayout::Unbound(const QString& column) {
    throw EKivoError(QStringLiteral("No value was given for the column %1.").arg(column));
}

void RowLayout::Refuse(const QString& message) {
    // Must not return: ColumnsParams goes on to use an index that would be -1 if it did.
    throw EKivoError(message);
}

}  // namespace kivo
