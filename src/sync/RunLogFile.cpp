/*
 * Reads run logs back and turns them into text for people. ReadRunLog sorts the lines of one file
 * into a TRunLogRecord, kept as JSON; the record's methods look values up in it on each call, with
 * a fallback for what is missing, and RunLogListLine and RunLogText put them into words. A damaged
 * or unfinished log is therefore still shown as far as it goes. ListRunLogs also serves the
 * writer, which prunes by its order.
 */
#include "sync/RunLogFile.h"

#include "sync/StoredRow.h"
#include "sync/SyncJournal.h"
#include "sync/SyncSummary.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace kivo {

namespace {

bool knownKey(const QString& key, const QStringList& keys) {
    return keys.contains(key);
}

const QStringList& kindKeys() {
    // Built once, on first use, from the table of kinds, so a kind added there is accepted here
    // without a change.
    static const QStringList keys = [] {
        QStringList list;
        for (const SyncKindRow& row : syncKinds())
            list << QString::fromLatin1(row.key);
        return list;
    }();
    return keys;
}

// An action left out here makes `validWrite` refuse its lines, so a new TJournalAction must be
// added too; the same goes for the causes below.
const QStringList& actionKeys() {
    static const QStringList keys = {journalActionKey(TJournalAction::Copy), journalActionKey(TJournalAction::Update),
                                     journalActionKey(TJournalAction::Delete), journalActionKey(TJournalAction::Skip),
                                     journalActionKey(TJournalAction::Unchanged)};
    return keys;
}

const QStringList& causeKeys() {
    static const QStringList keys = {
        journalCauseKey(TJournalCause::Changed),      journalCauseKey(TJournalCause::Conflict),
        journalCauseKey(TJournalCause::FirstPairing), journalCauseKey(TJournalCause::New),
        journalCauseKey(TJournalCause::DeletedThere), journalCauseKey(TJournalCause::NotInSource)};
    return keys;
}

// The ID must be a string holding a decimal number: "123" passes, the bare number 123 does not. As
// a JSON number, a 64-bit ID beyond 2^53 could lose its last digits.
bool isDecimalId(const QJsonValue& value) {
    bool ok = false;
    value.toString().toLongLong(&ok);
    return value.isString() && ok;
}

// A missing or non-numeric side reads as 0 and is refused. `before` may be absent, as it is for a
// copy, but must be an object when it is there.
bool validWrite(const QJsonObject& line) {
    const int side = line.value("side").toInt();
    return knownKey(line.value("kind").toString(), kindKeys()) && (side == 1 || side == 2) &&
           knownKey(line.value("action").toString(), actionKeys()) &&
           knownKey(line.value("cause").toString(), causeKeys()) && isDecimalId(line.value("id")) &&
           (!line.contains("before") || line.value("before").isObject());
}

QString directionText(int direction) {
    switch (direction) {
        case dirTo2:
            return QStringLiteral("->");
        case dirTo1:
            return QStringLiteral("<-");
        default:
            return QStringLiteral("<->");
    }
}

QString directionWords(int direction) {
    switch (direction) {
        case dirTo2:
            return QStringLiteral("one way, DB1 to DB2");
        case dirTo1:
            return QStringLiteral("one way, DB2 to DB1");
        default:
            return QStringLiteral("both ways");
    }
}

QString plural(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

}  // namespace

// Skipped and unchanged entries are in the log but altered nothing: a copy, an update and a skip
// make 2.
int RunLogWriteCount(const TRunLogRecord& log) {
    int writes = 0;
    for (const QJsonObject& w : log.writes) {
        const QString action = w.value("action").toString();
        if (action != journalActionKey(TJournalAction::Skip) && action != journalActionKey(TJournalAction::Unchanged))
            ++writes;
    }
    return writes;
}

// Goes by the flag, not the action, so a conflict whose write was skipped counts too.
int RunLogConflictCount(const TRunLogRecord& log) {
    int conflicts = 0;
    for (const QJsonObject& w : log.writes)
        if (w.value("conflict").toBool())
            ++conflicts;
    return conflicts;
}

QJsonObject TRunLogRecord::database(int side) const {
    return start.value(side == 2 ? "db2" : "db1").toObject();
}

// The settled ID wins over that of the start line, which may be from before a database got a new
// one; 0 when neither line tells.
int32_t TRunLogRecord::databaseId(int side) const {
    const QString key = side == 2 ? QStringLiteral("db2") : QStringLiteral("db1");
    if (identities.contains(key))
        return identities.value(key).toInt();
    return database(side).value("id").toInt();
}

// The settled IDs of both sides are tried before any start ID. If both databases started as 7 and
// DB1 was renewed to 9, then 7 must mean side 2; trying everything known of side 1 first would
// match its old ID. Without an identities line, two equal start IDs give side 1.
std::optional<int> TRunLogRecord::sideOfDatabase(int32_t id) const {
    for (int side : {1, 2})
        if (identities.contains(side == 2 ? "db2" : "db1") && databaseId(side) == id)
            return side;
    for (int side : {1, 2})
        if (database(side).value("id").toInt() == id)
            return side;
    return std::nullopt;
}

bool TRunLogRecord::enciphered(int side) const {
    // A log without its start line cannot tell: its values are shown as enciphered.
    return start.isEmpty() || database(side).value("enciphered").toBool(true);
}

// Empty when there is no summary line, which RunLogListLine takes for a run that did not finish.
QString TRunLogRecord::outcome() const {
    return summary.value("summary").toObject().value("outcome").toString();
}

bool IsRunId(const QString& runId) {
    return IsRunLogFileName(runId + QStringLiteral(".jsonl"));
}

// The names begin with the start time, so sorting by name gives the oldest first; the writer's
// pruning depends on that order. A missing folder gives an empty list.
QStringList ListRunLogs(const QString& folder) {
    QStringList runs;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (IsRunLogFileName(name))
            runs << name.chopped(int(qstrlen(".jsonl")));
    return runs;
}

// Gives nothing, with the reason in `problem`, when the file cannot be named, found or opened.
// Lines that make no sense do not fail the read; their numbers go to `skippedLines`.
std::optional<TRunLogRecord> ReadRunLog(const QString& runId, QString& problem, const QString& folder) {
    problem.clear();
    // Checked before the ID becomes part of a path: one with a slash, such as "../x", does not fit
    // the pattern.
    if (!IsRunId(runId)) {
        problem = QStringLiteral("'%1' is not a run (see 'kivosync-cli log' for the runs kept)").arg(runId);
        return std::nullopt;
    }
    TRunLogRecord log;
    log.runId = runId;
    log.path = folder + QLatin1Char('/') + runId + QStringLiteral(".jsonl");
    QFile file(log.path);
    if (!file.exists()) {
        problem = QStringLiteral("no run %1 is kept in %2").arg(runId, folder);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("%1 cannot be read: %2").arg(log.path, file.errorString());
        return std::nullopt;
    }
    int number = 0;
    while (!file.atEnd()) {
        const QByteArray bytes = file.readLine();
        // Counted before blank lines are passed over, so the numbers match the file as an editor
        // shows it.
        ++number;
        if (bytes.trimmed().isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        const QJsonObject line = document.object();
        const QString type = line.value("type").toString();
        bool valid = error.error == QJsonParseError::NoError && document.isObject();
        if (valid && type == QLatin1String("start") && log.start.isEmpty() && log.writes.empty())
            log.start = line;
        else if (valid && type == QLatin1String("write") && validWrite(line))
            log.writes.push_back(line);
        else if (valid && type == QLatin1String("summary") && line.value("summary").isObject() && log.summary.isEmpty())
            log.summary = line;
        else if (valid && type == QLatin1String("identities") && log.identities.isEmpty())
            log.identities = line;
        else
            valid = false;
        if (!valid)
            log.skippedLines.push_back(number);
    }
    return log;
}

QString TRunLogRecord::error() const {
    return summary.value("summary").toObject().value("error").toString();
}

QString TRunLogRecord::pair() const {
    return start.value("pair").toString();
}

QString RunLogListLine(const TRunLogRecord& log) {
    QString state = log.outcome();
    if (state.isEmpty())
        state = QStringLiteral("did not finish");
    if (!log.error().isEmpty())
        state += QStringLiteral(" (%1)").arg(log.error());
    QStringList facts{state, plural(RunLogWriteCount(log), "write", "writes")};
    if (const int conflicts = RunLogConflictCount(log))
        facts << plural(conflicts, "conflict", "conflicts");
    const QString pair = log.pair().isEmpty() ? QString() : QStringLiteral("@%1 ").arg(log.pair());
    // A single call of arg fills all the places at once, so a "%1" in a file name stays as it is.
    return QStringLiteral("%1  %2  %3%4 %5 %6  %7")
        .arg(log.runId, log.start.value("time").toString(QStringLiteral("?")), pair,
             log.database(1).value("database").toString(QStringLiteral("?")),
             directionText(log.start.value("direction").toInt(dirBoth)),
             log.database(2).value("database").toString(QStringLiteral("?")), facts.join(QStringLiteral(", ")));
}

QStringList RunLogText(const TRunLogRecord& log) {
    QStringList lines;
    lines << QStringLiteral("Run %1, %2 (program %3)")
                 .arg(log.runId, log.start.value("time").toString(QStringLiteral("time unknown")),
                      log.start.value("program").toString(QStringLiteral("?")));
    if (!log.pair().isEmpty())
        lines << QStringLiteral("Pair: %1").arg(log.pair());
    for (int side : {1, 2}) {
        const QJsonObject db = log.database(side);
        lines << QStringLiteral("DB%1: %2 (database ID %3%4)")
                     .arg(side)
                     .arg(db.value("database").toString(QStringLiteral("?")))
                     .arg(db.value("id").toInteger())
                     .arg(db.value("enciphered").toBool() ? QStringLiteral(", enciphered fields") : QString());
    }
    const QJsonObject options = log.start.value("options").toObject();
    QStringList kinds;
    for (const QJsonValue& kind : options.value("kinds").toArray())
        kinds << kind.toString();
    // Without a start line this reads as both ways, no kinds, deletions carried over and private
    // items included.
    lines << QStringLiteral("Direction: %1; kinds: %2; deletions %3; private items %4%5")
                 .arg(directionWords(log.start.value("direction").toInt(dirBoth)),
                      kinds.isEmpty() ? QStringLiteral("none") : kinds.join(QStringLiteral(", ")),
                      options.value("allowDelete").toBool(true) ? QStringLiteral("carried over")
                                                                : QStringLiteral("not carried over"),
                      options.value("includePrivate").toBool(true) ? QStringLiteral("included")
                                                                   : QStringLiteral("left out"),
                      options.value("forceDelete").toBool() ? QStringLiteral("; mass deletions without asking")
                                                            : QString());
    lines << (log.writes.empty() ? QStringLiteral("Writes: none") : QStringLiteral("Writes:"));
    for (const QJsonObject& write : log.writes) {
        lines << QStringLiteral("  ") + JournalEntryText(write);
        const QJsonObject before = write.value("before").toObject();
        if (before.isEmpty())
            continue;
        // Taken from the side that was written, since one database of a run can have enciphered
        // fields and the other not.
        const bool enciphered = log.enciphered(write.value("side").toInt());
        lines << QStringLiteral("    before:");
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (it.value().isNull())
                continue;
            lines << QStringLiteral("      %1: %2").arg(it.key(), StoredValueText(it.value(), enciphered));
        }
    }
    if (log.summary.isEmpty()) {
        lines << QStringLiteral("The run did not finish: the log ends before its summary.");
    } else {
        lines << QStringLiteral("Summary: %1%2")
                     .arg(log.outcome(), log.error().isEmpty() ? QString() : QStringLiteral(": ") + log.error());
        // The run stored these words itself, so they are repeated as written and not derived again
        // from the summary.
        for (const QJsonValue& text : log.summary.value("text").toArray())
            lines << QStringLiteral("  ") + text.toString();
    }
    return lines;
}

}  // namespace kivo
