// The crosslinks within a folded cyclic chain settled last, where something still lies on the
// bonds about the ring: a bridge from a corner to a row drawn over the row's circles, a site on a
// chord that crosses its own, two chords along each other, rows drawn too near for the chords
// between them. Each site is turned about the atom that holds it, and taken further out, a
// residue drawn with its atoms that holds a site is mirrored about its backbone, and the bottom
// row moves along, or down where nothing lies below the ring; a move is kept only where less then
// lies on the bonds about the ring.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/layout_steps.h"
#include "core/structure/layout/line_geometry.h"

namespace quorvane {
namespace {

// A site is tried at this many turns about what holds it, and this much further out each time.
constexpr int kSiteTurns = 24;
constexpr std::array<double, 3> kSiteReaches = {1.0, 1.5, 2.0};
// The ring's bottom row is tried this much lower or further along each time, at most so often.
constexpr double kRowStep = 0.35;
constexpr int kMostDownSteps = 6;
constexpr int kMostAlongSteps = 3;
// The ways of settling a ring tried, each from where it stood: its bottom row moved down alone,
// or along too with the residues of expanded sites mirrored.
struct Moves {
    bool along = false;
    bool mirror = false;
};
constexpr std::array<Moves, 2> kWays = {Moves{false, false}, Moves{true, true}};
// Sites with something about them turned, at most, in all rounds: a long ring with many bridges
// is settled as far as that goes.
constexpr int kMostSiteTurns = 48;
// Rounds of turning every site in turn, at most.
constexpr int kSiteRounds = 3;
// A residue lies in the bottom row when it lies this much below the first residue.
constexpr double kBelowTopRow = 0.5;

// A site of a crosslink within the ring, with the atoms that move with it and the atom they
// turn about.
struct RingSite {
    ResidueLayout* layout = nullptr;
    const Atom* holder = nullptr;
    std::vector<int> moving;
};

// Anything that may lie on or along a bond, or that an atom may lie on, lies within this of it.
constexpr double kNearbyReach = 1.3;

// The points within `reach` of a segment.
struct Capsule {
    LineSegment segment;
    double reach = 0;
};

double side_of(double x1, double y1, double x2, double y2, double x, double y) {
    return (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1);
}

double squared_distance_between(const LineSegment& a, const LineSegment& b) {
    const bool cross =
        side_of(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1) * side_of(a.x1, a.y1, a.x2, a.y2, b.x2, b.y2) <
            0 &&
        side_of(b.x1, b.y1, b.x2, b.y2, a.x1, a.y1) * side_of(b.x1, b.y1, b.x2, b.y2, a.x2, a.y2) <
            0;
    if (cross) {
        return 0;
    }
    const BondLine la = line_of(a);
    const BondLine lb = line_of(b);
    return std::min({squared_distance_to(b.x1, b.y1, la), squared_distance_to(b.x2, b.y2, la),
                     squared_distance_to(a.x1, a.y1, lb), squared_distance_to(a.x2, a.y2, lb)});
}

// The atoms and bonds that reach within `kNearbyReach` of any of the capsules.
Nearby nearby(const Molecule& molecule, const std::vector<Capsule>& capsules) {
    Bounds box;
    for (const Capsule& capsule : capsules) {
        const double reach = capsule.reach + kNearbyReach;
        extend_bounds(box, std::min(capsule.segment.x1, capsule.segment.x2) - reach,
                      std::min(capsule.segment.y1, capsule.segment.y2) - reach);
        extend_bounds(box, std::max(capsule.segment.x1, capsule.segment.x2) + reach,
                      std::max(capsule.segment.y1, capsule.segment.y2) + reach);
    }
    auto outside = [&](double low_x, double low_y, double high_x, double high_y) {
        return high_x < box.min_x || low_x > box.max_x || high_y < box.min_y || low_y > box.max_y;
    };
    Nearby found;
    for (const Atom* atom : molecule.atoms) {
        if (outside(atom->x, atom->y, atom->x, atom->y)) {
            continue;
        }
        for (const Capsule& capsule : capsules) {
            const double reach = capsule.reach + kNearbyReach;
            if (squared_distance_to(atom->x, atom->y, line_of(capsule.segment)) <= reach * reach) {
                found.atoms.push_back(atom);
                break;
            }
        }
    }
    for (const Bond* bond : molecule.bonds) {
        if (outside(std::min(bond->atom1->x, bond->atom2->x),
                    std::min(bond->atom1->y, bond->atom2->y),
                    std::max(bond->atom1->x, bond->atom2->x),
                    std::max(bond->atom1->y, bond->atom2->y))) {
            continue;
        }
        for (const Capsule& capsule : capsules) {
            const double reach = capsule.reach + kNearbyReach;
            if (squared_distance_between(segment_of(*bond), capsule.segment) <= reach * reach) {
                found.bonds.push_back(bond);
                break;
            }
        }
    }
    return found;
}

// The residue each atom of the chain belongs to, by its order in the chain; -1 for the rest.
std::vector<int> owners_of(const Molecule& molecule, const ChainLayout& chain) {
    std::vector<int> owner(molecule.atoms.size(), -1);
    const std::vector<ResidueLayout>& r = chain.residue_layouts;
    for (std::size_t k = 0; k < r.size(); ++k) {
        if (r[k].first_atom != nullptr) {
            for (int i = r[k].first_atom->index; i <= r[k].last_atom->index; ++i) {
                owner[static_cast<std::size_t>(i)] = static_cast<int>(k);
            }
        }
    }
    return owner;
}

bool is_peptide_bond(const ResidueLayout& a, const ResidueLayout& b, const Atom* x, const Atom* y) {
    return (x == a.acid_atom && y == b.amino_atom) || (x == a.amino_atom && y == b.acid_atom);
}

// The atom bonded to the site, within its residue, that stays when the site moves: the circle of
// a condensed residue.
const Atom* holder_of_site(const ResidueLayout& layout, const Atom& site,
                           const std::vector<int>& moving) {
    if (!layout.expanded) {
        return layout.amino_atom;
    }
    for (const Bond* bond : site.bonds) {
        const Atom* other = bond->other_atom(&site);
        const bool in_residue =
            other->index >= layout.first_atom->index && other->index <= layout.last_atom->index;
        bool moves = false;
        for (const int index : moving) {
            moves = moves || index == other->index;
        }
        if (in_residue && !moves) {
            return other;
        }
    }
    return nullptr;
}

// The sites of the bonds between side chains of the ring's residues, each site once.
std::vector<RingSite> ring_sites(const Molecule& molecule, ChainLayout& chain) {
    const std::vector<int> owner = owners_of(molecule, chain);
    std::vector<ResidueLayout>& r = chain.residue_layouts;
    std::vector<char> taken(molecule.atoms.size(), 0);
    std::vector<RingSite> sites;
    for (const Bond* bond : molecule.bonds) {
        const int a = owner[static_cast<std::size_t>(bond->atom1->index)];
        const int b = owner[static_cast<std::size_t>(bond->atom2->index)];
        if (a < 0 || b < 0 || a == b ||
            is_peptide_bond(r[static_cast<std::size_t>(a)], r[static_cast<std::size_t>(b)],
                            bond->atom1, bond->atom2)) {
            continue;
        }
        for (const auto& [k, site] : {std::pair{a, bond->atom1}, std::pair{b, bond->atom2}}) {
            ResidueLayout& layout = r[static_cast<std::size_t>(k)];
            if (taken[static_cast<std::size_t>(site->index)] != 0 || site == layout.amino_atom ||
                site == layout.acid_atom) {
                continue;
            }
            taken[static_cast<std::size_t>(site->index)] = 1;
            RingSite found{&layout, nullptr, raised_atoms(molecule, layout, *site)};
            found.holder = holder_of_site(layout, *site, found.moving);
            if (found.holder != nullptr) {
                sites.push_back(std::move(found));
            }
        }
    }
    return sites;
}

// Whether another chain lies below the ring, which opening it would run into.
bool anything_below(const std::vector<std::unique_ptr<ChainLayout>>& chains,
                    const ChainLayout& ring) {
    for (const auto& chain : chains) {
        if (chain.get() != &ring && chain->bounds.max_y <= ring.bounds.min_y) {
            return true;
        }
    }
    return false;
}

class RingSettler {
  public:
    RingSettler(Molecule& molecule, const std::vector<std::unique_ptr<ChainLayout>>& chains,
                ChainLayout& chain)
        : molecule_(molecule),
          chains_(chains),
          chain_(chain),
          ring_(molecule.atoms.size(), 0),
          marked_(molecule.atoms.size(), 0),
          joins_(joins_of(molecule, chains)) {
        const std::vector<int> owner = owners_of(molecule, chain);
        for (std::size_t i = 0; i < owner.size(); ++i) {
            ring_[i] = owner[i] >= 0 ? 1 : 0;
        }
    }

