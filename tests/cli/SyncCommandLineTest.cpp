// Parsing the arguments of "kivosync-cli sync", and the signal path that cancels a run.

#include "cli/SyncCancelSignals.h"
#include "cli/SyncCommandLine.h"
#include "shell/Status.h"

#include <gtest/gtest.h>
#include <csignal>

using namespace kivo;
using namespace kivo::cli;

TEST(SyncCommandLineTest, ReadsDirectionsKindsAndSwitches) {
    struct Case {
        QStringList args;
        TSyncDirection direction;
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
        EXPECT_EQ(line.db2, "b");
    }
}

TEST(SyncCommandLineTest, RefusesWhatIsNotUnderstood) {
    const QStringList bad[] = {
        {},
        {"a"},
        {"a", "b", "c"},
        {"--to1", "--to2", "a", "b"},
        {"a", "b", "--kinds", "contacts,calendar"},
        {"a", "b", "--kinds"},
        {"a", "b", "--password", "secret"},
        {"a", "b", "-p"},
    };
    for (const QStringList& args : bad) {
        SyncCommandLine line;
        QString error;
        EXPECT_FALSE(ParseSyncCommandLine(args, line, error)) << args.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

namespace {

class SilentView final : public StatusView {
public:
    void statusShown(const TStatus&, bool) override {}
    void statusChanged(const TStatus&) override {}
    void statusHidden() override {}
};

}  // namespace

TEST(SyncCancelSignalsTest, TerminationSignalPressesTheCancelButtonAtTheNextProgressReport) {
    for (int signal : {SIGTERM, SIGINT}) {
        SilentView inner;
        SyncProgressView view(inner);
        setStatusView(&view);
        {
            SyncCancelSignals handlers;
            ShowStatus("run", 1, true);
            std::raise(signal);  // handled: the process goes on
            EXPECT_TRUE(SyncCancelSignals::pending());
            EXPECT_FALSE(StatusCancel());  // nothing happens inside the handler
            StatusProgress(1, 10);
            EXPECT_TRUE(StatusCancel());
            EXPECT_FALSE(SyncCancelSignals::pending());
            HideStatus();
        }
        setStatusView(nullptr);
    }
}
