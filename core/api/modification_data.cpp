/*
 * Answers the administration program's checks on a modification and converts a structure, already
 * mapped onto a residue, into a residue modification. check_modification_data picks a name check,
 * a key computation or a structure check by the kind's first three bytes, and fills the generic
 * slots of ModificationCheck from it. convert_to_modification reads both molfiles and walks the
 * atom-map lines in order until one pairs the residue's two attachment atoms with a nitrogen and a
 * carbon that can still take peptide bonds. It makes those two atoms attachment points and drops
 * the carboxyl oxygen and every atom outside the nitrogen's fragment, then orients and writes the
 * result.
 */
#include "core/api/modification_data.h"

#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/database/fileset/import_checks.h"
#include "core/database/modification_loading.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/atom.h"
#include "core/molecule/model/bond.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/checks/modification_checks.h"
#include "core/structure/atom_map/atom_map.h"
#include "core/structure/modification_tools/modification_tools.h"

namespace quorvane {
namespace {

// Atomic numbers, compared against Atom::element.
constexpr int kNitrogen = 7;
constexpr int kCarbon = 6;
constexpr int kOxygen = 8;

bool kind_is(const std::string& kind, const char* word) {
    // Longer kinds such as "NAMES" match by their first three bytes; a shorter kind never matches
    // and falls through to the structure check, which refuses an unknown command such as "NA".
    return kind.compare(0, 3, word) == 0 && kind.size() >= 3;
}

void read_molfile(const std::string& text, Molecule& molecule) {
    std::istringstream in(text);
    MdlReader::instance().read(in, molecule);
}

std::size_t attachment_point_count(const Molecule& molecule) {
    std::size_t count = 0;
    // attachment_points can hold empty slots, and only the filled ones are counted.
    for (const Atom* atom : molecule.attachment_points) {
        count += atom != nullptr ? 1 : 0;
    }
    return count;
}

// The atom-map lines: each ended by a line feed (a CR before it belongs to the break), and the
// text after the last line feed as a last line.
std::vector<std::string> atom_map_lines(const std::string& atom_map) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Example: "a\r\nb" gives "a" and "b", and "x\n" gives only "x", because the loop stops at the
    // end of the text instead of adding an empty last line.
    while (start < atom_map.size()) {
        std::size_t end = atom_map.find('\n', start);
        const std::size_t next = end == std::string::npos ? atom_map.size() : end + 1;
        if (end == std::string::npos) {
            end = atom_map.size();
        }
        std::string line = atom_map.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = next;
    }
    return lines;
}

// The target atom that a mapping, whose pairs all name atoms that exist, pairs with the query
// atom.
Atom* target_atom(Molecule& target, int query_index, const std::string& line) {
    // Called only after missing_atom_of_pairs has passed the line, so the index is in range; at()
    // would throw std::out_of_range otherwise.
    return target.atoms.at(static_cast<std::size_t>(map_query_atom(query_index, line + ' ')));
}

// The one oxygen single-bonded to the carbon, when there is exactly one.
Atom* single_bonded_oxygen(const Atom* carbon, int& count) {
    Atom* oxygen = nullptr;
    count = 0;
    for (const Bond* bond : carbon->bonds) {
        Atom* other = bond->other_atom(carbon);
        if (bond->order == 1 && other->element == kOxygen) {
            ++count;
            oxygen = other;
        }
    }
    // With zero or several single-bonded oxygens nothing is removed, and the count is reset to 0
    // so that the bond limit at the caller drops to fewer than three.
    if (count != 1) {
        count = 0;
        return nullptr;
    }
    return oxygen;
}

// Every atom connected to `start`, `start` included.
std::set<const Atom*> fragment_of(const Atom* start) {
    // Iterative depth-first walk; the seen set stops rings from being walked again.
    std::set<const Atom*> seen{start};
    std::vector<const Atom*> open{start};
    while (!open.empty()) {
        const Atom* atom = open.back();
        open.pop_back();
        for (const Bond* bond : atom->bonds) {
            const Atom* other = bond->other_atom(atom);
            if (seen.insert(other).second) {
                open.push_back(other);
            }
        }
    }
    return seen;
}

}  // namespace

ModificationCheck check_modification_data(const std::string& data, const std::string& kind,
                                          char site) {
    ModificationCheck check;
    if (kind_is(kind, "NAM")) {
        check_modification_name(data);
        reject_reserved_name(data);
    } else if (kind_is(kind, "UNI")) {
        check_uniprot_name(data);
        reject_reserved_name(data);
    } else if (kind_is(kind, "KEY")) {
        molfile_structure_keys(data, check.first_text, check.second_text);
    } else {
        // Mass and formula fill the first slots, and the change against the plain residue or chain
        // end fills the second.
        const StructureCheckResult result = run_structure_check(data, kind, site);
        check.first_number = result.average_mass;
        check.first_text = result.formula;
        check.second_number = result.change_average_mass;
        check.second_text = result.change_formula;
    }
    return check;
}

