#include "items/TTemplate.h"

#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"
#include "items/PerUserRowStore.h"
#include "items/StoredLines.h"
#include "items/TTemplateList.h"

namespace kivo {

TTemplate::TTemplate(TTemplateList* list) : FList(list) {
    FidTemplate = CreateID(kFirstPerUserRowID);
    FLastChanged = NowDayCount();
}

void TTemplate::MarkChanged() {
    FLastChanged = NowDayCount();
    FModified = true;
}

QStringList TTemplate::Lines() const {
    return LinesOfText(Text());
}

void TTemplate::SetLines(const QStringList& value) {
    SetStoredText(TextOfLines(value).toUtf8());
}

void TTemplate::SetDefault(bool value) {
    if (value == Default())
        return;
    if (value && FList) {
        for (int i = 0; i < FList->Count(); ++i) {
            TTemplate* other = FList->Get(i);
            if (other != this && other->FTemplateType == FTemplateType)
                other->SetDefault(false);
        }
    }
    ChangeContent(FDefault, int16_t(value ? 1 : 0));
}

void TTemplate::Assign(const TTemplate& source, bool FullCopy) {
    ChangeContent(FTemplateType, source.FTemplateType);
    ChangeContent(FName, source.FName);
    ChangeContent(FText, source.FText);
    ChangeContent(FIndex, source.FIndex);
    ChangeContent(FDefault, source.FDefault);
    DeclaredRow().CopyNulls(source, *this);
    if (FullCopy) {
        FidTemplate = source.FidTemplate;
        FLastChanged = source.FLastChanged;
        FModified = source.FModified;
    }
}

void TTemplate::Store(bool InTransaction) {
    if (!FModified || !FList)
        return;
    StorePerUserRow(FList->DB(), DeclaredRow(), *this, FidTemplate, InTransaction,
                    [this] { return DescribeForError(); });
    FModified = false;
}

void TTemplate::LoadFromQuery(const TSQL& query) {
    DeclaredRow().Read(*this, query);
    FModified = false;
}

QString TTemplate::DescribeForError() const {
    return QStringLiteral("template %1 \"%2\"").arg(FidTemplate).arg(FName);
}

const RowDeclaration<TTemplate>& TTemplate::DeclaredRow() {
    using Column = RowColumns<TTemplate>;
    static const RowDeclaration<TTemplate> row(
        &TTemplate::FRowNulls, {.Table = QStringLiteral("TemplateView")},
        {{Column::Int32("idTemplate", &TTemplate::FidTemplate, RowRole::Key),
          Column::DateTime("LastChanged", &TTemplate::FLastChanged),
          Column::Int16("TemplateType", &TTemplate::FTemplateType), Column::Utf8("Name", &TTemplate::FName),
          Column::Bytes("Text", &TTemplate::FText), Column::Int16("TemplateIndex", &TTemplate::FIndex),
          Column::Int16("TemplateDefault", &TTemplate::FDefault)}});
    return row;
}

}  // namespace kivo
