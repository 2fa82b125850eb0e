#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/errors.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_structures.h"

namespace quorvane {
namespace {

constexpr int kEmpty = -1;

struct StructureCase {
    std::string description;
    bool residue;
    std::vector<int> attachment_slots;  // atom index per slot, kEmpty for an empty slot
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
    const std::vector<StructureCase> cases = {
        {"residue, two points", true, {0, 2}, 0, ""},
        {"residue, empty first slot", true, {kEmpty, 0, 2}, 0, ""},
        {"residue, one atom in both slots", true, {1, 1}, 0, ""},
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
        EXPECT_NO_THROW(validate_modification_structure(residue_structure(n, false), true));
        EXPECT_NO_THROW(validate_modification_structure(residue_structure(n, true), true));
        EXPECT_THROW(validate_modification_structure(residue_structure(n, false), false),
                     StructureCheckError);
    }
}

}  // namespace
}  // namespace quorvane
