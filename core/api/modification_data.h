#pragma once
// What the administration program asks of the core library before it stores a modification:
// the checks of its name, structure keys and structure, and the conversion of a structure that
// a substructure search mapped onto a residue into a residue modification.

#include <string>

namespace quorvane {

struct ModificationCheck {
    double first_number = 0;
    std::string first_text;
    double second_number = 0;
    std::string second_text;
};

// By the first three bytes of the kind: "NAM" checks the data as a modification name and "UNI"
// as a UniProt name (nothing reported), "KEY" reports the structure keys of the molfile and of its
// mirror image. Any other kind is a structure check of the molfile ("MOD" with the residue letter,
// "TRM" with 'N' or 'C'): its formula and average mass, then the formula (mixed-sign form) and mass
// of its change against the plain residue or chain end.
ModificationCheck check_modification_data(const std::string& data, const std::string& kind,
                                          char site);

// A structure without attachment points, mapped onto a residue structure with two (amino side
// first): the atom map gives per line one mapping, blank-separated "query,target" pairs of
// 0-based atom indexes. The first line whose amino nitrogen and carbonyl carbon can take the
// peptide bonds decides: they become attachment points 1 and 2, the carboxyl OH oxygen is
// removed, and so is every fragment that holds neither attachment atom (counter-ions, salts,
// water). The result is oriented as residue modifications are and written as a molfile.
std::string convert_to_modification(const std::string& molfile, const std::string& residue_molfile,
                                    const std::string& atom_map);

}  // namespace quorvane
