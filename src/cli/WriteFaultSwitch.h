#pragma once
// The test switch of the command-line program for interrupting a run at a chosen write: the
// environment variable KIVOSYNC_WRITE_FAULT, read once at start (off when unset, which is every
// normal run; then nothing is installed and writes cost nothing extra):
//
//   "count"          count the write statements and commits of both databases and print the total
//                    to standard error at the end ("kivosync-cli: write points: W");
//   "list"           the same, and each write as it comes, on a line of its own ("kivosync-cli:
//                    write N: DATABASE: commit" or the statement's first 200 characters), so that
//                    a test can pick the write point of one statement;
//   "exit:N"         end the process at once, without any clean-up, just before the N-th write (as
//                    a kill would);
//   "fail:N"         make the N-th write fail with a database error;
//   "run:N:COMMAND"  just before the N-th write, run COMMAND through /bin/sh and wait for it, then
//                    go on with the write: what the command does to a database (a server shutting
//                    it down, a server stopped) meets the run the way it would in real use. A
//                    command that cannot run or ends with a status other than 0 is said on
//                    standard error; the run goes on either way.
//
// Writes are counted across both databases together (db/WriteFaults.h). Thread: the main thread.

#include "db/WriteFaults.h"

#include <QString>
#include <memory>
#include <optional>

namespace kivo::cli {

class WriteFaultSwitch {
public:
    // The switch the environment asks for; nothing when the variable is unset. A value of another
    // form sets `problem` and gives nothing.
    static std::unique_ptr<WriteFaultSwitch> FromEnvironment(QString& problem);

    // Prints the number of write points when counting.
    void report() const;

private:
    WriteFaultSwitch(int failAt, TCountingWriteFault::Action action, bool counting, bool listing = false);
    WriteFaultSwitch(int runAt, const QString& command);

    TCountingWriteFault fault_;
    TInstalledWriteFault installed_;
    bool counting_;
};

}  // namespace kivo::cli
