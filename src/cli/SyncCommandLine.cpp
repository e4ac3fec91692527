/*
 * Turns the arguments of the sync command into a SyncCommandLine. The words are parsed against the
 * option table, the run choices among them are laid over the caller's defaults, and last the
 * positional arguments are taken as two databases or one @NAME. The shorter overloads of the
 * parser only supply defaults and end in the longest one. Errors travel back as false with one
 * line in `error`, and the output arguments are then not to be used. The option lists are built
 * once and handed out by reference, while the help text is put together at each call.
 */
#include "cli/SyncCommandLine.h"

#include "sync/PairName.h"
#include "sync/SyncKindWords.h"
#include "sync/SyncKinds.h"

namespace kivo::cli {

namespace {

// The words of --kinds as a list: "contacts, notes, tasks, todos, mail, passwords".
QString kindWords() {
    return SyncKindWords().join(QStringLiteral(", "));
}

// The names of the kinds that always run, as a sentence part: "users, links, …, templates and PGP keys".
QString alwaysRunKinds() {
    QStringList names;
    for (const SyncKindRow& row : syncKinds()) {
        if (!row.always)
            continue;
        QString name = QString::fromLatin1(row.name);
        // "Thread parameters" reads "thread parameters" in a sentence; "PGP keys" stays.
        if (name.size() > 1 && name.at(1).isLower())
            name[0] = name.at(0).toLower();
        names << name;
    }
    // takeLast() shortens `names`, so the next line sees only what goes before "and". Three names
    // a, b, c become "a, b and c", a single one stands alone, and no names give an empty string.
    const QString last = names.isEmpty() ? QString() : names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

// On an unknown word the message names that word and lists the valid ones, so the user need not
// open the help. `kinds` counts only when the result is true.
bool ParseSyncKinds(const QString& list, TItemTypes& kinds, QString& error) {
    QString unknown;
    if (ParseSyncKindWords(list, kinds, unknown))
        return true;
    error = QStringLiteral("unknown kind '%1' (use %2)").arg(unknown, kindWords());
    return false;
}

// A nullptr means that the option has no short form, and --kinds is the one entry here that takes
// a value. A new entry also needs a branch in ReadRunChoices; without it the option would be
// accepted and have no effect.
const std::vector<CliOption>& RunChoiceOptions() {
    static const std::vector<CliOption> options = {
        {"--to2", nullptr, TCliValue::None, "one way, from DB1 to DB2"},
        {"--to1", nullptr, TCliValue::None, "one way, from DB2 to DB1"},
        {"--both-ways", nullptr, TCliValue::None, "both ways (over a pair's direction)"},
        {"--kinds", nullptr, TCliValue::Kinds, "the kinds of items to synchronise"},
        {"--delete", nullptr, TCliValue::None, "carry deletions over"},
        {"--no-delete", nullptr, TCliValue::None, "do not carry deletions over"},
        {"--private", nullptr, TCliValue::None, "include private items"},
        {"--no-private", nullptr, TCliValue::None, "leave private items out"}};
    return options;
}

// An option added here also needs its line in ParseSyncCommandLine and in SyncUsageText, as
// neither is derived from this table.
const std::vector<CliOption>& SyncCommandOptions() {
    static const std::vector<CliOption> options = [] {
        // Works on a copy, so the list that "pair add" shares does not gain the options that
        // belong to sync alone. The lambda runs once, at the first call.
        std::vector<CliOption> all = RunChoiceOptions();
        all.insert(all.end(), {{"--force-delete", nullptr, TCliValue::None, "allow deleting every item of one side"},
                               {"--dry-run", "-n", TCliValue::None, "a preview: nothing is written"},
                               {"--verbose", "-v", TCliValue::None, "every item as it is written"},
                               {"--quiet", "-q", TCliValue::None, "nothing but errors"},
                               {"--yes", nullptr, TCliValue::None, "answer every question yes"},
                               {"--upgrade", nullptr, TCliValue::None, "upgrade a database of an older version first"},
                               {"--json", nullptr, TCliValue::None, "print one JSON object"}});
        return all;
    }();
    return options;
}

bool ReadRunChoices(const CliArguments& parsed, TRunChoices& choices, QString& error) {
    // Starts from nothing chosen, so that an option not given stays unset and the caller's default
    // shows through. What an earlier call left in `choices` is dropped.
    choices = TRunChoices();
    QStringList directions;
    // In the order given: of two contrary options the later wins.
    for (const auto& [name, value] : parsed.options) {
        if (name == QLatin1String("--to2") || name == QLatin1String("--to1") || name == QLatin1String("--both-ways")) {
            // Each direction is noted once: "--to2 --to2" is accepted, while "--to2 --to1" leaves
            // two entries and is refused after the loop. --both-ways counts as a direction too, so
            // it cannot be joined with --to1 or --to2.
            if (!directions.contains(name))
                directions << name;
            choices.direction = name == QLatin1String("--to2")   ? dirTo2
                                : name == QLatin1String("--to1") ? dirTo1
                                                                 : dirBoth;
        } else if (name == QLatin1String("--no-delete") || name == QLatin1String("--delete")) {
            // Either word sets the value outright: "--no-delete --delete" ends as true, the
            // reverse order as false.
            choices.allowDelete = name == QLatin1String("--delete");
        } else if (name == QLatin1String("--no-private") || name == QLatin1String("--private")) {
            choices.includePrivate = name == QLatin1String("--private");
        } else if (name == QLatin1String("--kinds")) {
            // A fresh set for each --kinds, so a repeated option replaces and does not add:
            // "--kinds notes --kinds tasks" leaves only tasks. An unknown word in the earlier list
            // still fails the parse.
            TItemTypes kinds;
            if (!ParseSyncKinds(value, kinds, error))
                return false;
            choices.kinds = kinds;
        }
    }
    // Checked after the loop, so an unknown kind is reported before contrary directions.
    // `choices.direction` already holds the last one given by then, which is why `choices` must
    // not be used after false.
    if (directions.size() > 1) {
        error = QStringLiteral("%1 exclude each other (give neither --to1 nor --to2 for both ways)")
                    .arg(directions.join(QStringLiteral(" and ")));
        return false;
    }
    return true;
}

// runSync uses this form for its first pass, to find help, usage errors and the name of a pair
// before any settings are read. The options it yields are replaced by the second pass.
bool ParseSyncCommandLine(const QStringList& args, SyncCommandLine& line, QString& error) {
    return ParseSyncCommandLine(args, TSyncOptions(), dirBoth, line, error);
}

bool ParseSyncCommandLine(const QStringList& args, const TSyncOptions& defaults, SyncCommandLine& line,
                          QString& error) {
    return ParseSyncCommandLine(args, defaults, dirBoth, line, error);
}

// Resets `line` first, so nothing that the caller put there survives, the databases of a pair
// included. A false result can leave it partly filled.
bool ParseSyncCommandLine(const QStringList& args, const TSyncOptions& defaults, TSyncDirection defaultDirection,
                          SyncCommandLine& line, QString& error) {
    line = SyncCommandLine();
    CliArguments parsed;
    if (!ParseCliArguments(SyncCommandOptions(), args, parsed, error))
        return false;
    line.help = parsed.help;
    TRunChoices choices;
    if (!ReadRunChoices(parsed, choices, error))
        return false;
    // Only choices that were given replace the defaults, so a pair's or the settings' kinds,
    // deletions and private items hold where the command line is silent.
    line.options = choices.over(defaults);
    // Set after the defaults were laid in and always overwritten: settings or a pair cannot switch
    // it on, only the option on this very command line can.
    line.options.ForceDelete = parsed.has(QStringLiteral("--force-delete"));
    // An absent choice differs from dirBoth. With a default of dirTo2, no direction option keeps
    // dirTo2, while --both-ways is a choice of its own and gives dirBoth.
    line.direction = choices.direction.value_or(defaultDirection);
    line.json = parsed.has(QStringLiteral("--json"));
    // Asked for by the long name alone, though -n exists too. This relies on ParseCliArguments
    // recording a short form under its long name, as it does for --verbose and --quiet.
    line.dryRun = parsed.has(QStringLiteral("--dry-run"));
    line.verbose = parsed.has(QStringLiteral("--verbose"));
    line.quiet = parsed.has(QStringLiteral("--quiet"));
    line.yes = parsed.has(QStringLiteral("--yes"));
    line.upgrade = parsed.has(QStringLiteral("--upgrade"));
    // Help needs no databases, so it returns before the positional arguments are counted. The run
    // choices were already read above, so an error in them goes before the help.
    if (line.help)
        return true;
    if (line.verbose && line.quiet) {
        error = QStringLiteral("--verbose and --quiet exclude each other");
        return false;
    }
    const QStringList& positional = parsed.positional;
    // Only a single argument can be a pair. "@laptop" gives the name "laptop"; a lone "@" gives an
    // empty name, which is left to IsPairName to judge. `db1` and `db2` stay empty for the caller
    // to fill from the pair.
    if (positional.size() == 1 && positional[0].startsWith(QLatin1Char('@'))) {
        line.pair = positional[0].mid(1);
        if (!IsPairName(line.pair)) {
            error = PairNameProblem(line.pair);
            return false;
        }
        return true;
    }
    // None or one argument gives the first message, three or more the second. A single @NAME has
    // already returned above.
    if (positional.size() != 2) {
        error = positional.size() < 2 ? QStringLiteral("two databases are needed, or one named pair (@NAME)")
                                      : QStringLiteral("only two databases can be given");
        return false;
    }
    // Catches "@laptop other.kivo", where the pair would compete with a second database. Only the
    // first character counts, so a file whose name begins with @ can still be given as
    // "./@file.kivo".
    if (positional[0].startsWith(QLatin1Char('@')) || positional[1].startsWith(QLatin1Char('@'))) {
        error = QStringLiteral("a named pair (@NAME) names both databases: give it alone (a file named so: ./@…)");
        return false;
    }
    // Trimming serves the test alone: an argument of blanks is refused, but a name with blanks
    // around it is stored below just as it was typed.
    if (positional[0].trimmed().isEmpty() || positional[1].trimmed().isEmpty()) {
        error = QStringLiteral("a database name is empty");
        return false;
    }
    line.db1 = positional[0];
    line.db2 = positional[1];
    return true;
}

// The option lines and the exit statuses are written by hand and have to follow SyncCommandOptions
// and the returns of runSync. Only the two kind lists are filled in from the tables. Both go into
// one arg() call, which replaces %1 and %2 in a single pass, so inserted text is not searched for
// markers. A further percent sign followed by a digit in the text would be read as a marker.
QString SyncUsageText() {
    return QStringLiteral(
               "Usage: kivosync-cli sync DB1 DB2 [OPTIONS]\n"
               "       kivosync-cli sync @PAIR [OPTIONS]\n"
               "  Synchronises two databases (local .kivo files or host:/path on a Firebird server), or\n"
               "  the two of a named pair with its options ('kivosync-cli pairs'; options given here win).\n"
               "Options:\n"
               "  --to2            one way, from DB1 to DB2 (\">>\")\n"
               "  --to1            one way, from DB2 to DB1 (\"<<\")\n"
               "  --both-ways      both ways, the default (over a pair's one-way direction)\n"
               "  --kinds LIST     comma-separated: %1;\n"
               "                   %2 always run\n"
               "  --no-delete      do not carry deletions over, and do not delete in one-way runs\n"
               "  --delete         carry deletions over\n"
               "  --no-private     leave private items out\n"
               "  --private        include private items\n"
               "  --force-delete   allow a kind to delete every item of one side that it may\n"
               "                   delete, without asking\n"
               "  --dry-run, -n    a preview: work out the whole run as it would happen and show what\n"
               "                   it would copy, update and delete, item by item; nothing is written\n"
               "                   to either database and no log is kept\n"
               "  --verbose, -v    print every item as it is written, one line each (kind, action,\n"
               "                   database, title and why; never a value of the item); with --json\n"
               "                   on standard error\n"
               "  --quiet, -q      print nothing but errors (no progress line, no summary)\n"
               "  --yes            answer yes to the questions of the run without asking (that a kind\n"
               "                   may delete every item of one side, as --force-delete); passwords and\n"
               "                   requests to try again are asked on a terminal as ever, and without\n"
               "                   one the run stops there\n"
               "  --upgrade        upgrade a database of an older schema version first (as info\n"
               "                   --upgrade does; without it such a database is refused, unchanged)\n"
               "  --json           print the summary as one JSON object on standard output (also when\n"
               "                   the run fails or is cancelled); with --dry-run it lists the items\n"
               "Without --kinds, --[no-]delete and --[no-]private a run takes the options of the named\n"
               "pair, else those of the window's settings (~/.config/Kivo Synchronizer/Kivo\n"
               "Synchronizer.ini), as do date formats and work days; the built-in defaults are every\n"
               "kind, deletions carried over and private items included.\n"
               "Credentials (per side, from the environment, else what 'kivosync-cli pair remember'\n"
               "stored for a named pair; a missing one is asked for on a terminal):\n"
               "  KIVOSYNC_LOGIN1, KIVOSYNC_PASSWORD1, KIVOSYNC_DATA_PASSWORD1 for DB1\n"
               "  KIVOSYNC_LOGIN2, KIVOSYNC_PASSWORD2, KIVOSYNC_DATA_PASSWORD2 for DB2\n"
               "Without a terminal nothing is asked and nothing waits: a question of the run is answered\n"
               "no unless --yes (a kind that would delete every item of one side is refused, exit 4), a\n"
               "missing password fails the run (exit 1).\n"
               "One run at a time works on a named pair or a database: a second one fails at once.\n"
               "Every run that is not a preview is logged, with the stored values of what it changed, in\n"
               "$XDG_STATE_HOME/kivosync/runs/ (default ~/.local/state/kivosync/runs/): see\n"
               "'kivosync-cli log' and 'kivosync-cli restore-item'.\n"
               "Exit status: 0 finished, 1 failed, 2 usage, 3 cancelled (Ctrl+C or SIGTERM cancel),\n"
               "  4 finished but a kind was refused (it would have deleted every item of one side;\n"
               "  nothing of that kind was written; see --force-delete)\n")
        .arg(kindWords(), alwaysRunKinds());
}

}  // namespace kivo::cli
