#pragma once
// The reactive sites that a residue's side chain offers to a lactam or thioether cycle, found
// in the residue's own structure: the one rule by which the GPMAW writer tags a cycle end and
// the GPMAW reader checks the end a file tags, so that neither accepts what the other refuses.

namespace quorvane {

class ResidueModification;

struct CycleEndSites {
    bool amino = false;
    bool acid = false;
    bool sulfur = false;
    bool oh = false;

    int count() const { return amino + acid + sulfur + oh; }
};

// The sites of the side chain of a residue carrying `modification` (null: the plain L form of
// residue `residue_number`, 1..23). A lactam end is looked for as an amino group other than
// the backbone nitrogen and a carboxyl other than the backbone carbonyl, a thioether end as a
// reactive sulfur and a hydroxyl. MoleculeMapperError when a finder meets two equally
// reactive candidates.
CycleEndSites cycle_end_sites(int residue_number, const ResidueModification* modification,
                              bool thioether);

}  // namespace quorvane
