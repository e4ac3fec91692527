#pragma once
// The order of the to-do view: the flat order (the view's sort fields in turn, a negative field
// reversing its order, then the position, start, due and title, then the later change, then the
// ID) or, in the tree mode, the tree order with the flat order on each level. Texts compare
// case-insensitively; times sort the later one first.
//
// Comparing by field: 0 position; 302 priority; 303 the category's position; 304 start; 305 due;
// 307 completion; 308 assigned names; 309 attachment names; 310 status; 311 location; 312 the
// duration (start to completion when completed after the start, else to due; longer first, and
// only when both to-dos have start and due); 313 creation; 314 last change; 315 completion time;
// 316 having a reminder (without first); 317 repeating; 318 shown in the schedule; 319 the list's
// name; 320 tags; other IDs below 1000 the title; from 1000 the value of that custom field.
//
// What a comparison reads is taken from each to-do once, when the order is made, and only what
// the sort fields name (assigned names, attachment names and the repeating flag cost a query);
// the to-dos must not change while it is used. Thread: the to-dos' thread. No errors of its own.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kivo {

class TToDo;

// What the to-dos themselves do not hold.
struct TToDoOrderContext {
    // The display position of a category (default: its ID).
    std::function<int(int32_t idCategory)> categoryPosition;
    // The name of a to-do list (default: none).
    std::function<QString(int32_t idList)> listName;
};

class TToDoOrder {
public:
    // `viewMode` 0 is the flat order, anything else the tree order.
    TToDoOrder(const std::vector<TToDo*>& toDos, std::vector<int32_t> sortFields, int viewMode,
               const TToDoOrderContext& context = {});
    ~TToDoOrder();

    int operator()(const TToDo* a, const TToDo* b) const;
    int CompareFlat(const TToDo* a, const TToDo* b) const;
    // One field (positive ID) of the flat order.
    int CompareField(const TToDo* a, const TToDo* b, int32_t idField) const;

private:
    struct Key;
    const Key& key(const TToDo* toDo) const;

    std::vector<int32_t> sortFields_;
    std::unordered_map<const TToDo*, Key*> keys_;
    std::vector<std::unique_ptr<Key>> storage_;
    std::function<int(const TToDo*, const TToDo*)> tree_;
};

// Sorts the to-dos of a view in its order.
void SortToDos(std::vector<TToDo*>& toDos, const std::vector<int32_t>& sortFields, int viewMode,
               const TToDoOrderContext& context = {});

}  // namespace kivo
