/*
 * Decides whether two proteins are chemically the same regardless of chain order and ring
 * rotation, returning empty or a one-line reason. Each chain is reduced to a ChainForm of tokens.
 * Matcher pairs each chain of a with an unused chain of b whose form matches under some rotation,
 * using a backtracking search. At each complete pairing it maps a's crosslinks through the
 * placements and compares the sorted result with b's. The search gives up after kMaxLeaves
 * complete pairings.
 */
#include "testlib/protein_chemistry.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "core/protein/model/protein.h"
#include "core/protein/registry/modification.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane::test {
namespace {

struct ChainForm {
    bool cyclic = false;
    std::string n_terminal;
    std::string c_terminal;
    std::vector<std::string> residues;
};

// An unmodified residue gives its letter, with "d" added for the D-form. A modified one gives its
// structure key in brackets, using the mirrored key for the D-form.
std::string residue_token(const Residue& residue) {
    const ResidueModificationPtr& modification = residue.modification();
    if (!modification) {
        return residue_letter(residue.residue_number()) + (residue.dform() ? "d" : "");
    }
    return "[" +
           (residue.dform() ? modification->structure_key_mirrored()
                            : modification->structure_key()) +
           "]";
}

// An unmodified terminal gives an empty token.
std::string terminal_token(const ChainTerminal& terminal) {
    return terminal.modification() ? terminal.modification()->structure_key() : "";
}

ChainForm form_of(const Chain& chain) {
    ChainForm form;
    form.cyclic = chain.cyclic();
    form.n_terminal = terminal_token(*chain.terminal(ChainTerminal::kN));
    form.c_terminal = terminal_token(*chain.terminal(ChainTerminal::kC));
    for (const auto& residue : chain.residues()) {
        form.residues.push_back(residue_token(*residue));
    }
    return form;
}

// For example, a cyclic chain of A and C gives "ring of 2: A C".
std::string describe(const ChainForm& form) {
    std::string text = form.cyclic ? "ring" : "chain";
    text += " of " + std::to_string(form.residues.size()) + ":";
    for (const std::string& token : form.residues) {
        text += " " + token;
    }
    return text;
}

// Crosslink ends as (chain, residue index, terminal), a terminal end with residue index -1.
using End = std::tuple<int, int, int>;
using Link = std::tuple<int, End, End>;  // 0 bridge, 1 lactam, 2 thioether

struct Placement {
    int chain = -1;    // of b
    int rotation = 0;  // a's residue k is b's residue (k + rotation) mod n
};

// With null placements, ends keep b's own chain and residue indexes; otherwise a's ends are moved
// into b's numbering.
std::vector<Link> links_of(const Protein& protein, const std::vector<Placement>* placements) {
    auto place = [&](const Residue& residue) -> End {
        const int chain = residue.chain()->index();
        if (placements == nullptr) {
            return {chain, residue.index(), -1};
        }
        const Placement& p = (*placements)[static_cast<std::size_t>(chain)];
        const int n = static_cast<int>(residue.chain()->residues().size());
        // For example, with n = 5, residue 3 and rotation 4 land at (3 + 4) % 5 = 2; terminal ends
        // are never rotated.
        return {p.chain, (residue.index() + p.rotation) % n, -1};
    };
    auto place_terminal = [&](const ChainTerminal& terminal) -> End {
        const int chain = terminal.chain()->index();
        return {
            placements == nullptr ? chain : (*placements)[static_cast<std::size_t>(chain)].chain,
            -1, terminal.terminal_index()};
    };
    // Orders the two ends so that the same link compares equal whichever end it was found from.
    auto link = [](int kind, End one, End two) {
        if (two < one) {
            std::swap(one, two);
        }
        return Link{kind, one, two};
    };
    std::vector<Link> links;
    for (const auto& bridge : protein.disulfide_bridges()) {
        links.push_back(link(0, place(*bridge->from()), place(*bridge->to())));
    }
    for (const auto& cycle : protein.lactam_cycles()) {
        End ends[2];
        for (int e = 0; e < 2; ++e) {
            ends[e] = cycle->residue_endpoint(e) != nullptr
                          ? place(*cycle->residue_endpoint(e))
                          : place_terminal(*cycle->terminal_endpoint(e));
        }
        links.push_back(link(cycle->is_thioether() ? 2 : 1, ends[0], ends[1]));
    }
    // Sorting makes the comparison ignore the order in which the links are stored.
    std::sort(links.begin(), links.end());
    return links;
}

class Matcher {
  public:
    // a is kept by reference and must outlive the Matcher; b's forms and links are computed once
    // here.
    Matcher(const Protein& a, const Protein& b) : a_(a) {
        for (const auto& chain : a.chains()) {
            forms_a_.push_back(form_of(*chain));
        }
        for (const auto& chain : b.chains()) {
            forms_b_.push_back(form_of(*chain));
        }
        links_b_ = links_of(b, nullptr);
    }

