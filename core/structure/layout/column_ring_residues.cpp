// The residues drawn with their atoms among residue circles in a column, one residue a line,
// whose nitrogen closes a ring of their own, as a proline's: the line's backbone runs along, so
// the ring stands up into the bond that comes down to the nitrogen or hangs down into the bond
// from the carbonyl carbon to the line below, and mirroring it only trades one for the other.
// Such a residue is turned about its nitrogen, mirrored or not, by the least angle, and moved
// along by the least step, that leaves nothing on the bonds about it, or else the least: its
// backbone then runs down the column as the bonds to the lines above and below do. A residue
// with nothing on its bonds and none of its atoms on a bond is left as it is.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/layout_steps.h"

namespace quorvane {
namespace {

// Turns by twelfths of a turn, the least first, either way; moves along by steps of this, up to
// the most, the least first.
constexpr int kTwelfths = 6;
constexpr double kStep = 0.25;
constexpr int kSteps = 4;
// Two atoms nearer than this lie on each other; a residue circle reaches its radius further.
constexpr double kAtomsApart = 0.5;
constexpr double kCircleRadius = 0.45;
// How far beyond the residue's atoms what it may come near lies: the reach of a turn and a move.
constexpr double kReach = 3.0;

bool in_range(const Atom& atom, const ResidueLayout& layout) {
    return atom.index >= layout.first_atom->index && atom.index <= layout.last_atom->index;
}

// Whether the residue holds no crosslink: its atoms are bonded only among themselves and to the
// lines before and after.
bool holds_no_link(const std::vector<ResidueLayout>& r, std::size_t k) {
    for (int i = r[k].first_atom->index; i <= r[k].last_atom->index; ++i) {
        const Atom& atom = *r[k].first_atom->molecule->atoms[static_cast<std::size_t>(i)];
        for (const Bond* bond : atom.bonds) {
            const Atom* other = bond->other_atom(&atom);
            const bool before = &atom == r[k].amino_atom && other == r[k - 1].acid_atom;
            const bool after = &atom == r[k].acid_atom && other == r[k + 1].amino_atom;
            if (!in_range(*other, r[k]) && !before && !after) {
                return false;
            }
        }
    }
    return true;
}

// Whether the residue's nitrogen closes a ring of its own, as a proline's: it is bonded to two
// of its atoms.
bool ring_on_nitrogen(const ResidueLayout& layout) {
    const Atom& amino = *layout.amino_atom;
    return std::count_if(amino.bonds.begin(), amino.bonds.end(), [&](const Bond* bond) {
               return in_range(*bond->other_atom(&amino), layout);
           }) >= 2;
}

// The atoms and bonds the residue may come near, the atoms drawn as residue circles marked.
struct Near {
    std::vector<const Atom*> atoms;
    std::vector<char> circles;
    std::vector<const Bond*> bonds;
};

Near near_residue(const Molecule& molecule, const ResidueLayout& layout,
                  const std::vector<char>& circle) {
    Bounds box;
    for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
        const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
        extend_bounds(box, atom.x, atom.y);
    }
    auto inside = [&](const Atom& atom) {
        return atom.x >= box.min_x - kReach && atom.x <= box.max_x + kReach &&
               atom.y >= box.min_y - kReach && atom.y <= box.max_y + kReach;
    };
    Near near;
    for (const Atom* atom : molecule.atoms) {
        if (inside(*atom)) {
            near.atoms.push_back(atom);
            near.circles.push_back(circle[static_cast<std::size_t>(atom->index)]);
        }
    }
    for (const Bond* bond : molecule.bonds) {
        const Atom& p = *bond->atom1;
        const Atom& q = *bond->atom2;
        if (std::max(p.x, q.x) >= box.min_x - kReach && std::min(p.x, q.x) <= box.max_x + kReach &&
            std::max(p.y, q.y) >= box.min_y - kReach && std::min(p.y, q.y) <= box.max_y + kReach) {
            near.bonds.push_back(bond);
        }
    }
    return near;
}

// Whether the bond joins a line's acid atom (`acids`: that atom for each such bond) back left to
// the next line's amino atom, as the wrapping draws a row join: a reader reads past what lies on
// it.
bool runs_back(const Bond& bond, const std::vector<const Atom*>& acids) {
    const Atom* acid = acids[static_cast<std::size_t>(bond.index)];
    return acid != nullptr && bond.other_atom(acid)->x < acid->x;
}

// What lies on the residue's bonds, its bonds to the lines before and after among them, and
// what its atoms lie on; on the bonds that run back as row joins, nothing where `acids` is given.
int on_bonds(const Near& near, const ResidueLayout& layout,
             const std::vector<const Atom*>* acids = nullptr) {
    int count = 0;
    for (const Bond* bond : near.bonds) {
        if (acids != nullptr && runs_back(*bond, *acids)) {
            continue;
        }
        const bool own = in_range(*bond->atom1, layout) || in_range(*bond->atom2, layout);
        for (const Atom* atom : near.atoms) {
            if ((own || in_range(*atom, layout)) && lies_on(*atom, *bond->atom1, *bond->atom2)) {
                ++count;
            }
        }
    }
    return count;
}

// That, the bonds its bonds cross, and the atoms of others its atoms lie on.
int crowding(const Near& near, const ResidueLayout& layout) {
    int count = on_bonds(near, layout);
    for (const Bond* bond : near.bonds) {
        const bool own = in_range(*bond->atom1, layout) || in_range(*bond->atom2, layout);
        if (!own) {
            continue;
        }
        for (const Bond* other : near.bonds) {
            const bool other_own =
                in_range(*other->atom1, layout) || in_range(*other->atom2, layout);
            // Each pair of the residue's own bonds once.
            if ((!other_own || other->index > bond->index) && bonds_cross(*bond, *other)) {
                ++count;
            }
        }
    }
    for (std::size_t i = 0; i < near.atoms.size(); ++i) {
        const Atom& other = *near.atoms[i];
        if (in_range(other, layout)) {
            continue;
        }
        const double apart = kAtomsApart + (near.circles[i] ? kCircleRadius : 0);
        for (int a = layout.first_atom->index; a <= layout.last_atom->index; ++a) {
            const Atom& atom = *other.molecule->atoms[static_cast<std::size_t>(a)];
            if (std::hypot(atom.x - other.x, atom.y - other.y) < apart) {
                ++count;
            }
        }
    }
    return count;
}

// The residue's atoms where they lie.
std::vector<Point> places_of(const Molecule& molecule, const ResidueLayout& layout) {
    std::vector<Point> places;
    for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
        const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
        places.push_back({atom.x, atom.y});
    }
    return places;
}

