#pragma once
// How a database is named: one text that is either a database on a server, "host:path", or a
// local file. The split is exact: when the first ':' stands at a 1-based position above 2, the
// text before it is the server and the text after it the path on that server; otherwise there is
// no server and the whole text is the path of a local file ("C:\data\x.kivo" and "a:b" are local,
// "srv:C:\data\x.kivo" is the path C:\data\x.kivo on srv; a one-letter server name is not
// possible). A descriptor is parsed once, when it is made, and keeps its text exactly as given:
// the settings' histories, the run log and every message show that text unchanged.
//
// The other forms the program knows are made from a descriptor: the name the client library is
// handed for a network path the user chose (`forClient`), the same database's folder with another
// file name (`withFileName`: a backup's restore target, see db/BackupRestore.h), and the name a
// run log keeps (`loggedName`).
//
// Any text is a descriptor, so a QString converts to one wherever a descriptor is asked for.
// Plain value type; thread-safe.

#include <QString>

namespace kivo {

class DatabaseDescriptor {
public:
    DatabaseDescriptor() = default;
    DatabaseDescriptor(QString text);  // NOLINT: any text names a database
    DatabaseDescriptor(const char* text) : DatabaseDescriptor(QString::fromUtf8(text)) {}
    // The database at `path` on `server`: "server:path".
    static DatabaseDescriptor onServer(const QString& server, const QString& path);

    // The text as given.
    const QString& text() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }
    bool isServer() const { return pathStart_ > 0; }
    bool isLocal() const { return !isServer(); }
    // The server's name; empty for a local file.
    QString server() const { return isServer() ? text_.left(pathStart_ - 1) : QString(); }
    // The path on the server, or the whole text for a local file.
    QString path() const { return text_.mid(pathStart_); }
    // Both on one machine: the same server, or both local.
    bool sameMachine(const DatabaseDescriptor& other) const { return server() == other.server(); }

    // The file-name part of the path (after its last '/' or '\'), and the same descriptor with
    // another file name in the same folder on the same machine.
    QString fileName() const { return text_.mid(fileNameStart()); }
    DatabaseDescriptor withFileName(const QString& fileName) const;

    // What the client library is handed for a name the user chose. There are no mapped network
    // drives here; a network path names a server whose share is taken to be a drive letter:
    // \\srv\C\data\x.kivo becomes srv:C:\data\x.kivo. Anything else is used unchanged (a relative
    // name stays relative).
    DatabaseDescriptor forClient() const;

    // How a run log names the database, so that a restore started from another folder finds it:
    // a local file by its absolute path, a server database as given (never a login or password).
    QString loggedName() const;

    bool operator==(const DatabaseDescriptor& other) const { return text_ == other.text_; }

private:
    qsizetype fileNameStart() const;

    QString text_;
    qsizetype pathStart_ = 0;  // where the path starts in the text: 0 for a local file
};

}  // namespace kivo
