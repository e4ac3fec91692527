#include "items/TThreadParam.h"

#include "db/AnsiCodec.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"
#include "items/PerUserRowStore.h"
#include "items/StoredLines.h"
#include "items/TThreadParamList.h"
#include "shell/SecretWipe.h"

namespace kivo {

TThreadParam::TThreadParam(TThreadParamList* list) : FList(list) {
    FidThreadParam = CreateID(kFirstPerUserRowID);
    FLastChanged = NowDayCount();
}

TThreadParam::~TThreadParam() {
    wipe(FLogin);
}

void TThreadParam::MarkChanged() {
    FLastChanged = NowDayCount();
    FModified = true;
}

QString TThreadParam::Login() const {
    const qsizetype bar = FLogin.indexOf('|');
    return fromAnsi(bar < 0 ? FLogin : FLogin.left(bar));
}

QString TThreadParam::Password() const {
    const qsizetype bar = FLogin.indexOf('|');
    return bar < 0 ? QString() : fromAnsi(FLogin.mid(bar + 1));
}

void TThreadParam::SetLogin(const QString& value) {
    QByteArray password = toAnsi(Password());
    SetStoredLogin(toAnsi(value) + '|' + password);
    wipe(password);
}

void TThreadParam::SetPassword(const QString& value) {
    QByteArray password = toAnsi(value);
    SetStoredLogin(toAnsi(Login()) + '|' + password);
    wipe(password);
}

QStringList TThreadParam::Params() const {
    return LinesOfText(fromAnsi(FParams));
}

void TThreadParam::SetParams(const QStringList& value) {
    SetStoredParams(toAnsi(TextOfLines(value)));
}

void TThreadParam::SetRun(TThreadRun run, bool on) {
    const int16_t bit = int16_t(1 << run);
    ChangeContent(FRun, int16_t(on ? (FRun | bit) : (FRun & ~bit)));
}

void TThreadParam::SetDeleteItems(bool value) {
    if (value != DeleteItems())
        ChangeContent(FDeleteItems, int16_t(value ? 1 : 0));
}

void TThreadParam::Assign(const TThreadParam& source, bool FullCopy) {
    ChangeContent(FSyncType, source.FSyncType);
    ChangeContent(FName, source.FName);
    ChangeContent(FURL, source.FURL);
    ChangeContent(FItemTypes, source.FItemTypes);
    ChangeContent(FLogin, source.FLogin);
    ChangeContent(FParams, source.FParams);
    ChangeContent(FRun, source.FRun);
    ChangeContent(FRunEvery, source.FRunEvery);
    ChangeContent(FDirection, source.FDirection);
    ChangeContent(FDeleteItems, source.FDeleteItems);
    DeclaredRow().CopyNulls(source, *this);
    if (FullCopy) {
        FidThreadParam = source.FidThreadParam;
        FLastChanged = source.FLastChanged;
        FModified = source.FModified;
    }
}

void TThreadParam::Store(bool InTransaction) {
    if (!FModified || !FList)
        return;
    StorePerUserRow(FList->DB(), DeclaredRow(), *this, FidThreadParam, InTransaction,
                    [this] { return DescribeForError(); });
    FModified = false;
}

void TThreadParam::LoadFromQuery(const TSQL& query) {
    DeclaredRow().Read(*this, query);
    FModified = false;
}

QString TThreadParam::DescribeForError() const {
    return QStringLiteral("thread parameter %1 \"%2\"").arg(FidThreadParam).arg(FName);
}

const RowDeclaration<TThreadParam>& TThreadParam::DeclaredRow() {
    using Column = RowColumns<TThreadParam>;
    static const RowDeclaration<TThreadParam> row(
        &TThreadParam::FRowNulls, {.Table = QStringLiteral("ThreadView")},
        {{Column::Int32("idThread", &TThreadParam::FidThreadParam, RowRole::Key),
          Column::DateTime("LastChanged", &TThreadParam::FLastChanged),
          Column::Int16("SyncType", &TThreadParam::FSyncType), Column::Utf8("Name", &TThreadParam::FName),
          Column::Utf8("URL", &TThreadParam::FURL), Column::Int32("ItemTypes", &TThreadParam::FItemTypes),
          Column::Bytes("Login", &TThreadParam::FLogin), Column::Bytes("Params", &TThreadParam::FParams),
          Column::Int16("Run", &TThreadParam::FRun), Column::Int16("RunEvery", &TThreadParam::FRunEvery),
          Column::Int16("Direction", &TThreadParam::FDirection),
          Column::Int16("DeleteItems", &TThreadParam::FDeleteItems)}});
    return row;
}

}  // namespace kivo
