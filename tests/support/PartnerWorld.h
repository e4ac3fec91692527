#pragma once
// Several local databases that a person keeps in step in whatever order they happen to sync: the
// world of the partner tests and of the partner soak (bench/partners-soak). Each database is a new
// database of the current schema, or a byte copy of the first one (the same database ID and the
// same items, as a person makes by copying a file to a laptop).
//
// Random edits as a person makes them in the program: contacts, tasks, to-dos in lists and to-do
// lists are added, changed, moved, put in the trash and taken out of it again. Every item a step
// adds carries a name of its own ("C17", "T4", …), so that after any history each name must be
// found at most once in a database, and every name nobody deleted in every database.
//
// Times: the world runs on a clock of its own (TScopedClock) that moves on a second with every
// edit and run, so that later edits always carry later change times.
//
// Errors: whatever the item model or a run throws. Thread: the test's thread.

#include "TestEnv.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "items/ItemTime.h"
#include "sync/SyncDirection.h"
#include "sync/SyncOptions.h"
#include "sync/SyncSummary.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace kivo {
class TSyncJournal;
}

namespace kivo::test {

class PartnerWorld {
public:
    // `count` databases; with `byteCopies` every database after the first is a byte copy of the
    // first one after `seedItems` random additions were made there.
    PartnerWorld(int count, uint32_t seed, bool byteCopies = false, int seedItems = 6);
    ~PartnerWorld();
    PartnerWorld(const PartnerWorld&) = delete;
    PartnerWorld& operator=(const PartnerWorld&) = delete;

    int count() const { return int(sides_.size()); }
    TDB& db(int index) const;
    const TUserRights& rights(int index) const;
    std::mt19937& random() { return random_; }

    // With `on`, the line of a random run lists every write it made (for reading a failed history).
    void setTrace(bool on) { trace_ = on; }

    // One random edit in database `index` (or a random one); a line saying what it did.
    QString randomEdit(int index = -1);
    // A synchronisation of `first` (as DB1) with `second`; throws when the run fails.
    TSyncSummary sync(int first, int second, TSyncDirection direction = dirBoth, bool allowDelete = true,
                      TSyncJournal* journal = nullptr);
    // A random run: a random pair in a random order, mostly both ways, sometimes one way or
    // without deletions. A line saying which.
    QString randomSync();
    // Every pair, both ways, in a fixed order; true when none of the runs wrote anything. The
    // writes, one line each, go to `writes` when given.
    bool fullRound(QStringList* writes = nullptr);

    // The live items of one database by content, sorted: equal lists mean equal databases.
    QStringList content(int index) const;
    // What is wrong with the world now: databases that differ, a name found twice in one database,
    // a name nobody deleted missing somewhere. Empty when all is well.
    QString problems() const;

    // The names of the items no step has deleted (the trash and a list's deletion count as
    // deletions; taking an item out of the trash makes it live again).
    const std::set<QString>& neverDeleted() const { return neverDeleted_; }

private:
    struct Side;
    void advanceClock();
    QString addContact(int index);
    QString addTask(int index);
    QString addToDo(int index);
    QString addList(int index);
    QString changeItem(int index);
    QString moveToDo(int index);
    QString trashItem(int index);
    QString restoreItem(int index);
    QString deleteList(int index);
    QString nextName(const char* prefix);
    void markDeleted(const QString& name);

    TempFolder folder_;
    std::vector<std::unique_ptr<Side>> sides_;
    std::mt19937 random_;
    double now_;
    TScopedClock clock_;
    int names_ = 0;
    bool trace_ = false;
    std::set<QString> neverDeleted_;
};

}  // namespace kivo::test
