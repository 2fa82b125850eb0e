/*
 * Builds texts of a protein that do not depend on how it was written. canonical_key uses only the
 * one-letter codes, rotating each cyclic chain with normalize_cyclic_sequence and sorting the
 * chain texts. canonicalize asks canonical_arrangement, with name_spelling, for the chain order
 * and the ring starts, then rotates residues, reorders chains and clears the name and ID;
 * canonical_hvk_string writes the result. The token, index-key and crosslink-marker helpers spell
 * residues and crosslinks as fixed-width, sortable text.
 */
#include "core/protein/canonical/canonical_form.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "core/base/text_utils.h"
#include "core/protein/canonical/canonical_order.h"
#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"

namespace quorvane {
namespace {

// This is the largest value that fits the six zero-padded digits of residue_index_key.
constexpr int kMaxResidueIndex = 999999;

// The spelling of the canonical HVK form: residues by modification name.
const ChainSpelling& name_spelling() {
    // Built once on first use and shared. Terminals are spelled as their bracketed modification
    // name, or else "H" for the N-terminal and "OH" for the other.
    static const ChainSpelling spelling{
        [](const Residue& residue) { return residue_canonical_token(residue); },
        [](const ChainTerminal& terminal) {
            if (terminal.modification()) {
                return "[" + terminal.modification()->name + "]";
            }
            return std::string(terminal.terminal_index() == ChainTerminal::kN ? "H" : "OH");
        },
        ""};
    return spelling;
}

bool in_chain(const Chain& chain, const Residue& residue) {
    // Membership is pointer identity with the chain object.
    return residue.chain() == &chain;
}

}  // namespace

std::string residue_index_key(int index) {
    if (index < 0) {
        // "x" marks the end of a crosslink that lies outside the chain.
        return "x";
    }
    if (index > kMaxResidueIndex) {
        throw std::runtime_error("Internal bug: Residue index (" + to_string(index) +
                                 ") too large for this version (max " +
                                 to_string(kMaxResidueIndex) + ").");
    }
    std::string digits = to_string(index);
    // Pads to six digits, so 42 gives "000042"; the fixed width makes byte-wise sorting of keys
    // agree with numeric order.
    return std::string(6 - digits.size(), '0') + digits;
}

std::string residue_canonical_token(const Residue& residue) {
    std::string token = residue.dform() ? "{d}" : "";
    if (residue.modification()) {
        token += "[" + residue.modification()->name + "]";
    } else {
        token += residue.letter();
    }
    return token;
}

std::string residue_range_text(const Chain& chain, int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) {
        text += residue_canonical_token(*chain.residue(i));
    }
    return text;
}

std::string crosslink_pair_key(const Chain& chain, const Residue& p, const Residue& q) {
    int first = -1;
    int second = -1;
    // Taking the smaller index first makes (p,q) and (q,p) give the same key. With one end in the
    // chain, second stays -1 and becomes "x"; with neither, the key is "x,x".
    if (in_chain(chain, p) && in_chain(chain, q)) {
        first = std::min(p.index(), q.index());
        second = std::max(p.index(), q.index());
    } else if (in_chain(chain, p)) {
        first = p.index();
    } else if (in_chain(chain, q)) {
        first = q.index();
    }
    return residue_index_key(first) + "," + residue_index_key(second);
}

std::vector<std::string> crosslink_markers_by_chain(const Protein& protein) {
    // One pass over the crosslinks, each marker going to the chains of its ends.
    std::vector<std::vector<std::string>> markers(protein.chains().size());
    // Each marker goes to p's chain, and to q's chain only when that differs, so a link within one
    // chain is listed once.
    auto add = [&](const char* kind, const Residue& p, const Residue& q) {
        const Chain& first = *p.chain();
        const Chain& second = *q.chain();
        // Relies on each chain's index being its position in protein.chains().
        markers[static_cast<std::size_t>(first.index())].push_back(kind +
                                                                   crosslink_pair_key(first, p, q));
        if (&second != &first) {
            markers[static_cast<std::size_t>(second.index())].push_back(
                kind + crosslink_pair_key(second, p, q));
        }
    };
    for (const auto& bridge : protein.disulfide_bridges()) {
        add("SS", *bridge->from(), *bridge->to());
    }
    for (const auto& cycle : protein.lactam_cycles()) {
        add("XL", *cycle->endpoint_residue(0), *cycle->endpoint_residue(1));
    }
    std::vector<std::string> texts(markers.size());
    for (std::size_t c = 0; c < markers.size(); ++c) {
        // Sorting makes the text independent of storage order, e.g. "SS000000,000005" comes before
        // "XL000006,000006".
        std::sort(markers[c].begin(), markers[c].end());
        for (const std::string& marker : markers[c]) {
            texts[c] += marker;
        }
    }
    return texts;
}

