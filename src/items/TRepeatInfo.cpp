#include "items/TRepeatInfo.h"

#include "db/NamedColumns.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/RepeatRuleColumns.h"
#include "items/TBaseTask.h"
#include "shell/KivoError.h"
#include "shell/Settings.h"

#include <cmath>

namespace kivo {

namespace {

const QString kRuleTable = QStringLiteral("RepeatInfo");
const QString kRuleKey = QStringLiteral("idTask");
const QString kLoadRule = QStringLiteral("select %1 from RepeatInfo where idTask=:P0").arg(RepeatRuleSelectList());
const QString kUpdateRule = UpdateStatement(kRuleTable, RepeatRuleColumns(), kRuleKey);
const QString kInsertRule = InsertStatement(kRuleTable, RepeatRuleColumns(), kRuleKey);
const QString kDeleteRule = QStringLiteral("delete from RepeatInfo where idTask=:P0");
// The column of the series start, in the loads that join the owning item.
constexpr char16_t kSeriesStart[] = u"StartTime";

double wholeDay(double value) {
    return std::floor(value);
}

}  // namespace

TRepeatInfo::TRepeatInfo(TBaseTask* parent) : FParent(parent) {
    FOccurCount = 10;
    StoreUpdSQL = kUpdateRule;
    StoreNewSQL = kInsertRule;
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
    return FParent ? FParent->idItem() : 0;
}

void TRepeatInfo::ReadRow(TSQL& query) {
    if (query.Eof()) {
        FStartDate = 0;
        return;
    }
    const ColumnNames columns(query);
    const NamedRow row(query, columns);
    const bool hasSeriesStart = row.Has(kSeriesStart);
    if (hasSeriesStart && row.IsNull(kSeriesStart)) {
        FStartDate = 0;
        return;
    }
    FRepeatType = TRepeatType(row.AsInteger(u"RepeatType"));
    FRepeatEndType = TRepeatEndType(row.AsInteger(u"RepeatEndType"));
    FOccurCount = int16_t(row.AsInteger(u"OccurCount"));
    FEndDate = wholeDay(row.AsDateTime(u"EndDate"));
    FNumber = int16_t(row.AsInteger(u"Number"));
    FDay = int16_t(row.AsInteger(u"NDay"));
    FWeekMask = int16_t(row.AsInteger(u"WeekMask"));
    FWeekNumber = int16_t(row.AsInteger(u"WeekNumber"));
    FWeekDay = int16_t(row.AsInteger(u"NWeekDay"));
    FMonth = int16_t(row.AsInteger(u"NMonth"));
    FRegenerate = int16_t(row.AsInteger(u"Regenerate"));
    if (hasSeriesStart)
        FStartDate = wholeDay(row.AsDateTime(kSeriesStart));
    UpdateDates();
}

void TRepeatInfo::Load() {
    TSQL* query = OwnerDB().PrepareReadSQL(kLoadRule);
    TSQLCloser closer(query);
    query->SetInt64(0, OwnerID());
    query->ExecQuery();
    ReadRow(*query);
}

void TRepeatInfo::BindRule(TSQL& statement) const {
    NamedRecord record(statement, RepeatRuleColumns());
    record.SetInteger(u"RepeatType", FRepeatType);
    record.SetInteger(u"RepeatEndType", FRepeatEndType);
    record.SetInteger(u"OccurCount", FOccurCount);
    record.SetDateTime(u"EndDate", FEndDate);
    record.SetInteger(u"Number", FNumber);
    record.SetInteger(u"NDay", FDay);
    record.SetInteger(u"WeekMask", FWeekMask);
    record.SetInteger(u"WeekNumber", FWeekNumber);
    record.SetInteger(u"NWeekDay", FWeekDay);
    record.SetInteger(u"NMonth", FMonth);
    record.SetInteger(u"Regenerate", FRegenerate);
    record.CheckComplete();
    statement.SetInt64(record.KeyParameter(), OwnerID());
}

void TRepeatInfo::StoreInfo() {
    if (FStartDate == 0 || !OwnerKeepsRule())
        return;  // a rule that cannot place a date, or an owner that cannot have one
    TDB& db = OwnerDB();
    StatementHold update = db.PrepareWriteSQL(1, StoreUpdSQL);
    BindRule(*update);
    update->ExecQuery();
    if (update->RowsAffected() == 0) {
        StatementHold insert = db.PrepareWriteSQL(1, StoreNewSQL);
        BindRule(*insert);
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
        StatementHold statement = db.PrepareWriteSQL(1, kDeleteRule);
        statement->SetInt64(0, OwnerID());
        statement->ExecQuery();
        transaction.commit();
    }
    FStartDate = 0;
}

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
