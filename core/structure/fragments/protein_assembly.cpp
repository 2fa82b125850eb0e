// The entry point of the fragment finder and the assembly of the target protein.

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/crosslinks/binary_xlinks.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/structure/errors.h"
#include "core/structure/fragments/fragment_finder.h"
#include "core/structure/fragments/fragment_steps.h"
#include "core/structure/modification_tools/modification_tools.h"

namespace quorvane {
namespace {

// Thrown when find_backbone_motifs, assemble_chains and collect_fragments leave no chain. The two
// prefixes below take a running number from 1, counted separately for residues and for terminals.
const std::string kNoChains = "No residue chains were detected in the source structure.";
const std::string kUnknownResidueName = "Unknown_residue_";
const std::string kUnknownTerminalName = "Unknown_terminal_";

// A lone atom left of a C-terminal group gets this hydrogen, so that the group is drawable.
constexpr double kHydrogenOffset = 0.7;

// Sort order for the chains: the chain whose first motif has its N atom higher (larger y) comes
// first. It reads each chain's first motif, so every chain must hold one; under std::stable_sort,
// chains at equal height keep their assembly order.
bool chain_above(const std::unique_ptr<ChainTrace>& a, const std::unique_ptr<ChainTrace>& b) {
    return a->motifs.front()->n->y > b->motifs.front()->n->y;
}

// Makes one record per distinct motif key, built from the first motif with that key and shared by
// every motif in the group. std::map walks the keys in sorted order, so numbering does not depend
// on the order the motifs were found: keys b, a, b give a the name Unknown_residue_1 and both b
// motifs Unknown_residue_2.
void register_unknown_residues(MappingState& state, ModificationTranslator& translator) {
    std::map<std::string, std::vector<BackboneMotif*>> groups;
    for (BackboneMotif* motif : state.unknown_residues) {
        groups[motif->key].push_back(motif);
    }
    int number = 0;
    for (const auto& [key, motifs] : groups) {
        const BackboneMotif& model = *motifs.front();
        // A motif with a split structure is copied with that structure's own attachment points and
        // chirality. Otherwise its atoms and bonds are copied with n and c as the attachment
        // points and the source's chirality.
        std::shared_ptr<Molecule> structure =
            model.split_structure != nullptr
                ? copy_fragment(model.split_structure->atoms.items(),
                                model.split_structure->bonds.items(),
                                model.split_structure->attachment_points, nullptr,
                                model.split_structure->chiral)
                : copy_fragment(model.atoms, model.bonds, {model.n, model.c}, nullptr,
                                state.source->chiral);
        strip_explicit_hydrogens(*structure);
        orient_residue_modification(*structure);
        // residue_number is used as 1-based: number 1 picks the alphabet's first letter.
        const char letter =
            residue_alphabet[static_cast<std::size_t>(model.assignment.residue_number - 1)];
        const ResidueModificationPtr modification =
            translator.register_modification(kUnknownResidueName + std::to_string(++number), "", "",
                                             letter, std::move(structure), "", "");
        for (BackboneMotif* motif : motifs) {
            motif->assignment.residue_modification = modification;
        }
    }
}

void register_unknown_terminals(MappingState& state, ModificationTranslator& translator) {
    // 'N' sorts before 'c', so every N-terminal group is numbered before every C-terminal one.
    std::map<std::string, std::vector<TerminalFragment*>> groups;
    for (TerminalFragment* fragment : state.unknown_terminals) {
        // The prefix keeps an N-terminal and a C-terminal group with the same key in separate
        // records; terminal_index 0 counts as N and any other value as C.
        groups[(fragment->terminal_index == 0 ? "N" : "c") + fragment->key].push_back(fragment);
    }
    int number = 0;
    for (const auto& [text, fragments] : groups) {
        const TerminalFragment& model = *fragments.front();
        std::shared_ptr<Molecule> structure =
            copy_fragment(model.atoms, model.bonds, {}, model.terminal_atom, state.source->chiral);
        strip_explicit_hydrogens(*structure);
        // This is tested after hydrogens are stripped, so the count is of what remains; an
        // N-terminal group of one atom gets no hydrogen.
        if (model.terminal_index == 1 && structure->atoms.size() == 1) {
            Atom* atom = structure->atoms.front();
            Atom* hydrogen = structure->add_atom("H", atom->x + kHydrogenOffset, atom->y);
            structure->add_bond(atom, hydrogen, 1, kStereoNone);
        }
        orient_terminal_modification(*structure, model.terminal_index == 0 ? -1 : 1);
        const TerminalModificationPtr modification = translator.register_terminal_modification(
            kUnknownTerminalName + std::to_string(++number), model.terminal_index,
            std::move(structure), "");
        for (TerminalFragment* fragment : fragments) {
            fragment->assignment.terminal_modification = modification;
            fragment->assignment.endpoint = fragment->terminal_index == 0 ? 'N' : 'C';
        }
    }
}

// The inline translator is asked for only when there is something to register. Residue records are
// registered before terminal records.
void register_unknown_modifications(MappingState& state, Protein& target) {
    if (state.unknown_residues.empty() && state.unknown_terminals.empty()) {
        return;
    }
    ModificationTranslator& translator = target.make_inline_translator();
    register_unknown_residues(state, translator);
    register_unknown_terminals(state, translator);
}

// Adds the chains in the order of state.chains, one residue per motif. A cyclic chain is closed by
// a lactam from its first residue's N end to its last residue's C end, and its terminals are
// skipped; a linear chain gets each end's modification.
void build_chains(MappingState& state, Protein& target) {
    for (const auto& trace : state.chains) {
        Chain* chain = target.add_chain("", trace->motifs.size());
        for (BackboneMotif* motif : trace->motifs) {
            const ResidueAssignment& assignment = motif->assignment;
            Residue* residue = chain->add_residue(assignment.residue_number);
            if (assignment.residue_modification) {
                residue->set_modification(assignment.residue_modification);
            }
            residue->set_dform(assignment.dform);
            // build_crosslinks finds the residues of each link through this back-link.
            motif->residue = residue;
        }
        if (trace->cyclic) {
            target.add_lactam_cycle(chain->residues().front().get(), chain->residues().back().get(),
                                    ChainTerminal::kN, ChainTerminal::kC, LactamCycle::kLactam);
            continue;
        }
        for (TerminalFragment* fragment : {&trace->n_terminal, &trace->c_terminal}) {
            fragment->terminal = chain->terminal(fragment->terminal_index);
            if (fragment->assignment.terminal_modification) {
                fragment->terminal->set_modification(fragment->assignment.terminal_modification);
                // Runs after each terminal modification is set and before build_crosslinks adds
                // the links between residues.
                target.drop_invalid_crosslinks();
            }
        }
    }
}

// A link with an end that has no residue is dropped. The ends of a split link use the terminal
// indices it recorded, and other links use the side chain. Crosslinks are normalized once, after
// all are added.
void build_crosslinks(const MappingState& state, Protein& target) {
    for (const ResidueLink& link : state.links) {
        Residue* one = link.first->residue;
        Residue* two = link.second->residue;
        if (one == nullptr || two == nullptr) {
            continue;
        }
        int one_terminal = link.split ? link.split->first_terminal : LactamCycle::kSideChain;
        int two_terminal = link.split ? link.split->second_terminal : LactamCycle::kSideChain;
        // The terminal indices are swapped along with their residues, so each index stays with its
        // own end.
        if (two->precedes(*one)) {
            std::swap(one, two);
            std::swap(one_terminal, two_terminal);
        }
        if (link.kind == ResidueLink::kDisulfide) {
            target.add_disulfide_bridge(one, two, "");
            continue;
        }
        if (link.split) {
            verify_split_crosslink(state, link);
        }
        target.add_lactam_cycle(one, two, one_terminal, two_terminal,
                                link.split ? link.split->cycle_kind : LactamCycle::kLactam);
    }
    target.normalize_crosslinks();
}

}  // namespace

// The order matters. Chains are found and their fragments collected before identification, then
// sorted by height, so the target gets them in that order. Unknown groups are registered before
// build_chains reads those records, and residues exist before the crosslinks refer to them. The
// target is cleared first, so the error for no chains leaves it empty.
void structure_to_protein(FragmentFinder& finder) {
    Protein& target = finder.target;
    target.clear();
    temp_mod_xlator::reset_xlink_modifications();

    MappingState state(finder.source);
    find_backbone_motifs(state, finder.source);
    assemble_chains(state);
    collect_fragments(state);
    if (state.chains.empty()) {
        throw FragmentFinderError(kNoChains);
    }
    identify_fragments(finder, state);
    mark_bridged_unknown_residues(state);
    std::stable_sort(state.chains.begin(), state.chains.end(), chain_above);
    register_unknown_modifications(state, target);
    build_chains(state, target);
    build_crosslinks(state, target);
    target.name = finder.source.name();
}

}  // namespace quorvane
