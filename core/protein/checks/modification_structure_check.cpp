/*
 * Checks that a molecule's join markers suit the kind of modification it is registered as,
 * throwing StructureCheckError through throw_unless. A residue needs exactly two filled
 * attachment-point slots and no R-group atoms. It then goes to unusable_joins_message, which
 * refuses two marks on one atom and otherwise asks reversed_joins_message whether the numbering is
 * backwards. A terminal needs one R-group atom and no slots at all. chain_side judges each marked
 * atom by its element and bonds alone, and atom_words and JoinWords build the messages from it.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/errors.h"

namespace quorvane {
namespace {

// Which end of a residue an atom that joins the chain stands for: a nitrogen the amino side,
// a carbon with a double bond to an oxygen the carbonyl side; other atoms tell nothing.
enum class ChainSide { kUnknown, kAmino, kCarbonyl };

// Atomic numbers, compared with Atom::element.
constexpr int kCarbon = 6;
constexpr int kNitrogen = 7;
constexpr int kOxygen = 8;

// A nitrogen counts as amino whatever its bonds. A carbon counts as carbonyl only with a double
// bond to an oxygen, so a single C–O bond, as in an alcohol, tells nothing.
ChainSide chain_side(const Atom& atom) {
    if (atom.element == kNitrogen) {
        return ChainSide::kAmino;
    }
    if (atom.element == kCarbon) {
        for (const Bond* bond : atom.bonds) {
            if (bond->order == 2 && bond->other_atom(&atom)->element == kOxygen) {
                return ChainSide::kCarbonyl;
            }
        }
    }
    return ChainSide::kUnknown;
}

std::string atom_words(const Atom& atom) {
    switch (chain_side(atom)) {
        case ChainSide::kAmino:
            return "a nitrogen";
        case ChainSide::kCarbonyl:
            return "a carbonyl carbon";
        case ChainSide::kUnknown:
            break;
    }
    // Atoms of unknown side are named by element symbol, e.g. "the C atom" or "the O atom".
    return "the " + atom.symbol() + " atom";
}

// plural, first and second fill the sentence that names where the marks stand; rule_first and
// rule_second fill the sentence stating the rule. They differ only for attachment points ("point
// 1" against "attachment point 1").
struct JoinWords {
    const char* plural;  // "attachment points"
    const char* first;   // "point 1"
    const char* second;  // "point 2"
    const char* rule_first;
    const char* rule_second;
};

JoinWords join_words(JoinMarkers markers) {
    if (markers == JoinMarkers::kRGroupAtoms) {
        return {"R-group atoms", "R1", "R2", "R1", "R2"};
    }
    return {"attachment points", "point 1", "point 2", "attachment point 1", "attachment point 2"};
}

void check_residue_structure(const Molecule& molecule) {
    std::vector<const Atom*> filled;
    // Empty slots are dropped before counting, so slots {empty, a, b} pass with a as the first and
    // b as the second mark: the order is that of the filled slots, not the slot numbers.
    std::copy_if(molecule.attachment_points.begin(), molecule.attachment_points.end(),
                 std::back_inserter(filled), [](const Atom* atom) { return atom != nullptr; });
    throw_unless<StructureCheckError>(
        filled.size() == 2, "Residue structures must have exactly two attachment points.");
    throw_unless<StructureCheckError>(
        molecule.rgroup_atoms.empty(),
        "Residue structures are not allowed to contain R-group atoms.");
    const std::string unusable =
        unusable_joins_message(*filled[0], *filled[1], JoinMarkers::kAttachmentPoints);
    throw_unless<StructureCheckError>(unusable.empty(), unusable);
}

void check_terminal_structure(const Molecule& molecule) {
    throw_unless<StructureCheckError>(molecule.rgroup_atoms.size() == 1,
                                      "Terminal structures must have exactly one R-group atom.");
    // An empty slot counts: it shows that an attachment point was declared.
    throw_unless<StructureCheckError>(
        molecule.attachment_points.empty(),
        "Terminal structures are not allowed to contain attachment points.");
}

}  // namespace

std::string reversed_joins_message(const Atom& first, const Atom& second, JoinMarkers markers) {
    const ChainSide first_side = chain_side(first);
    // The numbering is reversed when at least one atom stands on the wrong side and neither stands
    // on its own. Carbonyl/unknown and carbonyl/amino are reversed. Amino/amino, carbonyl/carbonyl
    // and unknown/unknown are left alone, because one atom fits its side or nothing is known.
    const ChainSide second_side = chain_side(second);
    const bool reversed =
        (first_side == ChainSide::kCarbonyl || second_side == ChainSide::kAmino) &&
        first_side != ChainSide::kAmino && second_side != ChainSide::kCarbonyl;
    if (!reversed) {
        return {};
    }
    const JoinWords words = join_words(markers);
    return std::string("The structure's ") + words.plural +
           " are numbered the wrong way round: " + words.first + " is on " + atom_words(first) +
           " and " + words.second + " on " + atom_words(second) +
           ". A residue modification is joined to the chain at " + words.rule_first +
           " (amino side) and " + words.rule_second +
           " (carbonyl side): swap the numbers of the two " + words.plural + ".";
}

std::string unusable_joins_message(const Atom& first, const Atom& second, JoinMarkers markers) {
    // Compared by address, so only the very same atom counts. This check comes first, so two marks
    // on one carbonyl carbon get this message rather than the reversal one.
    if (&first == &second) {
        return "Residue structures must have their two attachment points on two distinct atoms: "
               "points 1 and 2 are both on " +
               atom_words(first) + ".";
    }
    return reversed_joins_message(first, second, markers);
}

void validate_modification_structure(const Molecule& molecule, bool residue) {
    if (residue) {
        check_residue_structure(molecule);
    } else {
        check_terminal_structure(molecule);
    }
}

}  // namespace quorvane
