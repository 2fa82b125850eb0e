#pragma once
// Structure keys back to residues: the fragment finder recognises a standard residue in a
// mapped structure by the key of its fragment.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quorvane {

struct ResidueKeyMatch {
    int residue_number = 0;  // 0: no standard residue has the key
    bool d_form = false;

    bool operator==(const ResidueKeyMatch&) const = default;
};

class ResidueKeyMap {
  public:
    // From the definitions: every L key (L form), every D key (D form) unless it is also
    // the L key, and the first block of every L key.
    ResidueKeyMap();

    // The exact key; failing that, with by_first_block, the key's part before its first
    // '-' matched against the first blocks, which always reports the L form: any stereo
    // variant or isotope pattern of a residue's skeleton matches. Never fails.
    ResidueKeyMatch find(std::string_view key, bool by_first_block) const;

    std::map<std::string, ResidueKeyMatch, std::less<>> full_keys;
    std::map<std::string, ResidueKeyMatch, std::less<>> first_blocks;
};

// Built on first call.
const ResidueKeyMap& residue_key_map();

ResidueKeyMatch key2residue(std::string_view key, bool by_first_block);

}  // namespace quorvane
