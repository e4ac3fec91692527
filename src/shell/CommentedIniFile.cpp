/*
 * Keeps an INI file as a list of lines, each with its exact text and the kind, name and value
 * parsed from it. Lookups scan that list afresh through `headerIndex`, `sectionEnd` and
 * `keyIndex`, so an edit has no index to update. Queries read the parsed fields while `serialize`
 * writes only the text, so each edit must keep the two in agreement.
 */
#include "shell/CommentedIniFile.h"

#include "shell/AtomicFile.h"

namespace kivo {

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString singleLine(QString value) {
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value.trimmed();
}

}  // namespace

// The order of the tests decides: "[a=b]" is a header although it holds "=", and "; a=b" is a
// comment. `inSection` matters only for what is left, where a key line before the first header
// becomes Stray.
CommentedIniFile::Line CommentedIniFile::parseLine(const QString& text, bool inSection) {
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        line.kind = Kind::Blank;
    } else if (trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'))) {
        line.kind = Kind::Comment;
    } else if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
        line.kind = Kind::Header;
        line.name = trimmed.mid(1, trimmed.size() - 2).trimmed();
    } else {
        // The first "=" splits the line, so "a = b=c" has the name "a" and the value "b=c".
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? QString() : trimmed.left(eq).trimmed();
        if (!inSection || key.isEmpty()) {
            line.kind = Kind::Stray;
        } else {
            line.kind = Kind::Key;
            line.name = key;
            line.value = trimmed.mid(eq + 1).trimmed();
        }
    }
    return line;
}

CommentedIniFile::LoadResult CommentedIniFile::load(const QString& path) {
    lines_.clear();
    QByteArray bytes;
    const LoadResult result = IniFile::readFile(path, bytes);
    if (result != LoadResult::Loaded)
        return result;
    return parse(bytes) ? LoadResult::Loaded : LoadResult::Corrupt;
}

bool CommentedIniFile::parse(const QByteArray& bytes) {
    lines_.clear();
    QString text;
    if (!IniFile::decodeText(bytes, text))
        return false;
    QStringList raw = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty piece. Kept, that piece would add a blank line at
    // the end on each load and save. Empty input ends up with no lines at all.
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();  // the end of the last line
    bool inSection = false;
    for (QString& one : raw) {
        // Only the "\r" goes; other blanks at the end of a line stay in its text.
        if (one.endsWith(QLatin1Char('\r')))
            one.chop(1);
        lines_.append(parseLine(one, inSection));
        inSection = inSection || lines_.last().kind == Kind::Header;
    }
    return true;
}

// The last line gets a "\n" too, even if the file it came from had none there.
QByteArray CommentedIniFile::serialize() const {
    QString text;
    for (const Line& line : lines_)
        text += line.text + QLatin1Char('\n');
    return text.toUtf8();
}

bool CommentedIniFile::save(const QString& path, QFileDevice::Permissions permissions) const {
    return WriteFileAtomically(path, serialize(), permissions);
}

QStringList CommentedIniFile::sections() const {
    QStringList names;
    for (const Line& line : lines_)
        if (line.kind == Kind::Header)
            names.append(line.name);
    return names;
}

bool CommentedIniFile::hasSection(const QString& section) const {
    return headerIndex(section) >= 0;
}

QStringList CommentedIniFile::keys(const QString& section) const {
    QStringList names;
    const qsizetype header = headerIndex(section);
    if (header < 0)
        return names;
    for (qsizetype i = header + 1; i < sectionEnd(header); ++i)
        if (lines_[i].kind == Kind::Key)
            names.append(lines_[i].name);
    return names;
}

bool CommentedIniFile::hasKey(const QString& section, const QString& key) const {
    return keyIndex(section, key) >= 0;
}

QString CommentedIniFile::value(const QString& section, const QString& key, const QString& defaultValue) const {
    const qsizetype i = keyIndex(section, key);
    return i < 0 ? defaultValue : lines_[i].value;
}

int CommentedIniFile::lineNumber(const QString& section, const QString& key) const {
    const qsizetype i = key.isEmpty() ? headerIndex(section) : keyIndex(section, key);
    return int(i + 1);
}

QList<int> CommentedIniFile::lineNumbers(const QString& section, const QString& key) const {
    QList<int> numbers;
    const qsizetype header = headerIndex(section);
    if (header < 0)
        return numbers;
    for (qsizetype i = header + 1; i < sectionEnd(header); ++i)
        if (lines_[i].kind == Kind::Key && sameName(lines_[i].name, key))
            numbers.append(int(i + 1));
    return numbers;
}

QList<int> CommentedIniFile::strayLines() const {
    QList<int> numbers;
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Stray)
            numbers.append(int(i + 1));
    return numbers;
}

