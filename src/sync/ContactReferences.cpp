/*
 * Rewrites a list of contact IDs from one database into the IDs of the other and merges in the
 * destination's entries that the source cannot account for. Translate walks the two lists in turn
 * and asks visibleContact about destination contacts that have a partner. Those answers are kept
 * per side as long as the object lives, so a contact whose visibility changes meanwhile keeps its
 * earlier answer.
 */
#include "sync/ContactReferences.h"

#include "db/TDB.h"
#include "db/TSQL.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"

namespace kivo {

TContactReferences::TContactReferences(TSyncRun& run) : run_(run), contacts_(run.records(SyncCode::Contacts)) {}

namespace {

// Single look-ups cost a statement each: past this many on one side, all contacts are read.
constexpr size_t kSingleLookups = 64;

}  // namespace

std::optional<TAccessMask> TContactReferences::visibleContact(TSyncSide side, int64_t id) {
    auto& all = visible_[sideIndex(side)];
    auto& asked = asked_[sideIndex(side)];
    // With 64 answers held, the next call loads the whole view, even for an ID asked before. From
    // then on the map alone decides, and an ID missing from it counts as not visible.
    if (!all && asked.size() >= kSingleLookups) {
        all.emplace();
        TSQL* query = run_.db(side).PrepareReadSQL(
            QStringLiteral("select idContact,ReadAccess from ContactEditView where Status=0"));
        TSQLCloser closer(query);
        query->ExecQuery();
        for (; !query->Eof(); query->Next())
            all->emplace(query->AsInt64(0), TAccessMask(query->AsInt64(1)));
        asked.clear();
    }
    if (all) {
        const auto it = all->find(id);
        return it == all->end() ? std::nullopt : std::optional<TAccessMask>(it->second);
    }
    if (const auto it = asked.find(id); it != asked.end())
        return it->second;
    TSQL* query = run_.db(side).PrepareReadSQL(
        QStringLiteral("select ReadAccess from ContactEditView where Status=0 and idContact=:P0"));
    TSQLCloser closer(query);
    query->SetInt64(0, id);
    query->ExecQuery();
    const std::optional<TAccessMask> mask =
        query->Eof() ? std::nullopt : std::optional<TAccessMask>(TAccessMask(query->AsInt64(0)));
    // A contact that is not visible is remembered too, as an empty mask, so asking again runs no
    // second statement.
    asked.emplace(id, mask);
    return mask;
}

QStringList TContactReferences::Translate(const QStringList& sourceIDs, const QStringList& destIDs, TSyncSide from) {
    const TSyncSide to = otherSide(from);
    QStringList result;
    for (const QString& id : sourceIDs) {
        int64_t partner = 0;
        if (contacts_.FindID(id.toLongLong(), from, partner))
            result.append(QString::number(partner));
    }
    for (const QString& id : destIDs) {
        int64_t partner = 0;
        bool known = contacts_.FindID(id.toLongLong(), to, partner);
        if (known) {
            // Destination contact 12 paired with source contact 40: if 40 is visible and
            // exportable, only the first loop can have kept 12; otherwise 12 is appended here.
            const std::optional<TAccessMask> mask = visibleContact(from, partner);
            known = mask && run_.exportable(*mask);
        }
        if (!known)
            result.append(id);
    }
    return result;
}

}  // namespace kivo
