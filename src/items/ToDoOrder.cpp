/*
 * Sorts to-dos by a list of field numbers, with fixed tie-breakers and an optional tree
 * arrangement. The constructor copies the sort values of each to-do into a Key, and the
 * comparisons look these up by pointer instead of asking the to-dos again, except for fields from
 * 1000 up. SortToDos builds one such order per call, so later changes to a to-do do not reach an
 * order that already exists.
 */
#include "items/ToDoOrder.h"

#include "items/SortItems.h"
#include "items/TCategory.h"
#include "items/TReminder.h"
#include "items/TToDo.h"

#include <unordered_set>

namespace kivo {

// The values of one to-do, read once before sorting. The accessors carry the names TTreeOrder
// expects of an item, so that the tree can be built over keys.
struct TToDoOrder::Key {
    const TToDo* toDo;
    int64_t id, parent;
    int32_t index;
    int priority = 0;
    int categoryPosition = 0;
    double start = 0, due = 0, created = 0, lastChanged = 0, completed = 0;
    int completion = 0;
    QString assigned, attachments, location, listName, tags, title;
    int status = 0;
    bool hasReminder = false, repeating = false, inSchedule = false;

    // What the tree order reads.
    int64_t idItem() const { return id; }
    int64_t idParent() const { return parent; }
    int32_t Index() const { return index; }
    const QString& Subject() const { return title; }
    double LastChanged() const { return lastChanged; }
};

namespace {

// Differences in case alone give 0, so "Home" and "home" tie and the next field decides.
int compareText(const QString& a, const QString& b) {
    const int result = a.compare(b, Qt::CaseInsensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Later first.
int compareTime(double a, double b) {
    return CompareValues(b, a);
}

// A completion later than the start replaces the due time as the end: start 10, due 12, completed
// 15 gives 5, while completed 0 gives 2.
double duration(double start, double due, double completed) {
    const double end = completed > start ? completed : due;
    return end - start;
}

}  // namespace

TToDoOrder::TToDoOrder(const std::vector<TToDo*>& toDos, std::vector<int32_t> sortFields, int viewMode,
                       const TToDoOrderContext& context)
    : sortFields_(std::move(sortFields)) {
    // Only what the sort fields name is read: assignees, attachment names and the repeating flag
    // cost a query.
    std::unordered_set<int32_t> used{0, 304, 305, 306};
    // A negative number means the same field in reverse order, so -308 must load the assignees
    // just as 308 does.
    for (int32_t field : sortFields_)
        used.insert(field < 0 ? -field : field);
    const auto uses = [&used](int32_t field) { return used.count(field) != 0; };
    std::vector<Key*> keys;
    for (TToDo* toDo : toDos) {
        auto key = std::make_unique<Key>();
        key->toDo = toDo;
        key->id = toDo->idItem();
        key->parent = toDo->idParent();
        key->index = toDo->Index();
        key->priority = toDo->Priority();
        if (uses(303)) {
            const int32_t category = toDo->Category().idCategory();
            // Without a callback the category id itself serves as the position.
            key->categoryPosition = context.categoryPosition ? context.categoryPosition(category) : category;
        }
        key->start = toDo->StartTime();
        key->due = toDo->EndTime();
        key->created = toDo->Created();
        key->lastChanged = toDo->LastChanged();
        key->completed = toDo->Completed();
        key->completion = toDo->Completion();
        if (uses(308))
            key->assigned = toDo->AssignedNames();
        if (uses(309))
            key->attachments = toDo->AttachmentNames();
        key->location = toDo->Location();
        if (uses(319) && context.listName)
            key->listName = context.listName(toDo->idList());
        if (uses(320))
            key->tags = toDo->Tags();
        key->title = toDo->Title();
        key->status = int(toDo->Status());
        key->hasReminder = toDo->Reminder().Time() != 0;
        if (uses(317))
            key->repeating = toDo->IsRepeating();
        key->inSchedule = toDo->ShowInSchedule();
        keys_.emplace(toDo, key.get());
        keys.push_back(key.get());
        // storage_ owns the keys. Each is allocated on its own, so the raw pointers in keys_ and
        // keys stay valid while the vector grows.
        storage_.push_back(std::move(key));
    }
    // Must follow the loop: the comparison passed in goes through CompareFlat, which finds its
    // values in keys_.
    if (viewMode != 0) {
        auto order = std::make_shared<TTreeOrder<Key>>(
            keys, 0, [this](const Key* a, const Key* b) { return CompareFlat(a->toDo, b->toDo); });
        // The lambda shares ownership of the tree order but refers to this object by plain
        // pointer, so it is usable only while this object lives.
        tree_ = [this, order](const TToDo* a, const TToDo* b) { return (*order)(&key(a), &key(b)); };
    }
}

// Defined here because Key, which storage_ deletes, is a complete type only in this file.
TToDoOrder::~TToDoOrder() = default;

// Throws std::out_of_range for a to-do that was not in the constructor's list.
const TToDoOrder::Key& TToDoOrder::key(const TToDo* toDo) const {
    return *keys_.at(toDo);
}

int TToDoOrder::CompareField(const TToDo* a, const TToDo* b, int32_t idField) const {
    const Key& x = key(a);
    const Key& y = key(b);
    switch (idField) {
        case 0:
            return CompareValues(x.index, y.index);
        case 302:
            return CompareValues(x.priority, y.priority);
        case 303:
            return CompareValues(x.categoryPosition, y.categoryPosition);
        case 304:
            return compareTime(x.start, y.start);
        case 305:
            return compareTime(x.due, y.due);
        case 307:
            return CompareValues(x.completion, y.completion);
        case 308:
            return compareText(x.assigned, y.assigned);
        case 309:
            return compareText(x.attachments, y.attachments);
        case 310:
            return CompareValues(x.status, y.status);
        case 311:
            return compareText(x.location, y.location);
        case 312:
            if (x.start == 0 || x.due == 0 || y.start == 0 || y.due == 0)
                return 0;
            // The operands are swapped so that the longer duration comes first.
            return CompareValues(duration(y.start, y.due, y.completed), duration(x.start, x.due, x.completed));
        case 313:
            return compareTime(x.created, y.created);
        case 314:
            return compareTime(x.lastChanged, y.lastChanged);
        case 315:
            return compareTime(x.completed, y.completed);
        case 316:
            // False sorts before true, so to-dos without a reminder come first; 317 and 318 work
            // alike.
            return CompareValues(x.hasReminder, y.hasReminder);
        case 317:
            return CompareValues(x.repeating, y.repeating);
        case 318:
            return CompareValues(x.inSchedule, y.inSchedule);
        case 319:
            return compareText(x.listName, y.listName);
        case 320:
            return compareText(x.tags, y.tags);
        default:
            break;
    }
    // Numbers below 1000 without a case of their own compare titles; 306, used as a tie-breaker,
    // gets here this way.
    if (idField < 1000)
        return compareText(x.title, y.title);
    // Read from the to-dos themselves and compared as text, so "10" comes before "9".
    return compareText(a->FieldValues().Get(idField), b->FieldValues().Get(idField));
}

int TToDoOrder::CompareFlat(const TToDo* a, const TToDo* b) const {
    if (a == b)
        return 0;
    for (int32_t field : sortFields_) {
        // Negating the result reverses the field: for -302, priorities 1 and 3 compare as 1
        // instead of -1, which puts 3 first. Field 0 has no reversed form.
        const int result = field < 0 ? -CompareField(a, b, -field) : CompareField(a, b, field);
        if (result != 0)
            return result;
    }
    // Ties left by the chosen fields go through index, start, due and title, then the last change,
    // and finally the id, so two to-dos with different ids do not compare equal.
    for (int32_t field : {0, 304, 305, 306})
        if (const int result = CompareField(a, b, field))
            return result;
    if (const int result = compareTime(key(a).lastChanged, key(b).lastChanged))
        return result;
    return CompareValues(key(a).id, key(b).id);
}

int TToDoOrder::operator()(const TToDo* a, const TToDo* b) const {
    return tree_ ? tree_(a, b) : CompareFlat(a, b);
}

void SortToDos(std::vector<TToDo*>& toDos, const std::vector<int32_t>& sortFields, int viewMode,
               const TToDoOrderContext& context) {
    const TToDoOrder order(toDos, sortFields, viewMode, context);
    SortItems(toDos, [&order](const TToDo* a, const TToDo* b) { return order(a, b); });
}

}  // namespace kivo
