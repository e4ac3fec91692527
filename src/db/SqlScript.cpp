/*
 * Cuts an SQL script into statements by scanning ahead to the next terminator and keeping the
 * chunks that hold more than comments. The scan jumps over comments, string literals and quoted
 * names, so a terminator inside one does not end a statement. A SET TERM chunk only changes the
 * character the following scans look for. The splitter and the COMMIT test share the same skipping
 * of leading comments, so a comment in front hides neither kind of statement.
 */
#include "db/SqlScript.h"

#include <QRegularExpression>

namespace kivo {

QString WithoutLeadingComments(const QString& statement) {
    int position = 0;
    const int length = statement.size();
    for (;;) {
        while (position < length && statement.at(position).isSpace())
            ++position;
        if (statement.mid(position, 2) == "/*") {
            const int end = statement.indexOf("*/", position + 2);
            if (end < 0)
                return QString();
            position = end + 2;
        } else if (statement.mid(position, 2) == "--") {
            const int end = statement.indexOf('\n', position);
            if (end < 0)
                return QString();
            position = end + 1;
        } else {
            return statement.mid(position);
        }
    }
}

bool IsCommitStatement(const QString& statement) {
    static const QRegularExpression commit("^COMMIT(\\s+WORK)?$", QRegularExpression::CaseInsensitiveOption);
    return commit.match(WithoutLeadingComments(statement)).hasMatch();
}

namespace {

// The position of the next `terminator` at or after `from` outside comments, string literals and
// quoted names; the script's length when there is none.
int nextTerminator(const QString& script, int from, QChar terminator) {
    const int length = script.size();
    for (int i = from; i < length; ++i) {
        const QChar c = script.at(i);
        if (c == terminator)
            return i;
        if (c == '/' && i + 1 < length && script.at(i + 1) == '*') {
            const int end = script.indexOf("*/", i + 2);
            if (end < 0)
                return length;
            // Stops on the closing slash; the loop's own step moves past it.
            i = end + 1;
        } else if (c == '-' && i + 1 < length && script.at(i + 1) == '-') {
            const int end = script.indexOf('\n', i + 2);
            if (end < 0)
                return length;
            i = end;
        } else if (c == '\'' || c == '"') {
            // A doubled quote inside closes and opens again: the same as skipping it.
            const int end = script.indexOf(c, i + 1);
            if (end < 0)
                return length;
            i = end;
        }
    }
    return length;
}

}  // namespace

QStringList SplitSqlScript(const QString& script) {
    QStringList statements;
    QChar terminator = ';';
    int position = 0;
    const int length = script.size();
    while (position < length) {
        const int end = nextTerminator(script, position, terminator);
        const QString chunk = script.mid(position, end - position).trimmed();
        position = end + 1;
        const QString bare = WithoutLeadingComments(chunk);
        if (bare.isEmpty())
            continue;
        if (bare.toUpper().startsWith("SET TERM ")) {
            // "SET TERM " fills indexes 0 to 8, so "SET TERM ^" has the new terminator at 9. The
            // way back, "SET TERM ; ^", arrives as "SET TERM ;" because "^" ended the chunk.
            if (bare.size() > 9)
                terminator = bare.at(9);
            continue;
        }
        // The chunk keeps its leading comments; the bare text serves only the tests.
        statements << chunk;
    }
    return statements;
}

}  // namespace kivo
