/*
 * Finds one reactive atom of a given kind within an inclusive index range of a molecule's atoms.
 * Sulfur and amino nitrogen sites are chosen as the atom with the most free valences, and a tie at
 * the top fails. Hydroxyl oxygens and carboxyl carbons must be unique, and a second match fails.
 * Each finder first validates the range through atom_range and returns nullptr when no atom in the
 * range qualifies. Ambiguity throws MoleculeMapperError, and a range outside the atom list throws
 * std::out_of_range.
 */
#include "core/molecule/sites/reactive_sites.h"

#include <span>
#include <stdexcept>
#include <string>

#include "core/base/text_utils.h"
#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

const std::string kStartAfterStop = ": 'start_idx' must be <= 'stop_idx'.";
const std::string kRangeOutside = ": atom range ";
const std::string kRangeOutsideEnd = " lies outside the atom list of ";
const std::string kRangeOutsideCount = " atoms.";

const std::string kMultipleSulfurs = "Multiple equally reactive sulfur atoms found.";
const std::string kMultipleHydroxyls = "Multiple equally reactive OH sites found.";
const std::string kMultipleAminoSites = "Too many equally reactive candidate amino sites.";
const std::string kMultipleAcidSites = "Ambiguous/duplicate acid site found.";

// The carboxyl carbon's two oxygens carry one double and one single bond.
constexpr int kCarboxylOxygenBondOrders = 3;
// Two terminal oxygens plus at least one more bond linking the carbon to the rest of the molecule.
constexpr std::size_t kMinCarboxylCarbonBonds = 3;

std::span<Atom* const> atom_range(const Molecule& molecule, int start, int stop,
                                  const std::string& function) {
    // This check runs before the bounds check, so a reversed range fails with MoleculeMapperError
    // even when it also lies outside the list.
    throw_unless<MoleculeMapperError>(start <= stop, [&] { return function + kStartAfterStop; });
    const int count = static_cast<int>(molecule.atoms.size());
    if (start < 0 || stop >= count) {
        throw std::out_of_range(function + kRangeOutside + to_string(start) + ".." +
                                to_string(stop) + kRangeOutsideEnd + to_string(count) +
                                kRangeOutsideCount);
    }
    // Both ends are inclusive: start 2 and stop 4 cover three atoms.
    return std::span(molecule.atoms.items())
        .subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(stop - start + 1));
}

// The atom of the element, other than `excluded`, with the most free valences at
// its highest valence level; a tie at the top fails with the message.
Atom* most_unsaturated_atom(std::span<Atom* const> atoms, int element, const Atom* excluded,
                            const std::string& tie_message) {
    Atom* best = nullptr;
    int best_free = 0;
    int ties = 0;
    for (Atom* atom : atoms) {
        if (atom->element != element || atom == excluded) {
            continue;
        }
        const int free = atom->max_free_valences();
        // The best == nullptr test makes the first matching atom the best whatever its free count,
        // even a negative one. A new maximum resets the tie count to 1, so ties among lower values
        // seen earlier do not fail: free counts 1, 1, 2 pick the third atom.
        if (best == nullptr || free > best_free) {
            best = atom;
            best_free = free;
            ties = 1;
        } else if (free == best_free) {
            ++ties;
        }
    }
    // With no matching atom, ties stays 0 and the result is nullptr.
    throw_unless<MoleculeMapperError>(ties <= 1, tie_message);
    return best;
}

// The one atom of the range that passes the test; a second one fails.
template <class Test>
Atom* unique_atom(std::span<Atom* const> atoms, Test passes, const std::string& duplicate_message) {
    Atom* found = nullptr;
    for (Atom* atom : atoms) {
        if (passes(*atom)) {
            // Throws on the second passing atom without scanning the rest of the range.
            throw_unless<MoleculeMapperError>(found == nullptr, duplicate_message);
            found = atom;
        }
    }
    return found;
}

bool is_terminal_oxygen(const Atom& atom) {
    return atom.element == kOxygen && atom.bonds.size() == 1;
}

bool is_hydroxyl_oxygen(const Atom& atom) {
    if (!is_terminal_oxygen(atom)) {
        return false;
    }
    const Bond& bond = *atom.bonds.front();
    // The bond must be single and lead to carbon, so a carbonyl oxygen is rejected while the
    // single-bonded oxygen of a carboxyl group qualifies.
    return bond.order == 1 && bond.other_atom(&atom)->element == kCarbon;
}

bool is_carboxyl_carbon(const Atom& atom) {
    if (atom.element != kCarbon || atom.bonds.size() < kMinCarboxylCarbonBonds) {
        return false;
    }
    int oxygens = 0;
    int orders = 0;
    for (const Bond* bond : atom.bonds) {
        if (is_terminal_oxygen(*bond->other_atom(&atom))) {
            ++oxygens;
            orders += bond->order;
        }
    }
    // Orders 2 + 1 = 3 pass, while two single-bonded oxygens (2) or two double-bonded ones (4) do
    // not.
    return oxygens == 2 && orders == kCarboxylOxygenBondOrders;
}

}  // namespace

Atom* find_reactive_sulfur(const Molecule& molecule, int start, int stop) {
    return most_unsaturated_atom(atom_range(molecule, start, stop, "find_reactive_sulfur"), kSulfur,
                                 nullptr, kMultipleSulfurs);
}

Atom* find_reactive_OH(const Molecule& molecule, int start, int stop) {
    return unique_atom(atom_range(molecule, start, stop, "find_reactive_OH"), is_hydroxyl_oxygen,
                       kMultipleHydroxyls);
}

Atom* find_amino_site(const Molecule& molecule, int start, int stop, const Atom* excluded) {
    return most_unsaturated_atom(atom_range(molecule, start, stop, "find_amino_site"), kNitrogen,
                                 excluded, kMultipleAminoSites);
}

Atom* find_acid_site(const Molecule& molecule, int start, int stop, const Atom* excluded) {
    return unique_atom(
        atom_range(molecule, start, stop, "find_acid_site"),
        [excluded](const Atom& atom) { return &atom != excluded && is_carboxyl_carbon(atom); },
        kMultipleAcidSites);
}

}  // namespace quorvane
