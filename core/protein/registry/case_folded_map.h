#pragma once
// The registry's name maps: an exact map with its case-insensitive index beside it.

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/text_utils.h"

namespace quorvane {

// Keys compare byte-wise. The index maps the upper-case form of a key to the keys that
// have it, in registration order; a case-insensitive look-up takes the first of them. Two
// keys that differ only in case can therefore both be registered, and removing one leaves
// the other reachable in any case.
template <class V>
class CaseFoldedMap {
  public:
    using Entries = std::map<std::string, V, std::less<>>;

    const Entries& entries() const { return exact_; }

    const V* find_exact(std::string_view key) const {
        auto found = exact_.find(key);
        return found == exact_.end() ? nullptr : &found->second;
    }

    // The registered key that the upper-case form of `key` leads to, or null.
    const std::string* find_folded_key(std::string_view key) const {
        auto found = upper_.find(to_upper(key));
        return found == upper_.end() ? nullptr : &found->second.front();
    }

    // The exact entry, else the entry of the key that the upper-case form leads to; null
    // when neither exists. An index entry without its entry is a broken invariant:
    // std::runtime_error with the message that out_of_sync() makes.
    template <class Message>
    const V* find_any_case(std::string_view key, Message&& out_of_sync) const {
        if (const V* value = find_exact(key)) {
            return value;
        }
        const std::string* folded = find_folded_key(key);
        if (folded == nullptr) {
            return nullptr;
        }
        const V* value = find_exact(*folded);
        if (value == nullptr) {
            throw std::runtime_error(out_of_sync());
        }
        return value;
    }

    bool has_upper_entry(std::string_view key) const { return upper_.contains(to_upper(key)); }

    // Never replaces: returns false and changes nothing when the key is present.
    bool insert(const std::string& key, V value) {
        if (!exact_.emplace(key, std::move(value)).second) {
            return false;
        }
        upper_[to_upper(key)].push_back(key);
        return true;
    }

    // Removes the key and its index entry; nothing when the key is absent.
    void erase(std::string_view key) {
        auto found = exact_.find(key);
        if (found == exact_.end()) {
            return;
        }
        const std::string upper = to_upper(key);
        exact_.erase(found);
        auto variants = upper_.find(upper);
        if (variants == upper_.end()) {
            return;
        }
        std::erase(variants->second, key);
        if (variants->second.empty()) {
            upper_.erase(variants);
        }
    }

    void clear() {
        exact_.clear();
        upper_.clear();
    }

    // Calls f(value) for every value, which it may change; keys stay as they are.
    template <class F>
    void for_each_value(F&& f) {
        for (auto& entry : exact_) {
            f(entry.second);
        }
    }

  private:
    Entries exact_;
    std::map<std::string, std::vector<std::string>, std::less<>> upper_;
};

}  // namespace quorvane
