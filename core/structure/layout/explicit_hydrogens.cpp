// Explicit hydrogens on chosen residues and terminal groups, for query structures.

#include <cstddef>
#include <string>

#include "core/base/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"

namespace quorvane {
namespace {

// Message parts, joined with the offending character or chain locant when an error is thrown.
const std::string kTerminalSpecifier =
    "Terminal specifier in explicit hydrogen mask must be a '-' or a '+', not '";
const std::string kTerminalSpecifierEnd = "'.";
const std::string kCyclicTerminal =
    "Cannot add explicit hydrogens to a terminal structure that does not exist - chain is "
    "cyclic (chain ";
const std::string kCondensedResidue =
    "You cannot add explicit hydrogens to condensed residues for query purposes (residue ";
const std::string kTooManyResidues =
    "Chain has more residues than listed in explicit hydrogen mask (chain ";
const std::string kInvalidCharacter = "Invalid character in explicit hydrogen mask";
const std::string kChainSeparator =
    "Explicit hydrogen mask should use periods to separate chains, not ('";
const std::string kQuotedEnd = "').";
const std::string kChainEnd = ").";

// Adds the hydrogens of atoms first..last; the new atoms go behind the range.
void add_hydrogens(Molecule& molecule, const Atom* first, const Atom* last) {
    // A null first atom means no atoms were placed for the range; last is read only when first is
    // set.
    if (first == nullptr) {
        return;
    }
    // Both bounds are read before the loop, so hydrogens appended during it are never visited.
    const int from = first->index;
    const int to = last->index;
    for (int i = from; i <= to; ++i) {
        molecule.add_explicit_hydrogens(molecule.atoms[static_cast<std::size_t>(i)]);
    }
}

}  // namespace

// The mask is read left to right: per chain one N-terminal character ('+' adds, '-' skips), one
// character per residue ('X' adds, 'i' skips), one C-terminal character, then '.' before the next
// chain. For example "-Xi+.-X-" covers a two-residue chain and then a one-residue chain. Reading
// stops without error wherever the mask ends.
void MoleculeBuilder::add_explicit_hydrogens(const std::string& mask) {
    // Layouts and atom indices exist only after build, so an unbuilt builder is built first.
    if (!built_) {
        build();
    }
    std::size_t pos = 0;
    // Consumes exactly one terminal character. Only '+' changes the molecule, and '+' is refused
    // for a cyclic chain.
    auto terminal = [&](ChainLayout& chain, int index) {
        const char c = mask[pos++];
        throw_unless<MoleculeBuilderError>(c == '+' || c == '-', [&] {
            return kTerminalSpecifier + std::string(1, c) + kTerminalSpecifierEnd;
        });
        if (c == '-') {
            return;
        }
        throw_unless<MoleculeBuilderError>(!chain.chain->cyclic(), [&] {
            return kCyclicTerminal + std::string(1, chain.chain->locant()) + kChainEnd;
        });
        // A terminal that a cycle consumed has no group: nothing to add.
        const auto i = static_cast<std::size_t>(index);
        add_hydrogens(molecule_, chain.terminal_first_atom[i], chain.terminal_last_atom[i]);
    };
    for (std::size_t c = 0; c < chain_layouts_.size(); ++c) {
        ChainLayout& chain = *chain_layouts_[c];
        if (pos >= mask.size()) {
            return;
        }
        terminal(chain, ChainLayout::kN);
        for (ResidueLayout& layout : chain.residue_layouts) {
            if (pos >= mask.size()) {
                return;
            }
            const char ch = mask[pos++];
            // 'X' needs a residue drawn atom by atom; a condensed residue is refused, not skipped.
            if (ch == 'X') {
                throw_unless<MoleculeBuilderError>(layout.expanded, [&] {
                    return kCondensedResidue + residue_locant(*layout.residue) + kChainEnd;
                });
                add_hydrogens(molecule_, layout.first_atom, layout.last_atom);
            } else if (ch == '+' || ch == '-') {
                throw MoleculeBuilderError(kTooManyResidues +
                                           std::string(1, chain.chain->locant()) + kChainEnd);
            } else if (ch != 'i') {
                throw MoleculeBuilderError(kInvalidCharacter + " ('" + std::string(1, ch) +
                                           kQuotedEnd);
            }
        }
        if (pos >= mask.size()) {
            return;
        }
        // A surplus residue character is read here as the C-terminal specifier, so a two-residue
        // chain given "-XXX+" throws on the third 'X'.
        terminal(chain, ChainLayout::kC);
        // Whatever follows the last chain is ignored.
        if (c + 1 == chain_layouts_.size() || pos >= mask.size()) {
            return;
        }
        // Between chains only '.' is accepted.
        const char separator = mask[pos++];
        throw_unless<MoleculeBuilderError>(separator == '.', [&] {
            return kChainSeparator + std::string(1, separator) + kQuotedEnd;
        });
    }
}

}  // namespace quorvane
