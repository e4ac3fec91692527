/*
 * Sorts a command's arguments into options and positionals in two passes: the first looks only for
 * a help request, the second matches each option against the command's table. A matched option is
 * stored under its long name whichever form was typed, so has() and value() must be asked by the
 * long name. Parsing stops at the first problem, which is handed back as text.
 */
#include "cli/CliArguments.h"

#include "shell/NearestWord.h"

namespace kivo::cli {

namespace {

// The result points into `options`, so it is valid only while that vector lives unchanged.
const CliOption* findOption(const std::vector<CliOption>& options, const QString& name) {
    for (const CliOption& option : options)
        if (name == QLatin1String(option.name) || (option.shortName && name == QLatin1String(option.shortName)))
            return &option;
    return nullptr;
}

// Whole numbers that fit 64 bits count: "-5" is a number and so positional, while "-1.5" is not
// and is looked up as an option.
bool isNumber(const QString& arg) {
    bool number = false;
    arg.toLongLong(&number);
    return number;
}

bool isHelp(const QString& arg) {
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

}  // namespace

namespace {

struct ValueWords {
    TCliValue value;
    const char* name;
    const char* noun;
};

constexpr ValueWords kValueWords[] = {
    {TCliValue::None, "none", "no value"},
    {TCliValue::Database, "database", "a database"},
    {TCliValue::Kinds, "kinds", "a list of kinds"},
    {TCliValue::Cipher, "cipher", "the name of a cipher"},
    {TCliValue::Run, "run", "a run"},
    {TCliValue::ItemId, "item", "an item ID"},
    {TCliValue::Command, "command", "a command"},
    {TCliValue::Shell, "shell", "a shell (bash or zsh)"},
    {TCliValue::Pair, "pair", "the name of a pair"},
    {TCliValue::PairStep, "pair-step", "add, remove or remember"},
    {TCliValue::Login, "login", "a login"},
};

const ValueWords& valueWords(TCliValue value) {
    for (const ValueWords& words : kValueWords)
        if (words.value == value)
            return words;
    // A TCliValue without a row in the table reads like None, whose row must therefore stay first.
    return kValueWords[0];
}

}  // namespace

QString CliValueName(TCliValue value) {
    return QLatin1String(valueWords(value).name);
}

QString CliValueNoun(TCliValue value) {
    return QLatin1String(valueWords(value).noun);
}

bool CliArguments::has(const QString& name) const {
    for (const auto& option : options)
        if (option.first == name)
            return true;
    return false;
}

// Runs through to the end so that a later option overrides an earlier one: "--kinds a --kinds b"
// gives "b". An empty result can also mean a switch or an empty value; has() tells whether the
// option was given.
QString CliArguments::value(const QString& name) const {
    QString found;
    for (const auto& option : options)
        if (option.first == name)
            found = option.second;
    return found;
}

QString UnknownOptionProblem(const QString& arg, const std::vector<CliOption>& options) {
    QStringList known = {QStringLiteral("--help")};
    for (const CliOption& option : options) {
        known << QLatin1String(option.name);
        if (option.shortName)
            known << QLatin1String(option.shortName);
    }
    QString problem = QStringLiteral("unknown option '%1'").arg(arg);
    // The part from "=" on is cut off, so that a long value does not spoil the likeness to a known
    // name.
    const QString nearest = NearestWord(arg.section(QLatin1Char('='), 0, 0), known);
    if (!nearest.isEmpty())
        problem += QStringLiteral(" (did you mean '%1'?)").arg(nearest);
    return problem;
}

bool ParseCliArguments(const std::vector<CliOption>& options, const QStringList& args, CliArguments& parsed,
                       QString& error) {
    parsed = CliArguments();
    // Done before any option is checked, so "--bogus --help" still asks for help instead of
    // failing.
    for (const QString& arg : args) {
        if (arg == QLatin1String("--"))
            break;
        if (isHelp(arg)) {
            parsed.help = true;
            return true;
        }
    }
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-") || isNumber(arg)) {
            parsed.positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const bool longForm = arg.startsWith(QLatin1String("--"));
        // Only the long form splits, and at the first "=": "--kinds=a=b" gives the value "a=b".
        const qsizetype equals = longForm ? arg.indexOf(QLatin1Char('=')) : -1;
        const QString name = equals < 0 ? arg : arg.left(equals);
        const CliOption* option = findOption(options, name);
        if (!option && !longForm && arg.size() > 2) {
            // Short switches run together: "-nv" is "-n -v".
            std::vector<const CliOption*> switches;
            // The run counts only if each letter is a switch. One unknown or value-taking letter
            // empties the list, so nothing is stored halfway and the whole argument is reported as
            // unknown.
            for (qsizetype c = 1; c < arg.size(); ++c) {
                const CliOption* one = findOption(options, QStringLiteral("-") + arg[c]);
                if (!one || one->value != TCliValue::None) {
                    switches.clear();
                    break;
                }
                switches.push_back(one);
            }
            for (const CliOption* one : switches)
                parsed.options.emplace_back(QLatin1String(one->name), QString());
            if (!switches.empty())
                continue;
        }
        if (!option) {
            error = UnknownOptionProblem(arg, options);
            return false;
        }
        QString value;
        if (option->value == TCliValue::None) {
            if (equals >= 0) {
                error = QStringLiteral("%1 takes no value").arg(name);
                return false;
            }
        } else if (equals >= 0) {
            value = arg.mid(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is used up as the value even if it starts with a dash; the
            // increment keeps the loop from reading it again.
            value = args[++i];
        } else {
            error = QStringLiteral("%1 needs %2").arg(name, CliValueNoun(option->value));
            return false;
        }
        parsed.options.emplace_back(QLatin1String(option->name), value);
    }
    return true;
}

}  // namespace kivo::cli
