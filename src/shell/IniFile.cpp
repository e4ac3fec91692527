/*
 * Holds an INI file as a list of sections, each with its list of entries. Loading runs through
 * `readFile`, `decodeText` and `parse`, and a failure in any of them leaves the object empty;
 * CommentedIniFile uses the first two as well. Reads of values go through `findEntry` and writes
 * through `sectionForWriting`. Comments and blank lines are not stored, so saving a loaded file
 * drops them.
 */
#include "shell/IniFile.h"

#include "shell/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace kivo {

namespace {

// Settings and language files are small; anything this large is not one of them.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// Other blanks stay as they are, and "\r\n" becomes two blanks.
QString singleLine(const QString& value) {
    QString result = value;
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return result;
}

}  // namespace

// `bytes` is meaningful only with Loaded: after a read error or an oversized read it may still
// hold data.
IniFile::LoadResult IniFile::readFile(const QString& path, QByteArray& bytes) {
    bytes.clear();
    QFileInfo info(path);
    if (!info.exists())
        return LoadResult::Missing;
    // A folder exists but is not a file, so it is Unreadable rather than Missing.
    if (!info.isFile())
        return LoadResult::Unreadable;
    if (info.size() > kMaxFileSize)
        return LoadResult::Corrupt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    // Asks for one byte more than allowed, because the file may have grown since the size check,
    // or report a size that is not its real one. Getting that extra byte proves that it is too
    // large.
    bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return LoadResult::Unreadable;
    if (bytes.size() > kMaxFileSize)
        return LoadResult::Corrupt;
    return LoadResult::Loaded;
}

bool IniFile::decodeText(const QByteArray& bytes, QString& text) {
    text.clear();
    // NUL is valid UTF-8, so the decoder would not report it.
    if (bytes.contains('\0'))
        return false;
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // Stateless: a sequence cut off at the end is an error, not a start kept for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    text = decoder.decode(data);
    // The decoder puts replacement characters where bytes are bad, so the text is dropped rather
    // than handed on altered.
    if (decoder.hasError()) {
        text.clear();
        return false;
    }
    return true;
}

IniFile::LoadResult IniFile::load(const QString& path) {
    clear();
    QByteArray bytes;
    const LoadResult result = readFile(path, bytes);
    if (result != LoadResult::Loaded)
        return result;
    return parse(bytes) ? LoadResult::Loaded : LoadResult::Corrupt;
}

bool IniFile::parse(const QByteArray& bytes) {
    clear();
    QString text;
    if (!decodeText(bytes, text))
        return false;

    qsizetype current = -1;  // an index: appending sections moves them in memory
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& rawLine : lines) {
        // Also removes the "\r" of a "\r\n" line end.
        const QString line = rawLine.trimmed();
        // Unlike in CommentedIniFile, "#" starts no comment here: "#a=1" is an entry with the key
        // "#a".
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // Finds or creates the section, so a repeated header goes on filling the first one:
            // "[A]", "x=1", "[B]", "[a]", "y=2" gives A both x and y, and B nothing.
            sectionForWriting(name);
            current = indexOfSection(name);
            continue;
        }
        if (current < 0)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Covers both a line without "=" (-1) and one that starts with it (0).
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue;
        QVector<Entry>& entries = sections_[current].entries;
        // Later duplicates are dropped while parsing, so lookups and `serialize` see one entry for
        // each key.
        const bool duplicate = std::any_of(entries.cbegin(), entries.cend(), [&key](const Entry& e) {
            return e.key.compare(key, Qt::CaseInsensitive) == 0;
        });
        // The value is not trimmed after the "=": "Key = a" gives the key "Key" and the value "
        // a".
        if (!duplicate)
            entries.append({key, line.mid(eq + 1)});
    }
    return true;
}

QByteArray IniFile::serialize() const {
    QString text;
    bool first = true;
    for (const Section& section : sections_) {
        // Puts a blank line between sections, with none before the first.
        if (!first)
            text += QLatin1Char('\n');
        first = false;
        text += QLatin1Char('[') + section.name + QLatin1String("]\n");
        for (const Entry& entry : section.entries)
            text += entry.key + QLatin1Char('=') + entry.value + QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool IniFile::save(const QString& path, QFileDevice::Permissions permissions) const {
    return WriteFileAtomically(path, serialize(), permissions);
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    return findEntry(section, key) != nullptr;
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const Section& section : sections_)
        names.append(section.name);
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList result;
    if (const Section* s = findSection(section))
        for (const Entry& entry : s->entries)
            result.append(entry.key);
    return result;
}

// The default stands in only for a missing key; a key with an empty value gives the empty string.
QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    const Entry* entry = findEntry(section, key);
    return entry ? entry->value : defaultValue;
}

// "$1F" and "0x1f" both give 31. Text that is empty, has other characters after the digits or does
// not fit an int gives the default.
int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const Entry* entry = findEntry(section, key);
    if (!entry)
        return defaultValue;
    const QString text = entry->value.trimmed();
    bool ok = false;
    int value = 0;
    if (text.startsWith(QLatin1Char('$')))
        value = text.mid(1).toInt(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

// The default travels through `readInteger` as 1 or 0, so a word such as "yes", which is not a
// number, gives the default too.
bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// An existing key keeps its spelling and its place, and only the value changes; a new key goes to
// the end of its section. The section is created when it is missing.
void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Section& s = sectionForWriting(section);
    const QString clean = singleLine(value);
    for (Entry& entry : s.entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0) {
            entry.value = clean;
            return;
        }
    }
    s.entries.append({key, clean});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Does nothing when no section has that name.
void IniFile::eraseSection(const QString& section) {
    sections_.removeIf([&section](const Section& s) { return s.name.compare(section, Qt::CaseInsensitive) == 0; });
}

qsizetype IniFile::indexOfSection(const QString& name) const {
    for (qsizetype i = 0; i < sections_.size(); ++i)
        if (sections_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The pointer is good only until `sections_` changes, since appending or removing can move the
// sections.
const IniFile::Section* IniFile::findSection(const QString& name) const {
    const qsizetype i = indexOfSection(name);
    return i < 0 ? nullptr : &sections_[i];
}

// This is the only place that adds to `sections_`, which keeps names unique without regard to
// case. The returned reference must not be used after another call that may add a section.
IniFile::Section& IniFile::sectionForWriting(const QString& name) {
    for (Section& s : sections_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    sections_.append({name, {}});
    return sections_.last();
}

// A null result does not tell a missing section from a missing key. The pointer must not be kept
// across a change to the entries or sections.
const IniFile::Entry* IniFile::findEntry(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    for (const Entry& entry : s->entries)
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

}  // namespace kivo
