/*
 * Tells which cycle end sites a residue's side chain offers by searching every atom of its
 * structure, the modification's or else the plain residue's, with the reactive site finders. A
 * thioether end asks for a reactive sulfur and a hydroxyl; a lactam end asks for an amino group
 * and an acid group other than the backbone join atoms.
 */
#include "core/formats/common/cycle_end_sites.h"

#include "core/molecule/model/molecule.h"
#include "core/molecule/sites/reactive_sites.h"
#include "core/protein/model/residue_record.h"
#include "core/protein/registry/modification.h"
#include "core/protein/residues/residue_structures.h"

namespace quorvane {

CycleEndSites cycle_end_sites(int residue_number, const ResidueModification* modification,
                              bool thioether) {
    const Molecule& structure =
        modification ? *modification->structure : residue_structure(residue_number, false);
    const int last = static_cast<int>(structure.atoms.size()) - 1;
    CycleEndSites sites;
    // A structure without atoms makes last -1; no search runs and every site stays false.
    if (last < 0) {
        return sites;
    }
    if (thioether) {
        sites.sulfur = find_reactive_sulfur(structure, 0, last) != nullptr;
        sites.oh = find_reactive_OH(structure, 0, last) != nullptr;
    } else {
        // Attachment point 1 is the backbone nitrogen, point 2 the backbone carbonyl (a record
        // stored the wrong way round is read as the right record).
        const auto& points = structure.attachment_points;
        const BackboneJoins backbone =
            modification ? backbone_joins(*modification)
                         : BackboneJoins{points.empty() ? nullptr : points.front(),
                                         points.empty() ? nullptr : points.back()};
        sites.amino = find_amino_site(structure, 0, last, backbone.nitrogen) != nullptr;
        sites.acid = find_acid_site(structure, 0, last, backbone.carbonyl) != nullptr;
    }
    return sites;
}

}  // namespace quorvane
