/*
 * Writes one run to its own file as it happens, one JSON object per line. The constructor makes
 * folder and file, prunes older logs and writes the start line; `record` and `identities` add
 * lines, and `finish` adds the summary and closes. All go through `writeLine` and share `fd_`:
 * once it is -1, after a failure or the summary, later calls do nothing.
 */
#include "sync/RunLog.h"

#include "sync/RunLogFile.h"

#include "items/ItemID.h"
#include "items/ItemTypes.h"
#include "shell/DataPaths.h"
#include "shell/PrivateFolder.h"
#include "shell/ProgramVersion.h"
#include "sync/SyncSummary.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cstring>

namespace kivo {

namespace {

QString newRunId() {
    // The suffix is 16 bits as four lowercase hex digits (42 gives "-002a"), the form
    // IsRunLogFileName asks for; other names would be neither listed nor pruned.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
           QStringLiteral("-%1").arg(GetRandInt() & 0xFFFF, 4, 16, QLatin1Char('0'));
}

// Removes the oldest run logs of `folder` beyond the number kept.
void prune(const QString& folder) {
    const QStringList runs = ListRunLogs(folder);
    // The list runs from oldest to newest: of 103 logs, indices 0, 1 and 2 go; of 100 or fewer,
    // none.
    for (qsizetype i = 0; i + kKeptRunLogs < runs.size(); ++i)
        QFile::remove(folder + QLatin1Char('/') + runs.at(i) + QStringLiteral(".jsonl"));
}

QJsonObject databaseJson(const TRunLog::Database& db) {
    return QJsonObject{{"database", db.name}, {"id", db.id}, {"enciphered", db.enciphered}};
}

QJsonObject optionsJson(const TSyncOptions& options) {
    QJsonArray kinds;
    for (const SyncKindRow* row : syncKindOptions())
        if (options.SyncItems.Contains(syncKindOptionBit(*row)))
            kinds.append(ItemTypeName(syncKindOptionBit(*row)));
    return QJsonObject{{"syncItems", int(options.SyncItems.Bits())},
                       {"kinds", kinds},
                       {"allowDelete", options.AllowDelete},
                       {"includePrivate", options.IncludePrivate},
                       {"forceDelete", options.ForceDelete}};
}

}  // namespace

QString RunLogFolder() {
    return userStateFolder() + QStringLiteral("/runs");
}

bool IsRunLogFileName(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^\\d{8}-\\d{6}-\\d{3}-[0-9a-f]{4}\\.jsonl$"));
    return pattern.match(fileName).hasMatch();
}

TRunLog::TRunLog(const Database& db1, const Database& db2, TSyncDirection direction, const TSyncOptions& options,
                 const QString& pair)
    : enciphered_{db1.enciphered, db2.enciphered} {
    const QString folder = RunLogFolder();
    QString problem = MakePrivateFolder(QFileInfo(folder).absolutePath());
    if (problem.isEmpty())
        problem = MakePrivateFolder(folder);
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    // A name taken already (two runs in one second drawing the same suffix) is drawn again.
    for (int attempt = 0; attempt < 20 && fd_ < 0; ++attempt) {
        runId_ = newRunId();
        path_ = folder + QLatin1Char('/') + runId_ + QStringLiteral(".jsonl");
        // O_EXCL makes a taken name fail with EEXIST, the one error worth another draw, instead of
        // opening another run's log; O_CLOEXEC keeps the descriptor from programs this process
        // starts.
        fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        const int error = errno;
        runId_.clear();
        fail(QStringLiteral("%1 cannot be made: %2").arg(path_, SystemErrorText(error)));
        path_.clear();
        return;
    }
    // Runs after the new file exists, so that one counts among the logs kept.
    prune(folder);
    // The offset is set explicitly because Qt::ISODate writes none for a plain local time, which
    // would leave the moment ambiguous.
    const QDateTime now = QDateTime::currentDateTime();
    QJsonObject start{{"type", "start"},
                      {"run", runId_},
                      {"time", now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate)},
                      {"program", QString::fromLatin1(ProgramVersion)},
                      {"direction", int(direction)},
                      {"db1", databaseJson(db1)},
                      {"db2", databaseJson(db2)},
                      {"options", optionsJson(options)}};
    if (!pair.isEmpty())
        start.insert("pair", pair);
    writeLine(start);
}

TRunLog::~TRunLog() {
    close();
}

void TRunLog::record(const TJournalEntry& entry) {
    if (!active())
        return;
    // The title is the deciphered text of an enciphered column: it stays out of the log of an
    // encrypted database, whose stored values are there as stored.
    QJsonObject line = JournalEntryToJson(entry, /*withTitle=*/!enciphered_[sideIndex(entry.side)]);
    line.insert("type", "write");
    if (entry.action == TJournalAction::Update || entry.action == TJournalAction::Delete) {
        if (!entry.before.isEmpty())
            line.insert("before", entry.before);
        if (!entry.afterDigest.isEmpty())
            line.insert("after", entry.afterDigest);
    }
    writeLine(line);
}

// These can differ from the IDs of the start line, when a database was given a new one;
// TRunLogRecord::databaseId prefers them.
void TRunLog::identities(int32_t id1, int32_t id2) {
    writeLine(QJsonObject{{"type", "identities"}, {"db1", id1}, {"db2", id2}});
}

void TRunLog::finish(const TSyncSummary& summary) {
    if (!active())
        return;
    writeLine(QJsonObject{
        {"type", "summary"}, {"summary", summary.toJson()}, {"text", QJsonArray::fromStringList(summary.toText())}});
    close();
}

void TRunLog::writeLine(const QJsonObject& line) {
    if (!active())
        return;
    // Compact JSON escapes line breaks inside strings, so an object fills exactly one line, as
    // ReadRunLog expects.
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    qsizetype done = 0;
    while (done < bytes.size()) {
        // May take only a part: if 4096 of 5000 bytes are accepted, the next turn sends the
        // remaining 904.
        const ssize_t written = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A result of 0 sets no errno, so EIO is reported for it. Closing drops all later
            // lines; a half-written one stays in the file and ReadRunLog skips it.
            fail(QStringLiteral("%1 cannot be written: %2").arg(path_, SystemErrorText(written < 0 ? errno : EIO)));
            close();
            return;
        }
        done += written;
    }
}

void TRunLog::fail(const QString& why) {
    if (problem_.isEmpty())
        problem_ = why;
}

// Can be called repeatedly: the destructor comes here after `finish` or a failed write already
// has.
void TRunLog::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace kivo
