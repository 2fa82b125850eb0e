/*
 * Remembers the InChI library's texts by input description and its keys by InChI text, within one
 * InChICache.
 */
#include "core/molecule/inchi/inchi_cache.h"

#include "core/molecule/inchi/inchi.h"
#include "core/molecule/inchi/inchi_input.h"

namespace quorvane {

std::string InChICache::inchi_text(InChIInput& input) {
    std::string description = input.reuse_key();
    // An empty description marks an input that cannot be reused; it always runs the library and is
    // counted.
    if (!description.empty()) {
        const auto found = texts_.find(description);
        if (found != texts_.end()) {
            return found->second;
        }
    }
    ++library_runs_;
    // A throwing run leaves texts_ untouched, so the failure is not remembered.
    std::string text = input.inchi_text();
    if (!description.empty()) {
        texts_.emplace(std::move(description), text);
    }
    return text;
}

std::string InChICache::key_from_inchi(const std::string& inchi) {
    const auto found = keys_.find(inchi);
    if (found != keys_.end()) {
        return found->second;
    }
    std::string key = inchi_key_from_inchi(inchi);
    keys_.emplace(inchi, key);
    return key;
}

}  // namespace quorvane
