#pragma once
// The floors sync-bench compares the runs with: what a run cannot avoid, done with the client
// library alone. The connections and transactions are made as the program makes them (the same
// attachment settings, a read-committed read-only transaction for reading, the program's write
// transaction for writing); rows travel as the library delivers them, blobs whole, enciphered
// values as stored.
//
// FloorPair attaches both databases (not part of a floor, as opening is not part of a run's time).
// FirstRun reads every row and every column of the synchronised tables of both databases,
// then inserts into each database the rows of the items that only the other one has (found by the
// same name, title and start as the run's first pairing finds them) with their per-user rows,
// members, rules and reminders, one prepared statement per table and one transaction per database,
// and the sync records of every pair in DB2. LaterRun reads every row of the same tables and the
// records.
//
// `login` and `password` are used for server descriptors (local files are attached as SYSDBA).
// Errors: EDatabaseError from the client library. Thread: the caller's.

#include <QString>
#include <memory>

namespace kivo::bench {

struct FloorLogin {
    QString login;
    QString password;
};

class FloorSide;

class FloorPair {
public:
    FloorPair(const QString& db1, const QString& db2, const FloorLogin& server);
    ~FloorPair();
    FloorPair(const FloorPair&) = delete;
    FloorPair& operator=(const FloorPair&) = delete;

    void FirstRun();
    void LaterRun();
    // Not a floor: the rows a later run reads, through the same views and queries (access rules,
    // joined per-user rows and reminders, records in their order), to show what the views cost.
    void ViewReads();

private:
    std::unique_ptr<FloorSide> side1_;
    std::unique_ptr<FloorSide> side2_;
};

}  // namespace kivo::bench
