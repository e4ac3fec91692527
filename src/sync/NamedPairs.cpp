/*
 * Reads, checks and edits the pairs file through a copy of it in memory, a CommentedIniFile. load
 * fills that copy and refuses the file as a whole when a line fits nowhere; pair then checks a
 * single section and turns it into a TNamedPair, so one bad section leaves the other pairs usable.
 * put and remove change only the copy, and nothing reaches the disk until save. The key names and
 * the direction table at the top serve both reading and writing. The two folder functions at the
 * end also serve the file of remembered passwords.
 */
#include "sync/NamedPairs.h"

#include "shell/AtomicFile.h"
#include "shell/DataPaths.h"
#include "shell/NearestWord.h"
#include "shell/PrivateFolder.h"
#include "sync/SyncKindWords.h"

#include <QDir>
#include <QRegularExpression>
#include <utility>

namespace kivo {

namespace {

const QString kFileName = QStringLiteral("pairs.ini");

// The keys of a pair's section, in the order a new section is written.
const QString kDB[2] = {QStringLiteral("DB1"), QStringLiteral("DB2")};
const QString kLogin[2] = {QStringLiteral("Login1"), QStringLiteral("Login2")};
const QString kKinds = QStringLiteral("Kinds");
const QString kDelete = QStringLiteral("Delete");
const QString kPrivate = QStringLiteral("Private");
const QString kDirection = QStringLiteral("Direction");

// pair refuses a key that is not in this list, so a new key must be added here as well as where it
// is read and written.
QStringList knownKeys() {
    return {kDB[0], kDB[1], kLogin[0], kLogin[1], kKinds, kDelete, kPrivate, kDirection};
}

const char kNewFileHeader[] =
    "The named pairs of kivosync: one section per pair, [NAME], with the two databases (DB1, DB2:\n"
    "a file, or host:/path on a server), the server logins (Login1, Login2) and the options of its\n"
    "runs (Kinds, Delete, Private, Direction). 'kivosync-cli sync @NAME' runs a pair; the manual\n"
    "page kivosync-cli(1) explains every key. Passwords are never kept in this file.";

struct DirectionWord {
    TSyncDirection direction;
    const char* word;
};
// pair looks up the direction by its word and put looks up the word by its direction. A direction
// without a row here would be written as no key at all.
constexpr DirectionWord kDirections[] = {{dirBoth, "both"}, {dirTo2, "to2"}, {dirTo1, "to1"}};

// Gives nothing for any other text, the empty one included, so that the caller can tell a plain
// "no" from a value it must refuse. " ON " is trimmed and lowered to "on" and counts as yes.
std::optional<bool> readYesNo(const QString& text) {
    const QString word = text.trimmed().toLower();
    for (const char* yes : {"yes", "true", "on", "1"})
        if (word == QLatin1String(yes))
            return true;
    for (const char* no : {"no", "false", "off", "0"})
        if (word == QLatin1String(no))
            return false;
    return std::nullopt;
}

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// A local file as the file names it: "~/" is the home folder; anything else must be absolute, since
// a scheduled run starts in no folder the person chose.
std::optional<DatabaseDescriptor> readDatabase(const QString& text) {
    const DatabaseDescriptor descriptor(text.trimmed());
    if (descriptor.isEmpty())
        return std::nullopt;
    // A server database is returned as written; the rules on paths below are for local files only.
    if (descriptor.isServer())
        return descriptor;
    const QString path = descriptor.path();
    // mid(1) drops the tilde and keeps the slash: with the home folder /home/ann,
    // "~/kivo/home.kivo" becomes "/home/ann/kivo/home.kivo".
    if (path.startsWith(QLatin1String("~/")))
        return DatabaseDescriptor(QDir::homePath() + path.mid(1));
    if (QDir::isAbsolutePath(path))
        return descriptor;
    // A relative path such as "kivo/home.kivo" ends here, and so does "~ann/home.kivo", since only
    // "~/" is expanded.
    return std::nullopt;
}

}  // namespace

TPairsFile::TPairsFile(const QString& folder) : folder_(folder), path_(folder + QLatin1Char('/') + kFileName) {}

TPairsFile::TPairsFile() : TPairsFile(userConfigFolder()) {}

// A missing file counts as success, so a first pair can be put and saved without any file to begin
// with.
void TPairsFile::load() {
    switch (ini_.load(path_)) {
        case CommentedIniFile::LoadResult::Loaded:
        case CommentedIniFile::LoadResult::Missing:
            break;
        case CommentedIniFile::LoadResult::Unreadable:
            throw EPairsError(EPairsError::Code::Unreadable, QStringLiteral("%1 cannot be read").arg(path_));
        case CommentedIniFile::LoadResult::Corrupt:
            throw EPairsError(EPairsError::Code::Unreadable,
                              QStringLiteral("%1 is not a text file in UTF-8").arg(path_));
    }
    const QList<int> stray = ini_.strayLines();
    if (!stray.isEmpty()) {
        const int line = stray.first();
        // The copy is emptied before the throw, so a caller that catches the error finds no pairs
        // instead of part of a refused file. The line number was taken first, as the reset
        // discards what was read.
        ini_ = CommentedIniFile();
        throw EPairsError(EPairsError::Code::Malformed,
                          QStringLiteral("%1, line %2: neither [NAME], KEY = VALUE inside a pair, a comment nor "
                                         "blank")
                              .arg(path_)
                              .arg(line));
    }
}

QStringList TPairsFile::names() const {
    return ini_.sections();
}

bool TPairsFile::contains(const QString& name) const {
    return ini_.hasSection(name);
}

TNamedPair TPairsFile::pair(const QString& name) const {
    if (!contains(name))
        throw EPairsError(EPairsError::Code::UnknownPair,
                          QStringLiteral("there is no pair '%1' in %2 (see 'kivosync-cli pairs')").arg(name, path_));
    // Builds the error and leaves the throw to the caller. An empty key is passed when the
    // complaint is about the pair as a whole or about a key that is not there.
    const auto bad = [&](const QString& key, const QString& why) {
        const int line = ini_.lineNumber(name, key);
        return EPairsError(EPairsError::Code::BadPair,
                           QStringLiteral("%1, line %2: pair '%3': %4").arg(path_).arg(line).arg(name, why));
    };
    if (!IsPairName(name))
        throw bad({}, PairNameProblem(name));
    // Names are counted without regard to case, because locks and remembered passwords use the
    // name in lower case: [Laptop] and [laptop] give 2 and are refused, whichever of them was
    // asked for.
    qsizetype sections = 0;
    for (const QString& other : names())
        sections += other.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    if (sections > 1)
        throw bad({}, QStringLiteral("named twice in the file"));
    const QStringList known = knownKeys();
    // The keys are checked before any value is used. Otherwise a mistyped "Delet = no" would pass
    // unseen and leave allowDelete unset.
    for (const QString& key : ini_.keys(name)) {
        if (!known.contains(key, Qt::CaseInsensitive)) {
            QString why = QStringLiteral("unknown key '%1'").arg(key);
            const QString nearest = NearestWord(key, known);
            if (!nearest.isEmpty())
                why += QStringLiteral(" (did you mean '%1'?)").arg(nearest);
            throw bad(key, why);
        }
        // The error is placed at the key's own line, and lines[1], the second place it was found,
        // is named in the message.
        const QList<int> lines = ini_.lineNumbers(name, key);
        if (lines.size() > 1)
            throw bad(key, QStringLiteral("%1 is given twice (also on line %2)").arg(key).arg(lines[1]));
    }

    TNamedPair pair;
    pair.name = name;
    for (int side = 0; side < 2; ++side) {
        const QString text = ini_.value(name, kDB[side]);
        // Blank text is caught here, so that the message about a relative path below is kept for
        // text that is there but cannot be used.
        if (text.trimmed().isEmpty())
            throw bad({}, QStringLiteral("%1 is missing").arg(kDB[side]));
        const std::optional<DatabaseDescriptor> database = readDatabase(text);
        if (!database)
            throw bad(kDB[side], QStringLiteral("%1 is a relative path; write the file from / or ~/").arg(kDB[side]));
        pair.databases[side] = *database;
        pair.logins[side] = ini_.value(name, kLogin[side]).toUpper();
    }
    // The test is for the key, not for its text: without the key pair.kinds stays unset, while a
    // key with an empty value is still parsed as a choice.
    if (ini_.hasKey(name, kKinds)) {
        TItemTypes kinds;
        QString unknown;
        if (!ParseSyncKindWords(ini_.value(name, kKinds), kinds, unknown))
            throw bad(
                kKinds,
                QStringLiteral("unknown kind '%1' (use %2)").arg(unknown, SyncKindWords().join(QStringLiteral(", "))));
        pair.kinds = kinds;
    }
    // Both targets are optionals, so the check after reading asks whether a word was understood,
    // not whether it means yes. "Delete = no" stores false and passes; "Delete = maybe" stores
    // nothing and is refused.
    for (const auto& [key, target] :
         {std::pair{kDelete, &pair.allowDelete}, std::pair{kPrivate, &pair.includePrivate}}) {
        if (!ini_.hasKey(name, key))
            continue;
        *target = readYesNo(ini_.value(name, key));
        if (!*target)
            throw bad(key, QStringLiteral("%1 is yes or no, not '%2'").arg(key, ini_.value(name, key)));
    }
    if (ini_.hasKey(name, kDirection)) {
        const QString word = ini_.value(name, kDirection).toLower();
        for (const DirectionWord& one : kDirections)
            if (word == QLatin1String(one.word))
                pair.direction = one.direction;
        // Still unset after the search means that no word of the table matched.
        if (!pair.direction)
            throw bad(kDirection,
                      QStringLiteral("Direction is both, to2 or to1, not '%1'").arg(ini_.value(name, kDirection)));
    }
    return pair;
}

// Both checks come before the first change, so a refused pair leaves the copy as it was. The
// caller must still call save.
void TPairsFile::put(const TNamedPair& pair) {
    if (!IsPairName(pair.name))
        throw EPairsError(EPairsError::Code::BadName, PairNameProblem(pair.name));
    if (pair.databases[0].isEmpty() || pair.databases[1].isEmpty())
        throw EPairsError(EPairsError::Code::BadPair, QStringLiteral("pair '%1' needs two databases").arg(pair.name));
    // This has to come before the first setValue, after which the text is no longer empty and a
    // new file would go without its explanation.
    if (ini_.serialize().isEmpty())
        ini_.appendComment(QString::fromUtf8(kNewFileHeader));
    // No value means that the key is removed, so a choice that was dropped does not linger from an
    // earlier put.
    const auto write = [&](const QString& key, const std::optional<QString>& value) {
        if (value)
            ini_.setValue(pair.name, key, *value);
        else
            ini_.removeKey(pair.name, key);
    };
    for (int side = 0; side < 2; ++side) {
        // A file the person wrote from "~/" keeps that form while it names the same file.
        const std::optional<DatabaseDescriptor> written = readDatabase(ini_.value(pair.name, kDB[side]));
        // With the home folder /home/ann, a line "~/kivo/home.kivo" equals the database
        // /home/ann/kivo/home.kivo and is left alone. A new pair or another database is written
        // out.
        if (!written || !(*written == pair.databases[side]))
            write(kDB[side], pair.databases[side].text());
    }
    // A login is kept only beside a server database; when a side becomes a local file, its old
    // login key goes. The separate loop puts both database keys ahead of the logins in a new
    // section.
    for (int side = 0; side < 2; ++side) {
        const bool login = pair.databases[side].isServer() && !pair.logins[side].isEmpty();
        write(kLogin[side], login ? std::optional(pair.logins[side]) : std::nullopt);
    }
    write(kKinds, pair.kinds ? std::optional(SyncKindWordList(*pair.kinds)) : std::nullopt);
    // What counts is whether a choice was made: allowDelete set to false writes "no", while an
    // unset one removes the key.
    write(kDelete, pair.allowDelete ? std::optional(yesNo(*pair.allowDelete)) : std::nullopt);
    write(kPrivate, pair.includePrivate ? std::optional(yesNo(*pair.includePrivate)) : std::nullopt);
    std::optional<QString> direction;
    for (const DirectionWord& one : kDirections)
        if (pair.direction && *pair.direction == one.direction)
            direction = QLatin1String(one.word);
    write(kDirection, direction);
}

void TPairsFile::remove(const QString& name) {
    if (!contains(name))
        throw EPairsError(EPairsError::Code::UnknownPair,
                          QStringLiteral("there is no pair '%1' in %2").arg(name, path_));
    ini_.removeSection(name);
}

void TPairsFile::save() const {
    SavePairsFolderFile(folder_, path_, ini_.serialize());
}

void PreparePairsFolder(const QString& folder) {
    const QString problem = MakePrivateFolder(folder);
    if (!problem.isEmpty())
        throw EPairsError(EPairsError::Code::Unwritable, problem);
}

// The folder is prepared first, since the file cannot be written into a folder that does not exist
// yet. A failure of either step throws Unwritable.
void SavePairsFolderFile(const QString& folder, const QString& path, const QByteArray& bytes) {
    PreparePairsFolder(folder);
    if (!WriteFileAtomically(path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EPairsError(EPairsError::Code::Unwritable, QStringLiteral("%1 cannot be written").arg(path));
}

}  // namespace kivo
