#pragma once
// The statements of an SQL script as TDB::ExecSQLStrings runs them: each ends at the terminator,
// ';' at first (not inside a comment, a string literal or a quoted name); "SET TERM x ;" makes x
// the terminator (so that procedure and trigger bodies may hold ';') and is not a statement
// itself. Statements are trimmed and empty ones skipped; a "COMMIT" is a statement like any
// other, the runner decides what it does.
//
// Stateless; thread-safe.

#include <QString>
#include <QStringList>

namespace kivo {

QStringList SplitSqlScript(const QString& script);

// The statement without the comments ("/* ... */", "-- ...") and blanks in front of it.
QString WithoutLeadingComments(const QString& statement);

// "COMMIT" or "COMMIT WORK", in any case, after any leading comments.
bool IsCommitStatement(const QString& statement);

}  // namespace kivo
