#pragma once
// What is made of a modified residue's structure (its all-atom structure, its pictures, its
// InChI and every structure key that stands for it) takes the record through here. A record
// stored so that no chain is joined through it as its structure says (both joins on one atom,
// or numbered the wrong way round: by an older program, or by a hand at the database) is refused,
// naming the residue, the record, why and how to mend it.

#include <string>

namespace quorvane {

class Atom;
class Residue;
class ResidueModification;

// The chain letter followed by the residue's position from 1, as in "A12".
std::string residue_locant(const Residue& residue);

// What the residue's record is taken for: everything its structure decides, or a build for the
// formula alone, which a record numbered the wrong way round gives right (the same atoms), but
// one with both joins on one atom cannot be built for.
enum class RecordUse { kStructure, kFormulaOnly };

// Returns when the residue carries no modification or its record can serve; otherwise
// MoleculeBuilderError "Cannot place residue A2: the residue modification 'X' is stored ...",
// with the reason and the mending. A record without two attachment points is left to what
// places it.
void check_residue_record(const Residue& residue, RecordUse use = RecordUse::kStructure);

// Whether the record's structure is numbered the wrong way round (point 1 on the carbonyl side,
// point 2 on the amino side), as an older program may have stored it.
bool stored_reversed(const ResidueModification& record);

// The atoms of the record's structure at which a chain joins it, as the record means them: the
// backbone nitrogen and carbonyl carbon, swapped back for a record stored the wrong way round,
// so that what is found beside them (a lactam's sites) is what the right record gives. Null
// where the structure has no attachment points.
struct BackboneJoins {
    const Atom* nitrogen = nullptr;
    const Atom* carbonyl = nullptr;
};
BackboneJoins backbone_joins(const ResidueModification& record);

// The structure key of the residue's modification in the residue's form (the mirror image's
// for a D form), the record checked first. The residue must carry a modification.
const std::string& residue_record_key(const Residue& residue);

}  // namespace quorvane
