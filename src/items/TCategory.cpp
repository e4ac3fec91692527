#include "items/TCategory.h"

#include "db/DatabaseError.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/TCategoryList.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

namespace kivo {

namespace {

// TCategoryList.cpp has its own copy, from which it draws new IDs. The two must agree, or Name()
// would treat a new unnamed category as a built-in one.
constexpr int32_t kFirstUserCategory = 100;

}  // namespace

TCategory::TCategory(TCategoryList* list) : FList(list) {
    FColor = clWindow;
    FLastChanged = NowDayCount();
    FIndex = -1;
}

void TCategory::MarkChanged() {
    FLastChanged = NowDayCount();
    FModified = true;
}

QString TCategory::Name() const {
    if (FName.isEmpty() && FidCategory < kFirstUserCategory)
        return GetLangSubStr(LangText::BuiltInCategoryNames, FidCategory);
    return FName;
}

void TCategory::SetidCategory(int32_t value) {
    if (ChangeContent(FidCategory, value) && value == 0)
        FColor = clWindow;
}

// Also drops a change that was still pending, and resets the colour for 0 even when the ID was 0
// before.
void TCategory::SetidCategoryPlain(int32_t value) {
    FidCategory = value;
    if (value == 0)
        FColor = clWindow;
    FModified = false;
}

void TCategory::SetName(const QString& value) {
    // If a built-in category shows the language text "Holiday", setting "Holiday" leaves the
    // stored name empty, so the name keeps following the language file.
    if (value != Name())
        ChangeContent(FName, value);
}

void TCategory::SetStoredName(const QString& value) {
    ChangeContent(FName, value);
}

void TCategory::Assign(const TCategory& category, bool FullCopy) {
    // The ID goes first: SetName compares with Name(), which depends on it, and an ID of 0 resets
    // the colour that SetColor then sets.
    SetidCategory(category.FidCategory);
    if (!category.FName.isEmpty() || category.FidCategory >= kFirstUserCategory)
        SetName(category.Name());
    SetColor(category.FColor);
    SetIndex(category.FIndex);
    // Must come last, because the setters above stamp and mark this object themselves.
    if (FullCopy) {
        FModified = category.FModified;
        FLastChanged = category.FLastChanged;
    }
}

const RowDeclaration<TCategory>& TCategory::DeclaredRow() {
    using Column = RowColumns<TCategory>;
    static const RowDeclaration<TCategory> row(
        &TCategory::FRowNulls, {.Table = QStringLiteral("Categories")},
        {{Column::Int32("idCategory", &TCategory::FidCategory, RowRole::Key),
          Column::DateTime("LastChanged", &TCategory::FLastChanged), Column::Utf8("Name", &TCategory::FName),
          Column::Int32("Color", &TCategory::FColor), Column::Int16("CategoryIndex", &TCategory::FIndex)}});
    return row;
}

void TCategory::LoadFromQuery(TSQL& query) {
    const double lastChanged = FLastChanged;
    const QString name = FName;
    const int32_t index = FIndex;
    DeclaredRow().Read(*this, query);
    if (FidCategory == 0) {
        FLastChanged = lastChanged;
        FName = name;
        FIndex = index;
        FColor = clWindow;
    }
    FModified = false;
}

void TCategory::Store(bool InTransaction) {
    if (!FModified || !FList || !FList->CanEdit())
        return;
    TDB& db = FList->DB();
    TOwnTransaction transaction(db, InTransaction);
    const RowDeclaration<TCategory>& row = DeclaredRow();
    auto run = [&](RowStatement which) {
        StatementHold statement = db.PrepareWriteSQL(1, row.SQL(which));
        row.Write(*this, *statement, which);
        try {
            statement->ExecQuery();
        } catch (const EDatabaseError& error) {
            throw error.withMessage(error.message() +
                                    QStringLiteral("\nCategory: %1 \"%2\"").arg(FidCategory).arg(Name()));
        }
        FModified = false;
        return statement->RowsAffected();
    };
    if (run(RowStatement::Update) == 0)
        run(RowStatement::Insert);
    transaction.commit();
}

}  // namespace kivo
