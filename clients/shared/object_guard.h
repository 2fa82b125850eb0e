#pragma once
// Pooled guards that free the objects registered with them when the scope holding the guard
// ends, in the order they were registered; idle guards are reused, so the many short scopes
// of a program do not each make one.
//
//   IObjGuard guard = GetObjGuard();
//   auto* query = guard->Add(new Query(...));
//   ...                                   // query is deleted when guard goes
//
// One user-interface thread only: the pool has no locks.

#include <cstddef>
#include <vector>

namespace quorvane::client {

class IObjGuard;
IObjGuard GetObjGuard();
void ReleaseAllObjGuards();

class TObjGuard {
  public:
    // Registers the object for deleting and returns it.
    template <class T>
    T* Add(T* object) {
        add_entry(object, [](void* address) { delete static_cast<T*>(address); });
        return object;
    }
    // Takes the first entry of the object out without deleting it; nothing when absent.
    void Remove(const void* object);
    // Forgets every registered object without deleting any.
    void DetachAll();

    std::size_t capacity() const { return items_.size(); }  // grows 10, 20, 40, ...

  private:
    friend class IObjGuard;
    friend IObjGuard GetObjGuard();
    friend void ReleaseAllObjGuards();

    struct Entry {
        void* address = nullptr;
        void (*deleter)(void*) = nullptr;
    };

    TObjGuard();
    ~TObjGuard() = default;
    void add_entry(void* address, void (*deleter)(void*));
    void free_all();
    void add_ref() { ++references_; }
    void release();

    std::vector<Entry> items_;
    std::size_t count_ = 0;
    int references_ = 0;  // the pool's and the holders'
    bool pooled_ = false;
};

// A holder's reference to a guard: when the last holder lets go, the guard deletes its
// objects and becomes free for the next GetObjGuard.
class IObjGuard {
  public:
    IObjGuard(const IObjGuard& other);
    IObjGuard& operator=(const IObjGuard& other);
    ~IObjGuard();

    TObjGuard* operator->() const { return guard_; }
    bool operator==(const IObjGuard& other) const { return guard_ == other.guard_; }

  private:
    friend IObjGuard GetObjGuard();
    explicit IObjGuard(TObjGuard* guard);
    TObjGuard* guard_;
};

// A pooled guard that nobody holds (the newest such), else a new pooled one.
IObjGuard GetObjGuard();

// Empties the pool at program end. Guards nobody holds go at once; a guard still held stays
// with its holder, which deletes its objects when it lets go, so nothing is deleted under a
// scope that still uses it.
void ReleaseAllObjGuards();

}  // namespace quorvane::client
