#pragma once
// The list-view settings a database keeps per view and per container for the connected user: the
// columns of the view's list ("FieldEditView": which field, shown or not, width, position) and its
// sort fields and selected item ("ViewParamView"). The rows are the user's own (the database fills
// in the user). Both kinds of row are declared once (db/RowDeclaration.h); a NULL value read stays
// NULL when the row is written again, wherever it is written.
//
// TViewParams reads and writes the rows of one view of one database; every write runs in write
// transaction 1, which the caller holds.
//
// Errors: EDatabaseError from the SQL. Thread: the TDB's thread.

#include "db/RowDeclaration.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kivo {

class TDB;

// The view numbers of the views whose parameters a one-way run copies.
namespace ViewId {
constexpr int Contacts = 1;
constexpr int Tasks = 2;
constexpr int ToDos = 3;
constexpr int Messages = 7;
constexpr int PassEntries = 8;
constexpr int PassGroups = 9;
}  // namespace ViewId

// One column of a view's list in one container (a row of "FieldEditView").
struct TViewColumn {
    int32_t idField = 0;
    int64_t idParent = 0;  // the container; 0 and negative values: the whole list, special views
    int32_t Visible = 0;
    int32_t Width = 0;
    int32_t FieldIndex = 0;
    int32_t idTable = 0;  // the view (written only: the loads name it)
    RowNulls Nulls;

    static const RowDeclaration<TViewColumn>& DeclaredRow();
};

// The sort fields and the selected item of a view in one container (a row of "ViewParamView").
struct TViewParam {
    int64_t idParent = 0;
    QString SortFields;  // "SORTFIELDS" VARCHAR(60), ANSI
    int64_t SelectedItem = 0;
    int32_t idView = 0;  // written only
    RowNulls Nulls;

    static const RowDeclaration<TViewParam>& DeclaredRow();
};

class TViewParams {
public:
    // The rows of view `view` of `db`.
    TViewParams(TDB& db, int view) : db_(db), view_(view) {}

    std::vector<TViewColumn> LoadColumns() const;
    std::vector<TViewParam> LoadParams() const;
    // The field, container and view of every column of every view: the table keys columns by
    // field and container only, whatever their view.
    struct ColumnKey {
        int32_t idField;
        int64_t idParent;
        int32_t idTable;
    };
    std::vector<ColumnKey> ColumnKeys() const;

    // Deletes the view's columns / parameters of one container.
    void DeleteColumns(int64_t idParent);
    void DeleteParams(int64_t idParent);
    // Writes a row into this view.
    void InsertColumn(TViewColumn column);
    void InsertParam(TViewParam param);

private:
    TDB& db_;
    int view_;
};

}  // namespace kivo
