/*
 * Writes a protein as text in which each residue is one token: a terminal-complex key at a
 * modified end of a linear chain, a modification's key, or a three-letter code. Tokens are
 * computed once per residue and also serve as the chains' texts for canonical_arrangement, which
 * fixes chain order and each ring's first residue. Chains are written with '.' between them and
 * '-' between residues, followed by the sorted crosslinks placed by the arrangement's indices. A
 * complex key is the InChIKey of the residue laid out with its end groups; the notation caches it
 * in the default translator under text made of record addresses and structure keys.
 */
#include "core/structure/keys/structure_key_notation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "core/base/text_utils.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/canonical/canonical_order.h"
#include "core/protein/model/protein.h"
#include "core/protein/model/residue_record.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_structures.h"
#include "core/structure/builder/molecule_builder.h"

namespace quorvane {
namespace {

// A record by identity and structure key: a replaced or renamed record, or another record at
// the same address, never meets an entry made for another structure.
std::string record_text(const void* record, const std::string& key) {
    // The text is the address, a colon, then the key. The same record with a changed key, or a new
    // record at a freed address with another key, gives another text.
    std::ostringstream text;
    text << record << ':' << key;
    return text.str();
}

std::string residue_text(const Residue& residue) {
    // This is part of a cache text. The 'd' keeps the L and D forms of one record apart, and a
    // plain residue is named by its three-letter code.
    std::string text = residue.dform() ? "d" : "";
    if (const auto& modification = residue.modification()) {
        text += "[" + record_text(modification.get(), residue_record_key(residue)) + "]";
    } else {
        text += std::string(residue_definition(residue.residue_number()).three_letter_code);
    }
    return text;
}

std::string terminal_text(const ChainTerminal& terminal) {
    const auto& modification = terminal.modification();
    // The terminal must carry a modification, which is dereferenced here. An N end gives
    // N[<address>:<key>]-, and the dash ends it before the residue's text.
    return std::string(terminal.terminal_index() == ChainTerminal::kN ? "N" : "C") + "[" +
           record_text(modification.get(), modification->structure_key()) + "]-";
}

// Builds the residue with the groups of the given ends and returns the structure key.
std::string complex_key(const Residue& residue, bool n_group, bool c_group) {
    // The residue's own layout is made both the first and the last of the chain layout, so
    // whichever groups are asked for attach to this residue. With one group only, the residue's
    // other end is marked: attachment point 2 on the acid atom when only the N group is placed,
    // point 1 on the amino atom when only the C group is. With both groups, nothing is left open.
    Molecule molecule("", default_periodic_table());
    ChainLayout chain_layout(residue.chain());
    ResidueLayout& layout =
        chain_layout.residue_layouts.at(static_cast<std::size_t>(residue.index()));
    chain_layout.first_residue_layout = &layout;
    chain_layout.last_residue_layout = &layout;
    const Molecule& structure = residue.modification()
                                    ? *residue.modification()->structure
                                    : residue_structure(residue.residue_number(), false);
    Point position{0, 0};
    Bounds bounds;
    layout.place(structure, false, position, bounds, molecule);
    Bounds group_bounds;
    if (n_group) {
        chain_layout.place_terminal(ChainLayout::kN, group_bounds, molecule);
    }
    if (c_group) {
        chain_layout.place_terminal(ChainLayout::kC, group_bounds, molecule);
    }
    if (n_group && !c_group) {
        molecule.set_attachment_point(2, layout.acid_atom);
    } else if (c_group && !n_group) {
        molecule.set_attachment_point(1, layout.amino_atom);
    }
    return inchi_key(molecule);
}

std::string cached_complex_key(ModificationTranslator& translator, const std::string& cache_text,
                               const Residue& residue, bool n_group, bool c_group) {
    // An entry is stored only after complex_key has returned, so a throw from layout or InChI
    // leaves the cache as it was.
    auto& cache = translator.terminal_complex_key_cache();
    auto found = cache.find(cache_text);
    if (found != cache.end()) {
        return found->second;
    }
    std::string key = complex_key(residue, n_group, c_group);
    cache.emplace(cache_text, key);
    return key;
}

// The token of a residue: its terminal complex at a modified end of a linear chain, else its
// modification's key in its form, else its three-letter code.
std::string residue_key_token(const Residue& residue) {
    // The notation always uses the default translator's cache, whatever translator the protein
    // has; the record identities in the cache text keep different records apart.
    ModificationTranslator& translator = default_translator();
    const Chain& chain = *residue.chain();
    const bool linear = !chain.cyclic();
    const int last = static_cast<int>(chain.residues().size()) - 1;
    // In a one-residue chain, index 0 is also the last, so both flags can hold and the residue
    // gets the two-group complex, as in [Acetyl]-A-[Amide]. In [Acetyl]-AG-[Amide], Ala gets the N
    // complex and Gly the C complex.
    const bool n_group = linear && residue.index() == 0 &&
                         chain.terminal(ChainTerminal::kN)->modification() != nullptr;
    const bool c_group = linear && residue.index() == last &&
                         chain.terminal(ChainTerminal::kC)->modification() != nullptr;
    if (n_group && c_group) {
        return "[" + both_terminals_complex_key(translator, residue) + "]";
    }
    if (n_group || c_group) {
        const ChainTerminal& end = *chain.terminal(n_group ? ChainTerminal::kN : ChainTerminal::kC);
        return "[" + terminal_complex_key(translator, end, residue) + "]";
    }
    if (residue.modification()) {
        return "[" + residue_record_key(residue) + "]";
    }
    return (residue.dform() ? "d" : "") +
           std::string(residue_definition(residue.residue_number()).three_letter_code);
}

// Where a crosslink end sits on its residue: 0 the N-terminal, 1 the side chain, 2 the
// C-terminal.
int end_part(int terminal_index) {
    // Any index other than the two terminals, such as the side chain, counts as part 1.
    return terminal_index == ChainTerminal::kN ? 0 : terminal_index == ChainTerminal::kC ? 2 : 1;
}

struct PlacedEnd {
    int chain;
    int residue;
    int part;
    // The defaulted comparison goes member by member: chain, then residue, then part.
    auto operator<=>(const PlacedEnd&) const = default;
};

struct PlacedCrosslink {
    int kind;  // 0 bridge, 1 lactam, 2 thioether
    PlacedEnd one;
    PlacedEnd two;
    auto operator<=>(const PlacedCrosslink&) const = default;
};

// The text is the chain letter counted from 'A', the 1-based residue position, and N or C for a
// terminal part. For example, {chain 1, residue 2, part 0} gives B3N, and part 1 gives B3.
std::string end_text(const PlacedEnd& end) {
    std::string text(1, static_cast<char>('A' + end.chain));
    text += to_string(end.residue + 1);
    if (end.part != 1) {
        text += end.part == 0 ? "N" : "C";
    }
    return text;
}

void write_crosslinks(const Protein& protein, const CanonicalArrangement& arrangement,
                      std::ostream& out) {
    // Positions come from the canonical arrangement, so they follow the written chain order and
    // each ring's rotated start.
    auto place = [&](const Residue& residue, int part) {
        return PlacedEnd{
            arrangement.new_chain_index.at(static_cast<std::size_t>(residue.chain()->index())),
            arrangement.new_residue_index(residue), part};
    };
    std::vector<PlacedCrosslink> crosslinks;
    auto add = [&](int kind, PlacedEnd one, PlacedEnd two) {
        // The smaller end goes first, so a link's text does not depend on which end it was stored
        // from.
        if (two < one) {
            std::swap(one, two);
        }
        crosslinks.push_back({kind, one, two});
    };
    for (const auto& bridge : protein.disulfide_bridges()) {
        add(0, place(*bridge->from(), 1), place(*bridge->to(), 1));
    }
    for (const auto& cycle : protein.lactam_cycles()) {
        add(cycle->is_thioether() ? 2 : 1,
            place(*cycle->endpoint_residue(0), end_part(cycle->endpoint_terminal_index(0))),
            place(*cycle->endpoint_residue(1), end_part(cycle->endpoint_terminal_index(1))));
    }
    // Sorted by kind first (bridges, lactams, then thioethers), then by the first end and then the
    // second.
    std::sort(crosslinks.begin(), crosslinks.end());
    static const char* const kKinds[] = {"SS", "lactam", "thioether"};
    for (const PlacedCrosslink& crosslink : crosslinks) {
        out << ' ' << kKinds[crosslink.kind] << '(' << end_text(crosslink.one) << ','
            << end_text(crosslink.two) << ')';
    }
}

}  // namespace

std::string terminal_complex_key(ModificationTranslator& translator, const ChainTerminal& terminal,
                                 const Residue& residue) {
    const bool n_terminal = terminal.terminal_index() == ChainTerminal::kN;
    return cached_complex_key(translator, terminal_text(terminal) + residue_text(residue), residue,
                              n_terminal, !n_terminal);
}

std::string both_terminals_complex_key(ModificationTranslator& translator, const Residue& residue) {
    const Chain& chain = *residue.chain();
    const std::string cache_text = terminal_text(*chain.terminal(ChainTerminal::kN)) +
                                   terminal_text(*chain.terminal(ChainTerminal::kC)) +
                                   residue_text(residue);
    return cached_complex_key(translator, cache_text, residue, true, true);
}

void write_hvk_by_keys(const Protein& protein, std::ostream& out) {
    // Every token once: the keys come from the InChI library or its caches.
    std::unordered_map<const Residue*, std::string> tokens;
    for (const auto& chain : protein.chains()) {
        for (const auto& residue : chain->residues()) {
            tokens.emplace(residue.get(), residue_key_token(*residue));
        }
    }
    // Terminals spell as empty text, so they enter the ordering only through the complex tokens of
    // their residues.
    const ChainSpelling spelling{[&](const Residue& residue) { return tokens.at(&residue); },
                                 [](const ChainTerminal&) { return std::string(); }, "-"};
    const CanonicalArrangement arrangement = canonical_arrangement(protein, spelling);
    for (std::size_t k = 0; k < arrangement.entries.size(); ++k) {
        const Chain& chain = *arrangement.entries[k].chain;
        if (k > 0) {
            out << '.';
        }
        if (chain.cyclic()) {
            out << "(cyclo)-";
        }
        const auto& residues = chain.residues();
        const std::size_t n = residues.size();
        // first_residue is indexed by the chain's original index. The writing starts at that
        // residue and wraps: with four residues and first 2, the order is 2, 3, 0, 1.
        const auto first = static_cast<std::size_t>(
            arrangement.first_residue[static_cast<std::size_t>(chain.index())]);
        for (std::size_t j = 0; j < n; ++j) {
            if (j > 0) {
                out << '-';
            }
            out << tokens.at(residues[(first + j) % n].get());
        }
        if (chain.cyclic()) {
            out << "-(cyclo)";
        }
    }
    write_crosslinks(protein, arrangement, out);
}

std::string hvk_by_keys_string(const Protein& protein) {
    std::ostringstream out;
    write_hvk_by_keys(protein, out);
    return out.str();
}

}  // namespace quorvane
