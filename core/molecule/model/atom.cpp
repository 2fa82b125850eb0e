#include "core/molecule/model/atom.h"

#include <algorithm>
#include <cmath>

#include "core/base/text_utils.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "core/molecule/model/bond.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/model/molecule_checks.h"

namespace quorvane {
namespace {

const std::string kUndefinedValence = "Valence is undefined for '";
const std::string kUndefinedValenceCharge = "' atoms charged ";
const std::string kValenceExceeded = "Valence exceeded on ";
const std::string kValenceExceededCharge = ", charged ";
const std::string kValenceExceededUsed = ", ";
const std::string kValenceExceededFree = " valences used, (";
const std::string kValenceExceededEnd = " free valences).";

// Name of an R atom that has no R-group number yet (as molfiles write it).
const std::string kUnnumberedRAtom = "R#";

constexpr int kFullSideWeight = 5;
constexpr double kNegligibleOffset = 0.00001;

// How strongly a bond with offsets (along, across) occupies the side it points to
// along one axis: fully when it runs (nearly) along the axis, less the steeper it is.
int side_weight(double along, double across) {
    along = std::fabs(along);
    across = std::fabs(across);
    if (along > 10 * across) {
        return kFullSideWeight;
    }
    if (across > kNegligibleOffset) {
        // Halves round up; the ratio is never negative.
        return static_cast<int>(
            std::min<double>(kFullSideWeight, std::floor(2 * along / across + 0.5)));
    }
    return 0;
}

}  // namespace

Atom::Atom(Molecule& owner, std::int32_t element_number, double x_position, double y_position)
    : molecule(&owner), element(element_number), x(x_position), y(y_position) {
    bonds.reserve(4);
}

std::string Atom::symbol() const {
    if (is_r_atom()) {
        check_rgroup_number(rgroup);
        return "R" + to_string(rgroup);
    }
    return molecule->periodic_table->element(element).symbol;
}

std::string Atom::display_name() const {
    // A name for messages must not fail itself, so an unnumbered R atom gets a name too.
    bool unnumbered = is_r_atom() && (rgroup < kMinRGroupNumber || rgroup > kMaxRGroupNumber);
    std::string name = unnumbered ? kUnnumberedRAtom : symbol();
    if (isotope != 0) {
        name = "[" + to_string(isotope) + name + "]";
    }
    return name + "@" + to_string(index + 1);
}

int Atom::used_valences() const {
    int used = 0;
    for (const Bond* bond : bonds) {
        used += bond->order;
    }
    return used;
}

int Atom::checked_free_valences(int free, int used) const {
    if (free >= 0) {
        return free;
    }
    if (free == kUndefinedFreeValences) {
        throw ValenceError(kUndefinedValence + symbol() + kUndefinedValenceCharge +
                           to_string(charge) + ".");
    }
    throw ValenceError(kValenceExceeded + display_name() + kValenceExceededCharge +
                       to_string(charge) + kValenceExceededUsed + to_string(used) +
                       kValenceExceededFree + to_string(free) + kValenceExceededEnd);
}

int Atom::free_valences(int extra) const {
    if (element <= kRAtomElement) {
        return 0;
    }
    int used = used_valences() + extra;
    const ElementRecord& record = molecule->periodic_table->element(element);
    return checked_free_valences(record.free_valences(charge, used), used);
}

int Atom::max_free_valences() const {
    int used = used_valences();
    const ElementRecord& record = molecule->periodic_table->element(element);
    return checked_free_valences(record.max_free_valences(charge, used), used);
}

char Atom::label_side() const {
    int right = 0;
    int left = 0;
    int below = 0;
    int above = 0;
    for (const Bond* bond : bonds) {
        const Atom* other = bond->other_atom(this);
        double dx = other->x - x;
        double dy = other->y - y;
        (dx >= 0 ? right : left) += side_weight(dx, dy);
        (dy >= 0 ? above : below) += side_weight(dy, dx);
    }
    // The first of the lightest sides wins, in this order.
    const std::pair<int, char> sides[] = {{right, 'r'}, {left, 'l'}, {below, 'b'}, {above, 'a'}};
    return std::min_element(std::begin(sides), std::end(sides),
                            [](const auto& a, const auto& b) { return a.first < b.first; })
        ->second;
}

}  // namespace quorvane
