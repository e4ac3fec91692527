// kivosync-cli pairs, and pair add|remove|remember: the named pairs of pairs.ini
// (sync/NamedPairs.h) and the passwords remembered for them (sync/PairSecrets.h).

#include "cli/CliCommand.h"
#include "cli/CliCommands.h"
#include "cli/SyncCommandLine.h"
#include "cli/TerminalScope.h"
#include "db/SessionState.h"
#include "db/TDatabase.h"
#include "shell/DataPaths.h"
#include "shell/ErrorText.h"
#include "shell/Settings.h"
#include "sync/NamedPairs.h"
#include "sync/PairSecrets.h"
#include "sync/SyncKindWords.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTextStream>

namespace kivo::cli {

namespace {

const QString kPair = QStringLiteral("pair");

QString directionWords(TSyncDirection direction) {
    return direction == dirTo2   ? QStringLiteral("one way, DB1 into DB2")
           : direction == dirTo1 ? QStringLiteral("one way, DB2 into DB1")
                                 : QStringLiteral("both ways");
}

// How a pair's runs go, with the window's settings where the pair says nothing.
QString runWords(const TNamedPair& pair, const TSyncOptions& options) {
    const QString kinds = SyncKindWordList(options.SyncItems);
    // One arg() call takes all four texts, so Qt fills the places in a single pass and a '%'
    // inside one text is not read as a place.
    return QStringLiteral("%1; %2; deletions %3; private items %4")
        .arg(directionWords(pair.direction.value_or(dirBoth)), kinds.isEmpty() ? QStringLiteral("no kinds") : kinds,
             options.AllowDelete ? QStringLiteral("carried over") : QStringLiteral("not carried over"),
             options.IncludePrivate ? QStringLiteral("included") : QStringLiteral("left out"));
}

// The split relies on SyncKindWordList joining its words with a comma and a space: "a, b" becomes
// ["a", "b"]. SkipEmptyParts turns an empty selection into an empty array instead of one empty
// word. The direction goes out as the number of the enum, so renumbering TSyncDirection would
// change the output for scripts that read it.
QJsonObject pairJson(const TNamedPair& pair, const TSyncOptions& options, bool remembered) {
    QJsonObject object{
        {"name", pair.name},
        {"db1", pair.database(TSyncSide::DB1).text()},
        {"db2", pair.database(TSyncSide::DB2).text()},
        {"direction", int(pair.direction.value_or(dirBoth))},
        {"kinds", QJsonArray::fromStringList(
                      SyncKindWordList(options.SyncItems).split(QStringLiteral(", "), Qt::SkipEmptyParts))},
        {"allowDelete", options.AllowDelete},
        {"includePrivate", options.IncludePrivate},
        {"remembered", remembered}};
    for (const TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2})
        if (!pair.login(side).isEmpty())
            object.insert(QStringLiteral("login%1").arg(sideIndex(side) + 1), pair.login(side));
    return object;
}

// A database as a pair keeps it: a local file by its absolute path, since a scheduled run starts in
// no folder the person chose.
QString pairDatabase(const QString& given) {
    // The path is resolved against the current folder at the time of the call: "notes.kivo" given
    // in /data becomes "/data/notes.kivo". A server descriptor is kept as its own text, since
    // making it absolute would turn it into a path on this machine.
    const DatabaseDescriptor descriptor(given.trimmed());
    return descriptor.isServer() ? descriptor.text() : QFileInfo(descriptor.path()).absoluteFilePath();
}

// "DB2 the server password and the data password".
QString rememberedWords(TSyncSide side, const TPairSideSecrets& secrets) {
    // The kinds of password are named, not their values, because rememberSecrets prints the
    // result. A side that opened with neither reads "DB1 needs none".
    QStringList what;
    if (!secrets.password.isEmpty())
        what << QStringLiteral("the server password");
    if (!secrets.dataPassword.isEmpty())
        what << QStringLiteral("the data password");
    return QStringLiteral("DB%1 %2")
        .arg(sideIndex(side) + 1)
        .arg(what.isEmpty() ? QStringLiteral("needs none") : what.join(QStringLiteral(" and ")));
}

// Keeps the server logins that opened the pair's databases where the pair named none.
void keepLogins(const QString& name, const QString (&logins)[2]) {
    // The file is read afresh and the whole pair put back with its logins changed, so its other
    // fields are written as the file has them. The pair is in the file by now: addPair saves it
    // before rememberSecrets runs, and rememberPair reads it from there. Errors go up to
    // rememberSecrets, which reports them.
    TPairsFile pairs;
    pairs.load();
    TNamedPair pair = pairs.pair(name);
    for (int i = 0; i < 2; ++i)
        if (!logins[i].isEmpty())
            pair.logins[i] = logins[i];
    pairs.put(pair);
    pairs.save();
}

// Opens both databases of `pair`, asking for what they need, and remembers what opened them.
int rememberSecrets(const TNamedPair& pair) {
    // Loaded before a database is opened, so a store that cannot be read ends the command before
    // anybody is asked for a password.
    TPairSecrets secrets;
    try {
        secrets.load();
    } catch (...) {
        return failed(currentErrorText(), false);
    }
    QString reason;
    QStringList done;
    bool anyRemembered = false;
    bool allOpened = true;
    QString learnedLogins[2];
    {
        TerminalScope terminal(PromptVariables::withSuffix("1"));
        // Each side is opened, remembered and saved on its own. A failure or a cancel at DB2
        // leaves what DB1 gave already saved, and a failure at DB1 does not keep DB2 from being
        // tried.
        for (const TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
            const QString suffix = QString::number(sideIndex(side) + 1);
            // The pair's login is handed in as an answer; the other three answers stay empty, so
            // no password already held in `secrets` reaches openDatabase.
            const RememberedAnswers login{pair.login(side), {}, {}, {}};
            TPairSideSecrets opening;
            TDatabase db;
            QString fileName = pair.database(side).text();
            bool opened = false;
            try {
                opened = openDatabase(db, fileName, "DB" + suffix, PromptVariables::withSuffix(suffix), terminal,
                                      reason, &login, &opening);
                db.CloseQuietly();
                if (opened) {
                    // Reached after a successful open, so a password that did not open the
                    // database is not stored. `done` grows after save() has returned: if saving
                    // throws, the summary does not claim this side.
                    secrets.remember(pair.name, side, opening);
                    secrets.save();
                    done << rememberedWords(side, opening);
                    anyRemembered = anyRemembered || !opening.empty();
                    // For DB2 on a server without a login in the pair, learnedLogins[1] gets the
                    // login of the session just opened. A login the pair already names is not
                    // replaced, and a local file gets none, as addPair refuses a login for one.
                    if (pair.database(side).isServer() && pair.login(side).isEmpty())
                        learnedLogins[sideIndex(side)] = loginState().CurrentLogin;
                }
            } catch (...) {
                // A throw from remember() or save() after a good open also lands here, so such a
                // side counts as not opened and its error is printed below.
                opened = false;
                reason = currentErrorText();
            }
            // Wiped before the cancel check can return, and after the catch, so success, failure
            // and cancel all pass through here.
            opening.wipe();
            if (CancelSignals::received())
                return cancelled(false);
            if (!opened) {
                allOpened = false;
                QTextStream(stderr) << "kivosync-cli pair: " << reason << "\n";
            }
        }
    }
    QTextStream out(stdout);
    // If at least one opened side had a password, all opened sides are listed, as in "DB1 needs
    // none; DB2 the data password". If none had, the second message is used. With no side opened
    // `done` is empty and nothing is printed here, the errors having gone to standard error.
    if (anyRemembered) {
        const QString where = secrets.inKeyring(pair.name)
                                  ? QStringLiteral("in the desktop keyring")
                                  : QStringLiteral("enciphered under a key file in %1").arg(userConfigFolder());
        out << "Remembered for the pair '" << pair.name << "' " << where << ": " << done.join("; ") << ".\n";
    } else if (!done.isEmpty()) {
        out << "Nothing to remember for the pair '" << pair.name << "': " << done.join("; ") << ".\n";
    }
    // Saved last, after the passwords: an error here is reported as a failure, but the secrets are
    // already stored.
    if (!learnedLogins[0].isEmpty() || !learnedLogins[1].isEmpty()) {
        try {
            keepLogins(pair.name, learnedLogins);
            out << "The logins that opened them are kept with the pair.\n";
        } catch (...) {
            return failed(currentErrorText(), false);
        }
    }
    return allOpened ? exitOk : exitFailed;
}

int addPair(const CliArguments& parsed) {
    const QStringList& positional = parsed.positional;
    // The step word counts too: add, NAME, DB1 and DB2 make four, hence the name at 1 and the
    // databases at 2 and 3.
    if (positional.size() != 4)
        return usageError(kPair, "pair add needs a name and two databases: pair add NAME DB1 DB2");
    TNamedPair pair;
    pair.name = positional[1];
    if (!IsPairName(pair.name))
        return usageError(kPair, PairNameProblem(pair.name));
    for (const TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
        const int i = sideIndex(side);
        const QString given = positional[2 + i];
        if (given.trimmed().isEmpty() || given.startsWith(QLatin1Char('@')))
            return usageError(kPair, QStringLiteral("'%1' is no database").arg(given));
        pair.databases[i] = pairDatabase(given);
        const QString option = QStringLiteral("--login%1").arg(i + 1);
        pair.logins[i] = parsed.value(option).trimmed().toUpper();
        // Tested when the option was given, so a server database may be added without a login;
        // rememberSecrets can fill it in later.
        if (parsed.has(option) && (pair.logins[i].isEmpty() || pair.databases[i].isLocal()))
            return usageError(kPair, QStringLiteral("%1 names the login of a database on a server").arg(option));
    }
    QString error;
    if (!ReadRunChoices(parsed, pair, error))
        return usageError(kPair, error);
    try {
        prepareRuntime();
        // Everything a run of the pair takes is written down: a scheduled run must not change when
        // the window's options do.
        const TSyncOptions options = pair.over(SyncOptionsFromSettings(Settings()));
        // The merged options are copied back so that the pair holds a value for each. With --kinds
        // given but neither --delete nor --no-delete, the kinds are the given ones and allowDelete
        // is the window's setting of this moment.
        pair.kinds = options.SyncItems;
        pair.allowDelete = options.AllowDelete;
        pair.includePrivate = options.IncludePrivate;
        pair.direction = pair.direction.value_or(dirBoth);
        TPairsFile pairs;
        pairs.load();
        // Checked after a fresh load and before put(), so adding does not replace the databases
        // and options of a pair already there.
        if (pairs.contains(pair.name))
            return failed(QStringLiteral("there is a pair '%1' in %2 already (remove it first: 'kivosync-cli pair "
                                         "remove %1')")
                              .arg(pair.name, pairs.path()),
                          false);
        pairs.put(pair);
        pairs.save();
        QTextStream(stdout) << "Pair '" << pair.name << "' added to " << pairs.path() << ": "
                            << pair.database(TSyncSide::DB1).text() << " <-> " << pair.database(TSyncSide::DB2).text()
                            << " (" << runWords(pair, options) << ").\n"
                            << "Run it with 'kivosync-cli sync @" << pair.name << "'; every day with 'systemctl --user "
                            << "enable --now kivosync-sync@" << pair.name << ".timer'.\n";
    } catch (...) {
        return failed(currentErrorText(), false);
    }
    // The pair is in the file by now, so a database that does not open leaves it added, though the
    // exit status is that of a failure; "pair remember" can then be run for it.
    return parsed.has(QStringLiteral("--remember")) ? rememberSecrets(pair) : exitOk;
}

int removePair(const QString& name) {
    try {
        prepareRuntime();
        TPairsFile pairs;
        pairs.load();
        pairs.remove(name);
        pairs.save();
        // The pair is gone from pairs.ini before the secrets are opened. An error from here on is
        // reported as a failure with the pair already removed and the line of success not printed.
        TPairSecrets secrets;
        secrets.load();
        // Asked before forget(), since the answer decides the wording of the line printed after
        // it.
        const bool remembered = secrets.remembers(name);
        secrets.forget(name);
        secrets.save();
        QTextStream(stdout) << "Pair '" << name << "' removed" << (remembered ? ", and its remembered passwords" : "")
                            << ". If its timer runs: systemctl --user disable --now kivosync-sync@" << name
                            << ".timer\n";
    } catch (...) {
        return failed(currentErrorText(), false);
    }
    return exitOk;
}

int rememberPair(const QString& name) {
    TNamedPair pair;
    try {
        prepareRuntime();
        TPairsFile pairs;
        pairs.load();
        pair = pairs.pair(name);
    } catch (...) {
        return failed(currentErrorText(), false);
    }
    return rememberSecrets(pair);
}

}  // namespace

