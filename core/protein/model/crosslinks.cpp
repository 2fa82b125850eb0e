// Disulfide bridges and lactam cycles: their rules when they are added, and what happens to
// them when residues, terminals or chains change or go.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "core/base/errors.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

// Message prefixes: the use check of a new bridge names the function, while its residue-kind and
// order checks name the bridge being made.
const std::string kAddDisulfideBridge = "add_disulfide_bridge(): ";
const std::string kCreatingBridge = "Creating disulfide bridge: ";
const std::string kAddLactamCycle = "add_lactam_cycle(): ";

// Tests the residue number, which under a modification is the base number, so a modified Cys or
// Sec still takes a bridge.
bool is_bridgeable(const Residue& residue) {
    return residue.residue_number() == kCysteine || residue.residue_number() == kSelenocysteine;
}

// A null pointer counts as not deleted; remove_deleted_residues relies on this when it passes the
// null residue of a terminal endpoint.
bool is_marked_deleted(const Residue* residue) {
    return residue != nullptr && (residue->markup & Residue::kMarkDeleted) != 0;
}

// Orders the endpoints of cycles: by chain, then along the chain, the N-terminal of a residue
// before its side chain before its C-terminal.
std::pair<int, int> endpoint_position(const LactamCycle& cycle, int endpoint) {
    const Residue* residue = cycle.endpoint_residue(endpoint);
    const int terminal = cycle.endpoint_terminal_index(endpoint);
    // The offsets N-terminal 2, side chain 3 and C-terminal 4 keep each residue's three slots
    // apart from its neighbours' slots: residue 4 gives 14, 15 and 16, and residue 5 starts at 17.
    const int offset = terminal == ChainTerminal::kN ? 2 : terminal == ChainTerminal::kC ? 4 : 3;
    return {residue->chain()->index(), 3 * residue->index() + offset};
}

}  // namespace

// Only Protein makes bridges, and the endpoints are stored as given, so their order must already
// have been checked.
DisulfideBridge::DisulfideBridge(Residue* from, Residue* to, std::string name)
    : name(std::move(name)), from_(from), to_(to) {}

LactamCycle::LactamCycle(int kind, Protein* protein, Endpoint one, Endpoint two)
    : kind_(kind), protein_(protein), endpoints_{one, two} {}

int LactamCycle::endpoint_terminal_index(int endpoint) const {
    const ChainTerminal* terminal = terminal_endpoint(endpoint);
    // An endpoint without a terminal is a side-chain endpoint, reported as kSideChain (-1).
    return terminal != nullptr ? terminal->terminal_index() : kSideChain;
}

Residue* LactamCycle::endpoint_residue(int endpoint) const {
    // at() throws std::out_of_range for an endpoint other than 0 or 1.
    const Endpoint& end = endpoints_.at(endpoint);
    // A terminal endpoint stores no residue, so its residue is the one now at that end of the
    // terminal's chain.
    return end.residue != nullptr ? end.residue : end.terminal->residue();
}

void Protein::check_own_residue(const Residue* residue, const char* operation) const {
    // A crosslink into another protein would dangle once that protein changes.
    if (residue == nullptr || residue->chain()->protein() != this) {
        throw ProteinError(std::string("Internal bug: ") + operation +
                           ": The residue is not part of this protein.");
    }
}

// The checks run in a fixed order (ownership, prior use, residue kind, position order), all before
// the bridge is stored, so a refused call leaves the protein unchanged.
DisulfideBridge* Protein::add_disulfide_bridge(Residue* from, Residue* to,
                                               const std::string& bridge_name) {
    check_own_residue(from, "add_disulfide_bridge()");
    check_own_residue(to, "add_disulfide_bridge()");
    const std::string from_used =
        kAddDisulfideBridge + "'from' is already used in another disulfide bridge.";
    const std::string to_used =
        kAddDisulfideBridge + "'to' is already used in another disulfide bridge.";
    // The search only tells which message a refusal gets.
    for (const auto& bridge : disulfide_bridges_) {
        // When neither flag is set, neither residue is in a bridge, so the loop ends on its first
        // pass; otherwise it runs until it reaches the bridge that holds a flagged residue.
        if (!from->in_bridge_ && !to->in_bridge_) {
            break;
        }
        if (from == bridge->from_) {
            throw ProteinError(from_used);
        }
        if (to == bridge->from_) {
            throw ProteinError(to_used);
        }
        if (from == bridge->to_) {
            throw ProteinError(from_used);
        }
        if (to == bridge->to_) {
            throw ProteinError(to_used);
        }
    }
    throw_unless<ProteinError>(is_bridgeable(*from), [&] {
        return kCreatingBridge + "'from' residue must be a Cys or a Sec.";
    });
    throw_unless<ProteinError>(is_bridgeable(*to), [&] {
        return kCreatingBridge + "'to' residue must be a Cys or a Sec.";
    });
    // precedes is strict, so a bridge from a residue to itself is refused here. The endpoints are
    // not swapped, so the caller must give them in position order.
    throw_unless<ProteinError>(from->precedes(*to), [&] {
        return kCreatingBridge + "'from' position must be less than 'to' position.";
    });
    disulfide_bridges_.push_back(
        std::unique_ptr<DisulfideBridge>(new DisulfideBridge(from, to, bridge_name)));
    // The use flags are set only once the bridge is stored; the returned pointer stays owned by
    // the protein.
    mark_bridge(*disulfide_bridges_.back(), true);
    return disulfide_bridges_.back().get();
}

