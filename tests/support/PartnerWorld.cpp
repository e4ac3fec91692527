/*
 * Plays the databases of PartnerWorld against each other: random edits go in through the item
 * lists a program would use, runs go through Synchronization, and the checks read the tables back
 * with plain SQL. Each database lives in a Side with its file and the rights of its user, and
 * every draw comes from the one generator, so a seed fixes the choices made. The names ever given
 * out and not yet deleted are kept in a set beside the databases; edits and one-way runs take
 * names out of it. problems() then holds that set and the contents of the databases against each
 * other, which makes sense once fullRound() has come back quiet.
 */
#include "PartnerWorld.h"

#include "TestDatabase.h"
#include "db/ConnectedUser.h"
#include "db/TSQL.h"
#include "items/TContact.h"
#include "items/TContactField.h"
#include "items/TContactList.h"
#include "items/TTask.h"
#include "items/TTaskList.h"
#include "items/TToDo.h"
#include "items/TToDoList.h"
#include "items/TToDoListInfoList.h"
#include "items/TTreeInfo.h"
#include "sync/SyncJournal.h"
#include "sync/Synchronization.h"

#include <QFile>
#include <map>
#include <stdexcept>

namespace kivo::test {

namespace {

// Times are day counts, so one second is 1/86400 of a day.
constexpr double kSecond = 1.0 / 86400;
// Written by both addContact and changeItem, so a change replaces the value the contact was made
// with.
constexpr int32_t kPhoneField = 3;

// What every kind of item is read as: its name column first, then what a person sees change.
struct KindQuery {
    // Must hold no space: nameCounts cuts a row at its first one.
    const char* prefix;
    const char* sql;
};
// To-dos are shown with the title of their parent and the name of their list, not with IDs, so
// that rows of different databases can be compared. The coalesce gives a to-do without parent or
// list an empty text there. The name must stay the first column of each query, as nameCounts
// relies on it.
const KindQuery kContent[] = {
    {"contact", "select Subject,FieldsData from Contacts where Status=0"},
    {"task", "select Title,StartTime,Location from Tasks where Status=0 and idContact=0"},
    {"list", "select Name,Color from ToDoLists"},
    {"todo",
     "select T.Title,coalesce(P.Title,''),coalesce(L.Name,''),T.Location from ToDos T left join ToDos P on "
     "P.idToDo=T.idParent left join ToDoLists L on L.idToDoList=T.idList where T.Status=0"},
};

// The live (or trashed) items one step may pick from: kind word, ID, name.
struct Pick {
    QString kind;
    int64_t id = 0;
    QString name;
};

// How often each item name stands in a content list (its first column).
std::map<QString, int> nameCounts(const QStringList& rows) {
    // Takes what follows the first space, up to the first bar: "contact C17|..." counts for C17.
    // An item name may therefore hold no bar.
    std::map<QString, int> names;
    for (const QString& row : rows)
        ++names[row.section(' ', 1).section('|', 0, 0)];
    return names;
}

// Lists are not among the picks; deleteList chooses one by itself. A kind added here needs a
// branch of its own in changeItem, trashItem and restoreItem, whose last branches take what is
// left over.
std::vector<Pick> picks(TDB& db, bool trashed) {
    std::vector<Pick> out;
    const QString status = trashed ? QStringLiteral("1") : QStringLiteral("0");
    const std::pair<const char*, QString> queries[] = {
        {"contact", "select idContact,Subject from Contacts where Status=" + status},
        {"task", "select idTask,Title from Tasks where idContact=0 and Status=" + status},
        {"todo", "select idToDo,Title from ToDos where Status=" + status},
    };
    for (const auto& [kind, sql] : queries) {
        TSQL* q = db.ExecReadSQL(sql);
        TSQLCloser closer(q);
        for (; !q->Eof(); q->Next())
            out.push_back({QString::fromLatin1(kind), q->AsInt64(0), q->AsUTF8String(1)});
    }
    return out;
}

// Runs "update ... where key=:P0" for `id`, setting LastChanged to `now` first when `stamp`.
void update(TDB& db, const QString& view, const QString& key, const QString& set, int64_t id, bool stamp, double now) {
    db.StartTransaction(1);
    // Values are set by position. With a stamp the time is number 0 and the ID number 1; without
    // one, :P1 is the only parameter in the text and so becomes number 0.
    StatementHold q = db.PrepareWriteSQL(
        1, QStringLiteral("update %1 set %2 where %3=:P1").arg(view, stamp ? set + ",LastChanged=:P0" : set, key));
    if (stamp)
        q->SetDateTime(0, now);
    q->SetInt64(stamp ? 1 : 0, id);
    q->ExecQuery();
    db.CommitTransaction(1);
}

}  // namespace

// One database of the world. The TDB is made anew by each open(), so a side can be closed for
// copying its file and opened again.
struct PartnerWorld::Side {
    QString file;
    std::unique_ptr<TDB> db;
    TUserRights rights;

