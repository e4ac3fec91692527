#pragma once
// Named pairs: two databases kept in step under a name, with the options of their runs, in the
// person's own configuration file "pairs.ini" of userConfigFolder() ($XDG_CONFIG_HOME/kivosync,
// by default ~/.config/kivosync). One section per pair:
//
//   # The laptop's copy and the office server.
//   [laptop]
//   DB1 = ~/kivo/home.kivo
//   DB2 = office.example.org:/srv/kivo/home.kivo
//   Login2 = ANN
//   Kinds = contacts, notes, tasks, todos
//   Delete = yes
//   Private = no
//   Direction = both
//
// "DB1" and "DB2" are required: a local file (an absolute path, or one that starts with "~/") or
// a database on a server, host:/path. "Login1" and "Login2" are the server logins of server
// databases. "Kinds" lists kind words (sync/SyncKindWords.h; empty for none), "Delete" and
// "Private" are yes or no (true/false, on/off and 1/0 too), "Direction" is both, to2 (DB1 into
// DB2 only) or to1. A key left out takes what a run without a pair takes: the window's settings,
// both ways. Passwords never go into this file (sync/PairSecrets.h remembers them).
//
// A pair's name is one of sync/PairName.h.
//
// Reading is strict, since a typing mistake must not make a scheduled run do something else: a
// line that is none of the format's refuses the file; a pair named twice, a key given twice or
// unknown, a missing database or a value that is not one of its key's refuse that pair, saying
// which line. Editing keeps every other line as it was (shell/CommentedIniFile.h); a new file
// starts with a comment that explains it. The folder is made private (0700), the file is written
// atomically and private (0600).
//
// Errors: EPairsError with its code. Main thread only.

#include "db/DatabaseDescriptor.h"
#include "items/ItemTypes.h"
#include "shell/CommentedIniFile.h"
#include "shell/KivoError.h"
#include "sync/PairName.h"
#include "sync/RunChoices.h"
#include "sync/SyncDirection.h"
#include "sync/SyncOptions.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kivo {

class EPairsError : public EKivoError {
public:
    enum class Code {
        Unreadable,   // the file cannot be read, or is not text
        Malformed,    // a line of the file is none of the format's
        UnknownPair,  // no pair has the name
        BadName,      // not a name a pair may have
        BadPair,      // the pair's section is wrong (the message says where and why)
        Unwritable,   // the file or its folder cannot be written
    };
    EPairsError(Code code, const QString& message) : EKivoError(message), code_(code) {}
    Code code() const { return code_; }

private:
    Code code_;
};

// A named pair: its databases, their logins, and the choices of its runs.
struct TNamedPair : TRunChoices {
    QString name;
    DatabaseDescriptor databases[2];
    QString logins[2];  // server logins; empty when none is given

    const DatabaseDescriptor& database(TSyncSide side) const { return databases[sideIndex(side)]; }
    const QString& login(TSyncSide side) const { return logins[sideIndex(side)]; }
};

// Makes `folder`, the folder of the named pairs, private (created when missing). Throws
// EPairsError Unwritable.
void PreparePairsFolder(const QString& folder);
// Writes the whole file `path` of that folder atomically and private (0600). Throws Unwritable.
void SavePairsFolderFile(const QString& folder, const QString& path, const QByteArray& bytes);

class TPairsFile {
public:
    // The file "pairs.ini" in `folder`.
    explicit TPairsFile(const QString& folder);
    TPairsFile();  // in userConfigFolder()

    const QString& path() const { return path_; }

    // Reads the file; a missing one holds no pairs. Throws Unreadable or Malformed.
    void load();

    // The pairs' names in file order (also of pairs that `pair` refuses).
    QStringList names() const;
    bool contains(const QString& name) const;
    // The pair `name`. Throws UnknownPair or BadPair.
    TNamedPair pair(const QString& name) const;

    // Writes `pair` into its section, made at the end when the pair is new: the keys of what it
    // sets, in place where they are already, and no keys for what it leaves out. Throws BadName, or
    // BadPair for a pair without two databases.
    void put(const TNamedPair& pair);
    // Removes the pair's section with its description. Throws UnknownPair.
    void remove(const QString& name);
    // Writes the file. Throws Unwritable.
    void save() const;

private:
    QString folder_;
    QString path_;
    CommentedIniFile ini_;
};

}  // namespace kivo