    std::string difference() {
        if (forms_a_.size() != forms_b_.size()) {
            return std::to_string(forms_a_.size()) + " chains differ from " +
                   std::to_string(forms_b_.size());
        }
        // A quick check before the search reports the first chain of a that matches nothing,
        // naming it 'A' + i.
        for (std::size_t i = 0; i < forms_a_.size(); ++i) {
            if (rotations_to_any(i).empty()) {
                return "chain " + std::string(1, static_cast<char>('A' + i)) + " (" +
                       describe(forms_a_[i]) + ") has no counterpart";
            }
        }
        placements_.assign(forms_a_.size(), Placement{});
        used_.assign(forms_b_.size(), false);
        if (search(0)) {
            return "";
        }
        return leaves_ > kMaxLeaves ? "too many symmetric arrangements to compare"
                                    : "crosslinks differ";
    }

  private:
    static constexpr long kMaxLeaves = 200000;

    // The rotations under which chain i of a is chain j of b.
    std::vector<int> rotations(std::size_t i, std::size_t j) const {
        const ChainForm& one = forms_a_[i];
        const ChainForm& two = forms_b_[j];
        std::vector<int> found;
        if (one.cyclic != two.cyclic || one.n_terminal != two.n_terminal ||
            one.c_terminal != two.c_terminal || one.residues.size() != two.residues.size()) {
            return found;
        }
        const std::size_t n = one.residues.size();
        // A linear chain tries only rotation 0. A ring tries all n, and max keeps one try for an
        // empty ring, whose inner loop then compares nothing.
        const std::size_t tries = one.cyclic ? std::max<std::size_t>(n, 1) : 1;
        for (std::size_t r = 0; r < tries; ++r) {
            bool same = true;
            for (std::size_t k = 0; k < n && same; ++k) {
                same = one.residues[k] == two.residues[(k + r) % n];
            }
            if (same) {
                found.push_back(static_cast<int>(r));
            }
        }
        return found;
    }

    // Returns the rotations for the first matching chain of b only, because difference() uses the
    // result just as an existence check.
    std::vector<int> rotations_to_any(std::size_t i) const {
        for (std::size_t j = 0; j < forms_b_.size(); ++j) {
            if (auto found = rotations(i, j); !found.empty()) {
                return found;
            }
        }
        return {};
    }

    bool search(std::size_t i) {
        if (i == forms_a_.size()) {
            ++leaves_;
            // A leaf is one complete assignment of a's chains; it matches when the placed links
            // equal b's.
            return links_of(a_, &placements_) == links_b_;
        }
        for (std::size_t j = 0; j < forms_b_.size(); ++j) {
            if (used_[j]) {
                continue;
            }
            for (const int r : rotations(i, j)) {
                // Once the leaf limit is passed, every pending level returns false, so
                // difference() reports too many arrangements.
                if (leaves_ > kMaxLeaves) {
                    return false;
                }
                used_[j] = true;
                placements_[i] = {static_cast<int>(j), r};
                const bool found = search(i + 1);
                // Clearing the mark lets later branches reuse chain j.
                used_[j] = false;
                if (found) {
                    return true;
                }
            }
        }
        return false;
    }

    const Protein& a_;
    std::vector<ChainForm> forms_a_;
    std::vector<ChainForm> forms_b_;
    std::vector<Link> links_b_;
    std::vector<Placement> placements_;
    std::vector<bool> used_;
    long leaves_ = 0;
};

}  // namespace

std::string chemical_difference(const Protein& a, const Protein& b) {
    return Matcher(a, b).difference();
}

}  // namespace quorvane::test