    void open() {
        db = std::make_unique<TDB>();
        db->DBParams() = QStringList{QStringLiteral("User_Name=SYSDBA")};
        db->Open(file);
        // Read from the database itself, so it has to come after Open.
        rights = ReadConnectedUserRights(*db);
    }
    void close() {
        // A side that was never opened, or is closed already, is left as it is.
        if (db)
            db->Close();
        db.reset();
    }
};

PartnerWorld::PartnerWorld(int count, uint32_t seed, bool byteCopies, int seedItems)
    : random_(seed), now_(NowDayCount()), clock_([this] { return now_; }) {
    for (int i = 0; i < count; ++i) {
        auto side = std::make_unique<Side>();
        side->file = folder_.file(QStringLiteral("db%1.kivo").arg(i));
        // With byte copies only the first file is made here: QFile::copy does not overwrite, so
        // the other paths must still be free.
        if (!byteCopies || i == 0)
            NewLocalDatabase(side->file);
        sides_.push_back(std::move(side));
    }
    sides_[0]->open();
    if (byteCopies) {
        // These are steps of randomEdit, which may also change or trash something, so the first
        // database can end up with fewer than `seedItems` items.
        for (int i = 0; i < seedItems; ++i)
            randomEdit(0);
        // Closed for the copying, so that no connection is writing to the file while it is read.
        sides_[0]->close();
        for (int i = 1; i < count; ++i)
            if (!QFile::copy(sides_[0]->file, sides_[size_t(i)]->file))
                throw std::runtime_error("copying a database failed");
        sides_[0]->open();
    }
    for (int i = 1; i < count; ++i)
        sides_[size_t(i)]->open();
}

PartnerWorld::~PartnerWorld() {
    // Done before the members go, while the folder and the clock still exist.
    for (auto& side : sides_)
        side->close();
}

TDB& PartnerWorld::db(int index) const {
    // A bad index throws std::out_of_range; a negative one becomes a huge size_t and throws as
    // well.
    return *sides_.at(size_t(index))->db;
}

const TUserRights& PartnerWorld::rights(int index) const {
    return sides_.at(size_t(index))->rights;
}

void PartnerWorld::advanceClock() {
    now_ += kSecond;
}

QString PartnerWorld::nextName(const char* prefix) {
    // One counter serves all prefixes and also the values of changeItem, so a number is never
    // given twice: C1, T2, v3, D4.
    const QString name = QString::fromLatin1(prefix) + QString::number(++names_);
    neverDeleted_.insert(name);
    return name;
}

void PartnerWorld::markDeleted(const QString& name) {
    // Erasing a name that is gone already does nothing, so callers may pass the same name again.
    // No step puts a name back, not even restoreItem: from then on problems() asks only that the
    // databases agree on the item and hold it no more than once.
    neverDeleted_.erase(name);
}

QString PartnerWorld::randomEdit(int index) {
    if (index < 0)
        index = std::uniform_int_distribution<int>(0, count() - 1)(random_);
    advanceClock();
    // The bounds below are running sums of percentages: 14 add a contact, 10 a task, 12 a to-do, 4
    // a list, 24 change an item, 10 move a to-do, 12 trash, 8 restore and 6 delete a list. A draw
    // of 50, for example, falls below 64 and changes an item. Changing a bound shifts the shares
    // of both its neighbours and the history each seed gives.
    const int what = std::uniform_int_distribution<int>(0, 99)(random_);
    QString done;
    if (what < 14)
        done = addContact(index);
    else if (what < 24)
        done = addTask(index);
    else if (what < 36)
        done = addToDo(index);
    else if (what < 40)
        done = addList(index);
    else if (what < 64)
        done = changeItem(index);
    else if (what < 74)
        done = moveToDo(index);
    else if (what < 86)
        done = trashItem(index);
    else if (what < 94)
        done = restoreItem(index);
    else
        done = deleteList(index);
    return QStringLiteral("db%1: %2").arg(index).arg(done.isEmpty() ? QStringLiteral("nothing to do") : done);
}

QString PartnerWorld::addContact(int index) {
    TContactList contacts(db(index), rights(index), /*Group=*/false);
    TContact* contact = contacts.AddNew();
    contact->SetAccess(kAllAccess);
    contact->SetStatusReadOnly(false);
    const QString name = nextName("C");
    contact->SetFieldByID(kContactFirstNameField, name);
    // Uses the counter nextName has just moved on, so contact C17 gets the value p17.
    contact->SetFieldByID(kPhoneField, QStringLiteral("p%1").arg(names_));
    contacts.Store(/*InTransaction=*/false);
    return "added contact " + name;
}

QString PartnerWorld::addTask(int index) {
    TTaskList tasks(db(index), rights(index));
    TTask* task = tasks.AddNew();
    task->SetAccess(kAllAccess);
    const QString name = nextName("T");
    task->SetTitle(name);
    // Midnight of the world's today plus 1 to 30 whole days: at 46000.7 a draw of 3 gives 46003.0,
    // and the end, 1/24 of a day later, is one hour on.
    const double start = std::floor(NowDayCount()) + std::uniform_int_distribution<int>(1, 30)(random_);
    task->SetStartTime(start);
    task->SetEndTime(start + 1.0 / 24);
    tasks.Store(/*InTransaction=*/false);
    return "added task " + name;
}

QString PartnerWorld::addList(int index) {
    TToDoListInfoList lists(db(index), rights(index));
    lists.LoadAll();
    TTreeInfo* list = lists.AddNew();
    const QString name = nextName("L");
    list->SetName(name);
    // Set by hand from the world's clock, which randomEdit has just moved on.
    list->SetLastChanged(NowDayCount());
    lists.Store(/*InTransaction=*/false);
    return "added list " + name;
}

QString PartnerWorld::addToDo(int index) {
    TToDoListInfoList lists(db(index), rights(index));
    lists.LoadAll();
    TToDoList toDos(db(index), rights(index));
    toDos.LoadAll();
    TToDo* toDo = toDos.AddNew();
    toDo->SetAccess(kAllAccess);
    const QString name = nextName("D");
    toDo->SetTitle(name);
    // Without any list the to-do is stored outside of all lists, and content() shows an empty list
    // name for it.
    if (lists.Count() > 0) {
        const TTreeInfo* list = lists.Get(std::uniform_int_distribution<int>(0, lists.Count() - 1)(random_));
        toDo->SetidList(int32_t(list->idItem()));
        // Now and then below another to-do of that list.
        std::vector<TToDo*> parents;
        // Stops before the last entry, which is the to-do just added. It is in the chosen list by
        // now and would otherwise be offered as its own parent.
        for (int i = 0; i < toDos.Count() - 1; ++i)
            if (toDos.Get(i)->idList() == list->idItem())
                parents.push_back(toDos.Get(i));
        // One time in three, and drawn only when there is a parent to choose.
        if (!parents.empty() && std::uniform_int_distribution<int>(0, 2)(random_) == 0)
            toDo->SetidParent(
                parents[size_t(std::uniform_int_distribution<int>(0, int(parents.size()) - 1)(random_))]->idItem());
    }
    toDos.Store(/*InTransaction=*/false);
    return "added to-do " + name;
}

QString PartnerWorld::changeItem(int index) {
    const std::vector<Pick> live = picks(db(index), /*trashed=*/false);
    if (live.empty())
        return {};
    const Pick& pick = live[size_t(std::uniform_int_distribution<int>(0, int(live.size()) - 1)(random_))];
    // A value never used before, so the row in content() really changes. It is no item name and
    // does not go into neverDeleted_.
    const QString value = QStringLiteral("v%1").arg(++names_);
    if (pick.kind == "contact") {
        TContactList contacts(db(index), rights(index), /*Group=*/false);
        contacts.Load(QString::number(pick.id));
        static_cast<TContact*>(contacts.Get(0))->SetFieldByID(kPhoneField, value);
        contacts.Store(/*InTransaction=*/false);
    } else if (pick.kind == "task") {
        TTaskList tasks(db(index), rights(index));
        tasks.Load(QString::number(pick.id));
        tasks.Get(0)->SetLocation(value);
        tasks.Store(/*InTransaction=*/false);
    } else {
        TToDoList toDos(db(index), rights(index));
        toDos.LoadAll();
        toDos.FindToDo(pick.id)->SetLocation(value);
        toDos.Store(/*InTransaction=*/false);
    }
    return QStringLiteral("changed %1 %2 to %3").arg(pick.kind, pick.name, value);
}

// Half of the time, given two lists or more, the to-do goes to a drawn list; otherwise it moves
// within its own list, under another to-do or to the top.
QString PartnerWorld::moveToDo(int index) {
    TToDoList toDos(db(index), rights(index));
    toDos.LoadAll();
    if (toDos.Count() == 0)
        return {};
    TToDo* toDo = toDos.Get(std::uniform_int_distribution<int>(0, toDos.Count() - 1)(random_));
    TToDoListInfoList lists(db(index), rights(index));
    lists.LoadAll();
    QString done;
    if (lists.Count() > 1 && std::uniform_int_distribution<int>(0, 1)(random_) == 0) {
        // The draw may hit the list the to-do is in already; then only its parent is cleared.
        const TTreeInfo* list = lists.Get(std::uniform_int_distribution<int>(0, lists.Count() - 1)(random_));
        // Parents are chosen from the same list only, so a to-do that changes its list has to
        // leave its parent.
        toDo->SetidParent(0);
        toDo->SetidList(int32_t(list->idItem()));
        done = QStringLiteral("moved to-do %1 to list %2").arg(toDo->Title(), list->Name());
    } else {
        std::vector<TToDo*> parents;
        for (int i = 0; i < toDos.Count(); ++i)
            if (toDos.Get(i) != toDo && toDos.Get(i)->idList() == toDo->idList())
                parents.push_back(toDos.Get(i));
        // To the top when there is no other to-do in the list, and else one time in four.
        if (parents.empty() || std::uniform_int_distribution<int>(0, 3)(random_) == 0) {
            toDo->SetidParent(0);
            done = QStringLiteral("moved to-do %1 to the top").arg(toDo->Title());
        } else {
            TToDo* parent = parents[size_t(std::uniform_int_distribution<int>(0, int(parents.size()) - 1)(random_))];
            toDo->SetidParent(parent->idItem());  // refused silently where it would make a cycle
            // Tells what was asked for; after a refusal the to-do is still where it was.
            done = QStringLiteral("moved to-do %1 under %2").arg(toDo->Title(), parent->Title());
        }
    }
    toDos.Store(/*InTransaction=*/false);
    return done;
}

QString PartnerWorld::trashItem(int index) {
    const std::vector<Pick> live = picks(db(index), /*trashed=*/false);
    if (live.empty())
        return {};
    const Pick& pick = live[size_t(std::uniform_int_distribution<int>(0, int(live.size()) - 1)(random_))];
    if (pick.kind == "contact") {
        TContactList contacts(db(index), rights(index), /*Group=*/false);
        contacts.Load(QString::number(pick.id));
        contacts.DeleteItem(contacts.Get(0), /*ToTrash=*/true, /*InTransaction=*/false);
    } else if (pick.kind == "task") {
        TTaskList tasks(db(index), rights(index));
        tasks.LoadAll();
        tasks.DeleteItem(pick.id, /*ToTrash=*/true, /*InTransaction=*/false);
    } else {
        TToDoList toDos(db(index), rights(index));
        toDos.LoadAll();
        toDos.DeleteItem(pick.id, /*ToTrash=*/true, /*InTransaction=*/false);
    }
    // The subtree of a to-do goes with it.
    for (const Pick& gone : picks(db(index), /*trashed=*/true))
        markDeleted(gone.name);
    return QStringLiteral("put %1 %2 in the trash").arg(pick.kind, pick.name);
}

QString PartnerWorld::restoreItem(int index) {
    const std::vector<Pick> trashed = picks(db(index), /*trashed=*/true);
    if (trashed.empty())
        return {};
    const Pick& pick = trashed[size_t(std::uniform_int_distribution<int>(0, int(trashed.size()) - 1)(random_))];
    // Taking an item out of the trash is a change of it; now and then a program does it without
    // a new change time.
    const bool stamp = std::uniform_int_distribution<int>(0, 3)(random_) != 0;
    if (pick.kind == "todo") {
        UndeleteToDos(db(index), rights(index), QString::number(pick.id), 0);
        // The to-do is live again by now; writing Status=0 once more serves only to carry the new
        // LastChanged.
        if (stamp)
            update(db(index), QStringLiteral("ToDoEditView"), QStringLiteral("idToDo"), QStringLiteral("Status=0"),
                   pick.id, stamp, NowDayCount());
    } else {
        const QString table =
            pick.kind == "contact" ? QStringLiteral("ContactEditView") : QStringLiteral("TaskEditView");
        const QString key = pick.kind == "contact" ? QStringLiteral("idContact") : QStringLiteral("idTask");
        update(db(index), table, key, QStringLiteral("Status=0"), pick.id, stamp, NowDayCount());
    }
    return QStringLiteral("took %1 %2 out of the trash%3").arg(pick.kind, pick.name, stamp ? "" : " (no stamp)");
}

QString PartnerWorld::deleteList(int index) {
    TToDoListInfoList lists(db(index), rights(index));
    lists.LoadAll();
    // Keeps at least one list, so that later to-dos still have a place to go.
    if (lists.Count() < 2)
        return {};
    TTreeInfo* list = lists.Get(std::uniform_int_distribution<int>(0, lists.Count() - 1)(random_));
    const QString name = list->Name();
    const int64_t id = list->idItem();
    {
        // Must be read before the list is deleted, while its to-dos can still be found by list and
        // status. Those in the trash were marked when they went there.
        TSQL* q = db(index).ExecReadSQL(QStringLiteral("select Title from ToDos where Status=0 and idList=%1").arg(id));
        TSQLCloser closer(q);
        for (; !q->Eof(); q->Next())
            markDeleted(q->AsUTF8String(0));
    }
    lists.DeleteItem(list, /*ToTrash=*/true, /*InTransaction=*/false);
    markDeleted(name);
    return "deleted list " + name;
}

TSyncSummary PartnerWorld::sync(int first, int second, TSyncDirection direction, bool allowDelete,
                                TSyncJournal* journal) {
    // Moved on before and after the run, so that the run is later than the edits before it and
    // earlier than those that follow.
    advanceClock();
    TSyncOptions options;
    options.AllowDelete = allowDelete;
    options.ForceDelete = true;  // nobody answers the mass-deletion question here
    // A one-way run with deletions makes the destination like the source: what it removes there
    // was deleted by the person who asked for it.
    const int destination = direction == dirTo2 ? second : direction == dirTo1 ? first : -1;
    std::map<QString, int> before;
    if (destination >= 0 && allowDelete)
        before = nameCounts(content(destination));
    TSyncSummary summary;
    Synchronization(db(first), rights(first), db(second), rights(second), direction, options, summary, journal);
    if (destination >= 0 && allowDelete) {
        const std::map<QString, int> after = nameCounts(content(destination));
        // With dirTo2 from db0 to db2, a contact C9 that only db2 had and that is gone afterwards
        // is struck from neverDeleted_. Content holds live items only, so one moved to the trash
        // counts as gone too.
        for (const auto& [name, n] : before)
            if (!after.count(name))
                markDeleted(name);
    }
    advanceClock();
    return summary;
}

QString PartnerWorld::randomSync() {
    const int first = std::uniform_int_distribution<int>(0, count() - 1)(random_);
    // Draws among the other databases and then steps over `first`, so a database never meets
    // itself: with three databases and first = 1, a draw of 0 stays 0 and a draw of 1 becomes 2.
    // Needs at least two databases, else the range is empty.
    int second = std::uniform_int_distribution<int>(0, count() - 2)(random_);
    if (second >= first)
        ++second;
    const int d = std::uniform_int_distribution<int>(0, 99)(random_);
    // 70 percent both ways, 15 to the second and 15 to the first.
    const TSyncDirection direction = d < 70 ? dirBoth : d < 85 ? dirTo2 : dirTo1;
    const bool allowDelete = std::uniform_int_distribution<int>(0, 99)(random_) < 85;
    TJournalList journal;
    sync(first, second, direction, allowDelete, &journal);
    const char* arrow = direction == dirBoth ? "<->" : direction == dirTo2 ? "->" : "<-";
    QString line = QStringLiteral("sync db%1 %2 db%3%4")
                       .arg(first)
                       .arg(arrow)
                       .arg(second)
                       .arg(allowDelete ? "" : " (no deletions)");
    if (trace_)
        for (const TJournalEntry& entry : journal.entries)
            if (entry.action != TJournalAction::Skip)
                line += "\n      " + JournalEntryText(entry);
    return line;
}

// Three databases run as 0-1, 0-2, 1-2. A run that writes does not end the round. What a late pair
// brings in may reach the earlier ones only in the next round, so a caller who wants the databases
// level repeats this until it returns true.
bool PartnerWorld::fullRound(QStringList* writes) {
    bool quiet = true;
    for (int i = 0; i < count(); ++i)
        for (int j = i + 1; j < count(); ++j) {
            TJournalList journal;
            const TSyncSummary summary = sync(i, j, dirBoth, /*allowDelete=*/true, &journal);
            if (writes)
                for (const TJournalEntry& entry : journal.entries)
                    if (entry.action != TJournalAction::Skip)
                        *writes << QStringLiteral("db%1-db%2: ").arg(i).arg(j) + JournalEntryText(entry);
            for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
                const TSyncSideCounts total = summary.total(side);
                // Quiet is judged by the counts of both sides, not by the journal, so it does not
                // depend on `writes` being given.
                if (total.copied || total.updated || total.deleted)
                    quiet = false;
            }
        }
    return quiet;
}

