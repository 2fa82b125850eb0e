#pragma once
// The modification records: a residue modification replaces a residue by a modified one, a
// terminal modification replaces the free amino or carboxyl end of a chain. The registry
// (ModificationTranslator) and every residue and chain end that use a record share it
// through std::shared_ptr, so a record outlives its registration while a protein uses it;
// the registry's key maps only observe records (std::weak_ptr).

#include <memory>
#include <string>
#include <vector>

namespace quorvane {

class Molecule;
class ModificationTranslator;

class Modification {
  public:
    Modification(ModificationTranslator* owner, std::string name,
                 std::shared_ptr<const Molecule> structure, std::string gpmaw_formula);
    Modification(const Modification&) = delete;
    Modification& operator=(const Modification&) = delete;

    // The registry that created the record (not owned); null for records of no registry.
    ModificationTranslator* owner;
    // The primary name. A re-registration of the name while the record is still in use
    // renames it "<expired>" + name.
    std::string name;
    // Residue modifications: attachment points 1 (joined by the previous residue's
    // carbonyl) and 2 (joined to the next residue's nitrogen). Terminal modifications:
    // one R-group atom standing for the chain atom the group replaces. Shared and never
    // changed once registered.
    std::shared_ptr<const Molecule> structure;
    // The formula the record adds, in the GPMAW mixed-sign form.
    std::string gpmaw_formula;

    // Whether the record belongs to the process-wide default registry (false for the
    // inline modifications of a protein).
    bool is_default_translator() const;

  private:
    friend class ModificationTranslator;
    // The keys under which the owner filed the record in its key maps, so that replacing
    // or deleting the record removes exactly those entries.
    std::vector<std::string> registered_keys_;
};

class ResidueModification : public Modification {
  public:
    // The GPMAW formula is the structure's formula less that of the L structure of the base
    // residue. std::invalid_argument for a null structure; ResidueTableError for a residue
    // number outside 1..23.
    ResidueModification(ModificationTranslator* owner, std::string name,
                        std::shared_ptr<const Molecule> structure, std::string uniprot_name,
                        std::string uniprot_name_dform, int residue_number);

    std::string uniprot_name;        // of the L form; may be empty
    std::string uniprot_name_dform;  // of the D form; may be empty
    // The base residue 1..23; a residue carrying the modification takes this number.
    int residue_number;

    // The structure keys of the structure and of its mirror image, computed together on the
    // first call (through the InChI library) and cached; an empty result is not cached.
    const std::string& structure_key() const;
    const std::string& structure_key_mirrored() const;
    // The mirror image is another compound, so a D form of the modification exists.
    bool is_chiral() const;
    bool keys_computed() const { return !structure_key_.empty(); }

    // The structure turned as a chain places it (point 1 left, point 2 to its right), made by
    // the structure builder at its first use and kept for the next build, as the keys are.
    mutable std::shared_ptr<const Molecule> placed_structure;

  private:
    void compute_keys() const;

    mutable std::string structure_key_;
    mutable std::string structure_key_mirrored_;
};

class TerminalModification : public Modification {
  public:
    // The GPMAW formula is the structure's formula. std::invalid_argument for a null
    // structure. A record does not know its chain end: the registry files it under one.
    TerminalModification(ModificationTranslator* owner, std::string name,
                         std::shared_ptr<const Molecule> structure);

    // Computed on the first call and cached; an empty result is not cached.
    const std::string& structure_key() const;
    bool key_computed() const { return !structure_key_.empty(); }

    // The structure turned as a chain places it at its N-terminal end (index 0) and at its
    // C-terminal end (1), made by the structure builder at its first use there and kept.
    mutable std::shared_ptr<const Molecule> placed_structures[2];

  private:
    mutable std::string structure_key_;
};

using ResidueModificationPtr = std::shared_ptr<ResidueModification>;
using TerminalModificationPtr = std::shared_ptr<TerminalModification>;

// What a UniProt terminal name stands for: a terminal modification on a plain residue or on
// a modified residue, in the L or the D form.
struct TerminalComplex {
    std::string terminal_modification_name;
    int residue_number = 0;  // 1..23, or 0 when a residue modification is named instead
    std::string residue_modification_name;
    bool d_form = false;

    bool operator==(const TerminalComplex&) const = default;
};

// The empty records that the "try" look-ups return instead of failing.
const ResidueModificationPtr& null_residue_modification();
const TerminalModificationPtr& null_terminal_modification();

// The structure key (InChIKey) of the molecule and, when `mirrored` is given, the key of its
// mirror image: a copy with every wedge inverted. Without bonds the two keys are equal.
void structure_keys(const Molecule& molecule, std::string& key, std::string* mirrored);

}  // namespace quorvane
