/*
 * Turns journals, summaries and run logs into plain values that a test can compare or count.
 * Nothing is sorted, so two journals agree only when their entries come in the same order. The
 * counting and searching work on JSON, not on live sync objects.
 */
#include "RunFacts.h"

#include <QJsonArray>

namespace kivo::test {

QStringList JournalFacts(const std::vector<TJournalEntry>& entries) {
    QStringList out;
    for (const TJournalEntry& e : entries)
        out << QStringLiteral("%1/%2 DB%3 %4 %5 %6 \"%7\" %8")
                   .arg(syncKindKey(e.kind), e.part)
                   .arg(sideIndex(e.side) + 1)
                   .arg(journalActionKey(e.action), journalCauseKey(e.cause))
                   .arg(e.action == TJournalAction::Skip ? skipReasonKey(e.reason) : QString(), e.title)
                   .arg(e.action == TJournalAction::Copy ? QString() : QString::number(e.id));
    return out;
}

QJsonObject SummaryCounts(const TSyncSummary& summary) {
    QJsonObject json = summary.toJson();
    json.remove(QStringLiteral("preview"));
    return json;
}

int WritesOfSummary(const QJsonObject& summary) {
    int written = 0;
    for (const QJsonValue kind : summary.value("kinds").toArray())
        for (const char* side : {"db1", "db2"}) {
            const QJsonObject counts = kind.toObject().value(side).toObject();
            // A missing key counts as 0, so a side left out adds nothing; 2 copied and 1 updated
            // in db1 with 1 deleted in db2 give 4.
            written +=
                counts.value("copied").toInt() + counts.value("updated").toInt() + counts.value("deleted").toInt();
        }
    return written;
}

// The result points into log.writes, so it holds only while the log lives and that list is
// unchanged.
const QJsonObject* LoggedWrite(const TRunLogRecord& log, const QString& title, const QString& action, int side) {
    for (const QJsonObject& w : log.writes)
        if (w.value("title").toString() == title && w.value("action").toString() == action &&
            w.value("side").toInt() == side)
            return &w;
    return nullptr;
}

}  // namespace kivo::test