QStringList PartnerWorld::content(int index) const {
    QStringList rows;
    for (const KindQuery& kind : kContent) {
        TSQL* q = db(index).ExecReadSQL(QString::fromLatin1(kind.sql));
        TSQLCloser closer(q);
        for (; !q->Eof(); q->Next()) {
            QStringList values;
            // Keeps a null apart from an empty text, which would otherwise compare as equal.
            for (int c = 0; c < q->FieldCount(); ++c)
                values << (q->IsNull(c) ? QStringLiteral("<null>") : q->AsUTF8String(c));
            rows << QString::fromLatin1(kind.prefix) + ' ' + values.join('|');
        }
    }
    // The queries ask for no order, so the rows must be sorted before two databases can be
    // compared.
    rows.sort();
    return rows;
}

QString PartnerWorld::problems() const {
    QStringList found;
    const QStringList first = content(0);
    for (int i = 0; i < count(); ++i) {
        const QStringList rows = content(i);
        // db0 is the measure for the others; its own names are still checked below.
        if (i > 0 && rows != first) {
            QStringList missing, extra;
            // contains() does not look at how often a row occurs. Two databases that differ only
            // in that give empty brackets here, and the check for names held more than once tells
            // the rest.
            for (const QString& row : first)
                if (!rows.contains(row))
                    missing << row;
            for (const QString& row : rows)
                if (!first.contains(row))
                    extra << row;
            found << QStringLiteral("db%1 differs from db0: lacks [%2], has besides [%3]")
                         .arg(i)
                         .arg(missing.join("; "), extra.join("; "));
        }
        const std::map<QString, int> names = nameCounts(rows);
        for (const auto& [name, n] : names)
            if (n > 1)
                found << QStringLiteral("db%1 holds %2 %3 times").arg(i).arg(name).arg(n);
        for (const QString& name : neverDeleted_)
            if (!names.count(name))
                found << QStringLiteral("db%1 lacks %2, which nobody deleted").arg(i).arg(name);
    }
    return found.join('\n');
}

}  // namespace kivo::test
