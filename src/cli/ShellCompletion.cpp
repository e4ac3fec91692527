/*
 * Builds the bash and zsh completion scripts as text from the program's own table, so a command or
 * option added there is offered without a change here. The bash script puts fixed helper and main
 * functions around generated lookup functions, which the main function asks what an option takes
 * or what stands at a position. The zsh script writes the same facts out as _arguments specs and
 * leaves the parsing of the line to zsh. In bash, the names from CliValueName tie the parts
 * together: the lookups echo them and _kivosync_cli_value matches them, so both ends must agree.
 */
#include "cli/ShellCompletion.h"

#include "cli/CliCommands.h"

#include <QStringList>

namespace kivo::cli {

namespace {

QStringList optionWords(const CliCommandSpec& command) {
    QStringList words;
    for (const CliOption& option : command.options) {
        words << QLatin1String(option.name);
        if (option.shortName)
            words << QLatin1String(option.shortName);
    }
    return words << QStringLiteral("--help") << QStringLiteral("-h");
}

QString words(TCliValue value) {
    return CliValueWords(value).join(QLatin1Char(' '));
}

// A text inside single quotes of a shell script.
QString singleQuoted(const QString& text) {
    // Nothing can be escaped inside single quotes, so each quote closes the text, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
}

// zsh's _arguments description: no brackets of its own.
QString zshDescription(const char* text) {
    // _arguments ends a description at the closing bracket, so "a [b]" is written as "a (b)".
    return QString::fromUtf8(text)
        .replace(QLatin1Char('['), QLatin1Char('('))
        .replace(QLatin1Char(']'), QLatin1Char(')'));
}

// What zsh offers for a value.
QString zshAction(TCliValue value) {
    // The result is the action part of an _arguments spec: a function to call, a list in
    // parentheses, or a single space, which tells zsh that a value is expected but that there is
    // nothing to offer for it.
    switch (value) {
        case TCliValue::Database:
            return QStringLiteral("_kivosync_cli_databases");
        case TCliValue::Pair:
            return QStringLiteral("_kivosync_cli_pairs");
        case TCliValue::Kinds:
            return QStringLiteral("_sequence compadd - ") + words(value);
        case TCliValue::Cipher:
        case TCliValue::Command:
        case TCliValue::Shell:
        case TCliValue::PairStep:
            return QStringLiteral("(") + words(value) + QStringLiteral(")");
        case TCliValue::Run:
            return QStringLiteral("_kivosync_cli_runs");
        case TCliValue::ItemId:
        case TCliValue::Login:
        case TCliValue::None:
            break;
    }
    return QStringLiteral(" ");
}

// The functions that need no table; each fills COMPREPLY for the word in $1. An XDG variable
// counts when it starts with "/", else the folder under $HOME is used. The pairs function also
// reads a last line without a newline, and takes "[ home ]" as home. For "@ho" the databases
// function passes on "ho" and the prefix "@", so "@home" is offered. The list function keeps what
// stands before the last comma: "a,b,c" gives the prefix "a,b," and completes "c". The raw string
// needs its own delimiter because the script contains )" itself.
const char kBashHelpers[] =
    R"bash(# Completion of kivosync-cli for bash. Written by 'kivosync-cli completion bash' from the
# program's own table of commands and options.

# Local databases: .kivo files, and folders to look into; "@" and a named pair.
_kivosync_cli_databases() {
    if [[ $1 == @* ]]; then
        _kivosync_cli_pairs "${1#@}" @
        return
    fi
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$1") $(compgen -f -X '!*.kivo' -- "$1"))
}

# The named pairs: the sections of pairs.ini, each after the prefix $2.
_kivosync_cli_pairs() {
    local file="$HOME/.config/kivosync/pairs.ini" line
    local -a pairs=()
    [[ ${XDG_CONFIG_HOME:-} == /* ]] && file="$XDG_CONFIG_HOME/kivosync/pairs.ini"
    if [[ -r $file ]]; then
        while IFS= read -r line || [[ -n $line ]]; do
            [[ $line =~ ^[[:space:]]*\[[[:space:]]*([A-Za-z0-9._-]+)[[:space:]]*\] ]] && pairs+=("${BASH_REMATCH[1]}")
        done <"$file"
    fi
    COMPREPLY=($(compgen -P "${2:-}" -W "${pairs[*]}" -- "$1"))
}

# The runs whose logs are kept, where the program keeps them.
_kivosync_cli_runs() {
    local folder="$HOME/.local/state/kivosync/runs" file
    local -a runs=()
    [[ ${XDG_STATE_HOME:-} == /* ]] && folder="$XDG_STATE_HOME/kivosync/runs"
    for file in "$folder"/*.jsonl; do
        [[ -e $file ]] && runs+=("$(basename "$file" .jsonl)")
    done
    COMPREPLY=($(compgen -W "${runs[*]}" -- "$1"))
}

# A comma-separated list: the word after the last comma.
_kivosync_cli_list() {
    local cur="$1" prefix=""
    shift
    [[ $cur == *,* ]] && prefix="${cur%,*},"
    COMPREPLY=($(compgen -P "$prefix" -W "$*" -- "${cur##*,}"))
}
)bash";

// The loop walks the words before the cursor to find the command and count its positional
// arguments. The value of an option must not be counted, so it is skipped, both as "--db x" and as
// the three words "--db", "=", "x". After "restore-item --db x RUN" the position is 1, which
// _kivosync_cli_argument looks up. A word such as -5 counts as an argument, and after "--" each
// word does. If the word before the cursor is an option that takes a value, that value is
// completed instead.
const char kBashMain[] = R"bash(
_kivosync_cli() {
    local cword=$COMP_CWORD cur="${COMP_WORDS[COMP_CWORD]}" prev=""
    COMPREPLY=()
    ((cword > 1)) && prev="${COMP_WORDS[cword - 1]}"
    # "--kinds=no": bash makes "=" a word of its own.
    if [[ $cur == "=" ]]; then
        cur=""
    elif [[ $prev == "=" ]]; then
        prev="${COMP_WORDS[cword - 2]}"
    fi

    local command="" word value ended=""
    local -i i position=0
    for ((i = 1; i < cword; i++)); do
        word="${COMP_WORDS[i]}"
        if [[ -z $command ]]; then
            [[ $word == -* ]] || command="$word"
            continue
        fi
        if [[ -z $ended && $word == "--" ]]; then
            ended=1
        elif [[ -z $ended && $word == "=" ]]; then
            ((i++))
        elif [[ -z $ended && $word == -* && $word != -[0-9]* ]]; then
            value="$(_kivosync_cli_option_value "$command" "$word")"
            [[ -n $value && ${COMP_WORDS[i + 1]} != "=" ]] && ((i++))
        else
            ((position++))
        fi
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$(_kivosync_cli_options "")" -- "$cur"))
        else
            _kivosync_cli_value command "$cur"
        fi
        return
    fi
    if [[ -z $ended && $prev == -* ]]; then
        value="$(_kivosync_cli_option_value "$command" "$prev")"
        if [[ -n $value ]]; then
            _kivosync_cli_value "$value" "$cur"
            return
        fi
    fi
    if [[ -z $ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_kivosync_cli_options "$command")" -- "$cur"))
        return
    fi
    _kivosync_cli_value "$(_kivosync_cli_argument "$command" "$position")" "$cur"
}

complete -F _kivosync_cli kivosync-cli
)bash";

}  // namespace

QString BashCompletionScript() {
    QString script = QString::fromUtf8(kBashHelpers);

    // The labels must be the names that the two lookup functions further down echo, and "command",
    // which the main function passes itself. A name without a label, such as that of a login or an
    // item ID, offers nothing, but as an option's value it still tells the main function to skip a
    // word.
    script += QStringLiteral(
        "\n# What is offered for a value: database, kinds, cipher, run, command, shell, pair.\n"
        "_kivosync_cli_value() {\n    case \"$1\" in\n");
    script += QStringLiteral("        database) _kivosync_cli_databases \"$2\" ;;\n");
    script += QStringLiteral("        pair) _kivosync_cli_pairs \"$2\" ;;\n");
    script += QStringLiteral("        run) _kivosync_cli_runs \"$2\" ;;\n");
    // The words go in unquoted, since _kivosync_cli_list takes each kind as a parameter of its
    // own; compgen -W below wants one word, hence singleQuoted there.
    script += QStringLiteral("        kinds) _kivosync_cli_list \"$2\" %1 ;;\n").arg(words(TCliValue::Kinds));
    for (const TCliValue value : {TCliValue::Cipher, TCliValue::Command, TCliValue::Shell, TCliValue::PairStep})
        script += QStringLiteral("        %1) COMPREPLY=($(compgen -W %2 -- \"$2\")) ;;\n")
                      .arg(CliValueName(value), singleQuoted(words(value)));
    script += QStringLiteral("    esac\n}\n");

    script += QStringLiteral(
        "\n# The options of a command (\"\" for the program itself).\n"
        "_kivosync_cli_options() {\n    case \"$1\" in\n");
    QStringList programOptions;
    for (const CliOption& option : ProgramOptions()) {
        programOptions << QLatin1String(option.name);
        if (option.shortName)
            programOptions << QLatin1String(option.shortName);
    }
    script += QStringLiteral("        \"\") echo %1 ;;\n").arg(singleQuoted(programOptions.join(QLatin1Char(' '))));
    for (const CliCommandSpec& command : CliCommands())
        script += QStringLiteral("        %1) echo %2 ;;\n")
                      .arg(QLatin1String(command.name), singleQuoted(optionWords(command).join(QLatin1Char(' '))));
    script += QStringLiteral("    esac\n}\n");

    script += QStringLiteral(
        "\n# What follows an option of a command; nothing for a switch.\n"
        "_kivosync_cli_option_value() {\n    case \"$1 $2\" in\n");
    for (const CliCommandSpec& command : CliCommands())
        for (const CliOption& option : command.options) {
            // A switch gets no entry, and the empty answer tells the main function that the next
            // word is not its value.
            if (option.value == TCliValue::None)
                continue;
            QStringList patterns = {
                QStringLiteral("\"%1 %2\"").arg(QLatin1String(command.name), QLatin1String(option.name))};
            if (option.shortName)
                patterns
                    << QStringLiteral("\"%1 %2\"").arg(QLatin1String(command.name), QLatin1String(option.shortName));
            script += QStringLiteral("        %1) echo %2 ;;\n")
                          .arg(patterns.join(QLatin1Char('|')), CliValueName(option.value));
        }
    script += QStringLiteral("    esac\n}\n");

    script += QStringLiteral(
        "\n# What the positional argument at a position (from 0) of a command is.\n"
        "_kivosync_cli_argument() {\n    case \"$1 $2\" in\n");
    // Positions start at 0, as the count in kBashMain does: for restore-item, RUN is 0 and ITEM-ID
    // is 1.
    for (const CliCommandSpec& command : CliCommands())
        for (size_t i = 0; i < command.arguments.size(); ++i)
            script += QStringLiteral("        \"%1 %2\") echo %3 ;;\n")
                          .arg(QLatin1String(command.name))
                          .arg(i)
                          .arg(CliValueName(command.arguments[i]));
    script += QStringLiteral("    esac\n}\n");

    script += QString::fromUtf8(kBashMain);
    return script;
}

QString ZshCompletionScript() {
    // (N:t:r) makes the glob empty instead of an error when no run is logged, and cuts folder and
    // ending: runs/r1.jsonl gives r1. compset -P '@' takes the "@" off the word, so that the pair
    // names are matched against the rest.
    QString script = QStringLiteral(
        "#compdef kivosync-cli\n"
        "# Completion of kivosync-cli for zsh. Written by 'kivosync-cli completion zsh' from the\n"
        "# program's own table of commands and options.\n"
        "\n"
        "# The runs whose logs are kept, where the program keeps them.\n"
        "_kivosync_cli_runs() {\n"
        "  local folder=$HOME/.local/state/kivosync/runs\n"
        "  [[ ${XDG_STATE_HOME:-} == /* ]] && folder=$XDG_STATE_HOME/kivosync/runs\n"
        "  local -a runs\n"
        "  runs=($folder/*.jsonl(N:t:r))\n"
        "  _describe -t runs 'logged run' runs\n"
        "}\n"
        "\n"
        "# The named pairs: the sections of pairs.ini.\n"
        "_kivosync_cli_pairs() {\n"
        "  local file=$HOME/.config/kivosync/pairs.ini line\n"
        "  [[ ${XDG_CONFIG_HOME:-} == /* ]] && file=$XDG_CONFIG_HOME/kivosync/pairs.ini\n"
        "  local -a pairs\n"
        "  if [[ -r $file ]]; then\n"
        "    for line in ${(f)\"$(<$file)\"}; do\n"
        "      [[ $line =~ '^[[:space:]]*\\[[[:space:]]*([A-Za-z0-9._-]+)[[:space:]]*\\]' ]] && pairs+=($match[1])\n"
        "    done\n"
        "  fi\n"
        "  _describe -t pairs 'named pair' pairs\n"
        "}\n"
        "\n"
        "# Local databases, or \"@\" and a named pair.\n"
        "_kivosync_cli_databases() {\n"
        "  if compset -P '@'; then\n"
        "    _kivosync_cli_pairs\n"
        "  else\n"
        "    _files -g \"*.kivo(-.)\"\n"
        "  fi\n"
        "}\n"
        "\n"
        "_kivosync_cli() {\n"
        "  local curcontext=$curcontext state line\n"
        "  local -a commands\n"
        "  commands=(\n");
    for (const CliCommandSpec& command : CliCommands())
        script +=
            QStringLiteral("    %1\n")
                .arg(singleQuoted(QLatin1String(command.name) + QLatin1Char(':') + QString::fromUtf8(command.summary)));
    // From here to the last spec the lines form one _arguments call, so each of them but the last
    // has to end in a backslash.
    script += QStringLiteral("  )\n  _arguments -C \\\n");
    for (const CliOption& option : ProgramOptions()) {
        // The braces stay outside the quotes so that zsh expands them into two specs, one for each
        // name; quoted they would be plain text. The '(- *)' in front stops zsh from offering
        // anything else once the option is there.
        const QString names = option.shortName ? QStringLiteral("{%1,%2}").arg(QLatin1String(option.shortName),
                                                                               QLatin1String(option.name))
                                               : QLatin1String(option.name);
        script += QStringLiteral("    '(- *)'%1%2 \\\n")
                      .arg(names, singleQuoted(QLatin1Char('[') + zshDescription(option.summary) + QLatin1Char(']')));
    }
    // The double colon in '*::argument' cuts `words` down to the command and what follows it, so
    // $words[1] in the case below is the command.
    script += QStringLiteral(
        "    '1:command:->command' \\\n"
        "    '*::argument:->argument'\n"
        "  case $state in\n"
        "    command)\n"
        "      _describe -t commands 'kivosync-cli command' commands\n"
        "      ;;\n"
        "    argument)\n"
        "      case $words[1] in\n");
    for (const CliCommandSpec& command : CliCommands()) {
        script += QStringLiteral("        %1)\n          _arguments \\\n").arg(QLatin1String(command.name));
        for (const CliOption& option : command.options) {
            QString spec = QLatin1String(option.name);
            // The "=" lets the value follow as the next word or after an equals sign; a switch
            // gets neither it nor the value part further down.
            if (option.value != TCliValue::None)
                spec += QLatin1Char('=');
            spec += QLatin1Char('[') + zshDescription(option.summary) + QLatin1Char(']');
            if (option.value != TCliValue::None)
                spec += QStringLiteral(":%1:%2").arg(CliValueName(option.value), zshAction(option.value));
            if (option.shortName) {
                // The short spec is the long one with its leading name exchanged, so "=",
                // description and value part stay the same. Both specs start with the two names in
                // parentheses, so zsh offers neither once one of them is given.
                const QString shortSpec =
                    QString(spec).replace(0, qstrlen(option.name), QLatin1String(option.shortName));
                script += QStringLiteral("            %1 %2 \\\n")
                              .arg(singleQuoted(QStringLiteral("(%1 %2)").arg(QLatin1String(option.shortName),
                                                                              QLatin1String(option.name)) +
                                                shortSpec),
                                   singleQuoted(QStringLiteral("(%1 %2)").arg(QLatin1String(option.shortName),
                                                                              QLatin1String(option.name)) +
                                                spec));
            } else {
                script += QStringLiteral("            %1 \\\n").arg(singleQuoted(spec));
            }
        }
        // No backslash here: each argument below brings the one that continues the line, so a
        // command without arguments ends its call at this spec.
        script += QStringLiteral("            '(- *)'{-h,--help}'[the help of the command]'");
        // zsh counts positional arguments from 1, the bash lookup from 0, hence the i + 1.
        for (size_t i = 0; i < command.arguments.size(); ++i)
            script +=
                QStringLiteral(" \\\n            %1")
                    .arg(singleQuoted(QStringLiteral("%1:%2:%3")
                                          .arg(i + 1)
                                          .arg(CliValueName(command.arguments[i]), zshAction(command.arguments[i]))));
        script += QStringLiteral("\n          ;;\n");
    }
    // The closing call is needed for the first completion, when zsh loads the file and runs it as
    // the body of the function: without it that run would define the functions and offer nothing.
    script += QStringLiteral(
        "      esac\n"
        "      ;;\n"
        "  esac\n"
        "}\n"
        "\n"
        "_kivosync_cli \"$@\"\n");
    return script;
}

}  // namespace kivo::cli