LactamCycle* Protein::add_lactam_cycle(Residue* from, Residue* to, int from_terminal,
                                       int to_terminal, int kind) {
    check_own_residue(from, "add_lactam_cycle()");
    check_own_residue(to, "add_lactam_cycle()");
    // Two side chains need distinct residues in order. With a terminal endpoint the same residue
    // is allowed, for example a residue's side chain to its own C-terminal, or the N- and
    // C-terminal of a one-residue chain.
    if (from_terminal == LactamCycle::kSideChain && to_terminal == LactamCycle::kSideChain) {
        throw_unless<ProteinError>(from->precedes(*to),
                                   "'from' residue's position must be < 'to' residue's position");
    } else {
        throw_unless<ProteinError>(!to->precedes(*from),
                                   "'from' residue's position must be <= 'to' residue's position");
    }

    // A terminal endpoint refers to the chain end instead of the residue.
    auto endpoint_of = [](Residue* residue, int terminal, const char* subject,
                          const char* not_terminal) {
        if (terminal == LactamCycle::kSideChain) {
            return LactamCycle::Endpoint{residue, nullptr};
        }
        // Any terminal index other than kSideChain, kN or kC is refused here.
        check_range<ProteinError>(terminal, ChainTerminal::kN, ChainTerminal::kC, subject);
        ChainTerminal* end = residue->chain()->terminal(terminal);
        // The residue must sit at that end: for the C-terminal of a chain of ten residues, only
        // residue 9 passes.
        throw_unless<ProteinError>(end->residue() == residue, not_terminal);
        return LactamCycle::Endpoint{nullptr, end};
    };
    const LactamCycle::Endpoint one =
        endpoint_of(from, from_terminal, "from-terminal index",
                    "Invalid lactam cycle: from_residue is not a terminal residue.");
    const LactamCycle::Endpoint two =
        endpoint_of(to, to_terminal, "to-terminal index",
                    "Invalid lactam cycle: to_residue is not a terminal residue.");

    // Both endpoints are terminals, so this is a head-to-tail cyclisation, recorded only as the
    // chain's flag.
    if (one.terminal != nullptr && two.terminal != nullptr) {
        Chain* chain = one.terminal->chain();
        throw_unless<ProteinError>(chain == two.terminal->chain(), [&] {
            return kAddLactamCycle +
                   "Cyclization between terminals in different chains either "
                   "degenerates to a peptide bond or is not possible.";
        });
        // Only a chain's N- and C-terminal can close it.
        throw_unless<ProteinError>(one.terminal != two.terminal, [&] {
            return kAddLactamCycle + "Both endpoints reference the same terminal of the chain.";
        });
        throw_unless<ProteinError>(!chain->cyclic_, [&] {
            return kAddLactamCycle + "Trying to cyclizise a chain that is already cyclic.";
        });
        throw_unless<ProteinError>(
            !one.terminal->modification() && !two.terminal->modification(), [&] {
                return kAddLactamCycle + "Trying to cyclizise a chain with a modified terminal.";
            });
        // A cyclic chain has no free ends, so a cycle at one of them would be lost.
        for (const auto& cycle : lactam_cycles_) {
            // As in add_disulfide_bridge, terminals without a use mark stop the search at once.
            if (!one.terminal->in_cycle_ && !two.terminal->in_cycle_) {
                break;
            }
            const auto& used = cycle->endpoints_;
            throw_unless<ProteinError>(one != used[0] && one != used[1], [&] {
                return kAddLactamCycle + "Endpoint one is already used in another cycle.";
            });
            throw_unless<ProteinError>(two != used[0] && two != used[1], [&] {
                return kAddLactamCycle + "Endpoint two is already used in another cycle.";
            });
        }
        // No cycle object is stored and no use mark is set; the null return is the success value
        // of this case.
        chain->cyclic_ = true;
        return nullptr;
    }
    const char* const names[] = {"one", "two"};
    const LactamCycle::Endpoint* const ends[] = {&one, &two};
    for (int i = 0; i < 2; ++i) {
        const ChainTerminal* terminal = ends[i]->terminal;
        // A cyclic chain's terminals are joined to each other, so neither can take a further
        // cycle.
        throw_unless<ProteinError>(terminal == nullptr || !terminal->chain()->cyclic(), [&] {
            return kAddLactamCycle + "Endpoint " + names[i] +
                   " tries to reference a free terminal of the chain, but "
                   "the chain is cyclic.";
        });
    }
    // drop_invalid_crosslinks would remove such a cycle again at once.
    for (int i = 0; i < 2; ++i) {
        const ChainTerminal* terminal = ends[i]->terminal;
        throw_unless<ProteinError>(terminal == nullptr || !terminal->modification(), [&] {
            return kAddLactamCycle + "Endpoint " + names[i] +
                   " references a terminal that carries a modification.";
        });
    }
    auto in_cycle = [](const LactamCycle::Endpoint& end) {
        // Reads the use mark that matches the endpoint's kind: the residue's side-chain flag or
        // the terminal's flag.
        return end.residue != nullptr ? end.residue->side_chain_in_cycle_ : end.terminal->in_cycle_;
    };
    // The search only tells which message a refusal gets.
    if (in_cycle(one) || in_cycle(two)) {
        for (const auto& cycle : lactam_cycles_) {
            const auto& used = cycle->endpoints_;
            if (one == used[0] || one == used[1]) {
                throw ProteinError(kAddLactamCycle +
                                   "Endpoint one is already used in another cycle.");
            }
            if (two == used[0] || two == used[1]) {
                throw ProteinError(kAddLactamCycle +
                                   "Endpoint two is already used in another cycle.");
            }
        }
    }
    lactam_cycles_.push_back(std::unique_ptr<LactamCycle>(new LactamCycle(kind, this, one, two)));
    // Marks are set after the cycle is stored, so a set mark belongs to a stored cycle.
    mark_cycle(*lactam_cycles_.back(), true);
    return lactam_cycles_.back().get();
}

