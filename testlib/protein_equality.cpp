/*
 * Compares two proteins field by field and reports the first difference as text, stopping at the
 * first mismatch. protein_difference checks the optional name, ID and comments, then walks the
 * chains by position through chain_difference, which compares flags, terminal records and residues
 * pairwise. Modification records go through residue_record_difference and
 * terminal_record_difference, whose last test is same_structure. Crosslinks are then reduced by
 * crosslink_texts to sorted strings, so their list order and endpoint order do not matter, and
 * inline registries are compared last when asked for.
 */
#include "testlib/protein_equality.h"

#include <algorithm>
#include <sstream>
#include <tuple>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/molecule/qvnmol/qvnmol.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"

namespace quorvane::test {
namespace {

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Writes the structure as qvnmol text in memory; two structures with equal text count as the same
// without computing keys.
std::string encoded(const Molecule& structure) {
    std::ostringstream bytes;
    write_qvnmol(structure, bytes);
    return bytes.str();
}

// Equal encodings are equal structures and so have equal keys; only structures that differ
// there are weighed by their keys, which takes the InChI library.
template <class Record>
bool same_structure(const Record& a, const Record& b) {
    // Cheapest test first: the same shared structure, then equal encodings, and only then the
    // structure keys.
    return a.structure == b.structure || encoded(*a.structure) == encoded(*b.structure) ||
           a.structure_key() == b.structure_key();
}

// Empty when equal, else why not.
std::string residue_record_difference(const ResidueModification* a, const ResidueModification* b) {
    // The same record, or both null, is equal at once.
    if (a == b) {
        return "";
    }
    // Here exactly one is null; the message names the present record and says none for the other.
    if (a == nullptr || b == nullptr) {
        return std::string("modification ") + (a ? quoted(a->name) : "none") + " differs from " +
               (b ? quoted(b->name) : "none");
    }
    if (a->name != b->name) {
        return "modification " + quoted(a->name) + " differs from " + quoted(b->name);
    }
    // Records with the same name still differ when only one of them belongs to the default
    // registry.
    if (a->is_default_translator() != b->is_default_translator()) {
        return "modification " + quoted(a->name) + " comes from another registry";
    }
    if (a->residue_number != b->residue_number) {
        return "modification " + quoted(a->name) + " has another base residue";
    }
    if (!same_structure(*a, *b)) {
        return "modification " + quoted(a->name) + " has another structure";
    }
    return "";
}

// Follows residue_record_difference, but without the base residue check, which this comparison
// does not make for terminals.
std::string terminal_record_difference(const TerminalModification* a,
                                       const TerminalModification* b) {
    if (a == b) {
        return "";
    }
    if (a == nullptr || b == nullptr) {
        return std::string("terminal modification ") + (a ? quoted(a->name) : "none") +
               " differs from " + (b ? quoted(b->name) : "none");
    }
    if (a->name != b->name) {
        return "terminal modification " + quoted(a->name) + " differs from " + quoted(b->name);
    }
    if (a->is_default_translator() != b->is_default_translator()) {
        return "terminal modification " + quoted(a->name) + " comes from another registry";
    }
    if (!same_structure(*a, *b)) {
        return "terminal modification " + quoted(a->name) + " has another structure";
    }
    return "";
}

using Place = std::tuple<int, int, int>;  // chain, residue index, terminal

// Locates a cycle endpoint as chain index, residue index and the endpoint's terminal index, so
// tuples order by chain, then residue, then terminal.
Place place_of(const LactamCycle& cycle, int endpoint) {
    const Residue* residue = cycle.endpoint_residue(endpoint);
    return {residue->chain()->index(), residue->index(), cycle.endpoint_terminal_index(endpoint)};
}

// Renders a place as chain letter, 1-based residue number and N or C for a chain end; a bridge's
// -1 or any other terminal value adds nothing, so (1, 2, -1) gives B3.
std::string describe(const Place& place) {
    const auto [chain, index, terminal] = place;
    return std::string(1, static_cast<char>('A' + chain)) + std::to_string(index + 1) +
           (terminal == ChainTerminal::kN   ? "N"
            : terminal == ChainTerminal::kC ? "C"
                                            : "");
}

// Crosslinks as sorted texts, independent of list order and endpoint order.
std::vector<std::string> crosslink_texts(const Protein& protein, bool bridge_names) {
    std::vector<std::string> texts;
    for (const auto& bridge : protein.disulfide_bridges()) {
        // Bridges join side chains, so both places get -1 as their terminal.
        Place one{bridge->from()->chain()->index(), bridge->from()->index(), -1};
        Place two{bridge->to()->chain()->index(), bridge->to()->index(), -1};
        // Orders the two ends so a bridge between B3 and A1 gives the text bridge A1-B3 whichever
        // end is from.
        if (two < one) {
            std::swap(one, two);
        }
        texts.push_back("bridge " + describe(one) + "-" + describe(two) +
                        (bridge_names ? " " + quoted(bridge->name) : ""));
    }
    for (const auto& cycle : protein.lactam_cycles()) {
        Place one = place_of(*cycle, 0);
        Place two = place_of(*cycle, 1);
        if (two < one) {
            std::swap(one, two);
        }
        // A lactam and a thioether cycle between the same places give different texts, so the kind
        // counts.
        texts.push_back(std::string(cycle->is_thioether() ? "thioether " : "lactam ") +
                        describe(one) + "-" + describe(two));
    }
    // Sorting makes the comparison ignore the order of the protein's crosslink lists.
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::string join(const std::vector<std::string>& texts) {
    std::string text;
    for (const std::string& item : texts) {
        text += (text.empty() ? "" : ", ") + item;
    }
    // An empty list prints as none, so a difference message never has an empty side.
    return text.empty() ? "none" : text;
}

std::string inline_registry_difference(const Protein& a, const Protein& b) {
    // A missing inline registry is compared as this empty one, which is built once because it is
    // static.
    static const ModificationTranslator empty;
    const ModificationTranslator& one = a.inline_translator() ? *a.inline_translator() : empty;
    const ModificationTranslator& two = b.inline_translator() ? *b.inline_translator() : empty;
    const auto& residues_one = one.residue_modifications();
    const auto& residues_two = two.residue_modifications();
    // Equal sizes let the second iterator advance in step without passing its end.
    if (residues_one.size() != residues_two.size()) {
        return "inline registries hold " + std::to_string(residues_one.size()) + " and " +
               std::to_string(residues_two.size()) + " residue modifications";
    }
    // Entries are paired by their iteration order, so records must match pair by pair;
    // residue_record_difference reports a name mismatch.
    for (auto i = residues_one.begin(), j = residues_two.begin(); i != residues_one.end();
         ++i, ++j) {
        if (std::string why = residue_record_difference(i->second.get(), j->second.get());
            !why.empty()) {
            return "inline registry: " + why;
        }
    }
    // After the residue modifications, terminal 0 and terminal 1 each get the same size check and
    // paired walk.
    for (int terminal = 0; terminal < 2; ++terminal) {
        const auto& terminals_one = one.terminal_modifications(terminal);
        const auto& terminals_two = two.terminal_modifications(terminal);
        if (terminals_one.size() != terminals_two.size()) {
            return "inline registries hold " + std::to_string(terminals_one.size()) + " and " +
                   std::to_string(terminals_two.size()) + " modifications of terminal " +
                   std::to_string(terminal);
        }
        for (auto i = terminals_one.begin(), j = terminals_two.begin(); i != terminals_one.end();
             ++i, ++j) {
            if (std::string why = terminal_record_difference(i->second.get(), j->second.get());
                !why.empty()) {
                return "inline registry: " + why;
            }
        }
    }
    return "";
}

std::string chain_difference(const Chain& a, const Chain& b, const ProteinComparison& comparison) {
    const std::string where = std::string("chain ") + a.locant() + ": ";
    // Chain names and unexpressed sequences count only when the comparison asks for them; every
    // other check here always runs.
    if (comparison.chain_names && a.name != b.name) {
        return where + "name " + quoted(a.name) + " differs from " + quoted(b.name);
    }
    if (comparison.unexpressed_sequences &&
        (a.leading_sequence != b.leading_sequence || a.trailing_sequence != b.trailing_sequence)) {
        return where + "unexpressed sequences differ";
    }
    if (a.cyclic() != b.cyclic()) {
        return where + (a.cyclic() ? "cyclic" : "linear") + " differs from " +
               (b.cyclic() ? "cyclic" : "linear");
    }
    // Terminal 0 is reported as N-terminal and terminal 1 as C-terminal.
    for (int terminal = 0; terminal < 2; ++terminal) {
        if (std::string why =
                terminal_record_difference(a.terminal(terminal)->modification().get(),
                                           b.terminal(terminal)->modification().get());
            !why.empty()) {
            return where + (terminal == 0 ? "N-terminal " : "C-terminal ") + why;
        }
    }
    // Residues are compared by position, so a count mismatch is reported before any single
    // residue.
    if (a.residues().size() != b.residues().size()) {
        return where + std::to_string(a.residues().size()) + " residues differ from " +
               std::to_string(b.residues().size());
    }
    for (std::size_t i = 0; i < a.residues().size(); ++i) {
        const Residue& one = *a.residues()[i];
        const Residue& two = *b.residues()[i];
        const std::string at = where + "residue " + std::to_string(i + 1) + ": ";
        // Per residue: residue number, then D form, then modification record; the message gives
        // the 1-based position.
        if (one.residue_number() != two.residue_number()) {
            return at + "residue number " + std::to_string(one.residue_number()) +
                   " differs from " + std::to_string(two.residue_number());
        }
        if (one.dform() != two.dform()) {
            return at + (one.dform() ? "D form" : "L form") + " differs";
        }
        if (std::string why =
                residue_record_difference(one.modification().get(), two.modification().get());
            !why.empty()) {
            return at + why;
        }
    }
    return "";
}

}  // namespace

// Chains are matched by index, not in any order, so the same chains in another order differ here.
std::string protein_difference(const Protein& a, const Protein& b,
                               const ProteinComparison& comparison) {
    if (comparison.name_and_id) {
        if (a.name != b.name) {
            return "name " + quoted(a.name) + " differs from " + quoted(b.name);
        }
        if (a.id() != b.id()) {
            return "id " + quoted(a.id()) + " differs from " + quoted(b.id());
        }
    }
    if (comparison.comments && a.comments() != b.comments()) {
        return "comments differ";
    }
    if (a.chains().size() != b.chains().size()) {
        return std::to_string(a.chains().size()) + " chains differ from " +
               std::to_string(b.chains().size());
    }
    for (std::size_t c = 0; c < a.chains().size(); ++c) {
        if (std::string why = chain_difference(*a.chains()[c], *b.chains()[c], comparison);
            !why.empty()) {
            return why;
        }
    }
    // Crosslinks are compared only after all chains match, so equal places name corresponding
    // residues in both proteins.
    const auto crosslinks_a = crosslink_texts(a, comparison.bridge_names);
    const auto crosslinks_b = crosslink_texts(b, comparison.bridge_names);
    if (crosslinks_a != crosslinks_b) {
        return "crosslinks " + join(crosslinks_a) + " differ from " + join(crosslinks_b);
    }
    // The inline registry result is returned as is, empty when the registries agree.
    if (comparison.inline_registries) {
        return inline_registry_difference(a, b);
    }
    return "";
}

}  // namespace quorvane::test
