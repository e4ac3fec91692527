// Parsing the arguments of "kivosync-cli sync", and the path from a cancelling signal to the cancel
// button (the signals themselves are sent to real processes in CliSignalsTest).

#include "cli/CancelSignals.h"
#include "cli/SyncCommandLine.h"
#include "shell/Status.h"
#include "sync/SyncKinds.h"

#include <gtest/gtest.h>
#include <csignal>

using namespace kivo;
using namespace kivo::cli;

// Each row is parsed from a fresh result through the overload without settings, so the expected
// values are the parser's own defaults plus what the row's switches change. With no switches that
// means both directions, deletion and private items allowed, no forced deletion and no JSON.
TEST(SyncCommandLineTest, ReadsDirectionsKindsAndSwitches) {
    struct Case {
        QStringList args;
        TSyncDirection direction;
        // A bit mask with one bit per kind. The default 1181 is 1 + 4 + 8 + 16 + 128 + 1024, bits
        // 0, 2, 3, 4, 7 and 10, which is also what the row naming all six words expects. Notes and
        // to-dos together take bits 2 and 4, mail and passwords bits 7 and 10, which leaves 0 and
        // 3 for contacts and tasks. An empty list is accepted and gives 0, not the default.
        uint16_t kinds;
        bool allowDelete, includePrivate, forceDelete, json;
    } cases[] = {
        {{"a", "b"}, dirBoth, 1181, true, true, false, false},
        {{"--to2", "a", "b"}, dirTo2, 1181, true, true, false, false},
        {{"a", "--to1", "b"}, dirTo1, 1181, true, true, false, false},
        {{"a", "b", "--kinds", "notes,todos"}, dirBoth, (1 << 2) | (1 << 4), true, true, false, false},
        {{"a", "b", "--kinds= Mail , passwords"}, dirBoth, (1 << 7) | (1 << 10), true, true, false, false},
        {{"a", "b", "--kinds", ""}, dirBoth, 0, true, true, false, false},
        {{"a", "b", "--kinds", "contacts,notes,tasks,todos,mail,passwords"}, dirBoth, 1181, true, true, false, false},
        {{"--no-delete", "--no-private", "--force-delete", "--json", "a", "b"},
         dirBoth,
         1181,
         false,
         false,
         true,
         true},
        {{"--", "-odd-name.kivo", "b"}, dirBoth, 1181, true, true, false, false},
    };
    for (const Case& c : cases) {
        SyncCommandLine line;
        QString error;
        ASSERT_TRUE(ParseSyncCommandLine(c.args, line, error))
            << c.args.join(' ').toStdString() << ": " << error.toStdString();
        EXPECT_EQ(line.direction, c.direction) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.options.SyncItems.Bits(), c.kinds) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.options.AllowDelete, c.allowDelete);
        EXPECT_EQ(line.options.IncludePrivate, c.includePrivate);
        EXPECT_EQ(line.options.ForceDelete, c.forceDelete);
        EXPECT_EQ(line.json, c.json);
        // Only the second name is the same in every row: the last row's first database is
        // "-odd-name.kivo", which the parser takes as a name because it follows "--".
        EXPECT_EQ(line.db2, "b");
    }
}

TEST(SyncCommandLineTest, SettingsGiveTheDefaultsAndTheCommandLineWins) {
    // These values differ from the parser's own defaults (every kind, deletion and private items
    // allowed), so a row that leaves a switch out shows whether the settings really came through.
    TSyncOptions settings;
    settings.SyncItems = TItemTypes{itNote};
    settings.AllowDelete = false;
    settings.IncludePrivate = false;
    settings.ForceDelete = true;  // never taken from anywhere but the command line
    struct Case {
        QStringList args;
        // A list on the command line replaces the set from the settings and is not added to it:
        // with notes in the settings, "contacts,tasks" gives those two kinds without notes.
        TItemTypes kinds;
        bool allowDelete;
        bool includePrivate;
    } cases[] = {
        {{"a", "b"}, TItemTypes{itNote}, false, false},
        {{"a", "b", "--delete", "--private"}, TItemTypes{itNote}, true, true},
        {{"a", "b", "--kinds", "contacts,tasks"}, TItemTypes{itContact, itTask}, false, false},
        {{"a", "b", "--private", "--no-private"}, TItemTypes{itNote}, false, false},
    };
    for (const Case& c : cases) {
        SyncCommandLine line;
        QString error;
        ASSERT_TRUE(ParseSyncCommandLine(c.args, settings, line, error)) << error.toStdString();
        EXPECT_EQ(line.options.SyncItems, c.kinds) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.options.AllowDelete, c.allowDelete) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.options.IncludePrivate, c.includePrivate) << c.args.join(' ').toStdString();
        // The settings passed in hold true and no row gives --force-delete, so this fails if the
        // parser copies the settings whole without clearing this field.
        EXPECT_FALSE(line.options.ForceDelete);
    }
}

