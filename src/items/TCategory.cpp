/*
 * Holds the values of one category, tracks changes to them and writes them to its table row. The
 * setters go through ChangeContent, which leads to MarkChanged, while LoadFromQuery and
 * SetidCategoryPlain assign directly and leave the category unmodified. Store relies on that flag
 * and does nothing without it.
 */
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

// Both statements number their parameters alike, with the ID last, so Store can bind them with the
// same code.
const QString kUpdateCategory =
    QStringLiteral("update Categories set LastChanged=:P0,Name=:P1,Color=:P2,CategoryIndex=:P3 where idCategory=:P4");
const QString kInsertCategory = QStringLiteral(
    "insert into Categories (LastChanged,Name,Color,CategoryIndex,idCategory) values(:P0,:P1,:P2,:P3,:P4)");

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

void TCategory::LoadFromQuery(TSQL& query) {
    FidCategory = query.AsInteger(0);
    if (FidCategory == 0) {
        FColor = clWindow;
    } else {
        FLastChanged = query.IsNull(1) ? 0 : query.AsDateTime(1);
        FName = query.AsUTF8String(2);
        FColor = query.AsInteger(3);
        FIndex = query.AsInteger(4);
    }
    FModified = false;
}

void TCategory::Store(bool InTransaction) {
    if (!FModified || !FList || !FList->CanEdit())
        return;
    TDB& db = FList->DB();
    TOwnTransaction transaction(db, InTransaction);
    auto run = [&](const QString& sql) {
        StatementHold statement = db.PrepareWriteSQL(1, sql);
        statement->SetDateTime(0, FLastChanged);
        statement->SetUTF8String(1, FName);
        statement->SetInteger(2, FColor);
        statement->SetInteger(3, FIndex);
        statement->SetInteger(4, FidCategory);
        try {
            statement->ExecQuery();
        } catch (const EDatabaseError& error) {
            throw error.withMessage(error.message() +
                                    QStringLiteral("\nCategory: %1 \"%2\"").arg(FidCategory).arg(Name()));
        }
        // A failing statement throws before this line, so the category stays modified and can be
        // stored again.
        FModified = false;
        return statement->RowsAffected();
    };
    // For an ID without a row the update touches 0 rows and the insert follows; otherwise the
    // insert is not run.
    if (run(kUpdateCategory) == 0)
        run(kInsertCategory);
    transaction.commit();
}

}  // namespace kivo