// The residue's atoms at `places` turned about its amino atom by `angle` and moved along by dx.
void place_turned(Molecule& molecule, const ResidueLayout& layout, const std::vector<Point>& places,
                  double angle, double dx) {
    const Point pivot =
        places[static_cast<std::size_t>(layout.amino_atom->index - layout.first_atom->index)];
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (std::size_t j = 0; j < places.size(); ++j) {
        const double x = places[j].x - pivot.x;
        const double y = places[j].y - pivot.y;
        Atom& atom = *molecule.atoms[static_cast<std::size_t>(layout.first_atom->index) + j];
        atom.x = pivot.x + c * x - s * y + dx;
        atom.y = pivot.y + s * x + c * y;
    }
}

// Turns, mirrors and moves the residue off what lies on the bonds about it, the least change that
// leaves the least. True when it moved.
bool turn_off_bonds(Molecule& molecule, ResidueLayout& layout, const std::vector<char>& circle,
                    const std::vector<const Atom*>& acids) {
    const Near near = near_residue(molecule, layout, circle);
    // Only a residue with something on its bonds as a reader weighs them moves: a drawing
    // without keeps every byte.
    if (on_bonds(near, layout, &acids) == 0) {
        return false;
    }
    int fewest = crowding(near, layout);
    const std::vector<Point> as_drawn = places_of(molecule, layout);
    mirror_about_backbone(molecule, layout);
    const std::vector<Point> mirrored = places_of(molecule, layout);
    mirror_about_backbone(molecule, layout);
    const std::vector<Point>* bases[] = {&as_drawn, &mirrored};
    struct Choice {
        int base = 0;
        double angle = 0;
        double dx = 0;
    } best;
    for (int t = 0; t <= kTwelfths && fewest > 0; ++t) {
        for (const int way : {1, -1}) {
            for (int base = 0; base < 2 && fewest > 0; ++base) {
                for (int step = 0; step <= 2 * kSteps && fewest > 0; ++step) {
                    const double dx = (step % 2 == 0 ? 1 : -1) * ((step + 1) / 2) * kStep;
                    const double angle = way * t * M_PI / kTwelfths;
                    place_turned(molecule, layout, *bases[base], angle, dx);
                    const int on = crowding(near, layout);
                    if (on < fewest) {
                        fewest = on;
                        best = {base, angle, dx};
                    }
                }
            }
            if (t == 0 || t == kTwelfths) {
                break;
            }
        }
    }
    place_turned(molecule, layout, as_drawn, 0, 0);
    if (best.base == 0 && best.angle == 0 && best.dx == 0) {
        return false;
    }
    if (best.base == 1) {
        mirror_about_backbone(molecule, layout);
    }
    place_turned(molecule, layout, *bases[best.base], best.angle, best.dx);
    refit_bounds(molecule, layout);
    return true;
}

