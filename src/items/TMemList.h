#pragma once
// TMemList: an owning list of plain records (the sync engine's item-information records are
// one). Delete, Remove and Clear free the records they drop; pointers to a record stay valid
// until it is dropped.
//
// Thread: whoever owns the list.

#include <memory>
#include <utility>
#include <vector>

namespace kivo {

template <typename T>
class TMemList {
public:
    TMemList() = default;
    virtual ~TMemList() = default;
    TMemList(const TMemList&) = delete;
    TMemList& operator=(const TMemList&) = delete;

    int Count() const { return int(items_.size()); }
    bool Empty() const { return items_.empty(); }
    T* Get(int index) const { return items_.at(size_t(index)).get(); }
    T* operator[](int index) const { return Get(index); }

    // Appends a copy of `record`; returns the stored one.
    T* Add(T record) {
        items_.push_back(std::make_unique<T>(std::move(record)));
        return items_.back().get();
    }
    int IndexOf(const T* record) const {
        for (int i = Count() - 1; i >= 0; --i)
            if (items_[size_t(i)].get() == record)
                return i;
        return -1;
    }
    virtual void Clear() { items_.clear(); }
    virtual void Delete(int index) { items_.erase(items_.begin() + index); }
    // Frees `record`; its former position, or -1 when it is not in the list.
    int Remove(const T* record) {
        const int index = IndexOf(record);
        if (index >= 0)
            Delete(index);
        return index;
    }

private:
    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace kivo
