// Turning and mirroring atom and bond ranges.

#include <stdexcept>

#include "core/base/text_utils.h"
#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

const std::string kFromBelowZero = " : 'from_idx' must be >= 0.";
const std::string kFromAboveTo = " : 'from_idx' must be <= 'to_idx'.";
const std::string kRangeBeyondEnd = " : index range reaches beyond the last item (";
const char* const kFlipBonds = "Molecule::flip_bonds";

// A quarter turn clockwise about the center.
Point turned(const Point& center, double x, double y) {
    return {center.x + (y - center.y), center.y - (x - center.x)};
}

void check_last_index(const char* operation, int last, std::size_t size) {
    if (last >= 0 && static_cast<std::size_t>(last) >= size) {
        throw std::out_of_range(operation + kRangeBeyondEnd + to_string(last) + ").");
    }
}

}  // namespace

// Applies the transform to atoms from..to, after checking the whole range: a bad
// range changes nothing. A range starting just past the last atom is empty.
template <class Transform>
void Molecule::transform_atoms(const char* operation, int from, int to, Transform transform) {
    throw_unless<MoleculeError>(from >= 0, [&] { return operation + kFromBelowZero; });
    throw_unless<MoleculeError>(to < 0 || to >= from, [&] { return operation + kFromAboveTo; });
    int last = to < 0 ? static_cast<int>(atoms.size()) - 1 : to;
    if (static_cast<std::size_t>(from) > atoms.size()) {
        throw std::out_of_range(operation + kRangeBeyondEnd + to_string(from) + ").");
    }
    check_last_index(operation, last, atoms.size());
    for (int i = from; i <= last; ++i) {
        transform(*atoms[static_cast<std::size_t>(i)]);
    }
}

void Molecule::rotate(const Point& center, Bounds& bounds, int from, int to) {
    transform_atoms("Molecule::rotate", from, to, [&center](Atom& atom) {
        Point p = turned(center, atom.x, atom.y);
        atom.x = p.x;
        atom.y = p.y;
    });
    // The turned box from its turned corners: the minimum x comes from the minimum
    // y and the minimum y from the maximum x. An empty box stays empty.
    Point low = turned(center, bounds.max_x, bounds.min_y);
    Point high = turned(center, bounds.min_x, bounds.max_y);
    bounds = {low.x, high.x, low.y, high.y};
}

void Molecule::flip_atoms_x(double x0, int from, int to) {
    transform_atoms("Molecule::flip_atoms_x", from, to,
                    [x0](Atom& atom) { atom.x = 2 * x0 - atom.x; });
}

void Molecule::flip_atoms_y(double y0, int from, int to) {
    transform_atoms("Molecule::flip_atoms_y", from, to,
                    [y0](Atom& atom) { atom.y = 2 * y0 - atom.y; });
}

// Unlike the atom ranges, `from` must name a bond even when the range runs to the end.
void Molecule::flip_bonds(int from, int to) {
    throw_unless<MoleculeError>(to < 0 || to >= from, [&] { return kFlipBonds + kFromAboveTo; });
    if (from < 0 || static_cast<std::size_t>(from) >= bonds.size()) {
        throw std::out_of_range(kFlipBonds + kRangeBeyondEnd + to_string(from) + ").");
    }
    int last = to < 0 ? static_cast<int>(bonds.size()) - 1 : to;
    check_last_index(kFlipBonds, last, bonds.size());
    for (int i = from; i <= last; ++i) {
        Bond* bond = bonds[static_cast<std::size_t>(i)];
        bond->stereo = -bond->stereo;
    }
}

}  // namespace quorvane
