// Crosslinks drawn as bonds: disulfide bridges, lactam and thioether cycles.

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "core/base/errors.h"
#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/sites/reactive_sites.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"

namespace quorvane {
namespace {

const std::string kFromNotExpressed =
    "build_disulfide_bridge: from-residue is not in an expressed chain.";
const std::string kToNotExpressed =
    "build_disulfide_bridge: to-residue is not in an expressed chain.";
// This text is thrown as a plain std::runtime_error, not as a MoleculeBuilderError.
const std::string kChainNotFound = "index_of: Item not found.";

const std::string kTrying = "Trying to build cyclization/bridge from ";
const std::string kDegenerates = "Cycle degenerates to a peptide bond";
const std::string kTwoAminoSites = "Lactam cycle attempted between two amino sites";
const std::string kTwoAcidSites = "Lactam cycle attempted between two acid sites";
const std::string kNoAcidSite = "No acid site found";
const std::string kNoAminoSite = "No amino site found";
const std::string kThioetherToN = "Thioether bonds cannot be formed to an N-terminal.";
const std::string kThioetherTwoC = "Thioether bonds cannot be formed between two C-terminals.";
const std::string kNoSulfur = "No sulfur site found.";
const std::string kNoHydroxyl = "No reactive OH site found.";
const std::string kSameEndpoint =
    "A thioether bond cannot take its sulfur and its hydroxyl from the same endpoint.";

using Endpoint = CycleEndpoint;

// "K-5", and the record of a modified residue, whose structure decides what it offers: "K-5
// ('Hyl')".
std::string endpoint_text(const Endpoint& endpoint) {
    // The index is printed one-based, so the residue at index 4 prints as "K-5"; a modified
    // residue adds its modification's name.
    const Residue& residue = *endpoint.layout->residue;
    std::string text = std::string(1, residue.letter()) + "-" + std::to_string(residue.index() + 1);
    if (residue.modification()) {
        text += " ('" + residue.modification()->name + "')";
    }
    return text;
}

// "Trying to build cyclization/bridge from C-1 to K-5: " + the message.
MoleculeBuilderError cycle_error(const Endpoint& a, const Endpoint& b, const std::string& message) {
    return MoleculeBuilderError(kTrying + endpoint_text(a) + " to " + endpoint_text(b) + ": " +
                                message);
}

// The first single-bonded hydroxyl oxygen of a carboxyl carbon: the oxygen a lactam bond
// replaces.
Atom* carboxyl_hydroxyl(const Atom* carbon) {
    // Only an oxygen joined by a single bond and carrying no other bond qualifies, which leaves
    // out a carbonyl oxygen and any oxygen bonded onward. nullptr when none is found.
    for (const Bond* bond : carbon->bonds) {
        Atom* other = bond->other_atom(carbon);
        if (bond->order == 1 && other->element == kOxygen && other->bonds.size() == 1) {
            return other;
        }
    }
    return nullptr;
}

}  // namespace

void MoleculeBuilder::build_disulfide_bridges() {
    // The chain index selects the chain layout, which must belong to that very chain. The residue
    // index must fall inside its residue layouts, and that layout must hold this residue and have
    // a first atom. Otherwise the given message is thrown, so a residue outside any drawn chain is
    // refused before any bond is added.
    auto placed = [this](const Residue* residue, const std::string& message) -> ResidueLayout& {
        const Chain* chain = residue->chain();
        const auto index = static_cast<std::size_t>(chain->index());
        const bool found = index < chain_layouts_.size() && chain_layouts_[index]->chain == chain &&
                           static_cast<std::size_t>(residue->index()) <
                               chain_layouts_[index]->residue_layouts.size();
        throw_unless<MoleculeBuilderError>(found, message);
        ResidueLayout& layout =
            chain_layouts_[index]->residue_layouts[static_cast<std::size_t>(residue->index())];
        throw_unless<MoleculeBuilderError>(
            layout.residue == residue && layout.first_atom != nullptr, message);
        return layout;
    };
    // Each bridge adds one single bond between the two layouts' bridge sites.
    for (const auto& bridge : protein_->disulfide_bridges()) {
        ResidueLayout& from = placed(bridge->from(), kFromNotExpressed);
        ResidueLayout& to = placed(bridge->to(), kToNotExpressed);
        Atom* from_site = from.bridge_site();
        Atom* to_site = to.bridge_site();
        molecule_.add_bond(from_site, to_site, 1, kStereoNone);
    }
}

// Thioether cycles come from the same list as lactam cycles and are told apart only by
// is_thioether, after both endpoints are resolved.
void MoleculeBuilder::build_cycles() {
    for (const auto& cycle : protein_->lactam_cycles()) {
        std::array<Endpoint, 2> ends{};
        for (int e = 0; e < 2; ++e) {
            const int terminal = cycle->endpoint_terminal_index(e);
            if (terminal == LactamCycle::kSideChain) {
                ends[static_cast<std::size_t>(e)] = {&residue_layout(*cycle->residue_endpoint(e)),
                                                     terminal};
                continue;
            }
            // A terminal endpoint's chain is found by pointer identity among the protein's chains.
            // Its position there is then used as the index into chain_layouts_, which relies on
            // both lists being in the same order.
            const Chain* chain = cycle->terminal_endpoint(e)->chain();
            const auto& chains = protein_->chains();
            auto found = std::find_if(chains.begin(), chains.end(),
                                      [chain](const auto& item) { return item.get() == chain; });
            if (found == chains.end()) {
                throw std::runtime_error(kChainNotFound);
            }
            ChainLayout& chain_layout =
                *chain_layouts_[static_cast<std::size_t>(found - chains.begin())];
            ResidueLayout* layout = terminal == ChainTerminal::kN
                                        ? chain_layout.first_residue_layout
                                        : chain_layout.last_residue_layout;
            // The chain layout records which of its terminals takes part in a cycle.
            chain_layout.terminal_in_cycle[static_cast<std::size_t>(terminal)] = true;
            ends[static_cast<std::size_t>(e)] = {layout, terminal};
        }
        if (cycle->is_thioether()) {
            build_thioether_cycle(ends[0], ends[1]);
        } else {
            build_lactam_cycle(ends[0], ends[1]);
        }
    }
}

namespace {

// The reacting atom of one lactam endpoint; `from_acid_search` tells whether it is a side
// chain's carboxyl carbon, which then loses its hydroxyl.
Atom* lactam_site(const Molecule& molecule, const Endpoint& end, bool& from_acid_search) {
    // The flag is reset on every call, so a terminal endpoint or an amino result never counts as
    // an acid-search carbon.
    from_acid_search = false;
    if (end.is_terminal()) {
        return end.terminal == ChainTerminal::kN ? end.layout->amino_atom : end.layout->acid_atom;
    }
    // The acid search runs first, so a side chain that offers both an acid and an amino site
    // always reacts as the acid.
    Atom* site = find_acid_site(molecule, end.first(), end.last(), end.layout->acid_atom);
    if (site != nullptr) {
        from_acid_search = true;
        return site;
    }
    return find_amino_site(molecule, end.first(), end.last(), end.layout->amino_atom);
}

}  // namespace

void MoleculeBuilder::build_lactam_cycle(const Endpoint& a, const Endpoint& b) {
    std::array<const Endpoint*, 2> ends{&a, &b};
    std::array<Atom*, 2> sites{};
    std::array<bool, 2> from_acid_search{};
    for (std::size_t e = 0; e < 2; ++e) {
        try {
            sites[e] = lactam_site(molecule_, *ends[e], from_acid_search[e]);
        } catch (const MoleculeMapperError& error) {
            throw cycle_error(a, b, error.what());
        }
    }
    // Two terminals are joined directly without any element check or hydroxyl removal, and only
    // within one chain; terminals of different chains are refused.
    if (a.is_terminal() && b.is_terminal()) {
        if (a.layout->residue->chain() != b.layout->residue->chain()) {
            throw cycle_error(a, b, kDegenerates);
        }
        molecule_.add_bond(sites[0], sites[1], 1, kStereoNone);
        return;
    }
    Atom* amino = nullptr;
    Atom* acid = nullptr;
    std::size_t acid_end = 0;
    // Sites are sorted by element: nitrogen is the amino site and carbon the acid site. A null
    // site or one of another element is ignored, which then surfaces as a missing-site error.
    for (std::size_t e = 0; e < 2; ++e) {
        Atom* site = sites[e];
        if (site == nullptr) {
            continue;
        }
        if (site->element == kNitrogen) {
            if (amino != nullptr) {
                throw cycle_error(a, b, kTwoAminoSites);
            }
            amino = site;
        } else if (site->element == kCarbon) {
            if (acid != nullptr) {
                throw cycle_error(a, b, kTwoAcidSites);
            }
            acid = site;
            acid_end = e;
        }
    }
    if (acid == nullptr) {
        throw cycle_error(a, b, kNoAcidSite);
    }
    if (amino == nullptr) {
        throw cycle_error(a, b, kNoAminoSite);
    }
    // Only a side-chain carboxyl carbon gives up its hydroxyl, through the layout of its own
    // endpoint. A terminal acid atom keeps its atoms, and a carbon without a qualifying hydroxyl
    // is still bonded.
    if (from_acid_search[acid_end]) {
        Atom* hydroxyl = carboxyl_hydroxyl(acid);
        if (hydroxyl != nullptr) {
            ends[acid_end]->layout->remove_atom(hydroxyl, molecule_);
        }
    }
    molecule_.add_bond(amino, acid, 1, kStereoNone);
}

void MoleculeBuilder::build_thioether_cycle(const Endpoint& a, const Endpoint& b) {
    std::array<const Endpoint*, 2> ends{&a, &b};
    for (const Endpoint* end : ends) {
        // No endpoint may be an N-terminal, and at most one may be a C-terminal, so the loop below
        // finds at most one C-terminal carbon.
        throw_unless<MoleculeBuilderError>(end->terminal != ChainTerminal::kN, kThioetherToN);
    }
    throw_unless<MoleculeBuilderError>(
        !(a.terminal == ChainTerminal::kC && b.terminal == ChainTerminal::kC), kThioetherTwoC);

    Atom* sulfur = nullptr;
    std::size_t sulfur_end = 0;
    // A C-terminal endpoint gives its carbonyl carbon directly; else a hydroxyl is found
    // and replaced by its carbon.
    Atom* carbon_site = nullptr;
    bool is_hydroxyl = false;
    std::size_t carbon_end = 0;
    for (std::size_t e = 0; e < 2; ++e) {
        if (ends[e]->terminal == ChainTerminal::kC) {
            carbon_site = ends[e]->layout->acid_atom;
            carbon_end = e;
        }
    }
    // Endpoint a is searched before b for both parts, and the first success sticks. sulfur_end is
    // written on every try, so a failed try on a is overwritten by b's. is_hydroxyl turns true
    // whenever a hydroxyl search ran, even one that found nothing.
    for (std::size_t e = 0; e < 2; ++e) {
        const Endpoint& end = *ends[e];
        if (sulfur == nullptr) {
            sulfur = find_reactive_sulfur(molecule_, end.first(), end.last());
            sulfur_end = e;
        }
        if (carbon_site == nullptr) {
            carbon_site = find_reactive_OH(molecule_, end.first(), end.last());
            is_hydroxyl = true;
            carbon_end = e;
        }
    }
    if (sulfur == nullptr) {
        throw cycle_error(a, b, kNoSulfur);
    }
    if (carbon_site == nullptr) {
        throw cycle_error(a, b, kNoHydroxyl);
    }
    // Both from one endpoint would close a ring inside one residue; the other endpoint
    // may still supply the part it lacks.
    if (sulfur_end == carbon_end) {
        const std::size_t other = 1 - sulfur_end;
        const Endpoint& end = *ends[other];
        Atom* hydroxyl =
            is_hydroxyl ? find_reactive_OH(molecule_, end.first(), end.last()) : nullptr;
        if (hydroxyl != nullptr) {
            carbon_site = hydroxyl;
            carbon_end = other;
        } else {
            Atom* other_sulfur = find_reactive_sulfur(molecule_, end.first(), end.last());
            if (other_sulfur == nullptr) {
                throw cycle_error(a, b, kSameEndpoint);
            }
            sulfur = other_sulfur;
            sulfur_end = other;
        }
    }
    // The bond goes to the hydroxyl's carbon: the atom on the oxygen's first bond. The oxygen is
    // then removed through the layout of the endpoint it came from.
    if (is_hydroxyl) {
        Atom* oxygen = carbon_site;
        carbon_site = oxygen->bonds.front()->other_atom(oxygen);
        ends[carbon_end]->layout->remove_atom(oxygen, molecule_);
    }
    molecule_.add_bond(sulfur, carbon_site, 1, kStereoNone);
}

}  // namespace quorvane