// The atoms drawn as residue circles, and the acid atom of each bond from one line of a linear
// chain to the next.
void mark_circles_and_joins(const Molecule& molecule,
                            const std::vector<std::unique_ptr<ChainLayout>>& chains,
                            std::vector<char>& circle, std::vector<const Atom*>& acids) {
    circle.assign(molecule.atoms.size(), 0);
    acids.assign(molecule.bonds.size(), nullptr);
    for (const auto& chain : chains) {
        const std::vector<ResidueLayout>& r = chain->residue_layouts;
        for (std::size_t k = 0; k < r.size(); ++k) {
            if (!r[k].expanded && r[k].amino_atom != nullptr) {
                circle[static_cast<std::size_t>(r[k].amino_atom->index)] = 1;
            }
            if (chain->chain->cyclic() || k + 1 == r.size() || r[k].acid_atom == nullptr) {
                continue;
            }
            for (const Bond* bond : r[k].acid_atom->bonds) {
                if (bond->other_atom(r[k].acid_atom) == r[k + 1].amino_atom) {
                    acids[static_cast<std::size_t>(bond->index)] = r[k].acid_atom;
                }
            }
        }
    }
}

}  // namespace

void MoleculeBuilder::turn_column_ring_residues() {
    if (mode_ == ExpansionMode::kAll) {
        return;
    }
    std::vector<char> circle;
    std::vector<const Atom*> acids;
    for (const auto& chain_layout : chain_layouts_) {
        ChainLayout& chain = *chain_layout;
        std::vector<ResidueLayout>& r = chain.residue_layouts;
        if (!is_column(chain)) {
            continue;
        }
        bool moved = false;
        for (std::size_t k = 1; k + 1 < r.size(); ++k) {
            if (!r[k].expanded || r[k].first_atom == nullptr || r[k - 1].acid_atom == nullptr ||
                r[k + 1].amino_atom == nullptr || !ring_on_nitrogen(r[k]) || !holds_no_link(r, k)) {
                continue;
            }
            if (circle.empty()) {
                mark_circles_and_joins(molecule_, chain_layouts_, circle, acids);
            }
            moved = turn_off_bonds(molecule_, r[k], circle, acids) || moved;
        }
        if (moved) {
            fit_chain_bounds(chain);
        }
    }
}

}  // namespace quorvane
