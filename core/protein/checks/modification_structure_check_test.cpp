/*
 * Tests validate_modification_structure in four ways. A table of hand-built molecules covers slot
 * and R-group counts. Every built-in residue structure is run as a residue and as a terminal.
 * Every residue is read back with its two points swapped. Small glycine-like molecules show which
 * atoms tell the chain sides apart. The table's molecules are carbons joined by single bonds, so
 * chain_side finds no side there and the reversal rule never fires. Only counts and the same-atom
 * rule are tested by the table.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/errors.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_structures.h"

namespace quorvane {
namespace {

// Marks a slot that is declared but holds no atom, stored as nullptr.
constexpr int kEmpty = -1;

struct StructureCase {
    std::string description;
    // true to validate as a residue modification, false as a terminal one.
    bool residue;
    std::vector<int> attachment_slots;  // atom index per slot, kEmpty for an empty slot
    // How many R-group atoms build adds, each bonded to atom 0.
    int rgroup_atoms;
    std::string message;  // empty: accepted
};

// Three carbons in a chain, then the R atoms, then the attachment points as listed.
void build(Molecule& molecule, const StructureCase& c) {
    Atom* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
        Atom* atom = molecule.add_atom("C", i, 0);
        if (previous != nullptr) {
            molecule.add_bond(previous, atom, 1);
        }
        previous = atom;
    }
    for (int i = 0; i < c.rgroup_atoms; ++i) {
        Atom* r_atom = molecule.add_atom("", 0, 1);
        molecule.add_bond(molecule.atoms[0], r_atom, 1);
        molecule.add_rgroup_atom(1, r_atom, false);
    }
    for (std::size_t slot = 0; slot < c.attachment_slots.size(); ++slot) {
        const int atom = c.attachment_slots[slot];
        // at() throws std::out_of_range for an index past the three carbons plus R atoms, rather
        // than reading past the vector.
        molecule.attachment_points.push_back(atom == kEmpty ? nullptr : molecule.atoms.at(atom));
    }
}

TEST(ModificationStructureCheckTest, AttachmentPointsAndRGroupAtomsSuitTheKindOfModification) {
    const std::string two_points = "Residue structures must have exactly two attachment points.";
    const std::string residue_rgroup =
        "Residue structures are not allowed to contain R-group atoms.";
    const std::string one_rgroup = "Terminal structures must have exactly one R-group atom.";
    const std::string terminal_points =
        "Terminal structures are not allowed to contain attachment points.";
    // No chain could be built through it: "Cannot place residue ...: ... two distinct atoms".
    const std::string one_atom =
        "Residue structures must have their two attachment points on two distinct atoms: points "
        "1 and 2 are both on the C atom.";
    // "empty first slot" passes because empty slots are dropped before counting, while "two empty
    // slots" leaves none filled. For a terminal, even an empty slot is refused, since any declared
    // slot counts.
    const std::vector<StructureCase> cases = {
        {"residue, two points", true, {0, 2}, 0, ""},
        {"residue, empty first slot", true, {kEmpty, 0, 2}, 0, ""},
        {"residue, one atom in both slots", true, {1, 1}, 0, one_atom},
        {"residue, no points", true, {}, 0, two_points},
        {"residue, one point", true, {0}, 0, two_points},
        {"residue, two empty slots", true, {kEmpty, kEmpty}, 0, two_points},
        {"residue, three points", true, {0, 1, 2}, 0, two_points},
        {"residue with an R atom", true, {0, 2}, 1, residue_rgroup},
        {"terminal, one R atom", false, {}, 1, ""},
        {"terminal, no R atom", false, {}, 0, one_rgroup},
        {"terminal, two R atoms", false, {}, 2, one_rgroup},
        {"terminal, R atom and a point", false, {0}, 1, terminal_points},
        {"terminal, R atom and an empty slot", false, {kEmpty}, 1, terminal_points},
    };
    for (const StructureCase& c : cases) {
        SCOPED_TRACE(c.description);
        // A fresh molecule for each case, so no atoms or slots carry over between rows.
        Molecule molecule("", default_periodic_table());
        build(molecule, c);
        if (c.message.empty()) {
            EXPECT_NO_THROW(validate_modification_structure(molecule, c.residue));
            continue;
        }
        try {
            validate_modification_structure(molecule, c.residue);
            ADD_FAILURE() << "accepted";
        } catch (const StructureCheckError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(ModificationStructureCheckTest, EveryResidueStructureIsAResidueStructure) {
    for (int n = 1; n <= kResidueCount; ++n) {
        SCOPED_TRACE(n);
        // Both forms that residue_structure returns for each residue must pass as residues.
        EXPECT_NO_THROW(validate_modification_structure(residue_structure(n, false), true));
        EXPECT_NO_THROW(validate_modification_structure(residue_structure(n, true), true));
        // A residue structure has no R-group atom, so the terminal check must refuse it.
        EXPECT_THROW(validate_modification_structure(residue_structure(n, false), false),
                     StructureCheckError);
    }
}

// Every residue of the table is joined at its nitrogen (point 1) and its carbonyl carbon (point
// 2); with the two points swapped it would be built reversed, and is refused, saying so.
TEST(ModificationStructureCheckTest, AttachmentPointsNumberedTheWrongWayRoundAreRefused) {
    for (int n = 1; n <= kResidueCount; ++n) {
        SCOPED_TRACE(n);
        std::stringstream text;
        // The structure goes through MDL text into a new molecule, so the swap below works on that
        // copy. The ASSERT checks that both points survived the round trip and stops this test if
        // not.
        MdlWriter::instance().write(residue_structure(n, false), text);
        Molecule swapped("", default_periodic_table());
        MdlReader::instance().read(text, swapped);
        ASSERT_EQ(swapped.attachment_points.size(), 2u);
        std::swap(swapped.attachment_points[0], swapped.attachment_points[1]);
        try {
            validate_modification_structure(swapped, true);
            ADD_FAILURE() << "accepted";
        } catch (const StructureCheckError& error) {
            // For every residue, point 1 ends up on the carbonyl carbon and point 2 on the
            // nitrogen, so the whole message is fixed.
            EXPECT_EQ(std::string(error.what()),
                      "The structure's attachment points are numbered the wrong way round: point "
                      "1 is on a carbonyl carbon and point 2 on a nitrogen. A residue "
                      "modification is joined to the chain at attachment point 1 (amino side) "
                      "and attachment point 2 (carbonyl side): swap the numbers of the two "
                      "attachment points.");
        }
    }
}

// Only the atoms tell the sides apart: a nitrogen is the amino side, a carbon with a double
// bond to an oxygen the carbonyl side. Where they say nothing, the numbers stand.
TEST(ModificationStructureCheckTest, TheAtomsOfTheAttachmentPointsTellTheSides) {
    // HX-CH2-C(=O)- with X a nitrogen or an oxygen, and the carbonyl made single or not.
    const auto residue = [](const char* amino, int carbonyl_order, bool swapped) {
        // Atoms are added in the order X, alpha carbon, carbon, oxygen. X is marked as point 1 and
        // the carbon as point 2, or the reverse when swapped.
        auto molecule = std::make_unique<Molecule>("", default_periodic_table());
        Atom* x = molecule->add_atom(amino, 0, 0);
        Atom* alpha = molecule->add_atom("C", 1, 0);
        Atom* carbon = molecule->add_atom("C", 2, 0);
        Atom* oxygen = molecule->add_atom("O", 2, 1);
        molecule->add_bond(x, alpha, 1);
        molecule->add_bond(alpha, carbon, 1);
        molecule->add_bond(carbon, oxygen, carbonyl_order);
        molecule->set_attachment_point(swapped ? 2 : 1, x);
        molecule->set_attachment_point(swapped ? 1 : 2, carbon);
        return molecule;
    };
    // Glycolic acid unswapped is unknown/carbonyl and passes; swapped it is carbonyl/unknown and
    // is refused. Reduced glycine swapped has a single C–O bond, so it is unknown/amino and is
    // refused. Ethylene glycol has no side at either end and passes even swapped.
    const struct {
        const char* what;
        const char* amino;
        int carbonyl_order;
        bool swapped;
        const char* refused;  // the atoms of point 1 and point 2; empty when taken
    } cases[] = {
        {"glycine", "N", 2, false, ""},
        {"glycolic acid", "O", 2, false, ""},
        {"glycolic acid reversed", "O", 2, true, "a carbonyl carbon and point 2 on the O atom"},
        {"reduced glycine reversed", "N", 1, true, "the C atom and point 2 on a nitrogen"},
        {"ethylene glycol, either way", "O", 1, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto molecule = residue(c.amino, c.carbonyl_order, c.swapped);
        if (*c.refused == '\0') {
            EXPECT_NO_THROW(validate_modification_structure(*molecule, true));
            continue;
        }
        try {
            validate_modification_structure(*molecule, true);
            ADD_FAILURE() << "accepted";
        } catch (const StructureCheckError& error) {
            // Only the start of the message is compared, up to the period after point 2's atom.
            EXPECT_TRUE(std::string(error.what())
                            .starts_with(std::string("The structure's attachment points are "
                                                     "numbered the wrong way round: point 1 is "
                                                     "on ") +
                                         c.refused + ". "))
                << error.what();
        }
    }
}

}  // namespace
}  // namespace quorvane
