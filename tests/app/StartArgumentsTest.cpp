// The command line of the desktop program: what it understands, when it finds a display, and the
// built program answering --help and --version without one, refusing a start without one with a
// message and status 1 (never Qt's abort), and refusing what it does not understand with status 2.

#include "app/StartArguments.h"

#include "support/ProgramRun.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QProcessEnvironment>

using namespace kivo;
using namespace kivo::test;

// Each row is parsed into a fresh StartArguments and a fresh problem text, so nothing carries over
// from the row before. The return value and the text are compared for every row, the parsed fields
// only for accepted ones.
TEST(StartArgumentsTest, DatabasesHelpVersionAndQtsOwnOptions) {
    const struct {
        QStringList args;
        bool ok;
        bool help;
        bool version;
        QStringList databases;
        // Compared for accepted rows too: "" there demands that a successful parse leaves no
        // message behind.
        const char* problem;
    } cases[] = {
        {{}, true, false, false, {}, ""},
        {{"a.kivo", "host:/srv/b.kivo"}, true, false, false, {"a.kivo", "host:/srv/b.kivo"}, ""},
        {{"-h"}, true, true, false, {}, ""},
        {{"--version"}, true, false, true, {}, ""},
        {{"-platform", "offscreen", "a.kivo"}, true, false, false, {"a.kivo"}, ""},
        {{"--style=Fusion", "a.kivo", "-reverse"}, true, false, false, {"a.kivo"}, ""},
        {{"--", "-odd.kivo"}, true, false, false, {"-odd.kivo"}, ""},
        {{"--hlep"}, false, false, false, {}, "unknown option '--hlep' (did you mean '--help'?)"},
        {{"--frobnicate"}, false, false, false, {}, "unknown option '--frobnicate'"},
        {{"a", "b", "c"}, false, false, false, {}, "at most two databases can be given"},
    };
    // In the row "-platform offscreen a.kivo" the word after -platform is that option's value, so
    // only a.kivo may end up in databases. After "--" even "-odd.kivo" is a database name.
    for (const auto& c : cases) {
        StartArguments parsed;
        QString problem;
        EXPECT_EQ(ParseStartArguments(c.args, parsed, problem), c.ok) << c.args.join(' ').toStdString();
        EXPECT_EQ(problem, c.problem) << c.args.join(' ').toStdString();
        // What a refused command line leaves in parsed is not part of the contract tested here.
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.help, c.help) << c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.version, c.version) << c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.databases, c.databases) << c.args.join(' ').toStdString();
    }
}

// MissingDisplay gets both the arguments and the environment as parameters, so every combination
// is tried without starting a program or touching this process's own variables.
TEST(StartArgumentsTest, ADisplayIsFoundWhereQtCanShowAWindow) {
    const struct {
        QStringList args;
        std::vector<std::pair<const char*, const char*>> environment;
        // An empty DISPLAY counts as none. A named platform needs its own display: xcb with only
        // WAYLAND_DISPLAY set finds nothing, and "-platform xcb" on the command line outweighs
        // QT_QPA_PLATFORM=offscreen.
        bool display;
    } cases[] = {
        {{}, {}, false},
        {{}, {{"DISPLAY", ":0"}}, true},
        {{}, {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{}, {{"DISPLAY", ""}}, false},
        {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {{}, {{"QT_QPA_PLATFORM", "xcb"}}, false},
        {{}, {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{}, {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, true},
        {{"-platform", "offscreen"}, {}, true},
        {{"-platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {{"-display", ":2"}, {}, true},
    };
    for (const auto& c : cases) {
        // Starts empty rather than from the system environment, so a display on the machine
        // running the tests cannot change a row's result.
        QProcessEnvironment environment;
        QString shown = c.args.join(' ');
        for (const auto& [name, value] : c.environment) {
            environment.insert(name, value);
            shown += QStringLiteral(" %1=%2").arg(name, value);
        }
        // An empty text from MissingDisplay means a display was found, hence the comparison of
        // isEmpty() with the expected flag.
        EXPECT_EQ(MissingDisplay(c.args, environment).isEmpty(), c.display) << shown.toStdString();
    }
}

namespace {

// The built program without a display: no DISPLAY, no WAYLAND_DISPLAY, no platform asked for
// (but what `display` names).
ProgramRun runWithoutDisplay(const QStringList& args, const QString& display = {}) {
    // Held in a local so that it outlives the runProgram call below, which hands its path to the
    // program.
    TempFolder config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed even when a display is given: a leftover WAYLAND_DISPLAY or platform choice from the
    // tester's session would otherwise reach the program.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    if (!display.isEmpty()) {
        // Naming xcb as well ties the run to this X display, whatever platform Qt would pick by
        // default.
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
    }
    // Keeps the program away from the configuration of the person running the tests.
    environment.insert("XDG_CONFIG_HOME", config.path());
    return runProgram(KIVOSYNC_APP_PATH, args, environment);
}

}  // namespace

// Help, version and usage errors must be settled before a display is looked for: "--verison" ends
// with 2, not with the 1 of a missing display.
TEST(StartArgumentsTest, TheProgramAnswersWithoutADisplay) {
    const struct {
        QStringList args;
        int exitCode;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "Usage: kivosync [FIRST [SECOND]]", ""},
        {{"-h", "a.kivo"}, 0, "Usage: kivosync", ""},
        {{"--version"}, 0, "kivosync 7.2", ""},
        {{}, 1, "", "kivosync: there is no display to show the window on"},
        {{"first.kivo", "second.kivo"}, 1, "", "kivosync-cli"},
        {{"--verison"}, 2, "", "kivosync: unknown option '--verison' (did you mean '--version'?)"},
        {{"a", "b", "c"}, 2, "", "at most two databases"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runWithoutDisplay(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString() << ": " << run.err.toStdString();
        // What is expected on one stream, and nothing on the other.
        EXPECT_TRUE(*c.out ? run.out.contains(c.out) : run.out.isEmpty()) << run.out.toStdString();
        // The first character decides: for the row without arguments, out is "" and must stay
        // empty, while err must contain the sentence given.
        EXPECT_TRUE(*c.err ? run.err.contains(c.err) : run.err.isEmpty()) << run.err.toStdString();
    }
}

// DISPLAY is set here, which the check for a missing display accepts, so the failure comes only
// when Qt tries to connect.
TEST(StartArgumentsTest, ADisplayThatDoesNotAnswerEndsTheProgramWithStatusOne) {
    // Qt gives up on it (a fatal message, which would abort); the program says why and ends.
    const ProgramRun run = runWithoutDisplay({}, ":65531");
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // A different sentence from the one for no display at all, which tells the two refusals apart
    // although both end with 1.
    EXPECT_TRUE(run.err.contains("the window cannot be shown here")) << run.err.toStdString();
}
