#pragma once
// Sorting the item list of a view, and the tree order of tree-shaped lists.
//
// SortItems sorts in place with a three-way comparison (negative, 0, positive). It partitions
// around the middle element, recurses into the smaller part and loops on the larger one, and
// finishes a part by heap sort once its partitions went deeper than twice the logarithm of the
// list length: at most O(n log n) comparisons and a recursion depth of O(log n) whatever the
// order of the input, so a list of any length sorts on a small stack. For a total order (the tree
// and to-do orders are total: they end with the ID) the result is the one sorted order. Not
// stable.
//
// TTreeOrder compares the items of one tree list: the ancestors of two items are compared level
// by level from the root with the one-level order of the view's sort field; the first difference
// decides, and when every level agrees the item on the higher level comes first, so a parent
// comes directly before its subtree. A parent that is not in the list ends the chain, and a chain
// that runs into a cycle stops after the list length.
//
// Thread: any; the items must not change while they are sorted. No errors of its own.

#include <QString>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace kivo {

// What one sort did (for tests and benchmarks).
struct TSortStats {
    int maxDepth = 0;           // deepest recursion reached
    int64_t comparisons = 0;    // calls of the comparison
    bool heapFallback = false;  // some part was finished by heap sort
};

namespace sort_detail {

template <class T, class Less>
void insertionSort(T* first, T* last, Less& less) {
    for (T* i = first + 1; i < last; ++i) {
        T value = std::move(*i);
        T* j = i;
        for (; j > first && less(value, *(j - 1)); --j)
            *j = std::move(*(j - 1));
        *j = std::move(value);
    }
}

template <class T, class Less>
void sortPart(T* first, T* last, Less& less, int depthLeft, int depth, TSortStats* stats) {
    if (stats && depth > stats->maxDepth)
        stats->maxDepth = depth;
    while (last - first > 16) {
        if (depthLeft-- == 0) {
            if (stats)
                stats->heapFallback = true;
            std::make_heap(first, last, less);
            std::sort_heap(first, last, less);
            return;
        }
        // Hoare partition around the middle element: [first, j] ≤ pivot ≤ (j, last).
        const T pivot = first[(last - first - 1) / 2];
        T* i = first - 1;
        T* j = last;
        for (;;) {
            do
                ++i;
            while (less(*i, pivot));
            do
                --j;
            while (less(pivot, *j));
            if (i >= j)
                break;
            std::iter_swap(i, j);
        }
        T* middle = j + 1;
        // The smaller part by recursion (depth stays logarithmic), the larger one by the loop.
        if (middle - first < last - middle) {
            sortPart(first, middle, less, depthLeft, depth + 1, stats);
            first = middle;
        } else {
            sortPart(middle, last, less, depthLeft, depth + 1, stats);
            last = middle;
        }
    }
    if (last - first > 1)
        insertionSort(first, last, less);
}

}  // namespace sort_detail

// Sorts `items` by `compare(a, b)` (negative: a first; 0: equal; positive: b first).
template <class T, class Compare>
void SortItems(std::vector<T>& items, Compare compare, TSortStats* stats = nullptr) {
    if (items.size() < 2)
        return;
    auto less = [&compare, stats](const T& a, const T& b) {
        if (stats)
            ++stats->comparisons;
        return compare(a, b) < 0;
    };
    const int depthLimit = 2 * int(std::bit_width(items.size()));
    sort_detail::sortPart(items.data(), items.data() + items.size(), less, depthLimit, 1, stats);
}

// Three-way comparison of two values.
template <class V>
int CompareValues(const V& a, const V& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Sort fields of the one-level tree order.
namespace TreeSortField {
constexpr int32_t None = 2;     // only the tie-breakers
constexpr int32_t Subject = 3;  // the subjects, case-insensitively
// Any other value: the display position (Index).
}  // namespace TreeSortField

// The tree order of a list of items of type Item (TKivoItem or anything with idItem(), idParent(),
// Index(), Subject() and LastChanged()). The items must outlive the order.
template <class Item>
class TTreeOrder {
public:
    // The one-level order of another view (the to-do view's flat order) replaces CompareItem.
    using LevelCompare = std::function<int(const Item*, const Item*)>;

    TTreeOrder(const std::vector<Item*>& items, int32_t sortField, LevelCompare levelCompare = {})
        : sortField_(sortField), levelCompare_(std::move(levelCompare)) {
        for (Item* item : items)
            byId_.emplace(item->idItem(), item);
        for (Item* item : items)
            chains_.emplace(item, chainOf(item, items.size()));
    }

    // One level: equal objects are equal; then by the sort field; ties by the earlier change,
    // then by the ID.
    int CompareItem(const Item* a, const Item* b) const {
        if (a == b)
            return 0;
        int result = 0;
        if (sortField_ == TreeSortField::Subject)
            result = a->Subject().compare(b->Subject(), Qt::CaseInsensitive);
        else if (sortField_ != TreeSortField::None)
            result = CompareValues(a->Index(), b->Index());
        if (result == 0)
            result = CompareValues(a->LastChanged(), b->LastChanged());
        if (result == 0)
            result = CompareValues(a->idItem(), b->idItem());
        return result;
    }

    // Level by level from the root; a parent before its subtree.
    int operator()(const Item* a, const Item* b) const {
        if (a == b)
            return 0;
        const std::vector<const Item*>& chainA = chains_.at(a);
        const std::vector<const Item*>& chainB = chains_.at(b);
        const size_t levels = std::min(chainA.size(), chainB.size());
        for (size_t level = 0; level < levels; ++level) {
            const Item* x = chainA[level];
            const Item* y = chainB[level];
            if (const int result = x == y ? 0 : levelCompare_ ? levelCompare_(x, y) : CompareItem(x, y))
                return result;
        }
        return CompareValues(chainA.size(), chainB.size());
    }

private:
    // The item's ancestors from the root down to the item itself.
    std::vector<const Item*> chainOf(const Item* item, size_t limit) const {
        std::vector<const Item*> chain{item};
        for (const Item* current = item; chain.size() <= limit;) {
            const int64_t parent = current->idParent();
            if (parent == 0 || parent == current->idItem())
                break;
            auto it = byId_.find(parent);
            if (it == byId_.end())
                break;
            current = it->second;
            chain.push_back(current);
        }
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    int32_t sortField_;
    LevelCompare levelCompare_;
    std::unordered_map<int64_t, const Item*> byId_;
    std::unordered_map<const Item*, std::vector<const Item*>> chains_;
};

// Sorts a tree list in the tree order of `sortField`.
template <class Item>
void SortTree(std::vector<Item*>& items, int32_t sortField, TSortStats* stats = nullptr) {
    const TTreeOrder<Item> order(items, sortField);
    SortItems(
        items, [&order](const Item* a, const Item* b) { return order(a, b); }, stats);
}

}  // namespace kivo
