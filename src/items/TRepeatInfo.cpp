#include "items/TRepeatInfo.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/TBaseTask.h"
#include "shell/KivoError.h"
#include "shell/Settings.h"

#include <cmath>

namespace kivo {

namespace {

// Drops the time of day: 45000.75 becomes 45000. Start, end and series dates are compared as whole
// days.
double wholeDay(double value) {
    return std::floor(value);
}

}  // namespace

TRepeatInfo::TRepeatInfo(TBaseTask* parent) : FParent(parent) {
    FOccurCount = 10;
    Reset();
}

TRepeatInfo::~TRepeatInfo() = default;

double TRepeatInfo::RuleToday() const {
    return TodayDayCount();
}

int TRepeatInfo::RuleWorkDays() const {
    return Settings().WorkDays;
}

// ---- Database ----

TDB& TRepeatInfo::OwnerDB() const {
    if (!FParent)
        throw EKivoError(QStringLiteral("A recurrence rule without its item cannot be read or written."));
    return FParent->DB();
}

int64_t TRepeatInfo::OwnerID() const {
    // An owner ID of 0 means no stored owner; Delete then leaves the database alone.
    return FParent ? FParent->idItem() : 0;
}

const RowDeclaration<TRepeatInfo>& TRepeatInfo::DeclaredRow() {
    using Column = RowColumns<TRepeatInfo>;
    static const RowDeclaration<TRepeatInfo> row(
        &TRepeatInfo::FRowNulls, {.Table = QStringLiteral("RepeatInfo")},
        {{Column::Int16("RepeatType", &TRepeatInfo::FRepeatType),
          Column::Int16("RepeatEndType", &TRepeatInfo::FRepeatEndType),
          Column::Int16("OccurCount", &TRepeatInfo::FOccurCount),
          Column::Custom<TRepeatInfo>(
              {"EndDate"}, RowRole::Stored,
              [](TRepeatInfo& rule, Column::Cells cells) { rule.FEndDate = wholeDay(cells[0].AsDateTime()); },
              [](TRepeatInfo& rule, Column::Values values) { values[0].SetDateTime(rule.FEndDate); }),
          Column::Int16("Number", &TRepeatInfo::FNumber), Column::Int16("NDay", &TRepeatInfo::FDay),
          Column::Int16("WeekMask", &TRepeatInfo::FWeekMask), Column::Int16("WeekNumber", &TRepeatInfo::FWeekNumber),
          Column::Int16("NWeekDay", &TRepeatInfo::FWeekDay), Column::Int16("NMonth", &TRepeatInfo::FMonth),
          Column::Int16("Regenerate", &TRepeatInfo::FRegenerate),
          Column::Custom<TRepeatInfo>({"idTask"}, RowRole::Key, {}, [](TRepeatInfo& rule, Column::Values values) {
              values[0].SetInt64(rule.OwnerID());
          })}});
    return row;
}

void TRepeatInfo::ReadRow(const TSQL& query, int firstColumn, bool seriesStart) {
    if (query.Eof()) {
        FStartDate = 0;
        return;
    }
    const int startColumn = firstColumn + DeclaredRow().LoadedCount();
    if (seriesStart && query.IsNull(startColumn)) {
        FStartDate = 0;
        return;
    }
    DeclaredRow().Read(*this, query, firstColumn);
    if (seriesStart)
        FStartDate = wholeDay(query.AsDateTime(startColumn));
    UpdateDates();
}

void TRepeatInfo::Load() {
    static const QString load =
        QStringLiteral("select %1 from RepeatInfo where idTask=:P0").arg(DeclaredRow().SelectList());
    TSQL* query = OwnerDB().PrepareReadSQL(load);
    TSQLCloser closer(query);
    query->SetInt64(0, OwnerID());
    query->ExecQuery();
    ReadRow(*query, 0, /*seriesStart=*/false);
}

void TRepeatInfo::StoreInfo() {
    if (FStartDate == 0 || !OwnerKeepsRule())
        return;  // a rule that cannot place a date, or an owner that cannot have one
    TDB& db = OwnerDB();
    const RowDeclaration<TRepeatInfo>& row = DeclaredRow();
    StatementHold update = db.PrepareWriteSQL(1, row.UpdateSQL());
    row.Write(*this, *update, RowStatement::Update);
    update->ExecQuery();
    if (update->RowsAffected() == 0) {
        StatementHold insert = db.PrepareWriteSQL(1, row.InsertSQL());
        row.Write(*this, *insert, RowStatement::Insert);
        insert->ExecQuery();
    }
}

void TRepeatInfo::Store(bool InTransaction) {
    TOwnTransaction transaction(OwnerDB(), InTransaction);
    StoreInfo();
    transaction.commit();
}

void TRepeatInfo::Delete(bool InTransaction) {
    if (OwnerID() != 0) {
        TDB& db = OwnerDB();
        TOwnTransaction transaction(db, InTransaction);
        StatementHold statement = db.PrepareWriteSQL(1, DeclaredRow().DeleteSQL());
        DeclaredRow().Write(*this, *statement, RowStatement::Delete);
        statement->ExecQuery();
        transaction.commit();
    }
    FStartDate = 0;
}

// Tells whether a rule row exists without reading the rule. A task that has a row is looked up
// under its idParent; one without a row keeps the ID passed in, as do the other kinds.
bool IsItemRepeating(TDB& db, TItemType kind, int64_t idItem) {
    if (kind == itTask) {
        // An occurrence's rule is its master's.
        TSQL* query = db.PrepareReadSQL(QStringLiteral("select idParent from TaskEditView where idTask=:P0"));
        TSQLCloser closer(query);
        query->SetInt64(0, idItem);
        query->ExecQuery();
        if (!query->Eof())
            idItem = query->AsInt64(0);
    }
    TSQL* rule = db.PrepareReadSQL(QStringLiteral("select idTask from RepeatInfo where idTask=:P0"));
    TSQLCloser closer(rule);
    rule->SetInt64(0, idItem);
    rule->ExecQuery();
    return !rule->Eof();
}

}  // namespace kivo