const std::vector<CliOption>& PairCommandOptions() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. The options of a run come first, then three of add's own; runPair refuses
    // options for remove and remember.
    static const std::vector<CliOption> options = [] {
        std::vector<CliOption> all = RunChoiceOptions();
        all.insert(all.end(), {{"--login1", nullptr, TCliValue::Login, "the server login of DB1"},
                               {"--login2", nullptr, TCliValue::Login, "the server login of DB2"},
                               {"--remember", nullptr, TCliValue::None, "then remember its passwords"}});
        return all;
    }();
    return options;
}

QString PairsUsageText() {
    return QStringLiteral(
        "Usage: kivosync-cli pairs [--json]\n"
        "  The named pairs of $XDG_CONFIG_HOME/kivosync/pairs.ini (default ~/.config/kivosync/), one\n"
        "  line each: name, databases and how its runs go (the window's settings where the pair says\n"
        "  nothing), and whether passwords are remembered for it. A pair the file describes wrongly\n"
        "  is said on standard error, with the line. --json prints one JSON object.\n");
}

QString PairUsageText() {
    return QStringLiteral(
        "Usage: kivosync-cli pair add NAME DB1 DB2 [OPTIONS]\n"
        "       kivosync-cli pair remove NAME\n"
        "       kivosync-cli pair remember NAME\n"
        "  add       names the pair of DB1 and DB2 NAME in $XDG_CONFIG_HOME/kivosync/pairs.ini (default\n"
        "            ~/.config/kivosync/), with the options of its runs: those given, else the window's\n"
        "            settings as they are now. 'kivosync-cli sync @NAME' runs it.\n"
        "  remove    removes the pair, and the passwords remembered for it\n"
        "  remember  opens both databases, asking on the terminal for what they need (the variables\n"
        "            KIVOSYNC_PASSWORD1 and so on answer first), and remembers the passwords that opened\n"
        "            them for runs without a terminal, such as a timer's: in the desktop keyring, or\n"
        "            where none answers enciphered under a key file of the same folder; never in\n"
        "            pairs.ini\n"
        "Options of add:\n"
        "  --to2, --to1, --both-ways   the direction of its runs (default both ways)\n"
        "  --kinds LIST                the kinds of its runs (the words of 'kivosync-cli sync --kinds')\n"
        "  --delete, --no-delete       carry deletions over, or not\n"
        "  --private, --no-private     include private items, or leave them out\n"
        "  --login1 LOGIN              the server login of DB1 (a database on a server)\n"
        "  --login2 LOGIN              the server login of DB2\n"
        "  --remember                  then remember its passwords, as 'pair remember' does\n"
        "A NAME is 1 to 64 letters, digits, '.', '-' and '_', starting with a letter or a digit.\n"
        "Every day: systemctl --user enable --now kivosync-sync@NAME.timer ('man kivosync-cli').\n"
        "Exit status: 0 done, 1 failed (a database that did not open: nothing of it remembered),\n"
        "  2 usage, 3 cancelled.\n");
}