LactamCycle* Protein::add_lactam_cycle(char from_locant, int from_index, char to_locant,
                                       int to_index, int from_terminal, int to_terminal, int kind) {
    // The 'to' chain is looked up first, so with two bad locants the error names the 'to' locant.
    // chain_by_locant throws ProteinError and residue() throws std::out_of_range, both before
    // anything changes.
    const Chain* to_chain = chain_by_locant(to_locant);
    const Chain* from_chain = chain_by_locant(from_locant);
    Residue* from = from_chain->residue(from_index);
    Residue* to = to_chain->residue(to_index);
    return add_lactam_cycle(from, to, from_terminal, to_terminal, kind);
}

void Protein::drop_invalid_crosslinks() {
    std::erase_if(disulfide_bridges_, [](const auto& bridge) {
        const bool drop = !is_bridgeable(*bridge->from()) || !is_bridgeable(*bridge->to());
        if (drop) {
            // Each crosslink's use marks are cleared while it still exists; erase_if then destroys
            // it.
            mark_bridge(*bridge, false);
        }
        return drop;
    });
    // Only terminal endpoints are checked, since a side-chain endpoint stays valid whatever
    // modification its residue gets.
    std::erase_if(lactam_cycles_, [](const auto& cycle) {
        for (int i = 0; i < 2; ++i) {
            const ChainTerminal* terminal = cycle->terminal_endpoint(i);
            if (terminal != nullptr && terminal->modification()) {
                mark_cycle(*cycle, false);
                return true;
            }
        }
        return false;
    });
    for (const auto& chain : chains_) {
        if (chain->terminal(ChainTerminal::kN)->modification() ||
            chain->terminal(ChainTerminal::kC)->modification()) {
            // The flag goes when either terminal is modified. The terminals' use marks need no
            // change, since cyclisation never set them.
            chain->cyclic_ = false;
        }
    }
}

