#pragma once
// Explicit atom valences of molfiles. The molecule model derives every atom's
// hydrogens from its element, charge and bonds and has no place for a valence a
// file states, so a stated valence that differs from the derived one is refused
// rather than silently read as a different molecule (another formula and mass).

#include <optional>
#include <string>
#include <vector>

namespace quorvane {
class Atom;
}  // namespace quorvane

namespace quorvane::mdl {

// An atom and the valence (bond orders plus hydrogens) its file states.
struct StatedValence {
    const Atom* atom;
    int valence;
};

// The valence in columns 49-51 of a V2000 atom line: 1..14 as written, 15 for zero;
// none for 0, a blank or a short line, and for anything that is not such a number.
std::optional<int> v2000_stated_valence(const std::string& atom_line);

// The valence of a V3000 "VAL=" value: -1 for zero, 1..14 as written; none for 0.
std::optional<int> v3000_stated_valence(int value);

// MdlReaderError for the first atom whose stated valence differs from the one the
// model derives. An atom whose valence the model cannot derive is left to the
// code that asks for its hydrogens.
void check_stated_valences(const std::vector<StatedValence>& stated);

}  // namespace quorvane::mdl
