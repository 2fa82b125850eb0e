// Unknown crosslinked units split into two residues and one cycle.
//
// A binary crosslink that no crosslink registry knows cannot be written into a protein as it
// is: the protein model joins residues only by disulfide bridges and by lactam and thioether
// cycles. The unit is split at a bond that is the only connection between the two residues
// (a bridge of the unit's graph) and that the structure builder draws as such a cycle: an amide
// bond N-C(=O) (lactam) or a C-S bond (thioether). The side that loses a hydroxyl when the
// builder closes the cycle gets it back. A split only counts when the builder, given the two
// sides as residues and the cycle, draws the unit again with the same structure key.

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/errors.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_key_map.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "core/structure/fragments/fragment_steps.h"
#include "core/structure/modification_tools/modification_tools.h"

namespace quorvane {
namespace {

const std::string kNoSplit =
    "An unknown crosslink between two residues cannot be drawn as a lactam or thioether cycle "
    "between them, so the structure cannot be mapped.";
const std::string kSplitNotRebuilt =
    "Internal logic error: An unknown crosslink split into two residues does not rebuild as "
    "identified.";

constexpr int kUnknownResidue = 23;

// The unit as a graph over its own atoms.
class UnitGraph {
  public:
    UnitGraph(const std::vector<Atom*>& atoms, const std::vector<Bond*>& bonds) : atoms(atoms) {
        index_.reserve(atoms.size());
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            index_.emplace(atoms[k], static_cast<int>(k));
        }
        neighbours.resize(atoms.size());
        for (Bond* bond : bonds) {
            const int one = index_of(bond->atom1);
            const int two = index_of(bond->atom2);
            if (one < 0 || two < 0 || one == two) {
                continue;
            }
            const int b = static_cast<int>(this->bonds.size());
            this->bonds.push_back(bond);
            neighbours[static_cast<std::size_t>(one)].push_back({two, b});
            neighbours[static_cast<std::size_t>(two)].push_back({one, b});
        }
    }

    int index_of(const Atom* atom) const {
        const auto found = index_.find(atom);
        return found == index_.end() ? -1 : found->second;
    }

    struct Edge {
        int atom;
        int bond;
    };

    const std::vector<Atom*>& atoms;
    std::vector<Bond*> bonds;
    std::vector<std::vector<Edge>> neighbours;

  private:
    std::unordered_map<const Atom*, int> index_;
};

// The bridges of the graph (bonds on no ring), by an iterative depth-first search.
std::vector<bool> find_bridges(const UnitGraph& graph) {
    const std::size_t n = graph.atoms.size();
    std::vector<bool> bridge(graph.bonds.size(), false);
    std::vector<int> order(n, -1);
    std::vector<int> low(n, 0);
    int counter = 0;
    struct Frame {
        int atom;
        int via_bond;
        std::size_t next = 0;
    };
    for (std::size_t root = 0; root < n; ++root) {
        if (order[root] >= 0) {
            continue;
        }
        std::vector<Frame> stack{{static_cast<int>(root), -1}};
        order[root] = low[root] = counter++;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const auto atom = static_cast<std::size_t>(frame.atom);
            if (frame.next < graph.neighbours[atom].size()) {
                const UnitGraph::Edge edge = graph.neighbours[atom][frame.next++];
                if (edge.bond == frame.via_bond) {
                    continue;
                }
                const auto other = static_cast<std::size_t>(edge.atom);
                if (order[other] < 0) {
                    order[other] = low[other] = counter++;
                    stack.push_back({edge.atom, edge.bond});
                } else {
                    low[atom] = std::min(low[atom], order[other]);
                }
                continue;
            }
            const Frame done = frame;
            stack.pop_back();
            if (!stack.empty()) {
                const auto parent = static_cast<std::size_t>(stack.back().atom);
                const auto child = static_cast<std::size_t>(done.atom);
                low[parent] = std::min(low[parent], low[child]);
                if (low[child] > order[parent]) {
                    bridge[static_cast<std::size_t>(done.via_bond)] = true;
                }
            }
        }
    }
    return bridge;
}

std::vector<int> backbone_of(const UnitGraph& graph, const BackboneMotif& motif) {
    return {graph.index_of(motif.n), graph.index_of(motif.ca), graph.index_of(motif.c),
            graph.index_of(motif.o)};
}

