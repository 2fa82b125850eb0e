#pragma once
// The lists a molecule keeps: OwnedList for the parts a molecule owns, and
// erase_item for the plain pointer lists that only refer to them.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace quorvane {

class Atom;
class Bond;
class Molecule;

inline const char* const kItemNotFound = "erase_item: Item not found.";

// Removes the first occurrence of the item from a list of plain pointers.
template <class T>
void erase_item(std::vector<T*>& list, const T* item) {
    auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end()) {
        throw std::runtime_error(kItemNotFound);
    }
    list.erase(found);
}

// Makes room for `extra` more items in a list that is filled piece by piece (a molecule a
// residue at a time): growing at least to double the capacity keeps the copies linear, where
// reserving the exact size on every piece would copy the whole list each time.
template <class T>
void reserve_more(std::vector<T>& list, std::size_t extra) {
    const std::size_t needed = list.size() + extra;
    if (needed > list.capacity()) {
        list.reserve(std::max(needed, 2 * list.capacity()));
    }
}

// Removes every occurrence of the item; a list without it stays as it is.
template <class T>
void erase_every(std::vector<T*>& list, const T* item) {
    std::erase(list, item);
}

// A list of parts that the molecule owns and frees. Everyone may read it as a
// list of plain pointers; only the molecule adds to it, so indices stay in step
// with positions.
template <class T>
class OwnedList {
  public:
    using const_iterator = typename std::vector<T*>::const_iterator;

    OwnedList() = default;
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    ~OwnedList() { clear(); }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    T* operator[](std::size_t position) const { return items_[position]; }
    T* at(std::size_t position) const { return items_.at(position); }
    T* front() const { return items_.front(); }
    T* back() const { return items_.back(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const std::vector<T*>& items() const { return items_; }

    // Removes the item and frees it. Atoms and bonds are left out: they leave a
    // molecule only through Molecule::remove_atom, which also clears every list
    // that refers to them.
    friend void erase_item(OwnedList& list, const T* item) requires(!std::is_same_v<T, Atom> &&
                                                                    !std::is_same_v<T, Bond>) {
        list.destroy(list.position_of(item));
    }

  private:
    friend class Molecule;

    T* append(std::unique_ptr<T> item) {
        items_.push_back(item.get());
        return item.release();
    }

    void reserve_more(std::size_t extra) { quorvane::reserve_more(items_, extra); }

    std::size_t position_of(const T* item) const {
        auto found = std::find(items_.begin(), items_.end(), item);
        if (found == items_.end()) {
            throw std::runtime_error(kItemNotFound);
        }
        return static_cast<std::size_t>(found - items_.begin());
    }

    void destroy(std::size_t position) {
        std::unique_ptr<T> doomed(items_.at(position));
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    }

    void clear() {
        for (T* item : items_) {
            delete item;
        }
        items_.clear();
    }

    std::vector<T*> items_;
};

}  // namespace quorvane
