// The listed structure keys of every residue, computed from the embedded drawings.

#include <gtest/gtest.h>

#include <string>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/model/bounds.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_structures.h"

namespace quorvane {
namespace {

void copy_into(Molecule& copy, const Molecule& source) {
    Bounds bounds;
    copy.append_molecule(source, 0, 0, bounds);
}

// The true mirror image: turned upside down about attachment point 1, wedges kept.
std::string mirrored_key(const Molecule& structure) {
    Molecule mirror(structure.name(), default_periodic_table());
    copy_into(mirror, structure);
    mirror.flip_atoms_y(mirror.attachment_points[0]->y, 0, -1);
    return inchi_key(mirror);
}

// How the structure builder draws a D residue: the same drawing with every wedge inverted.
std::string inverted_wedges_key(const Molecule& structure) {
    Molecule inverted(structure.name(), default_periodic_table());
    copy_into(inverted, structure);
    if (!inverted.bonds.empty()) {
        inverted.flip_bonds(0, -1);
    }
    return inchi_key(inverted);
}

TEST(ResidueKeysTest, DrawingsGiveTheListedLAndDKeys) {
    for (int n = 1; n <= kResidueCount; ++n) {
        const ResidueDefinition& definition = residue_definition(n);
        SCOPED_TRACE(definition.three_letter_code);
        const Molecule& normal = residue_structure(n, false);
        EXPECT_EQ(inchi_key(normal), definition.l_key) << "normal drawing";
        EXPECT_EQ(inchi_key(residue_structure(n, true)), definition.l_key) << "flipped drawing";
        EXPECT_EQ(mirrored_key(normal), definition.d_key) << "mirror image";
        EXPECT_EQ(inverted_wedges_key(normal), definition.d_key) << "inverted wedges";
    }
}

}  // namespace
}  // namespace quorvane
