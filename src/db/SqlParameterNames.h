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

}  // namespace kivo