std::string crosslink_markers(const Chain& chain) {
    // Computes the markers of every chain and keeps one.
    return crosslink_markers_by_chain(*chain.protein())[static_cast<std::size_t>(chain.index())];
}

std::string normalize_cyclic_sequence(const std::string& text) {
    if (text.empty()) {
        throw_protein_error(
            "Internal bug: Request for normalization of a cyclic chain with no residues.");
    }
    std::vector<int> ranks;
    ranks.reserve(text.size());
    for (const char c : text) {
        ranks.push_back(residue_character_rank(c));
    }
    // Compares residue ranks, not bytes: "CDR" ranks R lowest, so start is 2 and the result is
    // "RCD".
    const int start = least_rotations(ranks, all_rotations(static_cast<int>(text.size()))).start;
    return text.substr(static_cast<std::size_t>(start)) +
           text.substr(0, static_cast<std::size_t>(start));
}

CyclicRotation choose_cyclic_rotation(const Chain& chain) {
    std::vector<std::string> tokens;
    tokens.reserve(chain.residues().size());
    for (const auto& residue : chain.residues()) {
        tokens.push_back(residue_canonical_token(*residue));
    }
    // The start is chosen on the per-residue tokens, so modifications and D forms can break ties
    // between rotations with equal letters.
    const int start = cyclic_chain_rotations(chain, tokens).start;
    const int last = static_cast<int>(tokens.size()) - 1;
    CyclicRotation rotation;
    rotation.start = chain.residue(start);
    // Wraps around: for 5 residues and start 4, the text is residue 4 followed by residues 0..3.
    rotation.text = residue_range_text(chain, start, last);
    if (start > 0) {
        rotation.text += residue_range_text(chain, 0, start - 1);
    }
    return rotation;
}

std::string canonical_key(const Protein& protein) {
    std::vector<std::string> texts;
    texts.reserve(protein.chains().size());
    for (const auto& chain : protein.chains()) {
        std::string text;
        text.reserve(chain->residues().size());
        for (const auto& residue : chain->residues()) {
            text += residue->letter();
        }
        // Linear chains are kept verbatim; only cyclic ones are rotated.
        texts.push_back(chain->cyclic() ? normalize_cyclic_sequence(text) : text);
    }
    // Sorting before joining makes chain order irrelevant; with no chains the key is "".
    std::sort(texts.begin(), texts.end());
    std::string key;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            key += '.';
        }
        key += texts[i];
    }
    return key;
}

void canonicalize(Protein& protein) {
    if (protein.chains().empty()) {
        // Returns early, so an empty protein keeps its name and ID.
        return;
    }
    // Everything is decided before the protein changes.
    const CanonicalArrangement arrangement = canonical_arrangement(protein, name_spelling());
    // The order is taken from the chains' current indexes, before anything moves.
    std::vector<int> order;
    order.reserve(arrangement.entries.size());
    for (const CanonicalChainEntry& entry : arrangement.entries) {
        order.push_back(entry.chain->index());
    }
    for (const CanonicalChainEntry& entry : arrangement.entries) {
        // A null start or a start at index 0 needs no rotation.
        if (entry.start != nullptr && entry.start->index() != 0) {
            // The lookup uses pre-reorder indexes, so rotation must happen before reorder_chains.
            Chain& chain = *protein.chains()[static_cast<std::size_t>(entry.chain->index())];
            chain.rotate_residues(entry.start->index());
        }
    }
    protein.reorder_chains(order);
    protein.name.clear();
    protein.set_id("");
}

std::string canonical_hvk_string(Protein& protein) {
    // Mutates the caller's protein before writing it with default writer options.
    canonicalize(protein);
    return hvk_string(HvkWriterOptions{}, protein);
}

}  // namespace quorvane
