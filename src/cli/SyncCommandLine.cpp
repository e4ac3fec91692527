#include "cli/SyncCommandLine.h"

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
    const QString last = names.isEmpty() ? QString() : names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

bool ParseSyncKinds(const QString& list, TItemTypes& kinds, QString& error) {
    TItemTypes result;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString word = part.trimmed().toLower();
        if (word.isEmpty())
            continue;
        bool known = false;
        for (const SyncKindRow* row : syncKindOptions()) {
            if (word == QLatin1String(row->option.word)) {
                result.Include(syncKindOptionBit(*row));
                known = true;
            }
        }
        if (!known) {
            error = QStringLiteral("unknown kind '%1' (use %2)").arg(word, kindWords());
            return false;
        }
    }
    kinds = result;
    return true;
}

const std::vector<CliOption>& SyncCommandOptions() {
    static const std::vector<CliOption> options = {
        {"--to2", nullptr, TCliValue::None, "one way, from DB1 to DB2"},
        {"--to1", nullptr, TCliValue::None, "one way, from DB2 to DB1"},
        {"--kinds", nullptr, TCliValue::Kinds, "the kinds of items to synchronise"},
        {"--delete", nullptr, TCliValue::None, "carry deletions over"},
        {"--no-delete", nullptr, TCliValue::None, "do not carry deletions over"},
        {"--private", nullptr, TCliValue::None, "include private items"},
        {"--no-private", nullptr, TCliValue::None, "leave private items out"},
        {"--force-delete", nullptr, TCliValue::None, "allow deleting every item of one side"},
        {"--dry-run", "-n", TCliValue::None, "a preview: nothing is written"},
        {"--verbose", "-v", TCliValue::None, "every item as it is written"},
        {"--quiet", "-q", TCliValue::None, "nothing but errors"},
        {"--yes", nullptr, TCliValue::None, "answer every question yes"},
        {"--upgrade", nullptr, TCliValue::None, "upgrade a database of an older version first"},
        {"--json", nullptr, TCliValue::None, "print one JSON object"}};
    return options;
}

QStringList SyncKindWords() {
    QStringList words;
    for (const SyncKindRow* row : syncKindOptions())
        words << QLatin1String(row->option.word);
    return words;
}

bool ParseSyncCommandLine(const QStringList& args, SyncCommandLine& line, QString& error) {
    return ParseSyncCommandLine(args, TSyncOptions(), line, error);
}

bool ParseSyncCommandLine(const QStringList& args, const TSyncOptions& defaults, SyncCommandLine& line,
                          QString& error) {
    line = SyncCommandLine();
    line.options = defaults;
    line.options.ForceDelete = false;
    CliArguments parsed;
    if (!ParseCliArguments(SyncCommandOptions(), args, parsed, error))
        return false;
    line.help = parsed.help;
    const QStringList& positional = parsed.positional;
    bool to1 = false;
    bool to2 = false;
    // In the order given: of two contrary options the later wins.
    for (const auto& [name, value] : parsed.options) {
        if (name == QLatin1String("--to2"))
            to2 = true;
        else if (name == QLatin1String("--to1"))
            to1 = true;
        else if (name == QLatin1String("--no-delete"))
            line.options.AllowDelete = false;
        else if (name == QLatin1String("--delete"))
            line.options.AllowDelete = true;
        else if (name == QLatin1String("--no-private"))
            line.options.IncludePrivate = false;
        else if (name == QLatin1String("--private"))
            line.options.IncludePrivate = true;
        else if (name == QLatin1String("--force-delete"))
            line.options.ForceDelete = true;
        else if (name == QLatin1String("--json"))
            line.json = true;
        else if (name == QLatin1String("--dry-run"))
            line.dryRun = true;
        else if (name == QLatin1String("--verbose"))
            line.verbose = true;
        else if (name == QLatin1String("--quiet"))
            line.quiet = true;
        else if (name == QLatin1String("--yes"))
            line.yes = true;
        else if (name == QLatin1String("--upgrade"))
            line.upgrade = true;
        else if (name == QLatin1String("--kinds") && !ParseSyncKinds(value, line.options.SyncItems, error))
            return false;
    }
    if (line.help)
        return true;
    if (to1 && to2) {
        error = QStringLiteral("--to1 and --to2 exclude each other (give neither for both ways)");
        return false;
    }
    if (line.verbose && line.quiet) {
        error = QStringLiteral("--verbose and --quiet exclude each other");
        return false;
    }
    line.direction = to2 ? dirTo2 : to1 ? dirTo1 : dirBoth;
    if (positional.size() != 2) {
        error = positional.size() < 2 ? QStringLiteral("two databases are needed")
                                      : QStringLiteral("only two databases can be given");
        return false;
    }
    if (positional[0].trimmed().isEmpty() || positional[1].trimmed().isEmpty()) {
        error = QStringLiteral("a database name is empty");
        return false;
    }
    line.db1 = positional[0];
    line.db2 = positional[1];
    return true;
}

QString SyncUsageText() {
    return QStringLiteral(
               "Usage: kivosync-cli sync DB1 DB2 [OPTIONS]\n"
               "  Synchronises two databases (local .kivo files or host:/path on a Firebird server).\n"
               "Options:\n"
               "  --to2            one way, from DB1 to DB2 (\">>\")\n"
               "  --to1            one way, from DB2 to DB1 (\"<<\")\n"
               "                   neither: both ways\n"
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
               "Without --kinds, --[no-]delete and --[no-]private a run takes the options of the window's\n"
               "settings (~/.config/Kivo Synchronizer/Kivo Synchronizer.ini), as do date formats and work\n"
               "days; the built-in defaults are every kind, deletions carried over and private items\n"
               "included.\n"
               "Credentials (per side, from the environment; a missing server password is asked for\n"
               "on a terminal):\n"
               "  KIVOSYNC_LOGIN1, KIVOSYNC_PASSWORD1, KIVOSYNC_DATA_PASSWORD1 for DB1\n"
               "  KIVOSYNC_LOGIN2, KIVOSYNC_PASSWORD2, KIVOSYNC_DATA_PASSWORD2 for DB2\n"
               "Every run that is not a preview is logged, with the stored values of what it changed, in\n"
               "$XDG_STATE_HOME/kivosync/runs/ (default ~/.local/state/kivosync/runs/): see\n"
               "'kivosync-cli log' and 'kivosync-cli restore-item'.\n"
               "Exit status: 0 finished, 1 failed, 2 usage, 3 cancelled (Ctrl+C or SIGTERM cancel),\n"
               "  4 finished but a kind was refused (it would have deleted every item of one side;\n"
               "  nothing of that kind was written; see --force-delete)\n")
        .arg(kindWords(), alwaysRunKinds());
}

}  // namespace kivo::cli