void Protein::remove_deleted_residues() {
    // Crosslinks go first, while all residues still exist, because their pointers and marks lead
    // into residues and chains destroyed below.
    std::erase_if(disulfide_bridges_, [](const auto& bridge) {
        const bool drop = is_marked_deleted(bridge->from()) || is_marked_deleted(bridge->to());
        if (drop) {
            mark_bridge(*bridge, false);
        }
        return drop;
    });
    std::erase_if(lactam_cycles_, [](const auto& cycle) {
        // residue_endpoint is null for a terminal endpoint, so only side-chain endpoints are
        // tested here; cycles at terminals go only with their chain, below.
        const bool drop = is_marked_deleted(cycle->residue_endpoint(0)) ||
                          is_marked_deleted(cycle->residue_endpoint(1));
        if (drop) {
            mark_cycle(*cycle, false);
        }
        return drop;
    });
    std::erase_if(chains_, [this](const std::unique_ptr<Chain>& chain) {
        const auto& residues = chain->residues();
        // any_of over no residues is false, so a chain without residues is removed as well. A
        // removed chain's bridges and side-chain cycles are already gone, since all its residues
        // were marked.
        const bool keep = std::any_of(residues.begin(), residues.end(), [](const auto& residue) {
            return !is_marked_deleted(residue.get());
        });
        if (keep) {
            return false;
        }
        // Cycles at this chain's terminals must go before the chain and its terminals are
        // destroyed.
        std::erase_if(lactam_cycles_, [&chain](const auto& cycle) {
            for (int i = 0; i < 2; ++i) {
                const ChainTerminal* terminal = cycle->terminal_endpoint(i);
                if (terminal != nullptr && terminal->chain() == chain.get()) {
                    mark_cycle(*cycle, false);
                    return true;
                }
            }
            return false;
        });
        return true;
    });
    for (const auto& chain : chains_) {
        const auto removed = std::erase_if(
            chain->residues_, [](const auto& residue) { return is_marked_deleted(residue.get()); });
        if (removed > 0) {
            chain->renumber_residues();
        }
    }
    // Chain indexes, and so the locants, close up after the removed chains.
    renumber_chains();
}

void Protein::mark_bridge(const DisulfideBridge& bridge, bool used) {
    // A residue is in at most one bridge, so clearing both flags when a bridge goes leaves no
    // other bridge unmarked.
    bridge.from_->in_bridge_ = used;
    bridge.to_->in_bridge_ = used;
}

void Protein::mark_cycle(const LactamCycle& cycle, bool used) {
    for (const LactamCycle::Endpoint& end : cycle.endpoints_) {
        // A side-chain endpoint marks its residue; a terminal endpoint marks its terminal.
        if (end.residue != nullptr) {
            end.residue->side_chain_in_cycle_ = used;
        } else {
            end.terminal->in_cycle_ = used;
        }
    }
}

void Protein::normalize_crosslinks() {
    // Chain indexes are renumbered first, because precedes and endpoint_position read them, and
    // reorder_chains calls this right after moving chains.
    renumber_chains();
    for (const auto& bridge : disulfide_bridges_) {
        // The swap keeps each bridge's two residues and only puts from before to.
        if (!bridge->from_->precedes(*bridge->to_)) {
            std::swap(bridge->from_, bridge->to_);
        }
    }
    // Bridges are ordered by their from residue, which is their earlier endpoint after the swap
    // above.
    std::stable_sort(disulfide_bridges_.begin(), disulfide_bridges_.end(),
                     [](const auto& a, const auto& b) { return a->from()->precedes(*b->from()); });
    // Endpoints on one residue are ordered too (N-terminal, side chain, C-terminal), so that a
    // second run changes nothing.
    for (const auto& cycle : lactam_cycles_) {
        // Swaps unless endpoint 0 lies strictly before endpoint 1, comparing the chain index first
        // and then the slot.
        if (!(endpoint_position(*cycle, 0) < endpoint_position(*cycle, 1))) {
            std::swap(cycle->endpoints_[0], cycle->endpoints_[1]);
        }
    }
    std::stable_sort(lactam_cycles_.begin(), lactam_cycles_.end(),
                     [](const auto& a, const auto& b) {
                         // Cycles are ordered by their first endpoint, which is their earlier one
                         // after the swap above.
                         return endpoint_position(*a, 0) < endpoint_position(*b, 0);
                     });
}

void Protein::reorder_chains(const std::vector<int>& order) {
    const std::size_t count = chains_.size();
    std::vector<bool> seen(count, false);
    // A permutation has one entry per chain, each in range and seen once; the loop stops at the
    // first entry that fails. For example, with three chains {2, 0, 1} passes, while {0, 0, 1}
    // fails at the second entry.
    bool permutation = order.size() == count;
    for (std::size_t k = 0; permutation && k < count; ++k) {
        const int index = order[k];
        permutation = index >= 0 && static_cast<std::size_t>(index) < count &&
                      !seen[static_cast<std::size_t>(index)];
        if (permutation) {
            seen[static_cast<std::size_t>(index)] = true;
        }
    }
    if (!permutation) {
        throw ProteinError(
            "Internal bug: reorder_chains(): the new order is not a permutation "
            "of the protein's chains.");
    }
    std::vector<std::unique_ptr<Chain>> reordered;
    reordered.reserve(count);
    for (const int index : order) {
        // Moving leaves nulls in chains_, which the assignment below then replaces.
        reordered.push_back(std::move(chains_[static_cast<std::size_t>(index)]));
    }
    chains_ = std::move(reordered);
    // Indexes, locants and crosslink order now follow the new chain order.
    normalize_crosslinks();
}

}  // namespace quorvane
