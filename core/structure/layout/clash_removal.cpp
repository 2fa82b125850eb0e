#include "core/structure/layout/clash_removal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/clash_grid.h"
#include "core/structure/layout/layout_steps.h"

namespace quorvane {
namespace {

constexpr double kDegree = M_PI / 180.0;
// Rounds over the remaining clashes; each round only fixes what the last one left.
constexpr int kRounds = 6;
// A change must lessen the clashes by more than this.
constexpr double kGain = 1e-6;
// A move that takes along an end of a long bond (a crosslink across the drawing) changes what
// the whole bond passes, and such a bond passes many atoms, each a clash that would try that
// move again. So in a round, the moves of a residue or terminal group that take along the end
// of a long bond are tried for its first few clashes only: enough to turn the bond's end to
// the side that keeps it clear, without trying it again for every atom along the bond.
constexpr int kLongEndTries = 3;

// Bonds of one atom closer than this angle look like one bond.
constexpr double kCrowdedAngle = 70 * kDegree;

// What each kind of change costs, so that of two changes that clear the same clashes the
// plainer one wins: mirror a branch, turn it by a sixth, mirror a residue, turn further.
constexpr double kMirrorCost = 0.01;
constexpr double kResidueMirrorCost = 0.03;
constexpr double kTurnCostPerSixth = 0.02;
constexpr double kOddTurnCost = 0.07;
constexpr double kCrowdingCost = 0.5;

// A residue or terminal group: its atoms, placed together (first, first + 1, ...), and the
// atoms that join it to its neighbours (none for -1), which stay in place.
struct Piece {
    int first = 0;
    int count = 0;
    int anchors[2] = {-1, -1};
    ResidueLayout* residue = nullptr;
    Bounds* bounds = nullptr;
    ChainLayout* chain = nullptr;

    int end() const { return first + count; }
};

// A branch of a piece: the atoms reached from `inner` without the bond to `outer`, kept
// with those of every branch found (`count` of them from `first`).
struct Branch {
    int outer;
    int inner;
    std::int32_t first;
    std::int32_t count;
};

enum class MoveKind { kMirror, kTurn, kResidueMirror };

// One change: the atoms that move, and how. The atoms are a branch's, or a whole piece's; `set`
// names them: the branch's number, or -1 less the piece's.
struct Move {
    MoveKind kind;
    std::span<const int> atoms;
    std::int64_t set;
    // The axis of a mirror (through a and b) or the centre of a turn (a).
    int a;
    int b;
    double angle = 0;
    double cost = 0;
    int piece = -1;
};

// What names a move: its kind, axis or centre, angle and the atoms it moves (a branch by its
// first atom and size).
using MoveKey = std::tuple<MoveKind, int, int, double, int, std::size_t>;

MoveKey key_of(const Move& move) {
    return {move.kind, move.a, move.b, move.angle, move.atoms.front(), move.atoms.size()};
}

class ClashRemoval {
  public:
    explicit ClashRemoval(MoleculeBuilder& builder,
                          double circle_clearance = kResidueCircleClearance,
                          bool circles_only = false);
    // Only the clashes of atoms with the bonds marked (by index) are cleared from now on.
    void clear_only_on(std::vector<char> bonds) { only_on_ = std::move(bonds); }
    void run();

  private:
    void collect_pieces();
    void add_piece(const Atom* first, const Atom* last, ResidueLayout* residue, Bounds* bounds,
                   ChainLayout* chain);
    std::span<const Branch> branches_of(int piece);
    bool branch_from(int piece, const Bond& bond, int inner);
    std::span<const int> moving_atoms(const Branch& branch) const {
        return std::span<const int>(branch_atoms_)
            .subspan(static_cast<std::size_t>(branch.first),
                     static_cast<std::size_t>(branch.count));
    }
    std::vector<Move> moves_for(const Clash& clash);
    void add_moves_of(int atom, std::vector<Move>& moves);
    void mark_long_ends();
    bool takes_long_end(const Move& move) const;
    void limit_long_end_moves(std::vector<Move>& moves);
    double gain_of(const Move& move, double to_beat);
    double bound_of(const Move& move);
    const Move* best_move(const std::vector<Move>& moves);
    void commit(const Move& move);
    bool clashes_still(const Clash& clash) const;
    bool circle_on_bond(const Clash& clash) const;
    bool on_marked_bond(const Clash& clash) const;
    bool stereo_kept(const Move& move) const;
    bool double_bonds_kept(const Move& move) const;
    double crowding(int atom) const;
    double local_penalty(const Move& move, double enough) const;
    double penalty_before(const Move& move);
    bool allowed(const Move& move);
    bool given_up(const Clash& clash) const;
    bool centre_matters(const Move& move) const;
    void apply(const Move& move);
    void restore(const Move& move, const std::vector<Point>& before);
    void transform(const Move& move);
    void negate_wedges(const Move& move);
    // A move's gain, and whether it is exact or only a bound.
    struct Trial {
        double gain;
        bool exact;
    };
    Trial trial(const Move& move, double to_beat);
    void mark(std::span<const int> atoms, bool on);
    void update_bounds();