    void settle() {
        const int on = on_bonds();
        if (on == 0) {
            return;
        }
        const std::vector<RingSite> sites = ring_sites(molecule_, chain_);
        if (sites.empty()) {
            return;
        }
        // Each way of moving from where the ring stood; the one that leaves least is kept.
        const RingState start = saved();
        RingState best = start;
        int fewest = on;
        for (const Moves& moves : kWays) {
            restore(start);
            const int left = settle_by(sites, moves, on);
            if (left < fewest) {
                fewest = left;
                best = saved();
            }
        }
        restore(best);
        if (fewest == on) {
            return;
        }
        for (const RingSite& site : sites) {
            refit_bounds(molecule_, *site.layout);
        }
        fit_chain_bounds(chain_);
    }

  private:
    // The places of the atoms, the stereo codes of the bonds and the ring's residues' boxes and
    // mirrors.
    struct RingState {
        std::vector<Point> atoms;
        std::vector<std::int32_t> stereo;
        std::vector<Bounds> boxes;
        std::vector<bool> flipped;
    };

    RingState saved() const {
        RingState state{atom_places(molecule_), {}, {}, {}};
        for (const Bond* bond : molecule_.bonds) {
            state.stereo.push_back(bond->stereo);
        }
        for (const ResidueLayout& layout : chain_.residue_layouts) {
            state.boxes.push_back(layout.bounds);
            state.flipped.push_back(layout.flipped);
        }
        return state;
    }

