/*
 * Computes a lower bound on the atom count of a protein's all-atom build without building it.
 * Every residue of every chain adds its structure's atoms; a modified residue adds its structure's
 * atoms less its R-group atoms. Two atoms per lactam cycle are then taken away, and the result
 * stops at zero.
 */
#include "core/structure/builder/fewest_atoms.h"

#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification.h"
#include "core/protein/residues/residue_structures.h"

namespace quorvane {
namespace {

// A cycle's bond replaces one atom of one end (a hydroxyl or an oxygen); counted twice over.
constexpr std::size_t kAtomsACycleMayRemove = 2;

std::size_t residue_atoms(const Residue& residue) {
    if (const ResidueModificationPtr& modification = residue.modification()) {
        const Molecule* structure = modification->structure.get();
        // A missing structure, or one with fewer atoms than R-group atoms, counts as zero, which
        // keeps the unsigned subtraction from wrapping and the bound low.
        if (structure == nullptr || structure->atoms.size() < structure->rgroup_atoms.size()) {
            return 0;
        }
        return structure->atoms.size() - structure->rgroup_atoms.size();
    }
    return residue_structure(residue.residue_number(), false).atoms.size();
}

}  // namespace

std::size_t fewest_built_atoms(const Protein& protein) {
    std::size_t atoms = 0;
    for (const auto& chain : protein.chains()) {
        for (const auto& residue : chain->residues()) {
            atoms += residue_atoms(*residue);
        }
    }
    const std::size_t removable = kAtomsACycleMayRemove * protein.lactam_cycles().size();
    // The result is clamped rather than subtracted blindly: 5 residue atoms with 6 removable give
    // 0, not a wrapped huge number that would refuse every protein.
    return atoms > removable ? atoms - removable : 0;
}

}  // namespace quorvane
