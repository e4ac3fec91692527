#pragma once
// OwningList: the owning list the model's lists of plain objects are made of (users, categories,
// field definitions, reminders, item information). It owns its entries: Delete, Remove, RemoveWhere
// and Clear free what they drop, and a pointer to an entry stays valid until the entry is dropped.
// Lookups search from the last entry to the first, as every list of the model does; "not found"
// is -1 for a position and nothing for an entry.
//
// A list derives from it and adds its own AddNew and lookups. A list that keeps counts over the
// positions of its entries (the enabled part of the field definitions) or a change flag (a
// reminder set) overrides Delete and Clear, which Remove goes through, and does not use
// RemoveWhere.
//
// Thread: whoever owns the list.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace kivo {

template <typename T>
class OwningList {
public:
    OwningList() = default;
    virtual ~OwningList() = default;
    OwningList(const OwningList&) = delete;
    OwningList& operator=(const OwningList&) = delete;

    int Count() const { return int(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    T* Get(int index) const { return entries_.at(size_t(index)).get(); }
    T* operator[](int index) const { return Get(index); }

    // Appends `entry` and takes it over; returns it.
    T* Add(std::unique_ptr<T> entry) {
        entries_.push_back(std::move(entry));
        return entries_.back().get();
    }
    // The position of `entry`, or -1.
    int IndexOf(const T* entry) const {
        return LastIndexWhere([entry](const T& candidate) { return &candidate == entry; });
    }
    // The position of the last entry for which `matches` answers true, or -1.
    template <class Predicate>
    int LastIndexWhere(Predicate&& matches) const {
        for (int i = Count() - 1; i >= 0; --i)
            if (matches(*entries_[size_t(i)]))
                return i;
        return -1;
    }
    // The last entry for which `matches` answers true, or nothing.
    template <class Predicate>
    T* FindLast(Predicate&& matches) const {
        const int index = LastIndexWhere(std::forward<Predicate>(matches));
        return index >= 0 ? Get(index) : nullptr;
    }

    // Removes and frees the entry at `index`.
    virtual void Delete(int index) { entries_.erase(entries_.begin() + index); }
    // Removes and frees `entry`; its former position, or -1 when it is not in the list.
    int Remove(const T* entry) {
        const int index = IndexOf(entry);
        if (index >= 0)
            Delete(index);
        return index;
    }
    // Removes and frees, in one pass, every entry for which `remove` answers true; the number removed.
    template <class Predicate>
    int RemoveWhere(Predicate&& remove) {
        return int(std::erase_if(entries_, [&remove](const std::unique_ptr<T>& entry) { return remove(*entry); }));
    }
    // Frees every entry.
    virtual void Clear() { entries_.clear(); }

protected:
    // The entries in list order, for a list's own passes over them.
    const std::vector<std::unique_ptr<T>>& Entries() const { return entries_; }
    // Moves the entry at `from` to position `to`, the others keeping their order.
    void Move(int from, int to) {
        if (from == to)
            return;
        auto first = entries_.begin();
        if (from < to)
            std::rotate(first + from, first + from + 1, first + to + 1);
        else
            std::rotate(first + to, first + from, first + from + 1);
    }

private:
    std::vector<std::unique_ptr<T>> entries_;
};

}  // namespace kivo
