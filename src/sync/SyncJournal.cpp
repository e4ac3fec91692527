/*
 * Renders journal entries as JSON objects and as single lines of text. An entry in memory and its
 * JSON form are both first reduced to the same plain facts, from which one function builds the
 * line, so the wording is the same for a live run and a logged one. The key tables serve both
 * directions: an enum value indexes them when writing, and a search through them recovers the
 * value when reading.
 */
#include "sync/SyncJournal.h"

#include <algorithm>
#include <iterator>

namespace kivo {

namespace {

// Indexed by the enum's numeric value, so the order must follow TJournalAction, as kCauseKeys must
// follow TJournalCause: Update is 1 and gives "update". A new enum value needs its key at the same
// position.
const char* const kActionKeys[] = {"copy", "update", "delete", "skip", "unchanged"};
const char* const kCauseKeys[] = {"changed", "conflict", "firstPairing", "new", "deletedThere", "notInSource"};
constexpr int kActionCount = int(std::size(kActionKeys));
constexpr int kCauseCount = int(std::size(kCauseKeys));

QString sideName(int side) {
    return QStringLiteral("DB%1").arg(side);
}

// The parts of a line, whichever form the entry came in.
struct EntryFacts {
    QString kindName;
    QString partName;
    int side = 1;  // 1 or 2
    int action = 0;
    int cause = 0;
    QString reason;
    QString title;
    // Kept apart from the title itself, so that an empty title prints as "" while an absent one
    // prints nothing.
    bool titled = false;
    QString id;
};

// Side 1, Update, Conflict, title "Buy milk" and ID 42 of the kind To-dos give: To-dos: update on
// DB1 "Buy milk" [42] (conflict: both sides changed it; DB2's change wins).
QString lineOf(const EntryFacts& f) {
    const QString here = sideName(f.side);
    // 3 - side swaps 1 and 2, which holds only while the side is one of these.
    const QString there = sideName(3 - f.side);
    QString what;
    switch (TJournalAction(f.action)) {
        case TJournalAction::Copy:
            what = QStringLiteral("copy to %1").arg(here);
            break;
        case TJournalAction::Update:
            what = QStringLiteral("update on %1").arg(here);
            break;
        case TJournalAction::Delete:
            what = QStringLiteral("delete from %1").arg(here);
            break;
        case TJournalAction::Skip:
            // Both texts go into one arg call, so a percent sign in the reason is not taken for a
            // placeholder.
            what = QStringLiteral("skipped on %1 (%2)").arg(here, f.reason);
            break;
        case TJournalAction::Unchanged:
            what = QStringLiteral("no change on %1").arg(here);
            break;
    }
    QString why;
    switch (TJournalCause(f.cause)) {
        case TJournalCause::Changed:
            why = QStringLiteral("changed on %1").arg(there);
            break;
        case TJournalCause::Conflict:
            why = QStringLiteral("conflict: both sides changed it; %1's change wins").arg(there);
            break;
        case TJournalCause::FirstPairing:
            why = QStringLiteral("first pairing; %1's is newer").arg(there);
            break;
        case TJournalCause::New:
            why = QStringLiteral("new on %1").arg(there);
            break;
        case TJournalCause::DeletedThere:
            why = QStringLiteral("deleted on %1").arg(there);
            break;
        case TJournalCause::NotInSource:
            why = QStringLiteral("not on %1, one-way run").arg(there);
            break;
    }
    QString name = f.kindName;
    if (!f.partName.isEmpty())
        name += QStringLiteral(", ") + f.partName;
    QString line = name + QStringLiteral(": ") + what;
    // The title is copied because replace changes it in place; newlines become spaces to keep the
    // entry on one line.
    if (f.titled)
        line += QStringLiteral(" \"%1\"").arg(QString(f.title).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    // "0" stands for an unknown ID and is left out like an empty one.
    if (!f.id.isEmpty() && f.id != QLatin1String("0"))
        line += QStringLiteral(" [%1]").arg(f.id);
    return line + QStringLiteral(" (") + why + QStringLiteral(")");
}

// Returns -1 for an unknown key; callers must handle that before casting the index to an enum.
int indexOfKey(const char* const* keys, int count, const QString& key) {
    for (int i = 0; i < count; ++i)
        if (key == QLatin1String(keys[i]))
            return i;
    return -1;
}

}  // namespace

QString journalActionKey(TJournalAction action) {
    return QString::fromLatin1(kActionKeys[int(action)]);
}

QString journalCauseKey(TJournalCause cause) {
    return QString::fromLatin1(kCauseKeys[int(cause)]);
}

QJsonObject JournalEntryToJson(const TJournalEntry& entry, bool withTitle) {
    // Sides are written as 1 and 2, one more than sideIndex. "conflict" and "from" follow from the
    // cause and the side, and the text form below does not read them back.
    QJsonObject o{{"kind", syncKindKey(entry.kind)},
                  {"side", sideIndex(entry.side) + 1},
                  {"action", journalActionKey(entry.action)},
                  {"cause", journalCauseKey(entry.cause)},
                  {"conflict", entry.conflict()},
                  {"from", sideIndex(entry.from()) + 1},
                  {"id", QString::number(entry.id)}};
    if (!entry.part.isEmpty()) {
        o.insert("part", entry.part);
        o.insert("partName", entry.partName);
    }
    // The reason field has a default even for entries that are not skips, so it is written for
    // skips alone.
    if (entry.action == TJournalAction::Skip)
        o.insert("reason", skipReasonKey(entry.reason));
    if (entry.rowKind)
        o.insert("itemType", int(*entry.rowKind));
    if (withTitle)
        o.insert("title", entry.title);
    return o;
}

QString JournalEntryText(const TJournalEntry& entry) {
    EntryFacts f;
    f.kindName = syncKindName(entry.kind);
    f.partName = entry.partName;
    f.side = sideIndex(entry.side) + 1;
    f.action = int(entry.action);
    f.cause = int(entry.cause);
    f.reason = skipReasonName(entry.reason);
    f.title = entry.title;
    f.titled = true;
    f.id = QString::number(entry.id);
    return lineOf(f);
}

QString JournalEntryText(const QJsonObject& entry) {
    EntryFacts f;
    // The stored key is swapped for the display name when the kind is known; otherwise the key
    // itself is shown.
    f.kindName = entry.value("kind").toString();
    if (const SyncKindRow* row = findSyncKind(f.kindName))
        f.kindName = QString::fromLatin1(row->name);
    f.partName = entry.value("partName").toString();
    // Anything but 2 counts as side 1, which keeps the other side's number valid too.
    f.side = entry.value("side").toInt() == 2 ? 2 : 1;
    // An unknown key gives -1, raised to 0, so it reads as "copy", and an unknown cause as
    // "changed"; the casts in lineOf thus always meet a real enum value.
    f.action = std::max(0, indexOfKey(kActionKeys, kActionCount, entry.value("action").toString()));
    f.cause = std::max(0, indexOfKey(kCauseKeys, kCauseCount, entry.value("cause").toString()));
    // Starts as the logged key; the loop puts the display name in its place, and a key that
    // matches no reason is printed as it stands.
    f.reason = entry.value("reason").toString();
    for (int r = 0; r < skipReasonCount; ++r)
        if (skipReasonKey(TSkipReason(r)) == f.reason)
            f.reason = skipReasonName(TSkipReason(r));
    f.titled = entry.contains("title");
    f.title = entry.value("title").toString();
    f.id = entry.value("id").toString();
    return lineOf(f);
}

}  // namespace kivo