// Short switches may stand before, between or after the two names and may be run together: "-nv"
// sets both dryRun and verbose. The names are checked in every row, so a switch that swallowed a
// neighbouring name would show.
TEST(SyncCommandLineTest, ShortFormsAndTheSwitchesOfWhatIsPrinted) {
    struct Case {
        QStringList args;
        bool dryRun, verbose, quiet, yes;
    } cases[] = {
        {{"a", "b"}, false, false, false, false},
        {{"-n", "a", "b"}, true, false, false, false},
        {{"a", "b", "--dry-run", "-v"}, true, true, false, false},
        {{"a", "-nv", "b"}, true, true, false, false},
        {{"a", "b", "--quiet", "--yes"}, false, false, true, true},
        {{"-q", "a", "b"}, false, false, true, false},
        {{"a", "b", "--verbose"}, false, true, false, false},
    };
    for (const Case& c : cases) {
        SyncCommandLine line;
        QString error;
        ASSERT_TRUE(ParseSyncCommandLine(c.args, line, error))
            << c.args.join(' ').toStdString() << ": " << error.toStdString();
        EXPECT_EQ(line.dryRun, c.dryRun) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.verbose, c.verbose) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.quiet, c.quiet) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.yes, c.yes) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.db1, "a");
        EXPECT_EQ(line.db2, "b");
    }
}

TEST(SyncCommandLineTest, AnUnknownOptionNamesTheNearestKnownOne) {
    // The whole message is compared, so the rows also fix when a suggestion is made: "--dryrun" is
    // close enough to a known option to get one, "--password" gets none. For "--kind=notes" the
    // message quotes the argument with its value but suggests the bare option name.
    const struct {
        QStringList args;
        const char* problem;
    } cases[] = {
        {{"a", "b", "--dryrun"}, "unknown option '--dryrun' (did you mean '--dry-run'?)"},
        {{"a", "b", "--kind=notes"}, "unknown option '--kind=notes' (did you mean '--kinds'?)"},
        {{"a", "b", "--no-privat"}, "unknown option '--no-privat' (did you mean '--no-private'?)"},
        {{"a", "b", "--password", "x"}, "unknown option '--password'"},
        {{"a", "b", "-v", "-q"}, "--verbose and --quiet exclude each other"},
        {{"a", "b", "--json=yes"}, "--json takes no value"},
        {{"a", "b", "--kinds"}, "--kinds needs a list of kinds"},
    };
    for (const auto& c : cases) {
        SyncCommandLine line;
        QString error;
        EXPECT_FALSE(ParseSyncCommandLine(c.args, line, error)) << c.args.join(' ').toStdString();
        EXPECT_EQ(error, c.problem) << c.args.join(' ').toStdString();
    }
    // Help is help, whatever else is wrong.
    SyncCommandLine line;
    QString error;
    // "--dryrun" alone is refused, and no database is named here either, yet parsing succeeds
    // because help is asked for, even though "-h" comes after the mistake.
    ASSERT_TRUE(ParseSyncCommandLine({"--dryrun", "-h"}, line, error)) << error.toStdString();
    EXPECT_TRUE(line.help);
}

