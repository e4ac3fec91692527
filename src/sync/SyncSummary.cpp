/*
 * Counts what a synchronisation did and turns the counts into JSON and into lines of text.
 * TSyncCounter is the writing end: each event goes to the kind's row and, when the counter belongs
 * to a part, to that part's row as well. A kind's numbers therefore already contain those of its
 * parts, and totals add up the kinds alone. The JSON form uses fixed keys and lists every kind,
 * while the text form uses readable names and leaves out kinds that were not selected and counts
 * of zero.
 */
#include "sync/SyncSummary.h"

#include <QJsonArray>

namespace kivo {

namespace {

struct KindNames {
    const char* key;
    const char* name;
};

// Indexed by int(TSkipReason), so the order must follow that enum: index 1 is "noRight". A reason
// added to the count but not here would leave null pointers in its place. `key` goes into the
// JSON, `name` into the text.
constexpr KindNames reasonNames[skipReasonCount] = {
    {"readOnly", "read-only"},   {"noRight", "no right"},  {"private", "private"},
    {"noPartner", "no partner"}, {"conflict", "conflict"}, {"protected", "protected"},
    {"changedMeanwhile", "changed meanwhile"},
};

// Counts of zero are left out: 3 copied, 0 updated and 1 deleted give "3 copied, 1 deleted".
// Without any change the result is empty, which rowParts takes as nothing to show.
QString sideText(const TSyncSideCounts& c) {
    QStringList parts;
    if (c.copied)
        parts << QStringLiteral("%1 copied").arg(c.copied);
    if (c.updated)
        parts << QStringLiteral("%1 updated").arg(c.updated);
    if (c.deleted)
        parts << QStringLiteral("%1 deleted").arg(c.deleted);
    return parts.join(QStringLiteral(", "));
}

// Two items without the right and one private item give "2 no right, 1 private"; no skips give an
// empty text.
QString skippedText(const TSyncSideCounts& c) {
    QStringList parts;
    for (int r = 0; r < skipReasonCount; ++r)
        if (c.skipped[r])
            parts << QStringLiteral("%1 %2").arg(c.skipped[r]).arg(QString::fromLatin1(reasonNames[r].name));
    return parts.join(QStringLiteral(", "));
}

}  // namespace

QString skipReasonKey(TSkipReason reason) {
    return QString::fromLatin1(reasonNames[int(reason)].key);
}
QString skipReasonName(TSkipReason reason) {
    return QString::fromLatin1(reasonNames[int(reason)].name);
}

// These keys end up in the JSON output, so whatever reads that output depends on their spelling. A
// value outside the enum gives an empty string.
QString syncKindStateKey(TSyncKindState state) {
    switch (state) {
        case TSyncKindState::NotSelected:
            return QStringLiteral("notSelected");
        case TSyncKindState::NotBuilt:
            return QStringLiteral("notBuilt");
        case TSyncKindState::Pending:
            return QStringLiteral("pending");
        case TSyncKindState::Running:
            return QStringLiteral("running");
        case TSyncKindState::Done:
            return QStringLiteral("done");
        case TSyncKindState::Cancelled:
            return QStringLiteral("cancelled");
        case TSyncKindState::Refused:
            return QStringLiteral("refused");
        case TSyncKindState::Failed:
            return QStringLiteral("failed");
    }
    return {};
}

QString syncOutcomeKey(TSyncOutcome outcome) {
    switch (outcome) {
        case TSyncOutcome::NotStarted:
            return QStringLiteral("notStarted");
        case TSyncOutcome::Finished:
            return QStringLiteral("finished");
        case TSyncOutcome::Cancelled:
            return QStringLiteral("cancelled");
        case TSyncOutcome::Failed:
            return QStringLiteral("failed");
    }
    return {};
}

int TSyncSideCounts::skippedTotal() const {
    int n = 0;
    for (int s : skipped)
        n += s;
    return n;
}

// Skipped items count too: a side where nothing was written but one item was skipped is not empty.
bool TSyncSideCounts::empty() const {
    return copied == 0 && updated == 0 && deleted == 0 && skippedTotal() == 0;
}

// Every reason is written, also with 0, so a reader finds the same keys in each object.
QJsonObject TSyncSideCounts::toJson() const {
    QJsonObject skips;
    for (int r = 0; r < skipReasonCount; ++r)
        skips.insert(QString::fromLatin1(reasonNames[r].key), skipped[r]);
    return QJsonObject{{"copied", copied}, {"updated", updated}, {"deleted", deleted}, {"skipped", skips}};
}

namespace {

void addCountsTo(TSyncSideCounts& total, const TSyncSideCounts& c) {
    total.copied += c.copied;
    total.updated += c.updated;
    total.deleted += c.deleted;
    for (int r = 0; r < skipReasonCount; ++r)
        total.skipped[r] += c.skipped[r];
}

// Changes of both sides come first, then the skips of both, then the conflicts, which belong to
// the row and not to a side. A row can give "DB1 2 copied", "skipped on DB2: 1 private" and "1
// conflict". An empty list means that nothing was counted.
QStringList rowParts(const TSyncCounts& row) {
    QStringList parts;
    for (TSyncSide s : {TSyncSide::DB1, TSyncSide::DB2}) {
        const QString changes = sideText(row.side(s));
        if (!changes.isEmpty())
            parts << QStringLiteral("DB%1 %2").arg(sideIndex(s) + 1).arg(changes);
    }
    for (TSyncSide s : {TSyncSide::DB1, TSyncSide::DB2}) {
        const QString skips = skippedText(row.side(s));
        if (!skips.isEmpty())
            parts << QStringLiteral("skipped on DB%1: %2").arg(sideIndex(s) + 1).arg(skips);
    }
    if (row.conflicts)
        parts << (row.conflicts == 1 ? QStringLiteral("1 conflict")
                                     : QStringLiteral("%1 conflicts").arg(row.conflicts));
    return parts;
}

// "<name>: <state>; <counts> (<note>)" for a kind's or a part's row.
QString rowText(const QString& name, const TSyncCounts& row) {
    QString line = name + QStringLiteral(": ");
    switch (row.state) {
        case TSyncKindState::NotBuilt:
            line += QStringLiteral("not available in this build");
            break;
        case TSyncKindState::Pending:
            line += QStringLiteral("not run");
            break;
        case TSyncKindState::Refused:
            line += QStringLiteral("refused");
            break;
        case TSyncKindState::Cancelled:
            line += QStringLiteral("cancelled");
            break;
        case TSyncKindState::Failed:
            line += QStringLiteral("failed");
            break;
        // Done, Running and NotSelected add no word, so the line still ends with ": ", which the
        // separator test below relies on.
        default:
            break;
    }
    QStringList parts = rowParts(row);
    // Only a finished row may claim this; a failed or cancelled one without counts shows just its
    // state.
    if (row.state == TSyncKindState::Done && parts.isEmpty())
        parts << QStringLiteral("no changes");
    if (!parts.isEmpty()) {
        // A "; " is needed only after a state word: "X: cancelled; DB1 2 copied", but "X: DB1 2
        // copied" for a row that is done.
        if (!line.endsWith(QLatin1String(": ")))
            line += QStringLiteral("; ");
        line += parts.join(QStringLiteral("; "));
    }
    if (!row.note.isEmpty())
        line += QStringLiteral(" (") + row.note + QStringLiteral(")");
    return line;
}

}  // namespace

QJsonObject TSyncPartSummary::toJson() const {
    QJsonObject o{{"part", key},
                  {"state", syncKindStateKey(state)},
                  {"db1", sides[0].toJson()},
                  {"db2", sides[1].toJson()},
                  {"conflicts", conflicts}};
    if (!note.isEmpty())
        o.insert("note", note);
    return o;
}

// Finds the row by its key or adds it, so asking twice never makes a second row. `name` is used
// only for a new row; an existing one keeps its name, state and counts.
TSyncPartSummary& TSyncKindSummary::part(const QString& key, const QString& name) {
    for (TSyncPartSummary& p : parts)
        if (p.key == key)
            return p;
    TSyncPartSummary p;
    p.key = key;
    p.name = name;
    // A part is first asked for when work on it begins, so it starts as Running; this function
    // does not change its state later.
    p.state = TSyncKindState::Running;
    parts.push_back(p);
    return parts.back();
}

// For parts declared in the table of kinds, which supplies the name. Where assertions are compiled
// out, an undeclared key still gets a row, with the key as its name.
TSyncPartSummary& TSyncKindSummary::part(const QString& key) {
    const SyncPartRow* row = findSyncPart(kind, key);
    Q_ASSERT(row);  // a part the table of kinds does not declare for this kind
    return part(key, row ? QString::fromLatin1(row->name) : key);
}

// Unlike part(), this never adds a row: nullptr means that the part has not been touched.
const TSyncPartSummary* TSyncKindSummary::findPart(const QString& key) const {
    for (const TSyncPartSummary& p : parts)
        if (p.key == key)
            return &p;
    return nullptr;
}

// One refused part is enough, even when the kind's own state says something else, because
// TSyncCounter::refuse marks only the row it counts for.
bool TSyncKindSummary::refused() const {
    if (state == TSyncKindState::Refused)
        return true;
    for (const TSyncPartSummary& p : parts)
        if (p.state == TSyncKindState::Refused)
            return true;
    return false;
}

QJsonObject TSyncKindSummary::toJson() const {
    QJsonObject o{{"kind", syncKindKey(kind)},
                  {"state", syncKindStateKey(state)},
                  {"db1", sides[0].toJson()},
                  {"db2", sides[1].toJson()},
                  {"conflicts", conflicts}};
    if (!note.isEmpty())
        o.insert("note", note);
    // Kinds without parts have no "parts" key at all, rather than an empty list.
    if (!parts.empty()) {
        QJsonArray list;
        for (const TSyncPartSummary& p : parts)
            list.append(p.toJson());
        o.insert("parts", list);
    }
    return o;
}

TSyncCounter::TSyncCounter(TSyncKindSummary& kind, QString partKey, QString partName)
    : kind_(kind), partKey_(std::move(partKey)), partName_(std::move(partName)) {
    // Adds the part's row at once, so that a part in which nothing happens still appears in the
    // summary.
    if (isPart())
        kind_.part(partKey_, partName_);
}

// Looking up the name also adds the row, so this constructor needs no body. The key must be one
// that the table declares for this kind.
TSyncCounter::TSyncCounter(TSyncKindSummary& kind, const QString& partKey)
    : kind_(kind), partKey_(partKey), partName_(kind.part(partKey).name) {}

// The part is looked up by key on each call instead of being kept as a reference, which a later
// push_back to `parts` could invalidate.
TSyncCounts& TSyncCounter::row() {
    return isPart() ? static_cast<TSyncCounts&>(kind_.part(partKey_, partName_)) : kind_;
}

// Two copied items of a part raise both the kind's and the part's number by 2. Without the isPart
// test a counter for the whole kind would count them twice, since row() is then the kind itself.
void TSyncCounter::copied(TSyncSide to, int n) {
    kind_.countCopied(to, n);
    if (isPart())
        row().side(to).copied += n;
}

void TSyncCounter::updated(TSyncSide to, int n) {
    kind_.countUpdated(to, n);
    if (isPart())
        row().side(to).updated += n;
}

// `from` is the side that loses the items, whereas copied and updated name the side that is
// written to.
void TSyncCounter::deleted(TSyncSide from, int n) {
    kind_.countDeleted(from, n);
    if (isPart())
        row().side(from).deleted += n;
}

void TSyncCounter::skipped(TSyncSide to, TSkipReason reason) {
    kind_.countSkipped(to, reason);
    if (isPart())
        ++row().side(to).skipped[int(reason)];
}

void TSyncCounter::conflict() {
    kind_.countConflict();
    if (isPart())
        ++row().conflicts;
}

// Replaces the row's state and any earlier note, and leaves the counts as they are. For a part the
// kind's own state stays untouched; TSyncKindSummary::refused still finds the refusal.
void TSyncCounter::refuse(const QString& note) {
    TSyncCounts& r = row();
    r.state = TSyncKindState::Refused;
    r.note = note;
}

// Gives each row the kind that matches its index. The rows need this even when a kind never runs,
// because both output forms take the name from it.
TSyncSummary::TSyncSummary() {
    for (int k = 0; k < syncKindCount; ++k)
        kinds_[k].kind = TSyncKindId(k);
}

// Parts are not added, as their counts are already in the kind's row; adding them would count each
// of their items twice.
TSyncSideCounts TSyncSummary::total(TSyncSide side) const {
    TSyncSideCounts t;
    for (const auto& k : kinds_)
        addCountsTo(t, k.side(side));
    return t;
}

bool TSyncSummary::anyRefused() const {
    for (const auto& k : kinds_)
        if (k.refused())
            return true;
    return false;
}

QJsonObject TSyncSummary::toJson() const {
    QJsonArray list;
    for (const auto& k : kinds_)
        list.append(k.toJson());
    // Repeats the refused kinds in a list of their own, so that a reader need not search every
    // kind and its parts. It is present even when empty.
    QJsonArray refusedKinds;
    for (const auto& k : kinds_)
        if (k.refused())
            refusedKinds.append(syncKindKey(k.kind));
    QJsonObject o{{"outcome", syncOutcomeKey(outcome)},
                  {"direction", int(direction)},
                  {"sameDatabaseId", sameDatabaseID},
                  {"preview", preview},
                  {"refused", refusedKinds},
                  {"kinds", list}};
    // The value is the number of the database that got a new ID, 1 or 2, and not the ID itself.
    // The key is absent when neither was renewed.
    if (renewedDatabase)
        o.insert("newDatabaseId", sideIndex(*renewedDatabase) + 1);
    if (!error.isEmpty())
        o.insert("error", error);
    return o;
}

QStringList TSyncSummary::toText() const {
    QStringList lines;
    if (renewedDatabase) {
        // Numbered from 1 for the reader. The other database is then 3 - renewed: 2 for 1, and 1
        // for 2.
        const int renewed = sideIndex(*renewedDatabase) + 1;
        lines << (sameDatabaseID ? QStringLiteral("The databases had the same ID (one is a copy of the other); "
                                                  "database %1 was given a new ID.")
                                       .arg(renewed)
                                 : QStringLiteral("Database %1 is a copy or an older state of the database that "
                                                  "database %2 knew under its ID; it was given a new ID and the "
                                                  "two were matched as new partners.")
                                       .arg(renewed)
                                       .arg(3 - renewed));
    }
    // Each part follows its kind, indented by two spaces. Parts of a kind that was not selected
    // are left out along with it.
    for (const auto& k : kinds_) {
        if (k.state == TSyncKindState::NotSelected)
            continue;
        lines << rowText(syncKindName(k.kind), k);
        for (const TSyncPartSummary& p : k.parts)
            lines << QStringLiteral("  ") + rowText(p.name, p);
    }
    return lines;
}

}  // namespace kivo
