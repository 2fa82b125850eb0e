/*
 * Maps structure keys back to residue numbers and forms using two ordered maps filled from the
 * residue table. One map holds the exact keys and the other the part of each L key before its
 * first '-'. One static map is built on first use, and key2residue forwards to it.
 */
#include "core/protein/residues/residue_key_map.h"

#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

// Without a '-', find gives npos and substr keeps the whole key; an empty key gives an empty
// block.
std::string_view first_block(std::string_view key) {
    return key.substr(0, key.find('-'));
}

}  // namespace

ResidueKeyMap::ResidueKeyMap() {
    for (int n = 1; n <= kResidueCount; ++n) {
        const ResidueDefinition& definition = residue_definition(n);
        // emplace keeps an existing entry, so a D key equal to the L key means the L form.
        full_keys.emplace(definition.l_key, ResidueKeyMatch{n, false});
        full_keys.emplace(definition.d_key, ResidueKeyMatch{n, true});
        first_blocks.emplace(first_block(definition.l_key), ResidueKeyMatch{n, false});
    }
}

// An exact match wins, so a listed D key reports the D form even when by_first_block is set. A
// miss returns the default {0, false}.
ResidueKeyMatch ResidueKeyMap::find(std::string_view key, bool by_first_block) const {
    if (const auto found = full_keys.find(key); found != full_keys.end()) {
        return found->second;
    }
    if (by_first_block) {
        if (const auto found = first_blocks.find(first_block(key)); found != first_blocks.end()) {
            return found->second;
        }
    }
    return {};
}

const ResidueKeyMap& residue_key_map() {
    static const ResidueKeyMap map;
    return map;
}

ResidueKeyMatch key2residue(std::string_view key, bool by_first_block) {
    return residue_key_map().find(key, by_first_block);
}

}  // namespace quorvane
