#pragma once
// The stored forms of an attachment's name (column FILENAME) and the rule for writing a file
// under a name that came from a database.
//
// Stored form: without a Content-ID the file name; with a Content-ID and a file name the
// Content-ID, "|" and the file name; with only a Content-ID the Content-ID. Content-IDs are held
// with their prefix "cid:" (pictures embedded in HTML mail). A stored value that begins with
// "cid:" reads back split at its first "|"; without "|" all of it is the Content-ID and the file
// name is empty. The text is UTF-8; the stored bytes themselves are what an attachment keeps
// (TAttachment::StoredName), so a name written by another program in another encoding travels
// unchanged.
//
// A name "has a folder part" (a linked file: the attachment names a file on the disk of the machine
// that stored it instead of holding its bytes) when it contains "\" or "/" or starts with a letter
// and ":".
//
// Names from a database are data: nothing here opens, examines or runs a file. Where the program
// writes a file under such a name it takes the last path component only and refuses what could
// leave the folder or mislead (FileNameForWriting).
//
// Errors: EAttachmentFileName, recognised by its fault. Thread-safe.

#include "shell/KivoError.h"

#include <QByteArray>
#include <QString>

namespace kivo {

struct TAttachmentNameParts {
    QString FileName;
    QString CID;  // "cid:" + Content-ID, or empty
};

TAttachmentNameParts SplitStoredAttachmentName(const QByteArray& stored);
QByteArray StoredAttachmentName(const QString& fileName, const QString& cid);

bool HasFolderPart(const QString& name);
// The text after the last "\" or "/" (and after a leading drive "X:").
QString LastPathComponent(const QString& name);

// Why a name cannot be the name of a file written here.
enum class TFileNameFault {
    Empty,             // nothing is left after the folders
    Dots,              // "." or "..": would name the folder or the one above
    ControlCharacter,  // control characters or direction overrides, which hide what a name says
    TooLong,           // more than 255 bytes, longer than a file name may be
};

class EAttachmentFileName : public EKivoError {
public:
    EAttachmentFileName(TFileNameFault fault, const QString& message) : EKivoError(message), fault_(fault) {}
    TFileNameFault fault() const { return fault_; }

private:
    TFileNameFault fault_;
};

// The last path component of `name`, as the name of a file to write in a folder the caller chose;
// throws EAttachmentFileName when it cannot be one.
QString FileNameForWriting(const QString& name);

// The name as it may be shown or logged: control characters and direction overrides replaced by
// "?".
QString PrintableAttachmentName(const QString& name);

}  // namespace kivo
