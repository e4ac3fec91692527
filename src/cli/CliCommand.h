#pragma once
// The commands of kivosync-cli and what they share. Each command takes the arguments after the
// command word and returns the process exit status: 0 finished, 1 failed (reason on stderr),
// 2 usage (one line on stderr), 3 cancelled (by SIGINT or SIGTERM, one line saying so), 4 finished
// with a kind refused (nothing of it was synchronised; the reason on stderr).
//
// Help goes to standard output. With --json a command prints exactly one JSON object on standard
// output whatever happens after its arguments were understood: what it did, or
// {"outcome":"failed","error":…} / {"outcome":"cancelled"}.
//
// Main thread only.

#include "cli/CliArguments.h"
#include "db/DatabaseDescriptor.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace kivo {
class TDatabase;
struct TPairSideSecrets;
}  // namespace kivo

namespace kivo::cli {

class TerminalScope;
struct PromptVariables;
struct RememberedAnswers;

enum ExitStatus { exitOk = 0, exitFailed = 1, exitUsage = 2, exitCancelled = 3, exitRefused = 4 };

int runCreate(const QStringList& args);
int runInfo(const QStringList& args);
int runSync(const QStringList& args);
int runLog(const QStringList& args);
int runRestoreItem(const QStringList& args);
int runPairs(const QStringList& args);
int runPair(const QStringList& args);

// The help texts of the commands (sync's is SyncUsageText, cli/SyncCommandLine.h).
QString CreateUsageText();
QString InfoUsageText();
QString LogUsageText();
QString RestoreItemUsageText();
QString PairsUsageText();
QString PairUsageText();

// The options of "pair": those of "pair add" (the run choices of cli/SyncCommandLine.h, the
// logins and --remember).
const std::vector<CliOption>& PairCommandOptions();

// The version line of --version: the program's version and the database schema it works with.
QString versionText();

// A usage error of `command` ("" for the program itself): one line on stderr (and the JSON
// object when `json`), exit status 2.
int usageError(const QString& command, const QString& problem, bool json = false);

// What every command needs once its arguments are understood: the language texts of the
// messages of the database code and the user's settings (read only, never written).
void prepareRuntime();

// Ends a command that failed: the reason on stderr (and as the JSON object when `json`).
int failed(const QString& reason, bool json);
// Ends a command that a signal cancelled: one line on stderr (and the JSON object when `json`).
int cancelled(bool json);
// Prints `object` as one line of JSON on standard output.
void printJson(const QJsonObject& object);

// Opens `db` (TDatabase::Open: login, rights, data password) from `fileName` with the credentials
// that `variables` name (KIVOSYNC_LOGIN1 …), after them what a named pair gives for it
// (`remembered`, or none), nothing of another database's carried over; `label` ("DB1") names it
// in the progress line and the reason. False with the reason when it could not be opened.
// `fileName` is replaced by the restored database's name when a backup was restored. With
// `opening`, that gets the secrets that opened it: the server password of a server database and
// the data password of an enciphered one (the others are left empty).
bool openDatabase(TDatabase& db, QString& fileName, const QString& label, const PromptVariables& variables,
                  TerminalScope& terminal, QString& reason, const RememberedAnswers* remembered = nullptr,
                  TPairSideSecrets* opening = nullptr);

// The descriptor's login and password for create and info: KIVOSYNC_LOGIN and KIVOSYNC_PASSWORD.
// False (with `reason`) when a server database has no login.
bool serverCredentials(const DatabaseDescriptor& descriptor, QString& login, QString& password, QString& reason);

}  // namespace kivo::cli
