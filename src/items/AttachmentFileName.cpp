/*
 * Converts attachment names between their stored bytes and their parts, and reduces a name to one
 * that a file can be written under. FileNameForWriting cuts the folders off first and tests only
 * what remains, throwing a distinct fault for each reason. Its messages quote the name through
 * PrintableAttachmentName, which replaces the same characters that the check refuses.
 */
#include "items/AttachmentFileName.h"

namespace kivo {

namespace {

const QString kCidPrefix = QStringLiteral("cid:");
constexpr int kMaxFileNameBytes = 255;

// Characters that hide what a name says: control characters, and the marks that turn the
// direction of the text after them ("exe.txt" shown for "txt.exe").
bool misleads(QChar c) {
    const char16_t u = c.unicode();
    if (c.category() == QChar::Other_Control)
        return true;
    // Direction marks are format characters, not control characters, so the category test above
    // does not catch them.
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F;
}

}  // namespace

TAttachmentNameParts SplitStoredAttachmentName(const QByteArray& stored) {
    const QString text = QString::fromUtf8(stored);
    if (!text.startsWith(kCidPrefix))
        return {text, {}};
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {{}, text};
    // Only the first bar separates: "cid:a|b|c.txt" gives the CID "cid:a" and the file name
    // "b|c.txt".
    return {text.mid(bar + 1), text.left(bar)};
}

// The prefix is not added here: `cid` must already begin with "cid:", or the split reads the whole
// value as a file name.
QByteArray StoredAttachmentName(const QString& fileName, const QString& cid) {
    if (cid.isEmpty())
        return fileName.toUtf8();
    if (fileName.isEmpty())
        return cid.toUtf8();
    return (cid + QLatin1Char('|') + fileName).toUtf8();
}

bool HasFolderPart(const QString& name) {
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        return true;
    return name.size() >= 2 && name.at(0).isLetter() && name.at(1) == QLatin1Char(':');
}

// Both slashes count on every platform. "C:\docs/a.txt" and "C:a.txt" both give "a.txt", and
// "docs/" gives an empty text.
QString LastPathComponent(const QString& name) {
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString last = slash >= 0 ? name.mid(slash + 1) : name;
    if (slash < 0 && last.size() >= 2 && last.at(0).isLetter() && last.at(1) == QLatin1Char(':'))
        last = last.mid(2);
    return last;
}

QString FileNameForWriting(const QString& name) {
    const QString last = LastPathComponent(name);
    const QString shown = PrintableAttachmentName(name);
    if (last.isEmpty())
        throw EAttachmentFileName(TFileNameFault::Empty,
                                  QStringLiteral("The attachment name \"%1\" names no file.").arg(shown));
    if (last == QLatin1String(".") || last == QLatin1String(".."))
        throw EAttachmentFileName(TFileNameFault::Dots,
                                  QStringLiteral("The attachment name \"%1\" names a folder, not a file.").arg(shown));
    for (QChar c : last)
        if (misleads(c))
            throw EAttachmentFileName(
                TFileNameFault::ControlCharacter,
                QStringLiteral("The attachment name \"%1\" holds control characters; no file is written under it.")
                    .arg(shown));
    // The limit counts UTF-8 bytes, not characters: 128 letters "ä" take 256 bytes and are
    // refused.
    if (last.toUtf8().size() > kMaxFileNameBytes)
        throw EAttachmentFileName(TFileNameFault::TooLong,
                                  QStringLiteral("The attachment name \"%1\" is longer than a file name may be.")
                                      .arg(shown.left(80) + QStringLiteral("…")));
    return last;
}

QString PrintableAttachmentName(const QString& name) {
    QString shown = name;
    // Works on the copy, one character for one, so the length stays the same.
    for (QChar& c : shown)
        if (misleads(c))
            c = QLatin1Char('?');
    return shown;
}

}  // namespace kivo
