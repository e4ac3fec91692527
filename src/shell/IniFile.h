#pragma once
// A plain INI file held in memory as a whole: the settings file and the language files.
//
// Format: "[Section]" headers and "Key=Value" lines; blank lines and lines starting with ";" are
// skipped, as are lines outside any section and lines without "=". Section and key names are
// compared without regard to case and keep the spelling they were first written with. A key
// name is trimmed; a value is the rest of the line after the first "=", with the line's outer
// blanks removed. When a key occurs twice in a section the first occurrence counts.
//
// The text is UTF-8 (a leading byte-order mark is skipped). A file holding NUL bytes or bytes
// that are not UTF-8 is corrupt: nothing of it is taken.
//
// Not thread-safe; one owner uses an object at a time.

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kivo {

class IniFile {
public:
    enum class LoadResult { Loaded, Missing, Unreadable, Corrupt };

    // Replaces the contents with the file's. Any result but Loaded leaves the object empty.
    LoadResult load(const QString& path);
    // Replaces the contents with the parsed text; false (and empty) when the text is corrupt.
    [[nodiscard]] bool parse(const QByteArray& bytes);
    QByteArray serialize() const;
    // Writes the whole file through a temporary file and a rename, so a failed write leaves the
    // old file whole. The new file gets `permissions`. False when the file could not be written.
    bool save(const QString& path, QFileDevice::Permissions permissions) const;

    void clear() { sections_.clear(); }

    // The bytes of a file of this kind: Missing, Unreadable, Corrupt (too large for one), or
    // Loaded with `bytes`.
    static LoadResult readFile(const QString& path, QByteArray& bytes);
    // The text of such bytes (UTF-8, a byte-order mark skipped); false for NUL bytes or bytes that
    // are not UTF-8.
    [[nodiscard]] static bool decodeText(const QByteArray& bytes, QString& text);

    bool hasKey(const QString& section, const QString& key) const;
    // The section names in file order.
    QStringList sections() const;
    // The key names of a section in file order; empty for a missing section.
    QStringList keys(const QString& section) const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // Decimal, or hexadecimal with a "$" or "0x" prefix; `defaultValue` when missing or not a number.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // An integer: 0 is false, anything else true; `defaultValue` when missing or not a number.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Line breaks inside a value would end the line in the file; they are written as blanks.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    void eraseSection(const QString& section);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QVector<Entry> entries;
    };

    qsizetype indexOfSection(const QString& name) const;
    const Section* findSection(const QString& name) const;
    Section& sectionForWriting(const QString& name);
    const Entry* findEntry(const QString& section, const QString& key) const;

    QVector<Section> sections_;
};

}  // namespace kivo
