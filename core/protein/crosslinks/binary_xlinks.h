#pragma once
// Binary crosslink modifications: a crosslink between the side chains of two residues,
// described by one structure holding both residues and the linker. Only the fragment finder
// uses them, to recognise crosslinks when it maps an all-atom structure back onto a protein;
// they never appear in protein texts and never reach the database.
//
// Two process-wide registries: side_chain_xlinks, the fixed side-chain lactams between an
// amino-bearing and an acid-bearing residue (filled once, kept until unload, untouched when
// the modification registry is cleared), and mapped_xlinks, the crosslinks met during the
// current mapping (emptied at the start of each).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/protein/registry/modification.h"

namespace quorvane {
class Molecule;
}

namespace quorvane::temp_mod_xlator {

// Attachment points 1 and 2 are the first residue's backbone N and carbonyl C, points 3 and
// 4 the second residue's. The structure key depends on which residue is called first, so the
// key of the structure with the two pairs exchanged is kept too.
class BinaryXlinkModification : public Modification {
  public:
    // Without owner and with empty keys.
    BinaryXlinkModification(std::string name, int first_residue_number, int second_residue_number,
                            std::shared_ptr<const Molecule> structure);

    int first_residue_number;   // 1..23
    int second_residue_number;  // 1..23
    std::string structure_key;
    std::string structure_key_swapped;

    // Computes both keys from the structure (through the InChI library).
    void compute_xlink_keys();
};

using BinaryXlinkModificationPtr = std::shared_ptr<BinaryXlinkModification>;

class XlinkTranslator {
  public:
    // The registry owns its modifications through this map (names in byte order).
    const std::map<std::string, BinaryXlinkModificationPtr>& by_name() const { return by_name_; }
    // Keys are unique: the first modification filed under a key keeps it.
    const std::map<std::string, std::weak_ptr<BinaryXlinkModification>>& by_key() const {
        return by_key_;
    }

    void clear() {
        by_key_.clear();
        by_name_.clear();
    }

  private:
    friend const BinaryXlinkModificationPtr& register_xlink_modification(
        XlinkTranslator&, const std::string&, char, char, std::shared_ptr<const Molecule>,
        const std::string&, const std::string&);

    std::map<std::string, BinaryXlinkModificationPtr> by_name_;
    std::map<std::string, std::weak_ptr<BinaryXlinkModification>> by_key_;
};

XlinkTranslator& side_chain_xlinks();
XlinkTranslator& mapped_xlinks();

// The residues of the side-chain lactams, by three-letter code.
extern const std::vector<std::string> amino_side_residues;  // Arg Asn Gln His Lys Trp Pyl
extern const std::vector<std::string> acid_side_residues;   // Asp Glu

// Registers a crosslink of the residues with the one-letter codes (first, second). The keys
// may be given (both non-empty) or left empty to be computed; either way the modification
// carries them. Everything is checked and the keys are computed before the registry changes,
// so a failure leaves it as it was. ModificationTranslatorError for an empty name and for a
// structure without exactly four attachment points; the residue table's error for an unknown
// letter; std::runtime_error for a name already registered.
const BinaryXlinkModificationPtr& register_xlink_modification(
    XlinkTranslator& registry, const std::string& name, char first_residue, char second_residue,
    std::shared_ptr<const Molecule> structure, const std::string& key,
    const std::string& swapped_key);

// The modification filed under the key; empty when none is.
std::weak_ptr<BinaryXlinkModification> key2xlink_modification(const XlinkTranslator& registry,
                                                              const std::string& key);

// Empties mapped_xlinks.
void reset_xlink_modifications();

// Fills side_chain_xlinks with the 14 lactams of every amino-side residue A with every
// acid-side residue B, named A + "-" + B ("Lys-Glu"), A first. Nothing when it is filled
// already; a failure leaves it empty. Errors of the residue table, the site finders and the
// InChI library pass on.
void register_side_chain_xlinks();

}  // namespace quorvane::temp_mod_xlator
