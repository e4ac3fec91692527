#include "db/SqlParameterNames.h"

namespace kivo {
namespace {

bool isNameStart(QChar c) {
    return c.isLetter() || c == '_';
}
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

}  // namespace

PositionalSql toPositionalSql(const QString& sql) {
    PositionalSql result;
    result.text.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            // Literal or quoted identifier; a doubled quote stays inside.
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            result.text += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            int j = sql.indexOf('\n', i);
            if (j < 0)
                j = n;
            result.text += sql.mid(i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int j = sql.indexOf("*/", i + 2);
            j = j < 0 ? n : j + 2;
            result.text += sql.mid(i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && isNameStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            int index = result.names.indexOf(name);
            if (index < 0) {
                index = int(result.names.size());
                result.names.append(name);
            }
            result.markerNames.push_back(index);
            result.text += '?';
            i = j;
        } else {
            result.text += c;
            ++i;
        }
    }
    return result;
}

}  // namespace kivo