int runPairs(const QStringList& args) {
    const bool jsonAsked = args.contains("--json");
    CliArguments parsed;
    if (const auto end = ReadCommandArguments("pairs", args, parsed))
        return *end;
    if (!parsed.positional.isEmpty())
        return usageError("pairs", "pairs takes no arguments", jsonAsked);
    const bool json = parsed.has("--json");
    QJsonArray list;
    QStringList lines;
    QString path;
    try {
        prepareRuntime();
        const TSyncOptions settings = SyncOptionsFromSettings(Settings());
        TPairsFile pairs;
        pairs.load();
        path = pairs.path();
        TPairSecrets secrets;
        secrets.load();
        for (const QString& name : pairs.names()) {
            // The inner try is for one pair: an EPairsError is reported and the loop goes on, so
            // one wrongly described pair does not hide the others. Another kind of exception
            // leaves the loop and fails the command.
            try {
                const TNamedPair pair = pairs.pair(name);
                const TSyncOptions options = pair.over(settings);
                const bool remembered = secrets.remembers(pair.name);
                list.append(pairJson(pair, options, remembered));
                lines << QStringLiteral("%1  %2 <-> %3  %4%5")
                             .arg(pair.name, pair.database(TSyncSide::DB1).text(), pair.database(TSyncSide::DB2).text(),
                                  runWords(pair, options),
                                  remembered ? QStringLiteral("; passwords remembered") : QString());
            } catch (const EPairsError& error) {
                // In JSON the bad pair keeps its place with a name and an error instead of the
                // usual keys. Standard error gets the same message with or without --json, and the
                // exit status stays exitOk.
                list.append(QJsonObject{{"name", name}, {"error", error.message()}});
                QTextStream(stderr) << "kivosync-cli pairs: " << error.message() << "\n";
            }
        }
    } catch (...) {
        return failed(currentErrorText(), json);
    }
    if (json) {
        printJson(QJsonObject{{"outcome", "finished"}, {"file", path}, {"pairs", list}});
        return exitOk;
    }
    QTextStream out(stdout);
    // `list` is tested, not `lines`: a file whose pairs are all unreadable has entries in `list`,
    // so it is not said to name none.
    if (list.isEmpty())
        out << "No pairs are named in " << path << " ('kivosync-cli pair add NAME DB1 DB2' names one).\n";
    for (const QString& line : lines)
        out << line << "\n";
    return exitOk;
}

int runPair(const QStringList& args) {
    CliArguments parsed;
    if (const auto end = ReadCommandArguments(kPair, args, parsed))
        return *end;
    const QString step = parsed.positional.value(0);
    if (!CliValueWords(TCliValue::PairStep).contains(step))
        return usageError(kPair, step.isEmpty() ? QStringLiteral("say what to do: add, remove or remember")
                                                : QStringLiteral("'%1' is none of add, remove, remember").arg(step));
    if (step == QLatin1String("add"))
        return addPair(parsed);
    if (!parsed.options.empty())
        return usageError(kPair, QStringLiteral("pair %1 takes no options (%2)").arg(step, parsed.options[0].first));
    if (parsed.positional.size() != 2)
        return usageError(kPair, QStringLiteral("pair %1 needs one name: pair %1 NAME").arg(step));
    const QString name = parsed.positional[1];
    if (!IsPairName(name))
        return usageError(kPair, PairNameProblem(name));
    // What is not remove is taken for remember, which holds because the step was checked against
    // CliValueWords above. A new step word needs its own branch here, or it would run as remember.
    return step == QLatin1String("remove") ? removePair(name) : rememberPair(name);
}

}  // namespace kivo::cli
