#pragma once
// Turns named parameters (":P0", ":Name") of an SQL text into positional "?" markers. String
// literals, quoted identifiers and comments are left alone. A name used twice is one parameter.

#include <QString>
#include <QStringList>
#include <vector>

namespace kivo {

struct PositionalSql {
    QString text;                  // the SQL text with "?" in place of each named parameter
    QStringList names;             // distinct names, in order of first appearance
    std::vector<int> markerNames;  // for each "?" in order: its index in `names`
};

PositionalSql toPositionalSql(const QString& sql);

// For each "?" marker of a positional SQL text, in order, the column it stands for, so that an
// error about a value can name its column: the column of an INSERT's column list whose VALUES
// entry is the marker alone, or the column a marker is assigned to or compared with ("Name=?",
// "Subject like ?"). Empty where the text does not say (a marker inside an expression).
QStringList markerColumns(const QString& positionalSql);

}  // namespace kivo