// The bonds of a shortest path from the first backbone to the second, in order.
std::vector<int> path_between(const UnitGraph& graph, const std::vector<int>& from,
                              const std::vector<int>& to) {
    std::vector<int> via(graph.atoms.size(), -2);
    std::deque<int> queue;
    for (int atom : from) {
        via[static_cast<std::size_t>(atom)] = -1;
        queue.push_back(atom);
    }
    int reached = -1;
    while (!queue.empty() && reached < 0) {
        const int atom = queue.front();
        queue.pop_front();
        for (const UnitGraph::Edge& edge : graph.neighbours[static_cast<std::size_t>(atom)]) {
            if (via[static_cast<std::size_t>(edge.atom)] != -2) {
                continue;
            }
            via[static_cast<std::size_t>(edge.atom)] = edge.bond;
            if (std::find(to.begin(), to.end(), edge.atom) != to.end()) {
                reached = edge.atom;
                break;
            }
            queue.push_back(edge.atom);
        }
    }
    std::vector<int> path;
    for (int atom = reached; atom >= 0 && via[static_cast<std::size_t>(atom)] >= 0;) {
        const int bond = via[static_cast<std::size_t>(atom)];
        path.push_back(bond);
        const Bond* b = graph.bonds[static_cast<std::size_t>(bond)];
        const int one = graph.index_of(b->atom1);
        atom = one == atom ? graph.index_of(b->atom2) : one;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// The atoms on the side of `start` once `cut` is removed.
std::vector<bool> side_of(const UnitGraph& graph, int start, int cut) {
    std::vector<bool> side(graph.atoms.size(), false);
    std::vector<int> stack{start};
    side[static_cast<std::size_t>(start)] = true;
    while (!stack.empty()) {
        const int atom = stack.back();
        stack.pop_back();
        for (const UnitGraph::Edge& edge : graph.neighbours[static_cast<std::size_t>(atom)]) {
            if (edge.bond != cut && !side[static_cast<std::size_t>(edge.atom)]) {
                side[static_cast<std::size_t>(edge.atom)] = true;
                stack.push_back(edge.atom);
            }
        }
    }
    return side;
}

bool has_carbonyl_oxygen(const Atom* carbon) {
    for (const Bond* bond : carbon->bonds) {
        if (bond->order == 2 && bond->other_atom(carbon)->element == kOxygen) {
            return true;
        }
    }
    return false;
}

// The chain trace in which the motif is the linear chain's first (terminal 0) or last
// (terminal 1) residue; null otherwise.
TerminalFragment* chain_end_of(MappingState& state, const BackboneMotif& motif, int terminal) {
    for (const auto& chain : state.chains) {
        if (chain->cyclic) {
            continue;
        }
        if (terminal == 0 && chain->motifs.front() == &motif) {
            return &chain->n_terminal;
        }
        if (terminal == 1 && chain->motifs.back() == &motif) {
            return &chain->c_terminal;
        }
    }
    return nullptr;
}

// One side of a cut: the residue's part and how it takes part in the cycle.
struct SplitSide {
    const BackboneMotif* motif = nullptr;
    const Atom* end = nullptr;      // the atom at the cut bond
    const Atom* partner = nullptr;  // the atom across it
    int terminal = -1;
    bool gets_hydroxyl = false;
    std::vector<Atom*> atoms;
    std::vector<Bond*> bonds;
    std::shared_ptr<Molecule> structure;
};

// The terminal index of a side's end atom: 0 or 1 at a chain end, -1 in the side chain; false
// when the end is a backbone atom the builder cannot close a cycle at.
bool end_terminal(MappingState& state, SplitSide& side) {
    side.terminal = -1;
    if (side.end == side.motif->n || side.end == side.motif->c) {
        side.terminal = side.end == side.motif->n ? 0 : 1;
        return chain_end_of(state, *side.motif, side.terminal) != nullptr;
    }
    return true;
}

// The cycle kind the bond can be drawn as, with each side's role; false when none.
bool classify_cut(const Bond& bond, MappingState& state, SplitSide& first, SplitSide& second,
                  int& kind) {
    if (bond.order != 1 || bond.stereo != kStereoNone) {
        return false;
    }
    if (!end_terminal(state, first) || !end_terminal(state, second)) {
        return false;
    }
    if (first.terminal >= 0 && second.terminal >= 0) {
        return false;
    }
    for (SplitSide* carbon_side : {&first, &second}) {
        SplitSide* other_side = carbon_side == &first ? &second : &first;
        const Atom* carbon = carbon_side->end;
        const Atom* other = other_side->end;
        if (carbon->element != kCarbon || carbon_side->terminal == 0 || other_side->terminal == 1) {
            continue;
        }
        const bool carbonyl = has_carbonyl_oxygen(carbon);
        if (other->element == kNitrogen && carbonyl) {
            kind = LactamCycle::kLactam;
        } else if (other->element == kSulfur && other_side->terminal < 0) {
            kind = LactamCycle::kThioether;
        } else {
            continue;
        }
        // A C-terminal end gives its carbonyl carbon as it is; a side chain gives a hydroxyl.
        carbon_side->gets_hydroxyl = carbon_side->terminal < 0;
        other_side->gets_hydroxyl = false;
        return true;
    }
    return false;
}

void make_side_structure(const UnitGraph& graph, const std::vector<bool>& in_side, SplitSide& side,
                         bool chiral) {
    side.atoms.clear();
    side.bonds.clear();
    for (std::size_t k = 0; k < graph.atoms.size(); ++k) {
        if (in_side[k]) {
            side.atoms.push_back(graph.atoms[k]);
        }
    }
    for (Bond* bond : graph.bonds) {
        if (in_side[static_cast<std::size_t>(graph.index_of(bond->atom1))] &&
            in_side[static_cast<std::size_t>(graph.index_of(bond->atom2))]) {
            side.bonds.push_back(bond);
        }
    }
    side.structure =
        copy_fragment(side.atoms, side.bonds, {side.motif->n, side.motif->c}, nullptr, chiral);
    if (side.gets_hydroxyl) {
        // Where the partner was, so that a wedge at the carbon keeps its meaning.
        Molecule& structure = *side.structure;
        Atom* carbon = nullptr;
        for (std::size_t k = 0; k < side.atoms.size(); ++k) {
            if (side.atoms[k] == side.end) {
                carbon = structure.atoms[k];
            }
        }
        Atom* oxygen = structure.add_atom("O", side.partner->x, side.partner->y);
        structure.add_bond(carbon, oxygen, 1, kStereoNone);
    }
    strip_explicit_hydrogens(*side.structure);
}

struct PairEnd {
    int residue_number = kUnknownResidue;
    ResidueModificationPtr modification;
    // A structure drawn as a modification of the unknown residue, in place of the above.
    std::shared_ptr<const Molecule> structure;
    bool dform = false;
    int terminal = -1;
};

// The key of the two residues joined by the cycle as the builder draws them, with their N and
// C as attachment points 1 to 4 and without the groups at their open ends; empty when the
// structures, the protein model or the builder refuse the pair.
std::string rebuilt_pair_key(const PairEnd& one, const PairEnd& two, int kind, bool chiral) {
    try {
        Protein pair;
        std::array<Residue*, 2> residues{};
        for (std::size_t k = 0; k < 2; ++k) {
            const PairEnd& end = k == 0 ? one : two;
            Residue* residue = pair.add_chain("", 1)->add_residue(end.residue_number);
            if (end.structure != nullptr) {
                residue->set_modification(std::make_shared<ResidueModification>(
                    nullptr, "split", end.structure, "", "", kUnknownResidue));
            } else if (end.modification) {
                residue->set_modification(end.modification);
            }
            residue->set_dform(end.dform);
            residues[k] = residue;
        }
        pair.add_lactam_cycle(residues[0], residues[1], one.terminal, two.terminal, kind);
        MoleculeBuilder builder(pair, ExpansionMode::kAll);
        builder.build();
        Molecule& molecule = builder.molecule();
        molecule.chiral = chiral;
        std::vector<bool> group_atom(molecule.atoms.size(), false);
        std::vector<Atom*> attachment;
        for (const auto& layout : builder.chain_layouts()) {
            for (std::size_t t = 0; t < 2; ++t) {
                if (layout->terminal_first_atom[t] == nullptr) {
                    continue;
                }
                for (int i = layout->terminal_first_atom[t]->index;
                     i <= layout->terminal_last_atom[t]->index; ++i) {
                    group_atom[static_cast<std::size_t>(i)] = true;
                }
            }
            const ResidueLayout& residue = layout->residue_layouts.front();
            attachment.push_back(residue.amino_atom);
            attachment.push_back(residue.acid_atom);
        }
        std::vector<Atom*> atoms;
        for (Atom* atom : molecule.atoms) {
            if (!group_atom[static_cast<std::size_t>(atom->index)]) {
                atoms.push_back(atom);
            }
        }
        return inchi_key_from_inchi(
            fragment_inchi_string(atoms, molecule.bonds.items(), attachment));
    } catch (const MoleculeBuilderError&) {
    } catch (const ProteinError&) {
    } catch (const MoleculeMapperError&) {
    } catch (const MoleculeError&) {
    } catch (const ValenceError&) {
    } catch (const FormulaError&) {
    }
    return "";
}

std::string first_block(const std::string& key) {
    return key.substr(0, key.find('-'));
}

bool keys_agree(const std::string& rebuilt, const std::string& unit, bool full) {
    return !rebuilt.empty() && (full ? rebuilt == unit : first_block(rebuilt) == first_block(unit));
}

// 1 when the side is a standard residue or a modification of the default registry.
int known_side(const SplitSide& side) {
    const std::string key = inchi_key(*side.structure);
    if (key2residue(key, !needs_full_key(*side.structure)).residue_number != 0) {
        return 1;
    }
    return default_translator().key2modification(key).expired() ? 0 : 1;
}

PairEnd raw_end(const SplitSide& side) {
    PairEnd end;
    end.structure = side.structure;
    end.terminal = side.terminal;
    return end;
}

PairEnd assigned_end(const BackboneMotif& motif, int terminal) {
    PairEnd end;
    end.residue_number = motif.assignment.residue_number;
    end.modification = motif.assignment.residue_modification;
    end.dform = motif.assignment.dform;
    end.terminal = terminal;
    return end;
}

}  // namespace

void split_unknown_crosslink(MappingState& state, ResidueLink& link, const std::string& unit_key) {
    BackboneMotif& first = *link.first;
    BackboneMotif& second = *link.second;
    const UnitGraph graph(first.atoms, first.bonds);
    const std::vector<int> first_backbone = backbone_of(graph, first);
    const std::vector<int> second_backbone = backbone_of(graph, second);
    for (const std::vector<int>* backbone : {&first_backbone, &second_backbone}) {
        if (std::find(backbone->begin(), backbone->end(), -1) != backbone->end()) {
            throw FragmentFinderError(kNoSplit);
        }
    }
    const std::vector<bool> bridges = find_bridges(graph);
    const bool chiral = state.source->chiral;
    struct Candidate {
        int kind;
        int score;
        SplitSide one;
        SplitSide two;
    };
    std::optional<Candidate> best;
    for (int b : path_between(graph, first_backbone, second_backbone)) {
        const Bond* bond = graph.bonds[static_cast<std::size_t>(b)];
        if (!bridges[static_cast<std::size_t>(b)]) {
            continue;
        }
        const std::vector<bool> first_side = side_of(graph, first_backbone.front(), b);
        if (std::any_of(second_backbone.begin(), second_backbone.end(),
                        [&](int atom) { return first_side[static_cast<std::size_t>(atom)]; }) ||
            !std::all_of(first_backbone.begin(), first_backbone.end(),
                         [&](int atom) { return first_side[static_cast<std::size_t>(atom)]; })) {
            continue;
        }
        const bool atom1_first = first_side[static_cast<std::size_t>(graph.index_of(bond->atom1))];
        SplitSide one;
        one.motif = &first;
        one.end = atom1_first ? bond->atom1 : bond->atom2;
        one.partner = atom1_first ? bond->atom2 : bond->atom1;
        SplitSide two;
        two.motif = &second;
        two.end = one.partner;
        two.partner = one.end;
        int kind = LactamCycle::kLactam;
        if (!classify_cut(*bond, state, one, two, kind)) {
            continue;
        }
        std::vector<bool> second_side(first_side.size());
        for (std::size_t k = 0; k < first_side.size(); ++k) {
            second_side[k] = !first_side[k];
        }
        make_side_structure(graph, first_side, one, chiral);
        make_side_structure(graph, second_side, two, chiral);
        if (rebuilt_pair_key(raw_end(one), raw_end(two), kind, chiral) != unit_key) {
            continue;
        }
        // Of the cuts that rebuild the unit, the first that gives the most known residues.
        const int score = known_side(one) + known_side(two);
        if (!best || score > best->score) {
            best = Candidate{kind, score, std::move(one), std::move(two)};
        }
    }
    if (!best) {
        throw FragmentFinderError(kNoSplit);
    }
    CrosslinkSplit split;
    split.cycle_kind = best->kind;
    split.first_terminal = best->one.terminal;
    split.second_terminal = best->two.terminal;
    split.unit_key = unit_key;
    split.full_key = needs_full_key(first.atoms, first.bonds);
    link.split = std::move(split);
    for (SplitSide* side : {&best->one, &best->two}) {
        BackboneMotif& motif = side == &best->one ? first : second;
        motif.atoms = std::move(side->atoms);
        motif.bonds = std::move(side->bonds);
        motif.split_structure = side->structure;
        if (side->terminal >= 0) {
            chain_end_of(state, motif, side->terminal)->in_cycle = true;
        }
    }
}

void verify_split_crosslink(const MappingState& state, const ResidueLink& link) {
    const CrosslinkSplit& split = *link.split;
    const std::string rebuilt = rebuilt_pair_key(assigned_end(*link.first, split.first_terminal),
                                                 assigned_end(*link.second, split.second_terminal),
                                                 split.cycle_kind, state.source->chiral);
    if (!keys_agree(rebuilt, split.unit_key, split.full_key)) {
        throw FragmentFinderError(kSplitNotRebuilt);
    }
}

}  // namespace quorvane
