/*
 * Turns the text of the schema scripts into objects that can be looked up by name. FromScripts
 * splits each script into statements, sets views, procedures, triggers and grants aside as code,
 * and matches the rest against one pattern per kind of statement; a statement that fits none
 * throws. Table bodies and VALUES lists go through SplitTopLevel, so commas inside parentheses or
 * quotes do not split an item. Names are stored in upper case and the lookups by name raise or
 * compare their argument to match. Current() keeps one catalogue for the process.
 */
#include "db/upgrade/SchemaCatalogue.h"

#include "db/NewDatabase.h"
#include "db/SqlScript.h"
#include "shell/DataPaths.h"
#include "shell/KivoError.h"

#include <QRegularExpression>
#include <mutex>

namespace kivo::upgrade {

namespace {

// The dot must match line breaks too, because a statement usually runs over several lines and the
// patterns take its body with `.*`.
constexpr auto kOptions = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

QRegularExpressionMatch matchStatement(const char* pattern, const QString& statement) {
    const QRegularExpression expression(QString::fromLatin1(pattern), kOptions);
    return expression.match(statement);
}

// GRANT counts as code, so that rights stay in script order with the views, procedures and
// triggers around them.
bool isCodeStatement(const QString& statement) {
    static const QRegularExpression code(
        "^(CREATE|ALTER|CREATE\\s+OR\\s+ALTER|RECREATE)\\s+(VIEW|PROCEDURE|TRIGGER)\\b|^GRANT\\b", kOptions);
    return code.match(statement).hasMatch();
}

CatalogueTable parseTable(const QString& name, const QString& body, const QString& statement) {
    CatalogueTable table;
    table.name = name.toUpper();
    table.createStatement = statement;
    // A type such as NUMERIC(15,2) stays in one item, since its comma lies inside parentheses.
    for (const QString& item : SplitTopLevel(body)) {
        const QRegularExpressionMatch key =
            matchStatement("^CONSTRAINT\\s+(\\w+)\\s+PRIMARY\\s+KEY\\s*\\(([^)]*)\\)$", item);
        if (key.hasMatch()) {
            table.primaryKeyName = key.captured(1).toUpper();
            for (const QString& column : key.captured(2).split(','))
                table.primaryKey << column.trimmed().toUpper();
            continue;
        }
        // Reached by a constraint that is not a named primary key. Throwing here keeps it from
        // being read as a column called CONSTRAINT.
        if (item.startsWith("CONSTRAINT", Qt::CaseInsensitive))
            throw EKivoError(
                QString("The schema's table %1 has a constraint the upgrade does not know: %2").arg(name, item));
        const int blank = item.indexOf(QRegularExpression("\\s"));
        // Without whitespace indexOf gives -1. The empty item after a trailing comma ends here as
        // well.
        if (blank <= 0)
            throw EKivoError(QString("The schema's table %1 has a column without a type: %2").arg(name, item));
        // "Id  BIGINT NOT NULL" has its first blank at 2: the name becomes "ID" and the definition
        // "BIGINT NOT NULL".
        table.columns << CatalogueColumn{item.left(blank).toUpper(), item.mid(blank).trimmed()};
    }
    return table;
}

CatalogueDomain parseDomain(const QString& name, const QString& definition) {
    CatalogueDomain domain;
    domain.name = name.toUpper();
    // The first group is lazy, so the optional endings are split off where they fit. "BIGINT
    // DEFAULT 0 NOT NULL" gives the base type "BIGINT" and sets both flags; "BIGINT" alone leaves
    // groups 2 and 3 empty and both flags false.
    const QRegularExpressionMatch parts =
        matchStatement("^(.*?)(\\s+DEFAULT\\s+\\S+)?(\\s+NOT\\s+NULL)?$", definition.trimmed());
    domain.baseType = parts.captured(1).trimmed();
    domain.hasDefault = !parts.captured(2).isEmpty();
    domain.notNull = !parts.captured(3).isEmpty();
    return domain;
}

// Expects the enclosing quotes to be there, as the pattern for CREATE EXCEPTION ensures: 'It''s
// full' becomes It's full.
QString unquote(const QString& literal) {
    QString text = literal.mid(1, literal.size() - 2);
    return text.replace("''", "'");
}

}  // namespace

const CatalogueColumn* CatalogueTable::column(const QString& columnName) const {
    for (const CatalogueColumn& c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Writes the statement anew from the parsed columns, in their order. `leftOut` and the keys of
// `changed` are compared with the stored names as they are, so they must be in upper case. The
// primary key clause is written whole, so its columns must not be in `leftOut`.
QString CatalogueTable::createStatementWithout(const QStringList& leftOut,
                                               const QHash<QString, QString>& changed) const {
    QStringList items;
    for (const CatalogueColumn& c : columns)
        if (!leftOut.contains(c.name))
            items << QString("  %1 %2").arg(c.name, changed.value(c.name, c.definition));
    if (!primaryKey.isEmpty())
        items << QString("  CONSTRAINT %1 PRIMARY KEY (%2)").arg(primaryKeyName, primaryKey.join(", "));
    return QString("CREATE TABLE %1 (\n%2\n)").arg(name, items.join(",\n"));
}

// Text values keep their quotes, and an SQL NULL reads as the word NULL. That keeps both apart
// from the null string returned for a column the row does not name.
QString CatalogueRow::value(const QString& column) const {
    const int index = columns.indexOf(column.toUpper());
    return index < 0 ? QString() : values.value(index);
}

// One pass that tracks parenthesis depth and quoting. In "a, f(b, c), 'x,y'" the commas at 1 and
// 10 split; the one at 6 is at depth 1 and the one at 14 is quoted, so neither does.
QStringList SplitTopLevel(const QString& list) {
    QStringList items;
    int depth = 0;
    bool quoted = false;
    int start = 0;
    for (int i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        if (c == '\'') {
            quoted = !quoted;  // a doubled quote closes and opens again: the same result
        } else if (!quoted && c == '(') {
            ++depth;
        } else if (!quoted && c == ')') {
            --depth;
        } else if (!quoted && depth == 0 && c == ',') {
            items << list.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    const QString last = list.mid(start).trimmed();
    // An empty list gives no items, but "a," gives "a" and an empty one. Callers thus notice a
    // trailing comma as a column without a type or as one value too many.
    if (!last.isEmpty() || !items.isEmpty())
        items << last;
    return items;
}

SchemaCatalogue SchemaCatalogue::FromScripts(const QStringList& scripts) {
    SchemaCatalogue catalogue;
    for (const QString& script : scripts) {
        QStringList code;
        for (const QString& full : SplitSqlScript(script)) {
            // The patterns are anchored at the start of the statement, so a comment before it
            // would keep them from matching.
            const QString statement = WithoutLeadingComments(full);
            // A commit defines no object. Code statements before and after one in the same script
            // end up in the same list.
            if (IsCommitStatement(statement))
                continue;
            // Must come before the patterns below: none of them fits a code statement, which would
            // then reach the throw at the end.
            if (isCodeStatement(statement)) {
                code << statement;
                continue;
            }
            QRegularExpressionMatch m;
            if ((m = matchStatement("^CREATE\\s+DOMAIN\\s+(\\w+)\\s+AS\\s+(.*)$", statement)).hasMatch()) {
                const CatalogueDomain domain = parseDomain(m.captured(1), m.captured(2));
                catalogue.domains_.insert(domain.name, domain);
            } else if ((m = matchStatement(
                            "^CREATE\\s+(GLOBAL\\s+TEMPORARY\\s+)?TABLE\\s+(\\w+)\\s*\\((.*)\\)(\\s+ON\\s+"
                            "COMMIT\\s+\\w+\\s+ROWS)?$",
                            statement))
                           .hasMatch()) {
                // The body group is greedy and runs to the last fitting parenthesis, so the
                // parentheses of types and keys stay inside it.
                CatalogueTable table = parseTable(m.captured(2), m.captured(3), statement);
                // The size before the append is the position the table is about to take. Positions
                // stay right while the list grows, which pointers to its elements might not.
                catalogue.tableIndex_.insert(table.name, int(catalogue.tables_.size()));
                catalogue.tables_ << table;
            } else if ((m = matchStatement("^CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(\\w+)\\s", statement)).hasMatch()) {
                const QString name = m.captured(2).toUpper();
                catalogue.indexStatements_.insert(name, statement);
                catalogue.indexNames_ << name;
            } else if ((m = matchStatement("^CREATE\\s+(SEQUENCE|GENERATOR)\\s+(\\w+)$", statement)).hasMatch()) {
                catalogue.sequences_ << m.captured(2).toUpper();
            } else if ((m = matchStatement("^CREATE\\s+EXCEPTION\\s+(\\w+)\\s+('.*')$", statement)).hasMatch()) {
                catalogue.exceptionMessages_.insert(m.captured(1).toUpper(), unquote(m.captured(2)));
            } else if ((m = matchStatement("^INSERT\\s+INTO\\s+(\\w+)\\s*\\(([^)]*)\\)\\s*VALUES\\s*\\((.*)\\)$",
                                           statement))
                           .hasMatch()) {
                CatalogueRow row;
                row.table = m.captured(1).toUpper();
                row.statement = statement;
                for (const QString& column : m.captured(2).split(','))
                    row.columns << column.trimmed().toUpper();
                // Values need the top-level split because a text or a function call may hold
                // commas; column names are plain words, so split(',') is enough for them.
                row.values = SplitTopLevel(m.captured(3));
                // CatalogueRow::value pairs columns and values by position, so the two lists must
                // be equally long.
                if (row.values.size() != row.columns.size())
                    throw EKivoError(QString("A default row of %1 has %2 values for %3 columns.")
                                         .arg(row.table)
                                         .arg(row.values.size())
                                         .arg(row.columns.size()));
                catalogue.rows_ << row;
            } else {
                throw EKivoError(QString("The schema scripts hold a statement the upgrade does not know: %1")
                                     .arg(statement.left(80)));
            }
        }
        // A script without code adds no entry, so positions in codeScripts_ need not match those
        // in `scripts`.
        if (!code.isEmpty())
            catalogue.codeScripts_ << code;
    }
    return catalogue;
}

// If reading or parsing throws, call_once does not count the call as done: the exception reaches
// the caller and the next call tries again.
const SchemaCatalogue& SchemaCatalogue::Current() {
    static std::once_flag once;
    static SchemaCatalogue catalogue;
    std::call_once(once, [] { catalogue = FromScripts(ReadNewDatabaseScripts(schemaFolder())); });
    return catalogue;
}

// The pointer leads into the catalogue and is valid no longer than the catalogue itself.
const CatalogueTable* SchemaCatalogue::table(const QString& name) const {
    const auto found = tableIndex_.constFind(name.toUpper());
    return found == tableIndex_.constEnd() ? nullptr : &tables_.at(*found);
}

std::optional<CatalogueDomain> SchemaCatalogue::domain(const QString& name) const {
    const auto found = domains_.constFind(name.toUpper());
    if (found == domains_.constEnd())
        return std::nullopt;
    return *found;
}

QString SchemaCatalogue::indexStatement(const QString& name) const {
    return indexStatements_.value(name.toUpper());
}

QList<CatalogueRow> SchemaCatalogue::rows(const QString& table) const {
    QList<CatalogueRow> result;
    for (const CatalogueRow& row : rows_)
        if (row.table == table.toUpper())
            result << row;
    return result;
}

}  // namespace kivo::upgrade
