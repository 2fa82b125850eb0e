#pragma once
// The process-wide look-up of residue numbers by one-letter code, three-letter code and
// residue name. All look-ups are exact and case-sensitive; callers that accept lower-case
// input convert it themselves.

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "core/protein/residues/residue_definitions.h"

namespace quorvane {

class ResidueTable {
  public:
    // Numbers the residues by their position in `alphabet`. ResidueTableError when a
    // definition's letter is not the alphabet character at its position.
    ResidueTable(std::span<const ResidueDefinition> definitions, std::string_view alphabet);

    // ResidueTableError naming the code or name when it is unknown.
    int letter2residue_number(char letter) const;
    // A symbol of length 1 is a one-letter code, of length 3 a three-letter code.
    int symbol2residue_number(std::string_view symbol) const;
    int name2residue_number(std::string_view name) const;

    std::map<char, int> letter_map;
    std::map<std::string, int, std::less<>> three_letter_map;
    std::map<std::string, int, std::less<>> name_map;
};

// The table of the built-in residues; built on first call, retried after a failed build.
const ResidueTable& residue_table();

// Look-ups in residue_table().
int letter2residue_number(char letter);
int symbol2residue_number(std::string_view symbol);
int name2residue_number(std::string_view name);

}  // namespace quorvane