    void restore(const RingState& state) {
        put_atoms_back(molecule_, state.atoms);
        for (std::size_t i = 0; i < molecule_.bonds.size(); ++i) {
            molecule_.bonds[i]->stereo = state.stereo[i];
        }
        std::vector<ResidueLayout>& r = chain_.residue_layouts;
        for (std::size_t k = 0; k < r.size(); ++k) {
            r[k].bounds = state.boxes[k];
            r[k].flipped = state.flipped[k];
        }
    }

    // Rounds of the moves, each kept where it leaves less than `on`. What then lies on the bonds.
    int settle_by(const std::vector<RingSite>& sites, const Moves& moves, int on) {
        const bool may_open = !anything_below(chains_, chain_);
        turns_left_ = kMostSiteTurns;
        for (int round = 0; round < kSiteRounds && on > 0; ++round) {
            const int before = on;
            on = move_bottom_row(on, may_open, moves.along);
            for (const RingSite& site : sites) {
                if (moves.mirror) {
                    on = mirror_site_residue(site, on);
                }
                on = turn_site(site, on);
            }
            if (on == before) {
                break;
            }
        }
        return on;
    }

  private:
    int on_bonds() const { return overlaps_about(molecule_, chains_, ring_); }

    // What lies on the bonds about a few atoms, where nothing else moves: the total then follows
    // from what lay there before.
    class Local {
      public:
        // The atoms stay within `radius` of `center` as they move.
        Local(RingSettler& settler, const std::vector<int>& atoms, const Atom& center,
              double radius)
            : settler_(settler), atoms_(atoms) {
            mark(1);
            // Each atom stays within the radius of the centre, so each bond it holds within the
            // radius of the bond from the centre to the bond's other atom.
            std::vector<Capsule> capsules{{{center.x, center.y, center.x, center.y}, radius}};
            for (const int index : atoms_) {
                const Atom& atom = *settler_.molecule_.atoms[static_cast<std::size_t>(index)];
                for (const Bond* bond : atom.bonds) {
                    const Atom& other = *bond->other_atom(&atom);
                    capsules.push_back({{center.x, center.y, other.x, other.y}, radius});
                }
            }
            nearby_ = nearby(settler_.molecule_, capsules);
            before = count();
        }
        ~Local() { mark(0); }
        Local(const Local&) = delete;
        Local& operator=(const Local&) = delete;

