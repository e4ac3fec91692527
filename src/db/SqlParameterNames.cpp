/*
 * Scans SQL text in two ways without fully parsing it. toPositionalSql copies the text while
 * replacing named parameters by markers and recording which name each marker stands for.
 * markerColumns cuts positional text into tokens and looks for each marker's column, first in an
 * INSERT's lists and then in front of a comparison. Its result has one entry for each marker in
 * order, so it lines up with markerNames. In both scanners an unterminated literal or comment
 * simply runs to the end of the text.
 */
#include "db/SqlParameterNames.h"

#include <algorithm>
#include <utility>

namespace kivo {
namespace {

bool isNameStart(QChar c) {
    return c.isLetter() || c == '_';
}
// Unlike at the start of a name, digits and "$" are allowed here, so RDB$DATABASE stays one word.
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

struct Token {
    QString text;  // upper case for words; quoted identifiers without their quotes
    // Tells a quoted identifier such as "?" or "(" from the punctuation of the same text.
    bool name = false;
};

// The words, quoted identifiers, markers and punctuation of an SQL text; literals and comments
// are left out (a literal becomes a placeholder token so that lists keep their positions).
std::vector<Token> tokens(const QString& sql) {
    std::vector<Token> result;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '\'' || c == '"') {
            int j = i + 1;
            QString inside;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote stands for one quote character inside the text, so "a""b"
                    // yields a"b.
                    if (j + 1 < n && sql[j + 1] == c) {
                        inside += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                inside += sql[j++];
            }
            result.push_back(c == '"' ? Token{inside, true} : Token{QStringLiteral("'"), false});
            // For an unterminated literal j equals n, and i becomes n + 1, which still ends the
            // loop.
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const int j = int(sql.indexOf('\n', i));
            i = j < 0 ? n : j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            i = j < 0 ? n : j + 2;
        } else if (isNameStart(c)) {
            int j = i;
            while (j < n && isNameChar(sql[j]))
                ++j;
            result.push_back(Token{sql.mid(i, j - i).toUpper(), true});
            i = j;
        } else {
            // Each remaining character is a token of its own, so "<=" becomes "<" and "=", and the
            // number 12 becomes two tokens.
            result.push_back(Token{QString(c), false});
            ++i;
        }
    }
    return result;
}

// Works on single tokens; operators of several tokens, such as "<>" or NOT LIKE, are covered
// because the caller steps over matching tokens one after another.
bool isComparison(const Token& t) {
    static const QStringList words = {"=", "<", ">", "!", "^", "LIKE", "NOT", "CONTAINING", "STARTING", "WITH"};
    return words.contains(t.text);
}

// The entries of a parenthesised list starting at tokens[open] == "(", split at top-level commas.
std::vector<std::pair<int, int>> listEntries(const std::vector<Token>& t, int open, int& close) {
    // Each entry is a half-open token range. For "(A, F(B, C), ?)" with open = 0 the entries are
    // 1-2, 3-9 and 10-11, and close is 11; the comma inside F is at depth 2 and does not split.
    std::vector<std::pair<int, int>> entries;
    int depth = 0;
    int start = open + 1;
    for (int i = open; i < int(t.size()); ++i) {
        if (t[i].text == "(" && !t[i].name) {
            ++depth;
        } else if (t[i].text == ")" && !t[i].name) {
            if (--depth == 0) {
                entries.emplace_back(start, i);
                close = i;
                return entries;
            }
        } else if (t[i].text == "," && !t[i].name && depth == 1) {
            entries.emplace_back(start, i);
            start = i + 1;
        }
    }
    // An unclosed list sets close past the last token, so markerColumns fails its bounds test on
    // the column list and gives up on the INSERT form.
    close = int(t.size());
    return entries;
}

}  // namespace

QStringList markerColumns(const QString& positionalSql) {
    const std::vector<Token> t = tokens(positionalSql);
    QStringList columns;
    std::vector<int> markers;
    for (int i = 0; i < int(t.size()); ++i) {
        if (!t[i].name && t[i].text == "?") {
            markers.push_back(i);
            // Grows in step with markers: columns[m] belongs to the marker at token markers[m],
            // and stays empty if nothing is found.
            columns << QString();
        }
    }
    // INSERT INTO table (columns) VALUES (values): a value that is a marker alone names its column.
    for (int i = 0; i + 1 < int(t.size()); ++i) {
        if (!(t[i].name && t[i].text == "INTO"))
            continue;
        // Expects the table name to be exactly one token after INTO. Without a column list
        // directly behind it the INSERT form is abandoned, and only the first INTO is looked at.
        const int open = i + 2;
        if (open >= int(t.size()) || t[open].text != "(" || t[open].name)
            break;
        int close = 0;
        const auto names = listEntries(t, open, close);
        if (close + 2 >= int(t.size()) || t[close + 1].text != "VALUES")
            break;
        int valuesClose = 0;
        const auto values = listEntries(t, close + 2, valuesClose);
        for (size_t k = 0; k < values.size() && k < names.size(); ++k) {
            const auto [from, to] = values[k];
            const auto [nameFrom, nameTo] = names[k];
            // A range of one token means the value is the marker alone; "? + 1" spans three tokens
            // and gets no column here.
            if (to - from == 1 && t[from].text == "?" && !t[from].name && nameTo - nameFrom == 1) {
                const auto marker = std::find(markers.begin(), markers.end(), from);
                if (marker != markers.end())
                    columns[marker - markers.begin()] = t[nameFrom].text;
            }
        }
        break;
    }
    // name = ?, name like ?, ...: the name before the comparison.
    for (size_t m = 0; m < markers.size(); ++m) {
        // A column found through the INSERT lists is kept.
        if (!columns[qsizetype(m)].isEmpty())
            continue;
        // Walks back from the marker: in "Name not like ?" it skips LIKE and NOT and stops at
        // NAME. In "A + ?" the "+" is no comparison, so the column stays empty.
        int i = markers[m] - 1;
        bool sawComparison = false;
        while (i >= 0 && isComparison(t[i])) {
            sawComparison = true;
            --i;
        }
        if (sawComparison && i >= 0 && t[i].name)
            columns[qsizetype(m)] = t[i].text;
    }
    return columns;
}

PositionalSql toPositionalSql(const QString& sql) {
    PositionalSql result;
    // A replacement is never longer than its parameter, which has at least a colon and one
    // character, so this is enough room.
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
            // Copies both quotes along with the text, so a colon inside is not taken for a
            // parameter.
            result.text += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            int j = sql.indexOf('\n', i);
            if (j < 0)
                j = n;
            result.text += sql.mid(i, j - i);
            // The line break is not part of the comment's copy; the next round copies it as an
            // ordinary character.
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int j = sql.indexOf("*/", i + 2);
            j = j < 0 ? n : j + 2;
            result.text += sql.mid(i, j - i);
            // A colon counts only before a letter or underscore; in ":1" it is copied as it
            // stands.
            i = j;
        } else if (c == ':' && i + 1 < n && isNameStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // Upper case makes names case-insensitive, so :p0 and :P0 are one parameter.
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            int index = result.names.indexOf(name);
            if (index < 0) {
                index = int(result.names.size());
                result.names.append(name);
            }
            // Recorded for repeated names too: "?" replaces each of :A, :B and :a, names becomes
            // A, B and markerNames 0, 1, 0.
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
