/*
 * Keeps what the steps of one synchronisation share and answers their questions about it. Both
 * user lists are created with the run, while each record list is fetched when its code is first
 * asked for and then kept until it is released. Access conversion reads both user lists, so a
 * converted mask depends on what they hold at that moment.
 */
#include "sync/SyncRun.h"

#include "db/TDB.h"
#include "items/ItemTime.h"
#include "items/TUserList.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/Status.h"
#include "shell/UserInterface.h"
#include "sync/ConvertAccess.h"
#include "sync/MergeRule.h"
#include "sync/TSyncInfoList.h"

namespace kivo {

TSyncRun::TSyncRun(TDB& db1, const TUserRights& rights1, TDB& db2, const TUserRights& rights2, TSyncDirection direction,
                   const TSyncOptions& options, TSyncSummary& summary)
    : db1_(db1),
      db2_(db2),
      rights1_(rights1),
      rights2_(rights2),
      direction_(direction),
      options_(options),
      summary_(summary),
      users1_(std::make_unique<TUserList>(db1, rights1)),
      users2_(std::make_unique<TUserList>(db2, rights2)),
      started_(NowDayCount()) {}

TSyncRun::~TSyncRun() = default;

bool TSyncRun::exportable(TAccessMask readAccess) const {
    return IsExportable(int64_t(readAccess), options_.IncludePrivate);
}

bool TSyncRun::cancelled() const {
    return StatusCancel();
}

bool TSyncRun::confirmMassDeletion(TSyncKindId kind, const QString& partName, TSyncSide side, int count) const {
    if (options_.ForceDelete)
        return true;
    const QString kindName = partName.isEmpty() ? syncKindText(kind) : partName;
    QString question = GetLangStr(LangText::MassDeletion);
    if (question.isEmpty())
        question = QStringLiteral(
            "%1: this synchronization would delete all %2 items of database %3 that may be deleted. Delete them?");
    // Each arg fills the lowest numbered place left, so a translated text needs %1 for the kind,
    // %2 for the count and %3 for the database, written as 1 or 2.
    const QString text = question.arg(kindName).arg(count).arg(sideIndex(side) + 1);
    return userInterface().showMessage(GetLangStr(LangText::WarningCaption), text, MessageIcon::Warning,
                                       MessageButtons::YesNo) == MessageResult::Yes;
}

bool TSyncRun::inMergeTransaction(TSyncSide side) const {
    return db(side).TransactionHeld(1);
}

// The reference stays good while other codes are added, and ends with releaseRecords of its own
// code.
TSyncInfoList& TSyncRun::records(int code) {
    auto it = records_.find(code);
    if (it == records_.end())
        it = records_.emplace(code, GetSyncInfo(code, db1_, db2_)).first;
    return *it->second;
}

void TSyncRun::releaseRecords(int code) {
    records_.erase(code);
}

TAccessMask TSyncRun::convertAccess(TSyncSide from, TAccessMask mask) const {
    // The side that the mask comes from goes first: for DB2 that is users2_, then users1_.
    return ConvertAccess(users(from), users(otherSide(from)), mask);
}

}  // namespace kivo