    Atom& atom(int index) const { return *molecule_.atoms[static_cast<std::size_t>(index)]; }

    MoleculeBuilder& builder_;
    Molecule& molecule_;
    ClashGrid grid_;
    // Whether only the clashes of residue circles with bonds are cleared; then the clashes at
    // the usual clearances, which no move may add to.
    bool circles_only_ = false;
    // The bonds whose clashes alone are cleared, by index; empty for all.
    std::vector<char> only_on_;
    std::optional<ClashGrid> usual_;
    std::vector<Piece> pieces_;
    std::vector<int> piece_of_;
    // The branches of each piece together, found when a clash first asks for them: where a
    // piece's branches begin in branches_ and how many (-1 before they are found).
    std::vector<Branch> branches_;
    std::vector<int> branch_atoms_;
    std::vector<std::pair<std::int32_t, std::int32_t>> branches_of_piece_;
    // The atoms a branch reaches, as they are found.
    std::vector<int> reached_;
    std::vector<char> moving_;
    std::vector<char> moved_pieces_;
    // By atom, whether it is an end of a long bond; by piece, for how many clashes of this
    // round its moves that take such an end along were tried.
    std::vector<char> long_ends_;
    std::vector<int> long_end_tries_;
    // The gains of the moves tried since the drawing last changed: a move's gain depends on
    // the drawing alone, and the clashes of one place share most of their moves.
    std::map<MoveKey, Trial> gains_;
    // Clashes that no move lessened; they are not tried again.
    std::set<std::tuple<int, int, int>> given_up_;
    // The penalties of the atoms of the moves before they move, by the moves' `set`, and the
    // crowding at the centres of turns, by atom, figured since the drawing last changed: only
    // those asked for since then, not a place for every branch and atom of a large drawing.
    std::unordered_map<std::int64_t, double> penalties_before_;
    std::unordered_map<int, double> crowding_before_;
    // The directions of an atom's bonds, kept for the next crowding(); its neighbours by their
    // directions, and in their order around it before and after a trial's turn, for the next.
    mutable std::vector<double> angles_;
    std::vector<std::pair<double, int>> around_;
    std::vector<int> order_before_;
    std::vector<int> order_after_;
    // Every atom's index at its index: the atoms of a piece, in a row.
    std::vector<int> every_atom_;
    // The places of a trial's atoms before it, kept for the next trial.
    std::vector<Point> before_;
};

// The bonds that join one row of a wrapped chain to the next: they run back across the row
// below by design, so what they cross is no clash to clear.
std::vector<char> row_joins(const MoleculeBuilder& builder) {
    std::vector<char> joins(builder.molecule().bonds.size(), 0);
    auto mark_if_backwards = [&](const Atom* from, const Atom* to) {
        if (from == nullptr || to == nullptr || to->x >= from->x) {
            return;
        }
        for (const Bond* bond : from->bonds) {
            if (bond->other_atom(from) == to) {
                joins[static_cast<std::size_t>(bond->index)] = 1;
            }
        }
    };
    for (const auto& chain : builder.chain_layouts()) {
        if (chain->chain->cyclic()) {
            continue;
        }
        const std::vector<ResidueLayout>& layouts = chain->residue_layouts;
        for (std::size_t k = 1; k < layouts.size(); ++k) {
            mark_if_backwards(layouts[k - 1].acid_atom, layouts[k].amino_atom);
        }
        const Atom* last_acid = chain->last_residue_layout->acid_atom;
        if (last_acid != nullptr) {
            for (const Bond* bond : last_acid->bonds) {
                const Atom* other = bond->other_atom(last_acid);
                if (chain->terminal_first_atom[ChainLayout::kC] != nullptr &&
                    other->index >= chain->terminal_first_atom[ChainLayout::kC]->index &&
                    other->index <= chain->terminal_last_atom[ChainLayout::kC]->index) {
                    mark_if_backwards(last_acid, other);
                }
            }
        }
    }
    return joins;
}

ClashRemoval::ClashRemoval(MoleculeBuilder& builder, double circle_clearance, bool circles_only)
    : builder_(builder),
      molecule_(builder.molecule()),
      grid_(builder.molecule(), row_joins(builder), circle_clearance),
      circles_only_(circles_only),
      usual_(circles_only
                 ? std::optional<ClashGrid>(std::in_place, builder.molecule(), row_joins(builder))
                 : std::nullopt),
      piece_of_(builder.molecule().atoms.size(), -1),
      moving_(builder.molecule().atoms.size(), 0),
      every_atom_(builder.molecule().atoms.size()) {
    std::iota(every_atom_.begin(), every_atom_.end(), 0);
    collect_pieces();
    moved_pieces_.assign(pieces_.size(), 0);
    branches_of_piece_.assign(pieces_.size(), {0, -1});
    mark_long_ends();
}

// The ends of the long bonds as laid out; the row joins, which never clash, are left out.
void ClashRemoval::mark_long_ends() {
    long_ends_.assign(molecule_.atoms.size(), 0);
    long_end_tries_.assign(pieces_.size(), 0);
    const std::vector<char> joins = row_joins(builder_);
    for (const Bond* bond : molecule_.bonds) {
        if (is_long(*bond) && !joins[static_cast<std::size_t>(bond->index)]) {
            long_ends_[static_cast<std::size_t>(bond->atom1->index)] = 1;
            long_ends_[static_cast<std::size_t>(bond->atom2->index)] = 1;
        }
    }
}

// Whether the move takes an end of a long bond along: the atoms on a mirror's axis stay.
bool ClashRemoval::takes_long_end(const Move& move) const {
    return std::any_of(move.atoms.begin(), move.atoms.end(), [&](int index) {
        const bool on_axis = move.kind != MoveKind::kTurn && (index == move.a || index == move.b);
        return long_ends_[static_cast<std::size_t>(index)] && !on_axis;
    });
}

void ClashRemoval::collect_pieces() {
    std::size_t count = 0;
    for (const auto& chain : builder_.chain_layouts()) {
        count += chain->residue_layouts.size() + 2;
    }
    pieces_.reserve(count);
    for (const auto& chain : builder_.chain_layouts()) {
        for (ResidueLayout& layout : chain->residue_layouts) {
            if (layout.first_atom == nullptr) {
                continue;
            }
            add_piece(layout.first_atom, layout.last_atom, &layout, &layout.bounds, chain.get());
        }
        for (const int end : {ChainLayout::kN, ChainLayout::kC}) {
            add_piece(chain->terminal_first_atom[end], chain->terminal_last_atom[end], nullptr,
                      &chain->terminal_bounds[end], chain.get());
        }
    }
}

// A residue's piece is anchored by its amino and acid atoms, a terminal group's by none.
void ClashRemoval::add_piece(const Atom* first, const Atom* last, ResidueLayout* residue,
                             Bounds* bounds, ChainLayout* chain) {
    if (first == nullptr || last == nullptr || last->index < first->index) {
        return;
    }
    const int index = static_cast<int>(pieces_.size());
    Piece& piece = pieces_.emplace_back();
    piece.first = first->index;
    piece.count = last->index - first->index + 1;
    if (residue != nullptr) {
        piece.anchors[0] = residue->amino_atom->index;
        piece.anchors[1] = residue->acid_atom->index;
    }
    piece.residue = residue;
    piece.bounds = bounds;
    piece.chain = chain;
    std::fill(piece_of_.begin() + piece.first, piece_of_.begin() + piece.end(), index);
}

bool contains(std::span<const int> atoms, int atom) {
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// The atoms of the piece reached from `inner` without crossing `bond`, in reached_; false
// when they reach back to the bond's other end (a ring) or take an anchor along. Pieces are
// small, so the atoms reached are looked up in the list itself.
bool ClashRemoval::branch_from(int piece, const Bond& bond, int inner) {
    const Piece& owner = pieces_[static_cast<std::size_t>(piece)];
    const Atom& start = atom(inner);
    const int outer = bond.other_atom(&start)->index;
    reached_.assign(1, inner);
    for (std::size_t next = 0; next < reached_.size(); ++next) {
        const Atom& current = atom(reached_[next]);
        for (const Bond* step : current.bonds) {
            if (step == &bond) {
                continue;
            }
            const int reached = step->other_atom(&current)->index;
            if (reached == outer) {
                return false;
            }
            if (piece_of_[static_cast<std::size_t>(reached)] == piece &&
                !contains(reached_, reached)) {
                reached_.push_back(reached);
            }
        }
    }
    return std::none_of(std::begin(owner.anchors), std::end(owner.anchors),
                        [&](int anchor) { return anchor >= 0 && contains(reached_, anchor); });
}

std::span<const Branch> ClashRemoval::branches_of(int piece) {
    auto& [first, count] = branches_of_piece_[static_cast<std::size_t>(piece)];
    if (count < 0) {
        first = static_cast<std::int32_t>(branches_.size());
        const Piece& owner = pieces_[static_cast<std::size_t>(piece)];
        for (int inner = owner.first; inner < owner.end(); ++inner) {
            for (const Bond* bond : atom(inner).bonds) {
                // A branch on a double bond turns only as a single atom (a carbonyl oxygen).
                if (branch_from(piece, *bond, inner) &&
                    (bond->order == 1 || reached_.size() == 1)) {
                    branches_.push_back({bond->other_atom(&atom(inner))->index, inner,
                                         static_cast<std::int32_t>(branch_atoms_.size()),
                                         static_cast<std::int32_t>(reached_.size())});
                    branch_atoms_.insert(branch_atoms_.end(), reached_.begin(), reached_.end());
                }
            }
        }
        count = static_cast<std::int32_t>(branches_.size()) - first;
    }
    return std::span<const Branch>(branches_).subspan(static_cast<std::size_t>(first),
                                                      static_cast<std::size_t>(count));
}

void ClashRemoval::add_moves_of(int atom_index, std::vector<Move>& moves) {
    const int piece = piece_of_[static_cast<std::size_t>(atom_index)];
    if (piece < 0) {
        return;
    }
    for (const Branch& branch : branches_of(piece)) {
        const std::span<const int> moving = moving_atoms(branch);
        if (!contains(moving, atom_index)) {
            continue;
        }
        const std::int64_t set = &branch - branches_.data();
        if (moving.size() > 1) {
            moves.push_back({MoveKind::kMirror, moving, set, branch.outer, branch.inner, 0,
                             kMirrorCost, piece});
        }
        for (const int sixths : {1, -1, 2, -2, 3}) {
            moves.push_back({MoveKind::kTurn, moving, set, branch.outer, -1, sixths * 60 * kDegree,
                             kTurnCostPerSixth * std::abs(sixths), piece});
        }
        for (const int degrees : {30, -30}) {
            moves.push_back({MoveKind::kTurn, moving, set, branch.outer, -1, degrees * kDegree,
                             kOddTurnCost, piece});
        }
    }
    const Piece& owner = pieces_[static_cast<std::size_t>(piece)];
    if (owner.residue != nullptr && owner.residue->amino_atom != owner.residue->acid_atom) {
        moves.push_back({MoveKind::kResidueMirror,
                         std::span<const int>(every_atom_)
                             .subspan(static_cast<std::size_t>(owner.first),
                                      static_cast<std::size_t>(owner.count)),
                         -1 - piece, owner.residue->amino_atom->index,
                         owner.residue->acid_atom->index, 0, kResidueMirrorCost, piece});
    }
}

std::vector<Move> ClashRemoval::moves_for(const Clash& clash) {
    std::vector<int> involved = {clash.atom};
    if (clash.bond >= 0) {
        const Bond& bond = *molecule_.bonds[static_cast<std::size_t>(clash.bond)];
        involved.push_back(bond.atom1->index);
        involved.push_back(bond.atom2->index);
    } else {
        involved.push_back(clash.other_atom);
    }
    // The branches of every piece first: finding them may move the atoms of those found before.
    for (const int index : involved) {
        if (const int piece = piece_of_[static_cast<std::size_t>(index)]; piece >= 0) {
            branches_of(piece);
        }
    }
    std::vector<Move> moves;
    for (const int index : involved) {
        add_moves_of(index, moves);
    }
    // Atoms of one piece share its moves: each is tried once.
    std::sort(moves.begin(), moves.end(),
              [](const Move& x, const Move& y) { return key_of(x) < key_of(y); });
    moves.erase(std::unique(moves.begin(), moves.end(),
                            [](const Move& x, const Move& y) { return key_of(x) == key_of(y); }),
                moves.end());
    limit_long_end_moves(moves);
    return moves;
}

// The moves that take the end of a long bond along, of pieces whose such moves were tried for
// kLongEndTries clashes in this round already, are left out; the others count this clash.
void ClashRemoval::limit_long_end_moves(std::vector<Move>& moves) {
    std::vector<int> counted;
    moves.erase(std::remove_if(moves.begin(), moves.end(),
                               [&](const Move& move) {
                                   if (!takes_long_end(move)) {
                                       return false;
                                   }
                                   int& tries =
                                       long_end_tries_[static_cast<std::size_t>(move.piece)];
                                   if (std::find(counted.begin(), counted.end(), move.piece) ==
                                       counted.end()) {
                                       if (tries >= kLongEndTries) {
                                           return true;
                                       }
                                       counted.push_back(move.piece);
                                       ++tries;
                                   }
                                   return false;
                               }),
                moves.end());
}

bool ClashRemoval::circle_on_bond(const Clash& clash) const {
    return clash.bond >= 0 && is_residue_pseudo_atom(atom(clash.atom).element);
}

bool ClashRemoval::on_marked_bond(const Clash& clash) const {
    return only_on_.empty() || (clash.bond >= 0 && only_on_[static_cast<std::size_t>(clash.bond)]);
}

bool ClashRemoval::clashes_still(const Clash& clash) const {
    const Atom& first = atom(clash.atom);
    if (clash.bond >= 0) {
        const Bond& bond = *molecule_.bonds[static_cast<std::size_t>(clash.bond)];
        return distance_to_bond(first.x, first.y, bond) < grid_.clearance(first);
    }
    const Atom& other = atom(clash.other_atom);
    return std::hypot(first.x - other.x, first.y - other.y) <
           std::max(grid_.clearance(first), grid_.clearance(other));
}

// The neighbours of an atom in `order` as they lie around it, starting from the lowest index:
// what a wedge's meaning depends on. `around` is room for them with their directions; both are
// the caller's, kept for the next centre.
void neighbour_order(const Atom& centre, std::vector<std::pair<double, int>>& around,
                     std::vector<int>& order) {
    around.clear();
    for (const Bond* bond : centre.bonds) {
        const Atom* other = bond->other_atom(&centre);
        around.emplace_back(std::atan2(other->y - centre.y, other->x - centre.x), other->index);
    }
    std::sort(around.begin(), around.end());
    order.clear();
    for (const auto& [angle, index] : around) {
        order.push_back(index);
    }
    std::rotate(order.begin(), std::min_element(order.begin(), order.end()), order.end());
}

bool is_stereo_centre(const Atom& atom) {
    return std::any_of(atom.bonds.begin(), atom.bonds.end(),
                       [&](const Bond* bond) { return bond->stereo != 0 && bond->atom1 == &atom; });
}

// A stereo centre keeps its configuration when all its neighbours move with it, when none
// does, or when the one that stays behind lies on the mirror axis or is the turn's centre.
// The turn's centre itself must keep its neighbours in their order.
bool ClashRemoval::stereo_kept(const Move& move) const {
    for (const int index : move.atoms) {
        const Atom& moved = atom(index);
        for (const Bond* bond : moved.bonds) {
            const Atom& other = *bond->other_atom(&moved);
            if (moving_[static_cast<std::size_t>(other.index)]) {
                continue;
            }
            const bool on_axis =
                move.kind == MoveKind::kMirror && index == move.b && other.index == move.a;
            const bool turn_centre = move.kind == MoveKind::kTurn && other.index == move.a;
            if (on_axis || turn_centre) {
                continue;
            }
            if (is_stereo_centre(moved) || is_stereo_centre(other)) {
                return false;
            }
        }
    }
    return true;
}

// A double bond between a moving atom and one that stays keeps its cis or trans form only
// when one of its ends has no other neighbour.
bool ClashRemoval::double_bonds_kept(const Move& move) const {
    for (const int index : move.atoms) {
        const Atom& moved = atom(index);
        for (const Bond* bond : moved.bonds) {
            const Atom& other = *bond->other_atom(&moved);
            if (bond->order == 2 && !moving_[static_cast<std::size_t>(other.index)] &&
                moved.bonds.size() > 1 && other.bonds.size() > 1) {
                return false;
            }
        }
    }
    return true;
}

// The cost of bonds of the atom crowding each other.
double ClashRemoval::crowding(int index) const {
    const Atom& centre = atom(index);
    std::vector<double>& angles = angles_;
    angles.clear();
    for (const Bond* bond : centre.bonds) {
        const Atom* other = bond->other_atom(&centre);
        angles.push_back(std::atan2(other->y - centre.y, other->x - centre.x));
    }
    std::sort(angles.begin(), angles.end());
    double cost = 0;
    for (std::size_t i = 0; i < angles.size() && angles.size() > 1; ++i) {
        const double next = i + 1 < angles.size() ? angles[i + 1] : angles.front() + 2 * M_PI;
        if (next - angles[i] < kCrowdedAngle) {
            cost += kCrowdingCost;
        }
    }
    return cost;
}

void ClashRemoval::transform(const Move& move) {
    const Atom& a = atom(move.a);
    if (move.kind == MoveKind::kTurn) {
        const double c = std::cos(move.angle);
        const double s = std::sin(move.angle);
        for (const int index : move.atoms) {
            Atom& moved = atom(index);
            const double dx = moved.x - a.x;
            const double dy = moved.y - a.y;
            moved.x = a.x + c * dx - s * dy;
            moved.y = a.y + s * dx + c * dy;
        }
        return;
    }
    const Atom& b = atom(move.b);
    const double ux = b.x - a.x;
    const double uy = b.y - a.y;
    const double length2 = ux * ux + uy * uy;
    if (length2 == 0) {
        return;  // no axis: the atoms stay
    }
    for (const int index : move.atoms) {
        Atom& moved = atom(index);
        const double dx = moved.x - a.x;
        const double dy = moved.y - a.y;
        const double t = (dx * ux + dy * uy) / length2;
        moved.x = 2 * (a.x + t * ux) - moved.x;
        moved.y = 2 * (a.y + t * uy) - moved.y;
    }
}

void ClashRemoval::negate_wedges(const Move& move) {
    if (move.kind == MoveKind::kTurn) {
        return;
    }
    for (const int index : move.atoms) {
        for (Bond* bond : atom(index).bonds) {
            if (bond->atom1->index == index) {
                bond->stereo = -bond->stereo;
            }
        }
    }
}

void ClashRemoval::mark(std::span<const int> atoms, bool on) {
    for (const int index : atoms) {
        moving_[static_cast<std::size_t>(index)] = on ? 1 : 0;
    }
}

void ClashRemoval::apply(const Move& move) {
    grid_.remove(move.atoms);
    if (usual_) {
        usual_->remove(move.atoms);
    }
    transform(move);
    grid_.insert(move.atoms);
    if (usual_) {
        usual_->insert(move.atoms);
    }
}

void ClashRemoval::restore(const Move& move, const std::vector<Point>& before) {
    for (std::size_t i = 0; i < move.atoms.size(); ++i) {
        atom(move.atoms[i]).x = before[i].x;
        atom(move.atoms[i]).y = before[i].y;
    }
}

// The clashes that the moving atoms take part in, and a turn's crowding at its centre.
// The figure may stop growing once it reaches `enough`.
double ClashRemoval::local_penalty(const Move& move, double enough) const {
    const double crowded = move.kind == MoveKind::kTurn ? crowding(move.a) : 0.0;
    return grid_.penalty(move.atoms, moving_, enough - crowded) + crowded;
}

// The same before any move of the atoms, kept until the drawing changes: the moves of one
// branch share it, and the clashes of one place share most of their moves.
double ClashRemoval::penalty_before(const Move& move) {
    const auto [known, fresh] = penalties_before_.try_emplace(move.set, 0.0);
    if (fresh) {
        mark(move.atoms, true);
        known->second = grid_.placed_penalty(move.atoms, moving_);
        mark(move.atoms, false);
    }
    if (move.kind != MoveKind::kTurn) {
        return known->second;
    }
    const auto [centre, new_centre] = crowding_before_.try_emplace(move.a, 0.0);
    if (new_centre) {
        centre->second = crowding(move.a);
    }
    return known->second + centre->second;
}

// Whether the move keeps every stereo centre and double bond as drawn.
bool ClashRemoval::allowed(const Move& move) {
    mark(move.atoms, true);
    const bool kept = stereo_kept(move) && double_bonds_kept(move);
    mark(move.atoms, false);
    return kept;
}

// Whether a turn must keep the order of the neighbours around its centre: when that is a
// stereo centre.
bool ClashRemoval::centre_matters(const Move& move) const {
    return move.kind == MoveKind::kTurn && is_stereo_centre(atom(move.a));
}

// How much the move would lessen the clashes, its cost taken off; the drawing is left as
// it was. Moves that would change a stereo centre or a double bond give nothing. A gain that
// cannot beat `to_beat` may be figured only that far: then it is at most `to_beat`, and not
// exact.
ClashRemoval::Trial ClashRemoval::trial(const Move& move, double to_beat) {
    Trial result{0, true};
    if (allowed(move)) {
        const double old_penalty = penalty_before(move);
        mark(move.atoms, true);
        std::vector<Point>& before = before_;
        before.clear();
        for (const int index : move.atoms) {
            before.push_back({atom(index).x, atom(index).y});
        }
        const bool keep_order = centre_matters(move);
        if (keep_order) {
            neighbour_order(atom(move.a), around_, order_before_);
        }
        const double usual_before = usual_ ? usual_->penalty(move.atoms, moving_) : 0.0;
        transform(move);
        if (keep_order) {
            neighbour_order(atom(move.a), around_, order_after_);
        }
        if ((!keep_order || order_after_ == order_before_) &&
            (!usual_ || usual_->penalty(move.atoms, moving_) <= usual_before + kGain)) {
            const double enough = old_penalty - move.cost - to_beat;
            const double penalty = local_penalty(move, enough);
            result = {old_penalty - penalty - move.cost, penalty < enough};
        }
        restore(move, before);
        mark(move.atoms, false);
    }
    return result;
}

bool ClashRemoval::given_up(const Clash& clash) const {
    return given_up_.count({clash.atom, clash.bond, clash.other_atom}) != 0;
}

// The move's gain as trial() gives it, kept until the drawing changes; one figured only as far
// as an earlier clash needed is figured again when it might beat `to_beat`.
double ClashRemoval::gain_of(const Move& move, double to_beat) {
    const auto [known, fresh] = gains_.try_emplace(key_of(move), Trial{0, false});
    if (fresh || (!known->second.exact && known->second.gain > to_beat)) {
        known->second = trial(move, to_beat);
    }
    return known->second.gain;
}

// No move can gain more than its atoms' penalty before it, less its cost; one that would change
// a stereo centre or a double bond gains nothing.
double ClashRemoval::bound_of(const Move& move) {
    return allowed(move) ? penalty_before(move) - move.cost : 0.0;
}

// The move of the list with the largest gain, the earliest of those with equal gains; null when
// none gains more than kGain. The moves are tried in the order of their bounds, largest first:
// a move found early that gains much lets the trials of the others stop early, and those whose
// bound cannot reach the best gain are not tried at all.
const Move* ClashRemoval::best_move(const std::vector<Move>& moves) {
    std::vector<std::pair<double, std::size_t>> bounds;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        bounds.emplace_back(bound_of(moves[i]), i);
    }
    std::stable_sort(bounds.begin(), bounds.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    const Move* best = nullptr;
    std::size_t best_index = 0;
    double best_gain = kGain;
    for (const auto& [bound, i] : bounds) {
        if (bound < best_gain) {
            break;
        }
        // A move before the best one in the list wins on an equal gain.
        const bool earlier = best != nullptr && i < best_index;
        if (!earlier && bound == best_gain) {
            continue;
        }
        const double to_beat = earlier ? std::nextafter(best_gain, -HUGE_VAL) : best_gain;
        const double gain = gain_of(moves[i], to_beat);
        if (earlier ? gain >= best_gain : gain > best_gain) {
            best_gain = gain;
            best = &moves[i];
            best_index = i;
        }
    }
    return best;
}

void ClashRemoval::commit(const Move& move) {
    gains_.clear();
    penalties_before_.clear();
    crowding_before_.clear();
    apply(move);
    negate_wedges(move);
    if (move.kind == MoveKind::kResidueMirror) {
        pieces_[static_cast<std::size_t>(move.piece)].residue->flipped ^= true;
    }
    moved_pieces_[static_cast<std::size_t>(move.piece)] = 1;
}

void ClashRemoval::run() {
    for (int round = 0; round < kRounds; ++round) {
        std::fill(long_end_tries_.begin(), long_end_tries_.end(), 0);
        const std::vector<Clash> clashes = grid_.clashes();
        bool changed = false;
        for (const Clash& clash : clashes) {
            if (!clashes_still(clash) || given_up(clash) ||
                (circles_only_ && !circle_on_bond(clash)) || !on_marked_bond(clash)) {
                continue;
            }
            const std::vector<Move> moves = moves_for(clash);
            const Move* best = best_move(moves);
            if (best == nullptr) {
                given_up_.insert({clash.atom, clash.bond, clash.other_atom});
                continue;
            }
            commit(*best);
            changed = true;
        }
        if (!changed) {
            break;
        }
    }
    update_bounds();
}

void extend_by(Bounds& bounds, const Bounds& other) {
    if (other.min_x <= other.max_x) {
        extend_bounds(bounds, other.min_x, other.min_y);
        extend_bounds(bounds, other.max_x, other.max_y);
    }
}

// A chain's box over its residues and terminal groups, as the build made it, so that room
// that a moved side chain left is not kept.
Bounds chain_box(const ChainLayout& chain) {
    Bounds box;
    for (const ResidueLayout& layout : chain.residue_layouts) {
        extend_by(box, layout.bounds);
    }
    for (const Bounds& terminal : chain.terminal_bounds) {
        extend_by(box, terminal);
    }
    return box;
}

void ClashRemoval::update_bounds() {
    std::vector<ChainLayout*> changed_chains;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        if (!moved_pieces_[i]) {
            continue;
        }
        Piece& piece = pieces_[i];
        Bounds box;
        for (int index = piece.first; index < piece.end(); ++index) {
            extend_bounds(box, atom(index).x, atom(index).y);
        }
        *piece.bounds = box;
        if (std::find(changed_chains.begin(), changed_chains.end(), piece.chain) ==
            changed_chains.end()) {
            changed_chains.push_back(piece.chain);
        }
    }
    for (ChainLayout* chain : changed_chains) {
        chain->bounds = chain_box(*chain);
    }
}

// By bond, whether it is a long bond between two chains: a bridge across the drawing.
std::vector<char> long_bridges(const MoleculeBuilder& builder) {
    const Molecule& molecule = builder.molecule();
    std::vector<char> marked(molecule.bonds.size(), 0);
    std::vector<const Bond*> long_bonds;
    std::copy_if(molecule.bonds.begin(), molecule.bonds.end(), std::back_inserter(long_bonds),
                 [](const Bond* bond) { return is_long(*bond); });
    if (long_bonds.empty()) {
        return marked;
    }
    std::vector<int> chain_of(molecule.atoms.size(), -1);
    int chain = 0;
    for (const auto& layout : builder.chain_layouts()) {
        for (const ResidueLayout& residue : layout->residue_layouts) {
            for (int i = residue.first_atom_index(); i >= 0 && i <= residue.last_atom_index();
                 ++i) {
                chain_of[static_cast<std::size_t>(i)] = chain;
            }
        }
        ++chain;
    }
    for (const Bond* bond : long_bonds) {
        const int a = chain_of[static_cast<std::size_t>(bond->atom1->index)];
        const int b = chain_of[static_cast<std::size_t>(bond->atom2->index)];
        marked[static_cast<std::size_t>(bond->index)] = a >= 0 && b >= 0 && a != b;
    }
    return marked;
}

// Whether an atom lies on a marked bond nearer than a drawing keeps atoms from bonds.
bool any_atom_on(const Molecule& molecule, const std::vector<char>& marked) {
    for (const Bond* bond : molecule.bonds) {
        if (!marked[static_cast<std::size_t>(bond->index)]) {
            continue;
        }
        for (const Atom* atom : molecule.atoms) {
            if (lies_on(*atom, *bond->atom1, *bond->atom2)) {
                return true;
            }
        }
    }
    return false;
}

bool has_circles(const Molecule& molecule) {
    return std::any_of(molecule.atoms.begin(), molecule.atoms.end(),
                       [](const Atom* atom) { return is_residue_pseudo_atom(atom->element); });
}

}  // namespace

bool remove_clashes(MoleculeBuilder& builder) {
    // A drawing without a clash stays as it is, and its bounds as the layout made them.
    // An all-atom drawing has no circle: the look reaches no further than its clashes.
    const bool circles = has_circles(builder.molecule());
    const ClashGrid::FirstLook look =
        ClashGrid::first_look(builder.molecule(), row_joins(builder),
                              circles ? kCircleOnBondClearance : kResidueCircleClearance);
    if (look.clash) {
        ClashRemoval(builder).run();
    }
    return circles && (look.clash || look.circle_on_bond);
}

void clear_circles_off_bonds(MoleculeBuilder& builder) {
    if (has_circles(builder.molecule()) &&
        ClashGrid::any_circle_on_bond(builder.molecule(), row_joins(builder),
                                      kCircleOnBondClearance)) {
        ClashRemoval(builder, kCircleOnBondClearance, true).run();
    }
}

void clear_atoms_off_long_bridges(MoleculeBuilder& builder) {
    std::vector<char> bridges = long_bridges(builder);
    if (any_atom_on(builder.molecule(), bridges)) {
        // A move that turns a long bond's end weighs the circles it passes as a reader does.
        ClashRemoval removal(builder, has_circles(builder.molecule()) ? kCircleOnBondClearance
                                                                      : kResidueCircleClearance);
        removal.clear_only_on(std::move(bridges));
        removal.run();
    }
}

}  // namespace quorvane