        // The total on the bonds now, `on` before.
        int total(int on) const { return on - before + count(); }

        int before = 0;

      private:
        int count() const {
            return overlaps_about_few(settler_.molecule_, settler_.joins_, settler_.marked_, atoms_,
                                      nearby_);
        }

        void mark(char value) {
            for (const int index : atoms_) {
                settler_.marked_[static_cast<std::size_t>(index)] = value;
            }
        }

        RingSettler& settler_;
        const std::vector<int>& atoms_;
        Nearby nearby_;
    };

    // The site's atoms turned about its holder and taken further out, at the place that leaves
    // the least on the bonds, where that is less than `on`. What then lies on them.
    int turn_site(const RingSite& site, int on) {
        if (on == 0) {
            return on;
        }
        const Atom& holder = *site.holder;
        std::vector<Point> start;
        for (const int index : site.moving) {
            const Atom& atom = *molecule_.atoms[static_cast<std::size_t>(index)];
            start.push_back({atom.x, atom.y});
        }
        auto place = [&](double angle, double reach) {
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            for (std::size_t i = 0; i < start.size(); ++i) {
                Atom& atom = *molecule_.atoms[static_cast<std::size_t>(site.moving[i])];
                const double dx = (start[i].x - holder.x) * reach;
                const double dy = (start[i].y - holder.y) * reach;
                atom.x = holder.x + dx * c - dy * s;
                atom.y = holder.y + dx * s + dy * c;
            }
        };
        // Only what lies on the bonds about the site's atoms changes as they move.
        double farthest = 0;
        for (const Point& place : start) {
            farthest = std::max(farthest, std::hypot(place.x - holder.x, place.y - holder.y));
        }
        const Local local(*this, site.moving, holder, farthest * kSiteReaches.back());
        if (local.before == 0 || turns_left_ == 0) {
            return on;
        }
        --turns_left_;
        int fewest = on;
        std::array<double, 2> best{0, 0};
        for (const double reach : kSiteReaches) {
            for (int turn = 0; turn < kSiteTurns; ++turn) {
                if (turn == 0 && reach == 1.0) {
                    continue;
                }
                place(2 * M_PI * turn / kSiteTurns, reach);
                const int tried = local.total(on);
                if (tried < fewest) {
                    fewest = tried;
                    best = {2 * M_PI * turn / kSiteTurns, reach};
                }
            }
        }
        if (fewest < on) {
            place(best[0], best[1]);
        } else {
            for (std::size_t i = 0; i < start.size(); ++i) {
                Atom& atom = *molecule_.atoms[static_cast<std::size_t>(site.moving[i])];
                atom.x = start[i].x;
                atom.y = start[i].y;
            }
        }
        return fewest;
    }

