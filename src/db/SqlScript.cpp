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

QStringList SplitSqlScript(const QString& script) {
    QStringList statements;
    QChar terminator = ';';
    int position = 0;
    const int length = script.size();
    while (position < length) {
        int end = script.indexOf(terminator, position);
        if (end < 0)
            end = length;
        const QString chunk = script.mid(position, end - position).trimmed();
        position = end + 1;
        const QString bare = WithoutLeadingComments(chunk);
        if (bare.isEmpty())
            continue;
        if (bare.toUpper().startsWith("SET TERM ")) {
            if (bare.size() > 9)
                terminator = bare.at(9);
            continue;
        }
        statements << chunk;
    }
    return statements;
}

}  // namespace kivo
