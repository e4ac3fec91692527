/*
 * Ties each command word to its synopsis, options, argument kinds, help text and run function in
 * one constant table. The lookup by name, the program's usage, the hint for a mistyped command and
 * the command words for completion are derived from that table, so a new entry shows up in them
 * without further edits. ReadCommandArguments is the gate a command passes first: it parses by the
 * table entry and either ends the command with an exit status or lets it go on. The help and
 * completion commands are implemented here and pass through the same gate.
 */
#include "cli/CliCommands.h"

#include "cli/CliArguments.h"
#include "cli/CliCommand.h"
#include "cli/ShellCompletion.h"
#include "cli/SyncCommandLine.h"
#include "db/CryptoAlgorithmNames.h"
#include "shell/NearestWord.h"

#include <QTextStream>

namespace kivo::cli {

namespace {

// Shared by the entries below that list their options in place; sync and pair bring complete
// option lists from their own functions.
const CliOption kJson{"--json", nullptr, TCliValue::None, "print one JSON object"};

QString HelpUsageText() {
    return QStringLiteral(
        "Usage: kivosync-cli help [COMMAND]\n"
        "  Without COMMAND: the commands of the program and its options; with COMMAND: that command's\n"
        "  help, the same as 'kivosync-cli COMMAND --help'.\n");
}

QString CompletionUsageText() {
    return QStringLiteral(
        "Usage: kivosync-cli completion bash|zsh\n"
        "  Prints the completion of commands, options, kind words and database files for the shell.\n"
        "  The package installs both where the shells find them; elsewhere, for example:\n"
        "    source <(kivosync-cli completion bash)\n");
}

}  // namespace

const std::vector<CliCommandSpec>& CliCommands() {
    // Built on the first call and constant afterwards, so pointers and references to its entries
    // stay valid until the program ends. FindCliCommand relies on this when it hands out the
    // address of an entry.
    static const std::vector<CliCommandSpec> commands = {
        {"create",
         "DB [--cipher NAME] [--json]",
         "make a new, empty database (local file or host:/path)",
         {{"--cipher", nullptr, TCliValue::Cipher, "encipher the contents with this cipher"}, kJson},
         {TCliValue::Database},
         &CreateUsageText,
         &runCreate},
        {"info",
         "DB [--upgrade] [--json]",
         "show the schema version, database ID, users and item counts",
         {{"--upgrade", nullptr, TCliValue::None, "upgrade a database of an older version first"}, kJson},
         {TCliValue::Database},
         &InfoUsageText,
         &runInfo},
        {"sync",
         "DB1 DB2 | @PAIR [OPTIONS]",
         "synchronise two databases or a named pair (-n: a preview)",
         SyncCommandOptions(),
         {TCliValue::Database, TCliValue::Database},
         &SyncUsageText,
         &runSync},
        {"log",
         "[RUN] [--json]",
         "the logged runs, or one run with what it changed",
         {kJson},
         {TCliValue::Run},
         &LogUsageText,
         &runLog},
        {"pairs", "[--json]", "the named pairs and how their runs go", {kJson}, {}, &PairsUsageText, &runPairs},
        {"pair",
         "add|remove|remember NAME [...]",
         "name a pair, remove one, or remember its passwords",
         PairCommandOptions(),
         {TCliValue::PairStep, TCliValue::Pair, TCliValue::Database, TCliValue::Database},
         &PairUsageText,
         &runPair},
        {"restore-item",
         "RUN ITEM-ID [OPTIONS]",
         "an item back as it was before a run wrote it",
         {{"--force", nullptr, TCliValue::None, "also when the item has changed since"},
          {"--db", nullptr, TCliValue::Database, "the database to write into"},
          kJson},
         {TCliValue::Run, TCliValue::ItemId},
         &RestoreItemUsageText,
         &runRestoreItem},
        {"help",
         "[COMMAND]",
         "the help of the program or of one command",
         {},
         {TCliValue::Command},
         &HelpUsageText,
         &runHelp},
        {"completion",
         "bash|zsh",
         "the shell completion of this program, for bash or zsh",
         {},
         {TCliValue::Shell},
         &CompletionUsageText,
         &runCompletion},
    };
    return commands;
}

// The comparison is exact and case-sensitive: "sync" is found, "Sync" gives null. Callers that
// pass a word typed by the user must test for null.
const CliCommandSpec* FindCliCommand(const QString& name) {
    for (const CliCommandSpec& command : CliCommands())
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

const std::vector<CliOption>& ProgramOptions() {
    static const std::vector<CliOption> options = {
        {"--help", "-h", TCliValue::None, "the usage of the program"},
        {"--version", nullptr, TCliValue::None, "the version and the database schema"},
    };
    return options;
}

QStringList CliValueWords(TCliValue value) {
    switch (value) {
        case TCliValue::Kinds:
            return SyncKindWords();
        case TCliValue::Cipher:
            return cryptoAlgorithmShortNames();
        // Read from the table rather than listed by hand, so completion, the short usage and the
        // mistyped-command hint cannot drift from the commands that exist.
        case TCliValue::Command: {
            QStringList names;
            for (const CliCommandSpec& command : CliCommands())
                names << QLatin1String(command.name);
            return names;
        }
        case TCliValue::Shell:
            return {QStringLiteral("bash"), QStringLiteral("zsh")};
        case TCliValue::PairStep:
            return {QStringLiteral("add"), QStringLiteral("remove"), QStringLiteral("remember")};
        default:
            return {};
    }
}

// `command` must be a name in the table, because the entry is used without a null test; the
// commands pass their own literal name. A caller has to return the status at once when there is
// one, since `parsed` is only meant for use when the result is empty.
std::optional<int> ReadCommandArguments(const QString& command, const QStringList& args, CliArguments& parsed) {
    const CliCommandSpec* spec = FindCliCommand(command);
    QString error;
    // After a parse error `parsed` may be incomplete, so the wish for JSON is looked up in the raw
    // arguments instead.
    if (!ParseCliArguments(spec->options, args, parsed, error))
        return usageError(command, error, args.contains(QStringLiteral("--json")));
    if (parsed.help) {
        QTextStream(stdout) << spec->usage();
        return exitOk;
    }
    return std::nullopt;
}

QString ProgramUsageText() {
    QString text = QStringLiteral("Usage: kivosync-cli COMMAND [OPTIONS]\nCommands:\n");
    for (const CliCommandSpec& command : CliCommands()) {
        const QString call = QLatin1String(command.name) + QLatin1Char(' ') + QLatin1String(command.synopsis);
        // The negative width pads the call with spaces on the right to 36 characters. "sync DB1
        // DB2 | @PAIR [OPTIONS]" has 30, so 6 spaces follow and the summaries line up. A longer
        // call is not cut; it would push its own summary to the right.
        text += QStringLiteral("  %1 %2\n").arg(call, -36).arg(QLatin1String(command.summary));
    }
    text += QStringLiteral(
        "Each command explains itself: 'kivosync-cli help sync' or 'kivosync-cli sync --help'.\n"
        "  --help, -h        this text\n"
        "  --version         the program's version and the database schema it works with\n"
        "Exit status: 0 finished, 1 failed, 2 usage error (also a bare 'kivosync-cli'),\n"
        "  3 cancelled (Ctrl+C or SIGTERM), 4 sync finished but a kind was refused\n"
        "  (see 'kivosync-cli help sync').\n");
    return text;
}

QString ShortUsageText() {
    const QStringList names = CliValueWords(TCliValue::Command);
    return QStringLiteral(
               "Usage: kivosync-cli COMMAND [OPTIONS]\n"
               "Commands: %1\n"
               "'kivosync-cli help' explains them, 'kivosync-cli help COMMAND' one of them.\n")
        .arg(names.join(QStringLiteral(", ")));
}

int runHelp(const QStringList& args) {
    CliArguments parsed;
    // "help" has its own table entry, so "help --help" ends here with the help of help and never
    // reaches the lookup below.
    if (const auto end = ReadCommandArguments(QStringLiteral("help"), args, parsed))
        return *end;
    if (parsed.positional.size() > 1)
        return usageError("help", QStringLiteral("help explains one command at a time"));
    if (parsed.positional.isEmpty()) {
        QTextStream(stdout) << ProgramUsageText();
        return exitOk;
    }
    const CliCommandSpec* command = FindCliCommand(parsed.positional.first());
    if (!command)
        return usageError("help", UnknownCommandProblem(parsed.positional.first()));
    QTextStream(stdout) << command->usage();
    return exitOk;
}

int runCompletion(const QStringList& args) {
    CliArguments parsed;
    if (const auto end = ReadCommandArguments(QStringLiteral("completion"), args, parsed))
        return *end;
    // value(0) gives an empty string when no argument was given. That is not a shell word, so a
    // missing, an unknown and a surplus argument all end in the same usage error.
    const QString shell = parsed.positional.value(0);
    if (parsed.positional.size() != 1 || !CliValueWords(TCliValue::Shell).contains(shell))
        return usageError("completion", QStringLiteral("name one shell: bash or zsh"));
    // The check above leaves only bash and zsh. A third word in CliValueWords would pass that
    // check and get the zsh script unless a branch is added here.
    QTextStream(stdout) << (shell == QLatin1String("bash") ? BashCompletionScript() : ZshCompletionScript());
    return exitOk;
}

QString UnknownCommandProblem(const QString& word) {
    QString problem = QStringLiteral("unknown command '%1'").arg(word);
    // An empty result means that no command is close enough to suggest, and the message then ends
    // after the quoted word.
    const QString nearest = NearestWord(word, CliValueWords(TCliValue::Command));
    if (!nearest.isEmpty())
        problem += QStringLiteral(" (did you mean '%1'?)").arg(nearest);
    return problem;
}

}  // namespace kivo::cli
