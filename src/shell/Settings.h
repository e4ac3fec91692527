#pragma once
// The user's settings: read once at start-up (`InitParam`) into the process-wide `Settings()`,
// used from there by the whole program, written once when the program ends (`SaveParam`).
//
// The file is "Kivo Synchronizer.ini" in the folder "Kivo Synchronizer" of the user's
// configuration folder ($XDG_CONFIG_HOME, by default ~/.config); the folder is private (0700),
// the file too (0600). It is a plain INI file: section "Options" with the main window's two
// database descriptions and the options, section "Tasks" with "WorkDays" (read, never written),
// and the histories "Servers", "Files" and "Logins" under the keys "1" … "10". Keys this program
// does not know are kept as they are.
//
// Remembered secrets ("LocPass*", "NetLogin*", "NetPass*", "NetDataPass*" and every "Logins"
// entry) go through a SecretStore and never reach the file in clear. A password whose remember
// box is off is written as empty and dropped from the store (the keyring deletes its entry). A
// secret is written back only when it was changed: one that could not be opened at start (a
// keyring locked or too slow) keeps its stored text, and when a "Logins" entry could not be
// opened the whole section is kept as it was read. "Logins" holds server logins only: entries
// without a login are dropped when read.
//
// A missing, unreadable or corrupt file gives the defaults (a corrupt or unreadable one with a
// warning); the file is not touched before `SaveParam`. Errors while writing are not reported to
// the user (`SaveParam` returns false and warns).
//
// Main thread only.

#include "shell/SecretStore.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kivo {

// One of the two database descriptions of the main window (INI keys end in "1" or "2").
struct TDatabaseSettings {
    int DBType = 0;          // "DBType": 0 local file, 1 server database
    QString LocDBFile;       // "LocDBFile"
    QString LocPass;         // "LocPass": data password of the local database (sealed)
    QString Server;          // "Server"
    QString NetFile;         // "NetFile": database file on the server
    QString NetLogin;        // "NetLogin": server login (sealed)
    QString NetPass;         // "NetPass": server password (sealed)
    QString NetDataPass;     // "NetDataPass": data password of the server database (sealed)
    bool LocRememb = false;  // "LocRememb": remember the local data password
    bool NetRememb = false;  // "NetRememb": remember the server login's passwords
};

// The default of "SyncItems": every kind the options offer (contacts, notes, tasks, to-dos, mail,
// password entries), bit n for item kind n. The table of kinds (sync/SyncKinds.cpp) checks that
// it names exactly the kinds of its options.
inline constexpr qint16 kDefaultSyncItems = 1181;

struct TSettings {
    // The current language file (full path while the program runs; the file keeps its name only).
    QString LanguageFile;
    TDatabaseSettings Database[2];
    bool AllowDelete = true;
    bool IncludePrivate = true;
    // TItemTypes: bit n for item kind n (contacts, notes, tasks, to-dos, mail, passwords).
    qint16 SyncItems = kDefaultSyncItems;
    // Work days for recurrence: bit 0 Monday … bit 6 Sunday.
    int WorkDays = 31;
    // Most recent first. A "Logins" entry is a login, login "|" password "|" data password, or
    // "||" and the data password of a local database.
    QStringList ServerHistory;
    QStringList FileHistory;
    QStringList LoginHistory;
    // The system's short date format widened to four-digit years, and the same without the year
    // (Qt format letters).
    QString ShortDateFormat;
    QString DayMonthFormat;
};

// The process-wide settings. Valid defaults exist before `InitParam`.
TSettings& Settings();

// The settings folder: $XDG_CONFIG_HOME (or ~/.config) followed by "/Kivo Synchronizer".
QString defaultSettingsFolder();
// The settings file in `folder`.
QString settingsFilePath(const QString& folder);

// Reads the settings of `folder` (created, one level, if missing; made private) into
// `Settings()`, replacing whatever was there, and prepares the date formats. `secrets` opens the
// remembered secrets; by default the keyring or the key file of `folder`.
void InitParam();
void InitParam(const QString& folder, std::shared_ptr<SecretStore> secrets = {});

// Reads the settings of `folder` for a program that only uses them (the command line): nothing is
// created or written (SaveParam refuses afterwards), and remembered secrets are not opened (they
// read as empty), so no keyring is asked. The first form reads the default folder.
void ReadParam();
void ReadParam(const QString& folder);

// Writes every key of "Options" and the three histories into the in-memory file and flushes it
// to disk. False when the file could not be written.
bool SaveParam();

// The history rules: reading takes "1", "2", … up to the first missing or empty key; writing
// erases the section and writes the first `maxCount` entries under "1" … The "Logins" section is
// sealed entry by entry, and not rewritten when one of its entries did not open.
void ReadHistory(const QString& section, QStringList& list);
void WriteHistory(const QString& section, const QStringList& list, int maxCount);

// Puts `text` at the top of a history, removing an equal entry; an empty text changes nothing.
void AddToHistory(QStringList& list, const QString& text);

// True for every kind: every kind of item may take part in a run.
bool IsItemEnabled(int itemType);

// The folder of `fileName` (made absolute) followed by "/": where the copy made before an
// upgrade goes.
QString GetBackupFolder(const QString& fileName);

}  // namespace kivo