std::string convert_to_modification(const std::string& molfile, const std::string& residue_molfile,
                                    const std::string& atom_map) {
    Molecule target("", default_periodic_table());
    Molecule residue("", default_periodic_table());
    read_molfile(molfile, target);
    read_molfile(residue_molfile, residue);
    // Existing attachment points would clash with the two set below.
    if (attachment_point_count(target) != 0) {
        throw std::runtime_error(
            "The input structure may not have any attachment points before conversion.");
    }
    // Both the filled count and the slot count must be 2, so two slots with one empty are refused.
    if (attachment_point_count(residue) != 2 || residue.attachment_points.size() != 2) {
        throw std::runtime_error(
            "The residue structure does not have two attachment points as expected.");
    }
    const int query_nitrogen = residue.attachment_points[0]->index;
    const int query_carbon = residue.attachment_points[1]->index;

    Atom* nitrogen = nullptr;
    Atom* carbon = nullptr;
    Atom* oxygen = nullptr;
    const std::vector<std::string> lines = atom_map_lines(atom_map);
    // The search stops at the first line that fits, so the lines after it are never validated,
    // while every line before it must be valid.
    for (std::size_t i = 0; i < lines.size() && nitrogen == nullptr; ++i) {
        // Line numbers in messages are 1-based.
        const std::string number = std::to_string(i + 1);
        const std::string missing =
            missing_atom_of_pairs(lines[i], residue.atoms.size(), target.atoms.size());
        if (!missing.empty()) {
            throw std::runtime_error("Atom map " + number + " is invalid. " + missing);
        }
        Atom* n = target_atom(target, query_nitrogen, lines[i]);
        Atom* c = target_atom(target, query_carbon, lines[i]);
        if (n->element != kNitrogen) {
            throw std::runtime_error("Atom map " + number +
                                     " is invalid. Query nitrogen maps to a non-nitrogen atom "
                                     "in target.");
        }
        if (c->element != kCarbon) {
            throw std::runtime_error("Atom map " + number +
                                     " is invalid. Query carbon maps to a non-carbon atom in "
                                     "target.");
        }
        int oxygen_count = 0;
        Atom* o = single_bonded_oxygen(c, oxygen_count);
        // Example: a dimethylated nitrogen already has three bonds (CA and two methyls) and is
        // skipped. A carboxyl carbon with CA, =O and OH has 3 bonds, under the limit of 3 + 1 for
        // its one hydroxyl oxygen, so it fits.
        if (n->bonds.size() < 3 && c->bonds.size() < 3 + static_cast<std::size_t>(oxygen_count)) {
            nitrogen = n;
            carbon = c;
            oxygen = o;
        }
    }
    if (nitrogen == nullptr) {
        throw std::runtime_error(
            "Attachment points were generated incorrectly or not at all (0 APOs generated).");
    }
    target.set_attachment_point(1, nitrogen);
    target.set_attachment_point(2, carbon);
    // This removal must come before the fragment walk; the OH is bonded to the carbon and would
    // otherwise stay in the kept fragment.
    if (oxygen != nullptr) {
        target.remove_atom(oxygen);
    }

    // What holds neither attachment atom goes: counter-ions, salts, water. Both attachment
    // atoms must lie in the one fragment that stays.
    const std::set<const Atom*> kept = fragment_of(nitrogen);
    // A nitrogen of one molecule and a carbon of another would leave no single fragment to keep.
    if (kept.count(carbon) == 0) {
        throw std::runtime_error(
            "The two attachment points lie in separate fragments of the input structure.");
    }
    // Atoms are collected first because removing them from target.atoms while iterating over it
    // would break the loop.
    std::vector<Atom*> removed;
    for (Atom* atom : target.atoms) {
        if (kept.count(atom) == 0) {
            removed.push_back(atom);
        }
    }
    for (Atom* atom : removed) {
        target.remove_atom(atom);
    }
    // Fragment removal must not have taken an attachment atom.
    if (attachment_point_count(target) != 2) {
        throw std::runtime_error(
            "Attachment points were deleted in cleanup routine! This is not supposed to happen. "
            "Either the input atom map does not represent a full residue or the salt-stripping "
            "algorithm is too greedy and has a flaw.");
    }
    // The molecule is oriented before writing so the molfile carries the orientation that stored
    // modifications use.
    orient_residue_modification(target);
    std::ostringstream out;
    MdlWriter::instance().write(target, out);
    return out.str();
}

}  // namespace quorvane