void CommentedIniFile::setValue(const QString& section, const QString& key, const QString& value) {
    // Cleaned first, so that the text stays one line and the stored value equals what parsing that
    // line again would give.
    const QString clean = singleLine(value);
    const qsizetype existing = keyIndex(section, key);
    if (existing >= 0) {
        Line& line = lines_[existing];
        const qsizetype eq = line.text.indexOf(QLatin1Char('='));
        const QString after = line.text.mid(eq + 1);
        const bool blank = after.startsWith(QLatin1Char(' ')) || after.startsWith(QLatin1Char('\t'));
        // "  Key =  old" set to "new" becomes "  Key = new": several blanks after "=" shrink to
        // one. "Key=old" becomes "Key=new", and an empty value leaves nothing after "=".
        line.text = line.text.left(eq + 1) + (blank && !clean.isEmpty() ? QStringLiteral(" ") : QString()) + clean;
        line.value = clean;
        return;
    }
    // Built as text and then parsed, so that the fields match the text. The outer trim drops the
    // blank that an empty value would leave after "=".
    const Line newLine = parseLine((key.trimmed() + QStringLiteral(" = ") + clean).trimmed(), /*inSection=*/true);
    qsizetype header = headerIndex(section);
    if (header < 0) {
        if (!lines_.isEmpty() && lines_.last().kind != Kind::Blank)
            lines_.append(Line());
        lines_.append(parseLine(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'), /*inSection=*/false));
        lines_.append(newLine);
        return;
    }
    // Without keys the new line goes right below the header. Otherwise it follows the last key, so
    // blank lines and comments that close the section stay below it: with a header at 3, keys at 4
    // and 6 and a blank at 7, it is inserted at 7.
    qsizetype at = header + 1;
    for (qsizetype i = header + 1; i < sectionEnd(header); ++i)
        if (lines_[i].kind == Kind::Key)
            at = i + 1;
    lines_.insert(at, newLine);
}

// Takes out the first occurrence only; a second line with the same key then becomes the one that
// counts.
void CommentedIniFile::removeKey(const QString& section, const QString& key) {
    const qsizetype i = keyIndex(section, key);
    if (i >= 0)
        lines_.remove(i);
}

void CommentedIniFile::removeSection(const QString& section) {
    const qsizetype header = headerIndex(section);
    if (header < 0)
        return;
    qsizetype begin = header;
    while (begin > 0 && lines_[begin - 1].kind == Kind::Comment)
        --begin;
    qsizetype end = sectionEnd(header);
    // Comments at the end are given back only when another header follows. After the last section
    // they belong to no other header and go with it.
    if (end < lines_.size())
        while (end - 1 > header && lines_[end - 1].kind == Kind::Comment)
            --end;
    lines_.remove(begin, end - begin);
    // Indices outside the list count as not blank, so `begin` may equal the list's size and `begin
    // - 1` may be -1. When the last section was removed, the blank line that stood before it goes
    // as well.
    const auto blankAt = [this](qsizetype i) { return i >= 0 && i < lines_.size() && lines_[i].kind == Kind::Blank; };
    if (blankAt(begin) && (begin == 0 || blankAt(begin - 1)))
        lines_.remove(begin);
    else if (begin == lines_.size() && blankAt(begin - 1))
        lines_.remove(begin - 1);
}

// By position the comment belongs to the last section, if there is one. `setValue` still puts new
// keys above it, and sets a new section apart with a blank line, so the comment is not taken for
// that section's description.
void CommentedIniFile::appendComment(const QString& text) {
    if (!lines_.isEmpty() && lines_.last().kind != Kind::Blank)
        lines_.append(Line());
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines_.append(parseLine(QStringLiteral("# ") + singleLine(line), /*inSection=*/false));
}

qsizetype CommentedIniFile::headerIndex(const QString& section) const {
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Header && sameName(lines_[i].name, section))
            return i;
    return -1;
}

// `header` must be the index of a header line. The result is the next header's index or the list's
// size, so header + 1 up to it is the section's body, possibly empty.
qsizetype CommentedIniFile::sectionEnd(qsizetype header) const {
    qsizetype i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Header)
        ++i;
    return i;
}

// Looks only in the first section of that name: a key that stands only in a second "[A]" is not
// found.
qsizetype CommentedIniFile::keyIndex(const QString& section, const QString& key) const {
    const qsizetype header = headerIndex(section);
    if (header < 0)
        return -1;
    for (qsizetype i = header + 1; i < sectionEnd(header); ++i)
        if (lines_[i].kind == Kind::Key && sameName(lines_[i].name, key))
            return i;
    return -1;
}

}  // namespace kivo
