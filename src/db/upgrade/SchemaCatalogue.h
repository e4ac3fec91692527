#pragma once
// The objects of a new database as the schema scripts define them (db/NewDatabase.h), by name:
// domains, tables with their column definitions and primary keys, indexes, exceptions, the
// sequence, the default rows, and the scripts of views, procedures, triggers and their rights
// (the code of the schema). The upgrade names objects of the current schema instead of
// repeating their definitions, so that an upgraded database gets exactly what a new one gets.
//
// Built from the script texts; immutable afterwards and safe to share between threads.
// Errors: EKivoError when a script holds a statement this reading does not understand.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kivo::upgrade {

struct CatalogueColumn {
    QString name;        // upper case
    QString definition;  // the text after the name: "VARCHAR(3000)", "DACCESS", "INTEGER NOT NULL"
};

struct CatalogueTable {
    QString name;
    QString createStatement;
    QList<CatalogueColumn> columns;  // in their order
    QStringList primaryKey;          // column names, empty without one
    QString primaryKeyName;
    const CatalogueColumn* column(const QString& name) const;
    // The CREATE TABLE statement of an older shape of the table: without the columns `left out`,
    // and with other definitions for the columns `changed` names (column -> definition).
    QString createStatementWithout(const QStringList& leftOut, const QHash<QString, QString>& changed) const;
};

struct CatalogueDomain {
    QString name;
    QString baseType;  // "BIGINT"
    bool notNull = false;
    bool hasDefault = false;
};

// One default row: the INSERT statement and its values by column (literal texts as written).
struct CatalogueRow {
    QString table;
    QString statement;
    QStringList columns;
    QStringList values;
    QString value(const QString& column) const;
};

class SchemaCatalogue {
public:
    // From the scripts of a new database in the order they run.
    static SchemaCatalogue FromScripts(const QStringList& scripts);
    // The catalogue of the scripts in schemaFolder(), read on first use.
    static const SchemaCatalogue& Current();

    const CatalogueTable* table(const QString& name) const;
    const QList<CatalogueTable>& tables() const { return tables_; }
    std::optional<CatalogueDomain> domain(const QString& name) const;
    // The CREATE INDEX statement of an index; empty when the schema has none of that name.
    QString indexStatement(const QString& name) const;
    const QStringList& indexNames() const { return indexNames_; }
    // The CREATE EXCEPTION statements, and the message of each exception by name.
    const QHash<QString, QString>& exceptionMessages() const { return exceptionMessages_; }
    const QStringList& sequences() const { return sequences_; }
    // The default rows of a table, in the order the scripts insert them.
    QList<CatalogueRow> rows(const QString& table) const;
    // The scripts that make the views, procedures, triggers and their rights, in order: each a
    // list of statements that runs in one transaction.
    const QList<QStringList>& codeScripts() const { return codeScripts_; }

private:
    QList<CatalogueTable> tables_;
    QHash<QString, int> tableIndex_;
    QHash<QString, CatalogueDomain> domains_;
    QHash<QString, QString> indexStatements_;
    QStringList indexNames_;
    QHash<QString, QString> exceptionMessages_;
    QStringList sequences_;
    QList<CatalogueRow> rows_;
    QList<QStringList> codeScripts_;
};

// The items of a parenthesised, comma-separated list at its top level ("a, f(b, c), 'x,y'" gives
// three), each trimmed.
QStringList SplitTopLevel(const QString& list);

}  // namespace kivo::upgrade
