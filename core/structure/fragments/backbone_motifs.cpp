// Backbone motifs of a structure and the chains they form.

#include <string>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/model/molecule.h"
#include "core/structure/errors.h"
#include "core/structure/fragments/fragment_finder.h"

namespace quorvane {
namespace {

const std::string kOverlappingMotifs = "Overlapping backbone motifs detected.";
const std::string kMultipleChains =
    "A backbone was found that maps into multiple chains or multiple times into the same "
    "chain. This could be due to a cyclic imide bond or an internal logic error in the "
    "algorithm.";
const std::string kUnprocessedMotifs =
    "Internal logic error: One or more backbone motifs were not processed: All backbones "
    "should be mapped to a chain or marked as lone fragments.";

// An alpha atom may be drawn as the pseudo-element "X".
constexpr int kPlaceholderElement = 153;

std::size_t at(const Atom* atom) {
    return static_cast<std::size_t>(atom->index);
}

// The first motif N - CA - C(=O) in the nested bond order from the nitrogen.
std::unique_ptr<BackboneMotif> match_backbone_motif(Atom* n) {
    for (Bond* n_ca : n->bonds) {
        Atom* ca = n_ca->other_atom(n);
        if (n_ca->order != 1 || (ca->element != kCarbon && ca->element != kPlaceholderElement)) {
            continue;
        }
        for (Bond* ca_c : ca->bonds) {
            Atom* c = ca_c->other_atom(ca);
            if (ca_c->order != 1 || c->element != kCarbon) {
                continue;
            }
            for (Bond* c_o : c->bonds) {
                Atom* o = c_o->other_atom(c);
                if (c_o->order == 2 && o->element == kOxygen) {
                    auto motif = std::make_unique<BackboneMotif>();
                    motif->n = n;
                    motif->n_ca = n_ca;
                    motif->ca = ca;
                    motif->ca_c = ca_c;
                    motif->c = c;
                    motif->c_o = c_o;
                    motif->o = o;
                    return motif;
                }
            }
        }
    }
    return nullptr;
}

void assign_motif_atoms(MappingState& state, BackboneMotif* motif) {
    for (const Atom* atom : {motif->n, motif->ca, motif->c, motif->o}) {
        BackboneMotif*& owner = state.atom_motifs[at(atom)];
        if (owner != nullptr) {
            throw FragmentFinderError(kOverlappingMotifs);
        }
        owner = motif;
    }
}

bool has_neighbour_with_role(const MappingState& state, const Atom* atom, char role) {
    for (const Bond* bond : atom->bonds) {
        if (state.roles[at(bond->other_atom(atom))] == role) {
            return true;
        }
    }
    return false;
}

BackboneMotif* next_motif(const MappingState& state, const BackboneMotif& motif) {
    for (const Bond* bond : motif.c->bonds) {
        const Atom* other = bond->other_atom(motif.c);
        if (state.roles[at(other)] == kRoleNitrogen) {
            return state.atom_motifs[at(other)];
        }
    }
    return nullptr;
}

bool flagged(const BackboneMotif& motif) {
    return motif.in_chain || motif.lone;
}

// Picks chain starts in the order of the algorithm without rescanning every motif for each
// chain: whether a motif is a start candidate depends only on the roles, which assembling
// does not change, and flags are only ever set, so the last unflagged candidate can only move
// towards the front and the first unflagged motif only towards the back.
class ChainStartPicker {
  public:
    explicit ChainStartPicker(const MappingState& state)
        : state_(state), last_candidate_(state.motifs.size()) {
        candidate_.reserve(state.motifs.size());
        for (const auto& motif : state.motifs) {
            candidate_.push_back(!has_neighbour_with_role(state, motif->n, kRoleCarbonyl) &&
                                 has_neighbour_with_role(state, motif->c, kRoleNitrogen));
        }
    }

    // The last candidate without either flag; else the first motif without either flag;
    // else null.
    BackboneMotif* pick() {
        while (last_candidate_ > 0) {
            const std::size_t k = last_candidate_ - 1;
            if (candidate_[k] && !flagged(*state_.motifs[k])) {
                return state_.motifs[k].get();
            }
            --last_candidate_;
        }
        while (first_unflagged_ < state_.motifs.size()) {
            if (!flagged(*state_.motifs[first_unflagged_])) {
                return state_.motifs[first_unflagged_].get();
            }
            ++first_unflagged_;
        }
        return nullptr;
    }

  private:
    const MappingState& state_;
    std::vector<bool> candidate_;
    std::size_t last_candidate_;
    std::size_t first_unflagged_ = 0;
};

void release_lone_motif(MappingState& state, const BackboneMotif& motif) {
    for (const Atom* atom : {motif.n, motif.ca, motif.c, motif.o}) {
        state.atom_motifs[at(atom)] = nullptr;
        state.roles[at(atom)] = kRoleNone;
    }
}

}  // namespace

MappingState::MappingState(const Molecule& molecule)
    : source(&molecule),
      atom_motifs(molecule.atoms.size(), nullptr),
      roles(molecule.atoms.size(), kRoleNone) {}

void find_backbone_motifs(MappingState& state, const Molecule& source) {
    for (Atom* atom : source.atoms) {
        if (atom->element != kNitrogen) {
            continue;
        }
        std::unique_ptr<BackboneMotif> motif = match_backbone_motif(atom);
        if (motif == nullptr) {
            continue;
        }
        assign_motif_atoms(state, motif.get());
        state.roles[at(motif->n)] = kRoleNitrogen;
        state.roles[at(motif->c)] = kRoleCarbonyl;
        state.motifs.push_back(std::move(motif));
    }
}

void assemble_chains(MappingState& state) {
    ChainStartPicker picker(state);
    while (BackboneMotif* start = picker.pick()) {
        BackboneMotif* next = next_motif(state, *start);
        if (next == nullptr) {
            start->lone = true;
            continue;
        }
        auto chain = std::make_unique<ChainTrace>();
        start->in_chain = true;
        chain->motifs.push_back(start);
        for (; next != nullptr; next = next_motif(state, *next)) {
            if (next == start) {
                chain->cyclic = true;
                break;
            }
            // A lone motif met again would sit in a chain and be released at the same time.
            if (flagged(*next)) {
                throw FragmentFinderError(kMultipleChains);
            }
            next->in_chain = true;
            chain->motifs.push_back(next);
        }
        state.chains.push_back(std::move(chain));
    }
    for (const auto& motif : state.motifs) {
        if (!flagged(*motif)) {
            throw FragmentFinderError(kUnprocessedMotifs);
        }
        if (motif->lone) {
            release_lone_motif(state, *motif);
        }
    }
}

}  // namespace quorvane
