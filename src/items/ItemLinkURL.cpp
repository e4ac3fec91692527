/*
 * Builds item links and takes them apart by plain text search. Parsing is a chain: the database
 * name fixes where the kind word starts, a known kind word fixes where the ID starts, and the ID
 * fixes where the parameters start. An unknown kind word therefore leaves the ID at 0 and the
 * parameters empty. Shortening a link for storage rests on the same database name.
 */
#include "items/ItemLinkURL.h"

#include "db/AnsiCodec.h"

namespace kivo {

namespace {

// The literal 9 in URLGetPosItemTypeStr and 7 in ShortLinkForDB count these seven characters and
// must change with them.
const QString kScheme = QStringLiteral("kivo://");

// The text from 0-based `start` up to the next "/" (or the end).
QString segmentAt(const QString& url, qsizetype start) {
    // Accepts the -1 of idSegmentStart and a start past the end, so callers can pass positions on
    // unchecked.
    if (start < 0 || start >= url.size())
        return {};
    const qsizetype end = url.indexOf(QLatin1Char('/'), start);
    return end < 0 ? url.mid(start) : url.mid(start, end - start);
}

// 0-based start of the segment that follows the kind word, or -1 (also for a text without a kind
// word: what follows there is no ID).
qsizetype idSegmentStart(const QString& url) {
    if (URLExtactItemType(url) < 0)
        return -1;
    const qsizetype typeStart = URLGetPosItemTypeStr(url) - 1;
    const qsizetype slash = url.indexOf(QLatin1Char('/'), typeStart);
    return slash < 0 ? -1 : slash + 1;
}

}  // namespace

TLinkFault CheckLinkText(const QString& link) {
    // Must come before the length test, which counts characters as bytes. A text with both faults
    // reports NotAnsi.
    if (!isAnsiRepresentable(link))
        return TLinkFault::NotAnsi;
    if (link.size() > kLinkColumnBytes)  // one byte per character in the code page
        return TLinkFault::TooLong;
    return TLinkFault::None;
}

QString LinkWordOfItemType(TItemType itemType) {
    switch (itemType) {
        case itContact:
        case itContGroup:
            return QStringLiteral("contacts");
        case itNote:
            return QStringLiteral("notes");
        case itTask:
            return QStringLiteral("tasks");
        case itToDo:
            return QStringLiteral("todos");
        case itMessage:
            return QStringLiteral("mails");
        case itPassEntry:
        case itPassGroup:
            return QStringLiteral("passwords");
        default:
            return {};
    }
}

QString GetItemLink(const QString& dbName, TItemType itemType, int64_t idItem, int64_t idParent) {
    if (itemType == itNoteTab)
        return QStringLiteral("kivo://%1/%2/%3/%4").arg(dbName, QStringLiteral("notes")).arg(idParent).arg(idItem);
    return QStringLiteral("kivo://%1/%2/%3").arg(dbName, LinkWordOfItemType(itemType)).arg(idItem);
}

bool IsKivoURL(const QString& text) {
    return text.startsWith(kScheme, Qt::CaseInsensitive);
}

QString URLExtactDatabaseName(const QString& url) {
    if (!IsKivoURL(url))
        return {};
    const QString lower = url.toLower();
    const QString extension = QStringLiteral(".kivo");
    // The last ".kivo" that ends a path component: a folder may carry the extension too.
    for (qsizetype position = lower.lastIndexOf(extension); position >= kScheme.size();
         position = position > 0 ? lower.lastIndexOf(extension, position - 1) : -1) {
        const qsizetype end = position + extension.size();
        if (end == url.size() || url.at(end) == QLatin1Char('/')) {
            QString name = url.mid(kScheme.size(), end - kScheme.size());
            name.replace(QLatin1Char('/'), QLatin1Char('\\'));
            return name;
        }
    }
    return {};
}

int URLGetPosItemTypeStr(const QString& url) {
    if (url.isEmpty())
        return 1;
    const QString dbName = URLExtactDatabaseName(url);
    if (!dbName.isEmpty())
        return int(dbName.size()) + 9;
    return url.startsWith(QLatin1Char('/')) ? 2 : 1;
}

int URLExtactItemType(const QString& url) {
    if (url.isEmpty())
        return -1;
    const QString word = segmentAt(url, URLGetPosItemTypeStr(url) - 1);
    if (word == QLatin1String("contacts"))
        return itContact;
    if (word == QLatin1String("notes"))
        return itNote;
    if (word == QLatin1String("tasks"))
        return itTask;
    if (word == QLatin1String("todos"))
        return itToDo;
    if (word == QLatin1String("mails"))
        return itMessage;
    if (word == QLatin1String("passwords"))
        return itPassEntry;
    return -1;
}

int64_t URLExtactItemID(const QString& url) {
    bool ok = false;
    // For "tasks/42" the segment starts at index 6 and gives 42; an empty segment fails the
    // conversion and gives 0.
    const qlonglong id = segmentAt(url, idSegmentStart(url)).toLongLong(&ok);
    return ok ? id : 0;
}

QString URLExtactParams(const QString& url) {
    const qsizetype idStart = idSegmentStart(url);
    if (idStart < 0)
        return {};
    const qsizetype slash = url.indexOf(QLatin1Char('/'), idStart);
    return slash < 0 ? QString() : segmentAt(url, slash + 1);
}

bool IsURLInDB(const QString& url, const QString& dbName) {
    // Without this test an empty name would equal the empty name extracted from a short link.
    if (dbName.isEmpty())
        return false;
    QString name = dbName;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return URLExtactDatabaseName(url).compare(name, Qt::CaseInsensitive) == 0;
}

QString ShortLinkForDB(const QString& link, const QString& dbName) {
    if (!IsKivoURL(link) || !IsURLInDB(link, dbName))
        return link;
    return link.mid(7 + URLExtactDatabaseName(link).size());
}

QString ExpandStoredLink(const QString& stored, const QString& dbName) {
    // Only the leading "/" marks a shortened link; "tasks/42" comes back unchanged.
    if (stored.startsWith(QLatin1Char('/')))
        return kScheme + dbName + stored;
    return stored;
}

}  // namespace kivo
