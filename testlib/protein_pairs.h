#pragma once
// Test helper: pairs of related proteins, for the tests of protein differences. A copy of a
// generated protein, its chains put in another order and its rings opened elsewhere, gets a
// few random edits of every kind a chemist makes to a known peptide.

#include <cstdint>
#include <vector>

namespace quorvane {
class Protein;
}  // namespace quorvane

namespace quorvane::test {

// Besides register_known_modifications(), modifications that differ from those only by name
// or by being mirror images, in the default registry:
//   "AcKalias"     the structure of "AcK" under another name;
//   "mirAcK"       the mirror image of "AcK", so {d}[mirAcK] is the same residue as [AcK];
//   "AcetylAlias"  the N-terminal "Acetyl" under another name.
void register_alias_modifications();

// Copies the protein: name, ID, comments, chains with their names and unexpressed sequences,
// residues, terminals, crosslinks. The copy has an inline registry of its own with records
// of the same names and structures; records of other registries are shared. Chains come in
// `chain_order` (indexes of `from`'s chains; all of them in order when empty), and cyclic
// chain i starts at its residue rotations[i] (none when the list is shorter).
void copy_protein(const Protein& from, Protein& to, const std::vector<int>& chain_order = {},
                  const std::vector<int>& rotations = {});

struct ProteinEditOptions {
    int max_edits = 4;
    // Chances in percent, per pair, of a copy in another chain order and with its rings
    // opened elsewhere.
    int reorder_percent = 30;
    int rotate_percent = 50;
    // Chances in percent, per edit, of the rarer edits.
    int crosslink_percent = 8;
    int terminal_percent = 15;
    // A modification of the query's own inline registry, under a new name or one the
    // original already uses.
    int new_inline_percent = 15;
};

// Makes `edited` a copy of `original` (see copy_protein) with up to max_edits random edits
// (mostly at least one):
// substitutions (plain, D form, known, alias, mirror-image and inline modifications),
// deletions, insertions anywhere, D-form changes, terminal changes, added crosslinks. The
// same seed gives the same pair.
void edit_protein_copy(std::uint64_t seed, const Protein& original, Protein& edited,
                       const ProteinEditOptions& options = {});

}  // namespace quorvane::test
