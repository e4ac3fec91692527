#pragma once
// An INI file that a person writes and the program edits (the named pairs): every line the
// program does not change stays as it was and where it was, comments and blank lines included.
//
// Format: "[Section]" headers, "Key = Value" lines, comment lines starting with ";" or "#", and
// blank lines. Section and key names are compared without regard to case; names and values are
// trimmed. In a section named twice, or a key given twice, the first counts; `sections` and
// `keys` list every occurrence so that a reader can refuse the second. A line that is none of
// these (text before the first header, or without "=") is kept, and listed by `strayLines`. The
// text is UTF-8 (a byte-order mark is skipped); lines may end in "\r\n" and are written with "\n".
//
// Editing:
//  - `setValue` rewrites the key's line in place, keeping the key's spelling, its indentation and
//    the blank after "="; a new key goes after the last key of its section, a new section at the
//    end of the file, after a blank line.
//  - `removeKey` removes the key's line.
//  - `removeSection` removes the header, every line up to the next section, and the comment
//    lines right above the header (its description); comment lines right above the next header
//    stay with that section. Of two blank lines that would then meet, one goes.
//
// Not thread-safe; one owner uses an object at a time.

#include "shell/IniFile.h"

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kivo {

class CommentedIniFile {
public:
    using LoadResult = IniFile::LoadResult;

    // Replaces the contents with the file's. Any result but Loaded leaves the object empty.
    LoadResult load(const QString& path);
    // Replaces the contents with the text; false (and empty) when it is not text (IniFile::decodeText).
    [[nodiscard]] bool parse(const QByteArray& bytes);
    QByteArray serialize() const;
    // The whole file, atomically (shell/AtomicFile.h), with `permissions`. False when it could not
    // be written.
    bool save(const QString& path, QFileDevice::Permissions permissions) const;

    // Every section header, in file order.
    QStringList sections() const;
    bool hasSection(const QString& section) const;
    // Every key of the section, in file order; empty for a missing section.
    QStringList keys(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // The 1-based number of the key's line, or of the section's header for an empty `key`; 0 when
    // there is none.
    int lineNumber(const QString& section, const QString& key = {}) const;
    // The 1-based numbers of every line of the key in the section (more than one when it is given
    // more than once).
    QList<int> lineNumbers(const QString& section, const QString& key) const;
    // The 1-based numbers of the lines that are neither headers, keys, comments nor blank.
    QList<int> strayLines() const;

    // Line breaks inside a value would end the line in the file; they are written as blanks.
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    void removeSection(const QString& section);
    // Appends each line of `text` as a comment ("# " and the line), after a blank line when the
    // file holds anything.
    void appendComment(const QString& text);

private:
    enum class Kind { Blank, Comment, Header, Key, Stray };
    struct Line {
        QString text;
        Kind kind = Kind::Blank;
        QString name;   // the section of a header, the key of a key line
        QString value;  // of a key line
    };

    static Line parseLine(const QString& text, bool inSection);
    qsizetype headerIndex(const QString& section) const;
    // The index after the last line of the section whose header is at `header`.
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype keyIndex(const QString& section, const QString& key) const;

    QVector<Line> lines_;
};

}  // namespace kivo
