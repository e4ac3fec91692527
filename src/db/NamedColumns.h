#pragma once
// Statements over columns known by name: a column list is written once, and the statement text
// and the position of every value come from it. No caller counts parameter or column positions.
// (The model is Firebird's FB_MESSAGE: one list of named fields gives both the statement and
// where each value goes.)
//
//   - InsertStatement / UpdateStatement: the text of an insert or update of listed columns, the
//     row's key the last parameter;
//   - NamedRecord: binds the parameters of such a statement by column name, and tells which
//     listed column was left unbound (a pooled statement would otherwise send the value of the
//     row written before);
//   - NamedRow: reads the current row of a query by column name, in any order (reading in the
//     listed order costs one comparison a column).
//
// Names are compared without regard to case, as SQL does. A name that is not listed is a
// programming error: EKivoError naming the column. Thread: the statement's.

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kivo {

class TSQL;

// "insert into table (columns...,key) values(:P0,...)"; empty without columns.
QString InsertStatement(const QString& table, const QStringList& columns, const QString& key);
// "update table set c0=:P0,... where key=:Pn"; empty without columns.
QString UpdateStatement(const QString& table, const QStringList& columns, const QString& key);

// The names of a select list ("C.idContact,Created,char_length(Body)"): each entry without its
// table alias ("idContact"); an expression keeps its text. Or the names an executed query gives
// its columns ("idReminder", an alias after "as"), for a reader that does not know the select list
// (the query must have been executed).
class ColumnNames {
public:
    ColumnNames() = default;
    explicit ColumnNames(const QString& selectList);
    explicit ColumnNames(const TSQL& query);
    int Count() const { return int(names_.size()); }
    const QString& At(int index) const { return names_.at(index); }
    // The position of `name`, or -1; position `hint` is compared first.
    int IndexOf(QAnyStringView name, int hint = 0) const;

private:
    void foldNames();

    QStringList names_;
    std::vector<QByteArray> folded_;  // each name's ASCII in lower case; empty when it is not ASCII
};

// The current row of a query whose select list `columns` names, read by name. NULL reads as 0,
// or as an empty text.
class NamedRow {
public:
    NamedRow(const TSQL& query, const ColumnNames& columns) : query_(query), columns_(columns) {}
    bool Has(QAnyStringView column) const;
    bool IsNull(QAnyStringView column) const;
    int32_t AsInteger(QAnyStringView column) const;
    int64_t AsInt64(QAnyStringView column) const;
    double AsDateTime(QAnyStringView column) const;
    QString AsString(QAnyStringView column) const;  // ANSI
    QString AsUTF8String(QAnyStringView column) const;
    QByteArray AsRawBytes(QAnyStringView column) const;

private:
    int index(QAnyStringView column) const;
    const TSQL& query_;
    const ColumnNames& columns_;
    mutable int next_ = 0;
};

// The parameters of a statement made by InsertStatement or UpdateStatement from `columns`, bound
// by name. Binding a column again replaces its value. The key is bound by position, after the
// listed columns (KeyParameter).
class NamedRecord {
public:
    NamedRecord(TSQL& statement, const QStringList& columns);
    bool Has(QAnyStringView column) const;
    void SetNull(QAnyStringView column);
    void SetInteger(QAnyStringView column, int32_t value);
    void SetInt64(QAnyStringView column, int64_t value);
    void SetDateTime(QAnyStringView column, double dayCount);
    void SetBoolean(QAnyStringView column, bool value);           // stored as 1 or 0
    void SetString(QAnyStringView column, const QString& value);  // ANSI
    void SetUTF8String(QAnyStringView column, const QString& value);
    void SetRawBytes(QAnyStringView column, const QByteArray& value);
    // Throws EKivoError naming the first listed column that has no value.
    void CheckComplete() const;
    int KeyParameter() const { return int(bound_.size()); }
    TSQL& Statement() const { return statement_; }

private:
    int bind(QAnyStringView column);
    TSQL& statement_;
    const QStringList& columns_;
    std::vector<bool> bound_;
};

}  // namespace kivo