    // The bottom row moved down and along by steps, the corners half as far, to where the least
    // lies on the bonds, where that is less than `on`; down only where `may_open`. What then lies
    // on them.
    int move_bottom_row(int on, bool may_open, bool along_too) {
        std::vector<ResidueLayout>& r = chain_.residue_layouts;
        if (on == 0 || r.empty() || r[0].amino_atom == nullptr) {
            return on;
        }
        const double top = r[0].amino_atom->y;
        std::vector<double> share(r.size(), 0);
        bool any_below = false;
        for (std::size_t k = 0; k < r.size(); ++k) {
            if (r[k].amino_atom == nullptr) {
                continue;
            }
            if (r[k].corner_mark != 0) {
                share[k] = 0.5;
            } else if (r[k].amino_atom->y < top - kBelowTopRow) {
                share[k] = 1;
                any_below = true;
            }
        }
        if (!any_below) {
            return on;
        }
        const std::vector<Point> start = atom_places(molecule_);
        std::vector<Bounds> boxes;
        for (const ResidueLayout& layout : r) {
            boxes.push_back(layout.bounds);
        }
        auto move_from_start = [&](int along, int down) {
            put_atoms_back(molecule_, start);
            for (std::size_t k = 0; k < r.size(); ++k) {
                r[k].bounds = boxes[k];
                if (share[k] != 0 && (along != 0 || down != 0)) {
                    r[k].translate(share[k] * along * kRowStep, -share[k] * down * kRowStep);
                }
            }
        };
        int fewest = on;
        std::array<int, 2> best{0, 0};
        for (int down = 0; down <= (may_open ? kMostDownSteps : 0); ++down) {
            const int most_along = along_too ? kMostAlongSteps : 0;
            for (int along = -most_along; along <= most_along; ++along) {
                if (along == 0 && down == 0) {
                    continue;
                }
                move_from_start(along, down);
                const int tried = on_bonds();
                if (tried < fewest) {
                    fewest = tried;
                    best = {along, down};
                }
            }
        }
        move_from_start(best[0], best[1]);
        return fewest;
    }

    // The residue of a site drawn with its atoms mirrored about its backbone where that leaves
    // less on the bonds than `on`. What then lies on them.
    int mirror_site_residue(const RingSite& site, int on) {
        ResidueLayout& layout = *site.layout;
        if (on == 0 || !layout.expanded || layout.first_bond == nullptr ||
            layout.amino_atom == layout.acid_atom) {
            return on;
        }
        std::vector<int> residue;
        for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
            residue.push_back(i);
        }
        // Mirrored about a line through its amino atom, the residue keeps its distances from it.
        double farthest = 0;
        for (const int index : residue) {
            const Atom& atom = *molecule_.atoms[static_cast<std::size_t>(index)];
            farthest = std::max(
                farthest, std::hypot(atom.x - layout.amino_atom->x, atom.y - layout.amino_atom->y));
        }
        const Local local(*this, residue, *layout.amino_atom, farthest);
        if (local.before == 0) {
            return on;
        }
        const ResiduePlaces places = residue_places(molecule_, layout);
        mirror_about_backbone(molecule_, layout);
        const int tried = local.total(on);
        if (tried < on) {
            return tried;
        }
        put_back_mirrored(molecule_, layout, places);
        return on;
    }

    Molecule& molecule_;
    const std::vector<std::unique_ptr<ChainLayout>>& chains_;
    ChainLayout& chain_;
    std::vector<char> ring_;
    std::vector<char> marked_;
    // The sites with something about them that may still be turned.
    int turns_left_ = 0;
    // The joins of the chains' rows: no chain's rows move here but the ring's own, which has none.
    const Joins joins_;
};

}  // namespace

void settle_ring_links(Molecule& molecule,
                       const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    for (const auto& chain : chains) {
        if (chain->chain->cyclic()) {
            RingSettler(molecule, chains, *chain).settle();
        }
    }
}

}  // namespace quorvane