TEST(SyncCommandLineTest, RefusesWhatIsNotUnderstood) {
    // Wrong counts of names, switches that contradict each other, unknown words and blank names. A
    // name of spaces counts as blank, and a run of short switches fails as a whole if one letter
    // is unknown or two of them exclude each other.
    const QStringList bad[] = {
        {},
        {"a"},
        {"a", "b", "c"},
        {"--to1", "--to2", "a", "b"},
        {"a", "b", "--kinds", "contacts,calendar"},
        {"a", "b", "--kinds"},
        {"a", "b", "--password", "secret"},
        {"a", "b", "-p"},
        {"a", ""},  // an empty name is no database (found by fuzzing)
        {" ", "b", "--json"},
        {"a", "b", "-nx"},  // run together, one of them unknown
        {"a", "b", "-vq"},
    };
    for (const QStringList& args : bad) {
        SyncCommandLine line;
        QString error;
        EXPECT_FALSE(ParseSyncCommandLine(args, line, error)) << args.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// --kinds takes exactly the words of the kinds the options offer (the table of kinds): each
// chooses its kind's bit, and the refusal of any other key of the table names every word.
TEST(SyncCommandLineTest, KindWordsAreThoseOfTheTableOfKinds) {
    // Filled by the first loop in the order of the options and then joined for both the refusal
    // text and the usage text. The loop must therefore finish before the second one starts, and
    // those texts must list the words in this same order.
    QStringList words;
    for (const SyncKindRow* row : syncKindOptions()) {
        TItemTypes kinds;
        QString error;
        // The word is given in upper case, so this also holds the parser to ignoring case.
        ASSERT_TRUE(ParseSyncKinds(QString(row->option.word).toUpper(), kinds, error)) << error.toStdString();
        EXPECT_EQ(kinds, TItemTypes{syncKindOptionBit(*row)}) << row->key;
        words << row->option.word;
    }
    for (const SyncKindRow& row : syncKinds()) {
        // A null word marks a kind of the table that the options do not offer. Its key must be
        // refused, even though the table knows it.
        if (row.option.word)
            continue;
        TItemTypes kinds;
        QString error;
        EXPECT_FALSE(ParseSyncKinds(row.key, kinds, error)) << row.key;
        EXPECT_TRUE(error.endsWith("(use " + words.join(", ") + ")")) << error.toStdString();
    }
    EXPECT_TRUE(SyncUsageText().contains("comma-separated: " + words.join(", ") + ";\n"));
}

namespace {

// Draws nothing, so that the wrapping view can be tested without output; the test reads its
// results through StatusCancel().
class SilentView final : public StatusView {
public:
    void statusShown(const TStatus&, bool) override {}
    void statusChanged(const TStatus&) override {}
    void statusHidden() override {}
};

}  // namespace

TEST(CancellingStatusViewTest, SignalPressesTheCancelButtonOnceAtTheNextProgressReport) {
    // Declared before the view that is built on it, so it is destroyed after that view.
    SilentView inner;
    CancellingStatusView view(inner);
    setStatusView(&view);
    // The second round shows that a signal already used up does not block a later one: a fresh
    // notify() must cancel again.
    for (int round = 0; round < 2; ++round) {
        ShowStatus("run", 1, true);
        EXPECT_FALSE(StatusCancel());
        CancelSignals::notify();  // what the signal thread does
        EXPECT_TRUE(CancelSignals::received());
        // notify() only leaves a mark that the signal came. The view turns it into a cancel during
        // a progress report, so the state here is received but not yet cancelled.
        EXPECT_FALSE(StatusCancel());  // nothing happens until the run reports progress
        StatusProgress(1, 10);
        EXPECT_TRUE(StatusCancel());
        // Taken once: a new status is not cancelled by the same signal again.
        ShowStatus("next", 1, true);
        // A progress report is what would pass a pending signal on, so without this call the check
        // below would prove nothing about the signal being used up.
        StatusProgress(2, 10);
        EXPECT_FALSE(StatusCancel());
        HideStatus();
    }
    // The status code keeps the pointer it was given. It must be cleared before the view, a local
    // of this test, goes out of scope.
    setStatusView(nullptr);
}

// A named pair stands for both databases; over its options (and the settings' under them) the
// command line wins, its direction included.
TEST(SyncCommandLineTest, ANamedPairAndTheOptionsOverIt) {
    // Stands for the options stored with a pair. They differ from the parser's defaults in kinds
    // and deletion, so each row shows which source won.
    TSyncOptions pairOptions;
    pairOptions.SyncItems = TItemTypes{itContact};
    pairOptions.AllowDelete = false;
    const struct {
        QStringList args;
        // The parser is given dirTo2 as the pair's direction, so a plain "@laptop" yields that,
        // and "--both-ways" is needed to get back to dirBoth.
        TSyncDirection direction;
        TItemTypes kinds;
        bool allowDelete;
    } cases[] = {
        {{"@laptop"}, dirTo2, TItemTypes{itContact}, false},
        {{"@laptop", "--both-ways"}, dirBoth, TItemTypes{itContact}, false},
        {{"--to1", "@laptop"}, dirTo1, TItemTypes{itContact}, false},
        {{"@laptop", "--kinds", "notes", "--delete"}, dirTo2, TItemTypes{itNote}, true},
    };
    for (const auto& c : cases) {
        SyncCommandLine line;
        QString error;
        ASSERT_TRUE(ParseSyncCommandLine(c.args, pairOptions, dirTo2, line, error)) << error.toStdString();
        EXPECT_EQ(line.pair, "laptop");
        // The parser records the pair's name without its "@" and leaves both database names empty;
        // it does not look the pair up, so its caller has to check for a pair first.
        EXPECT_TRUE(line.db1.isEmpty() && line.db2.isEmpty());
        EXPECT_EQ(line.direction, c.direction) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.options.SyncItems, c.kinds) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.options.AllowDelete, c.allowDelete) << c.args.join(' ').toStdString();
    }
    const struct {
        QStringList args;
        const char* problem;
    } bad[] = {
        {{"@"}, "'' is not a pair name"},
        {{"@my pair"}, "'my pair' is not a pair name"},
        {{"@laptop", "b.kivo"}, "a named pair (@NAME) names both databases"},
        {{"a.kivo", "@laptop"}, "a named pair (@NAME) names both databases"},
        {{"@laptop", "--to2", "--both-ways"}, "--to2 and --both-ways exclude each other"},
    };
    for (const auto& c : bad) {
        SyncCommandLine line;
        QString error;
        EXPECT_FALSE(ParseSyncCommandLine(c.args, line, error)) << c.args.join(' ').toStdString();
        // Only the start of the message is fixed, so a longer explanation may follow it. These
        // rows use the overload without pair options: a wrong name or mix is refused from the
        // arguments alone.
        EXPECT_TRUE(error.startsWith(QLatin1String(c.problem))) << error.toStdString();
    }
}
