/*
 * Builds the modification records and what is derived from them. A residue record's GPMAW formula
 * is its structure's formula less that of the base residue's L structure, and a terminal record's
 * is its whole structure's formula. Structure keys are InChIKeys that structure_keys computes on
 * first request and the records cache in mutable members. The residue record also keeps its mirror
 * image's key, and a difference between the two keys makes it chiral. A null structure is refused
 * with std::invalid_argument wherever a formula or a key is made.
 */
#include "core/protein/registry/modification.h"

#include <stdexcept>
#include <utility>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/model/bounds.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_structures.h"

namespace quorvane {
namespace {

const Molecule& checked_structure(const std::shared_ptr<const Molecule>& structure) {
    if (!structure) {
        throw std::invalid_argument("Internal bug: A modification record needs a structure.");
    }
    return *structure;
}

std::string residue_gpmaw_formula(const std::shared_ptr<const Molecule>& structure,
                                  int residue_number) {
    Formula formula(checked_structure(structure));
    // Glycine's structure filed on alanine, for example, subtracts to "-C1H2".
    formula.subtract(Formula(residue_structure(residue_number, false)));
    return formula.gpmaw_text();
}

std::string terminal_gpmaw_formula(const std::shared_ptr<const Molecule>& structure) {
    return Formula(checked_structure(structure)).gpmaw_text();
}

}  // namespace

Modification::Modification(ModificationTranslator* owner, std::string name,
                           std::shared_ptr<const Molecule> structure, std::string gpmaw_formula)
    : owner(owner),
      name(std::move(name)),
      structure(std::move(structure)),
      gpmaw_formula(std::move(gpmaw_formula)) {}

bool Modification::is_default_translator() const {
    return owner == &default_translator();
}

// The structure is copied rather than moved into the base class because residue_gpmaw_formula
// reads the same parameter in that argument list, whose evaluation order is unspecified.
ResidueModification::ResidueModification(ModificationTranslator* owner, std::string name,
                                         std::shared_ptr<const Molecule> structure,
                                         std::string uniprot_name, std::string uniprot_name_dform,
                                         int residue_number)
    : Modification(owner, std::move(name), structure,
                   residue_gpmaw_formula(structure, residue_number)),
      uniprot_name(std::move(uniprot_name)),
      uniprot_name_dform(std::move(uniprot_name_dform)),
      residue_number(residue_number) {}

void ResidueModification::compute_keys() const {
    // An empty key means nothing is computed yet. Both keys go into locals first and the plain key
    // is stored last, so a throw leaves the cache untouched and an empty result is computed again
    // on the next call.
    if (structure_key_.empty()) {
        std::string key;
        std::string mirrored;
        structure_keys(checked_structure(structure), key, &mirrored);
        structure_key_mirrored_ = std::move(mirrored);
        structure_key_ = std::move(key);
    }
}

const std::string& ResidueModification::structure_key() const {
    compute_keys();
    return structure_key_;
}

const std::string& ResidueModification::structure_key_mirrored() const {
    compute_keys();
    return structure_key_mirrored_;
}

bool ResidueModification::is_chiral() const {
    compute_keys();
    return structure_key_ != structure_key_mirrored_;
}

// Copies the structure rather than moving it, for the same reason as the residue constructor.
TerminalModification::TerminalModification(ModificationTranslator* owner, std::string name,
                                           std::shared_ptr<const Molecule> structure)
    : Modification(owner, std::move(name), structure, terminal_gpmaw_formula(structure)) {}

const std::string& TerminalModification::structure_key() const {
    if (structure_key_.empty()) {
        structure_keys(checked_structure(structure), structure_key_, nullptr);
    }
    return structure_key_;
}

const ResidueModificationPtr& null_residue_modification() {
    // A static empty pointer, so that callers can return a reference to a null record.
    static const ResidueModificationPtr null_record;
    return null_record;
}

const TerminalModificationPtr& null_terminal_modification() {
    static const TerminalModificationPtr null_record;
    return null_record;
}

void structure_keys(const Molecule& molecule, std::string& key, std::string* mirrored) {
    std::string computed = inchi_key(molecule);
    if (mirrored != nullptr) {
        // Without bonds there is no wedge to invert, so the mirror image's key is the same key.
        if (molecule.bonds.empty()) {
            *mirrored = computed;
        } else {
            // The molecule is copied into an empty one without offset, and flip_bonds then changes
            // the copy, never the caller's molecule.
            Molecule mirror("", default_periodic_table());
            Bounds bounds;
            mirror.append_molecule(molecule, 0, 0, bounds);
            mirror.flip_bonds(0, -1);
            *mirrored = inchi_key(mirror);
        }
    }
    key = std::move(computed);
}

}  // namespace quorvane
