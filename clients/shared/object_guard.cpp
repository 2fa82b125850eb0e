/*
 * Lends guards from a global pool, shared through counted IObjGuard holders. GetObjGuard hands out
 * the newest guard that only the pool holds, or makes a new one. When the last holder lets go,
 * release deletes the entries in order and leaves the guard empty in the pool. At exit the pool's
 * destructor drops the pool's own references, so idle guards go at once and held ones go with
 * their last holder.
 */
#include "clients/shared/object_guard.h"

#include <algorithm>
#include <unordered_set>

namespace quorvane::client {

namespace {

constexpr std::size_t kFirstCapacity = 10;

// The pool empties itself at exit, when the program did not.
struct GuardPool {
    std::vector<TObjGuard*> guards;
    ~GuardPool() { ReleaseAllObjGuards(); }
};

GuardPool the_pool;

GuardPool& pool() {
    return the_pool;
}

}  // namespace

TObjGuard::TObjGuard() : items_(kFirstCapacity) {}

// items_ keeps its size as the capacity and count_ as the used slots, so the eleventh entry finds
// 10 of 10 used and doubles to 20.
void TObjGuard::add_entry(void* address, void (*deleter)(void*)) {
    if (count_ == items_.size()) {
        items_.resize(items_.size() * 2);
    }
    items_[count_++] = {address, deleter};
}

// Only used slots are searched. The first match becomes an empty entry that still counts in count_
// and is skipped when freeing.
void TObjGuard::Remove(const void* object) {
    const auto end = items_.begin() + static_cast<std::ptrdiff_t>(count_);
    const auto found = std::find_if(items_.begin(), end,
                                    [&](const Entry& entry) { return entry.address == object; });
    if (found != end) {
        *found = Entry{};
    }
}

void TObjGuard::DetachAll() {
    count_ = 0;
}

// An object registered twice is deleted once.
void TObjGuard::free_all() {
    std::unordered_set<void*> freed;
    // count_ is zeroed before any deleter runs. Removed slots, with a null address, are skipped,
    // and the set stops a second entry of one address from deleting it again.
    const std::size_t count = count_;
    count_ = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Entry entry = items_[i];
        items_[i] = Entry{};
        if (entry.address != nullptr && freed.insert(entry.address).second) {
            entry.deleter(entry.address);
        }
    }
}

void TObjGuard::release() {
    // A pooled guard keeps one reference for the pool, so one more than that means the caller is
    // the last holder. A pooled guard at 2 frees its objects and stays at 1 in the pool; an
    // unpooled one at 1 frees them and is deleted.
    const int idle_references = pooled_ ? 1 : 0;
    if (references_ == idle_references + 1) {
        free_all();
    }
    if (--references_ == 0) {
        delete this;
    }
}

IObjGuard::IObjGuard(TObjGuard* guard) : guard_(guard) {
    guard_->add_ref();
}

IObjGuard::IObjGuard(const IObjGuard& other) : guard_(other.guard_) {
    guard_->add_ref();
}

IObjGuard& IObjGuard::operator=(const IObjGuard& other) {
    if (guard_ != other.guard_) {
        other.guard_->add_ref();
        guard_->release();
        guard_ = other.guard_;
    }
    return *this;
}

IObjGuard::~IObjGuard() {
    guard_->release();
}

IObjGuard GetObjGuard() {
    std::vector<TObjGuard*>& guards = pool().guards;
    for (auto it = guards.rbegin(); it != guards.rend(); ++it) {
        // A count of 1 is the pool's reference alone, so no holder uses that guard.
        if ((*it)->references_ == 1) {
            return IObjGuard(*it);
        }
    }
    auto* guard = new TObjGuard();
    guard->pooled_ = true;
    guard->add_ref();
    guards.push_back(guard);
    return IObjGuard(guard);
}

void ReleaseAllObjGuards() {
    std::vector<TObjGuard*>& guards = pool().guards;
    for (auto it = guards.rbegin(); it != guards.rend(); ++it) {
        TObjGuard* guard = *it;
        guard->pooled_ = false;
        if (--guard->references_ == 0) {
            delete guard;
        }
    }
    guards.clear();
}

}  // namespace quorvane::client
