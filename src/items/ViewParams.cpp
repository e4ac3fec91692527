/*
 * Moves the list settings of one view between two tables and row structs. The load and insert
 * templates take their column lists from the row type's declaration and pass the values through
 * that same declaration, so a field is listed in one place. The deletes and the key query spell
 * out their own SQL. Writes go through transaction 1 and are not committed here.
 */
#include "items/ViewParams.h"

#include "db/TDB.h"
#include "db/TSQL.h"

namespace kivo {

namespace {

// `where` is only the name of the view column and goes into the SQL text, while the view number is
// bound. For TViewParam and view 3 the condition is "idView=:P0" with P0 = 3. No order is
// requested, so callers must not rely on one.
template <class Row>
std::vector<Row> loadRows(TDB& db, const QString& where, int view) {
    const RowDeclaration<Row>& declaration = Row::DeclaredRow();
    std::vector<Row> rows;
    TSQL* query = db.PrepareReadSQL(QStringLiteral("select %1 from %2 where %3=:P0")
                                        .arg(declaration.SelectList(), declaration.Tables().Table, where));
    TSQLCloser closer(query);
    query->SetInteger(0, view);
    query->ExecQuery();
    for (; !query->Eof(); query->Next()) {
        // A new Row per record keeps values and null marks of the previous record from carrying
        // over.
        Row row;
        declaration.Read(row, *query);
        rows.push_back(row);
    }
    return rows;
}

template <class Row>
void insertRow(TDB& db, Row& row) {
    const RowDeclaration<Row>& declaration = Row::DeclaredRow();
    StatementHold insert = db.PrepareWriteSQL(1, declaration.InsertSQL());
    declaration.Write(row, *insert, RowStatement::Insert);
    insert->ExecQuery();
}

// Both conditions are needed: the same container can have rows in several views. Matching no row
// is not an error.
void deleteRows(TDB& db, const QString& table, const QString& viewColumn, int view, int64_t idParent) {
    StatementHold del =
        db.PrepareWriteSQL(1, QStringLiteral("delete from %1 where %2=:P0 and idParent=:P1").arg(table, viewColumn));
    del->SetInteger(0, view);
    del->SetInt64(1, idParent);
    del->ExecQuery();
}

}  // namespace

const RowDeclaration<TViewColumn>& TViewColumn::DeclaredRow() {
    using Column = RowColumns<TViewColumn>;
    static const RowDeclaration<TViewColumn> row(
        &TViewColumn::Nulls, {.Table = QStringLiteral("FieldEditView")},
        {{Column::Int32("idField", &TViewColumn::idField), Column::Int64("idParent", &TViewColumn::idParent),
          Column::Int16("Visible", &TViewColumn::Visible), Column::Int16("Width", &TViewColumn::Width),
          Column::Int16("FieldIndex", &TViewColumn::FieldIndex),
          Column::Int32("idTable", &TViewColumn::idTable).WrittenOnly()}});
    return row;
}

const RowDeclaration<TViewParam>& TViewParam::DeclaredRow() {
    using Column = RowColumns<TViewParam>;
    static const RowDeclaration<TViewParam> row(
        &TViewParam::Nulls, {.Table = QStringLiteral("ViewParamView")},
        {{Column::Int64("idParent", &TViewParam::idParent), Column::Ansi("SortFields", &TViewParam::SortFields),
          Column::Int64("SelectedItem", &TViewParam::SelectedItem),
          Column::Int32("idView", &TViewParam::idView).WrittenOnly()}});
    return row;
}

std::vector<TViewColumn> TViewParams::LoadColumns() const {
    return loadRows<TViewColumn>(db_, QStringLiteral("idTable"), view_);
}

std::vector<TViewParam> TViewParams::LoadParams() const {
    return loadRows<TViewParam>(db_, QStringLiteral("idView"), view_);
}

// Has no view condition, because a column inserted for this view can clash with another view's row
// for the same field and container. DeleteColumns filters on idTable and would leave that row in
// place.
std::vector<TViewParams::ColumnKey> TViewParams::ColumnKeys() const {
    std::vector<ColumnKey> keys;
    TSQL* query = db_.PrepareReadSQL(QStringLiteral("select idField,idParent,idTable from FieldEditView"));
    TSQLCloser closer(query);
    query->ExecQuery();
    for (; !query->Eof(); query->Next())
        keys.push_back({query->AsInteger(0), query->AsInt64(1), query->AsInteger(2)});
    return keys;
}

void TViewParams::DeleteColumns(int64_t idParent) {
    deleteRows(db_, QStringLiteral("FieldEditView"), QStringLiteral("idTable"), view_, idParent);
}

void TViewParams::DeleteParams(int64_t idParent) {
    deleteRows(db_, QStringLiteral("ViewParamView"), QStringLiteral("idView"), view_, idParent);
}

void TViewParams::InsertColumn(TViewColumn column) {
    // Loaded rows have idTable 0, as the select skips it; setting it on this copy files the row
    // under this view.
    column.idTable = view_;
    insertRow(db_, column);
}

void TViewParams::InsertParam(TViewParam param) {
    param.idView = view_;
    insertRow(db_, param);
}

}  // namespace kivo
