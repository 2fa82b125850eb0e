#pragma once
// What a V2000 file can carry of a molecule's S-groups. The writer checks it before it
// writes an S-group and the reader after it has read all of them, with the same rules, so
// that whatever the reader accepts the writer writes back.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/errors.h"
#include "core/molecule/mdl/mdl_write_fields.h"
#include "core/molecule/model/abbreviation.h"
#include "core/molecule/model/atom.h"
#include "core/molecule/model/bond.h"

namespace quorvane::mdl {

// Longest data text of a data S-group line that the writer writes.
inline constexpr std::size_t kLongestSgroupData = 69;

// Each listed cross bond must have exactly one end among the group's atoms: the reader adds
// every listed bond as a cross bond, which requires it.
template <class Error>
void check_cross_bonds(const std::vector<Atom*>& atoms, const std::vector<Bond*>& cross_bonds,
                       int index) {
    auto inside = [&](const Atom* atom) {
        return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
    };
    for (const Bond* bond : cross_bonds) {
        throw_unless<Error>(inside(bond->atom1) != inside(bond->atom2), [&] {
            return "Bond " + std::to_string(bond->index + 1) + " is listed as a cross bond of " +
                   "S-group " + std::to_string(index) +
                   " but does not have exactly one atom in it.";
        });
    }
}

// The attachment list labels atoms: the reader gives its label to every cross bond that
// leaves the atom, so those bonds must agree.
template <class Error>
void check_attachment_labels(const Abbreviation& abbreviation, int index) {
    const auto& vectors = abbreviation.cross_bond_vectors;
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        for (std::size_t j = i + 1; j < vectors.size(); ++j) {
            throw_unless<Error>(
                vectors[i].atom != vectors[j].atom || vectors[i].label == vectors[j].label, [&] {
                    return "Cross bonds leaving atom " +
                           std::to_string(vectors[i].atom->index + 1) + " of S-group " +
                           std::to_string(index) + " carry different attachment labels ('" +
                           vectors[i].label + "' and '" + vectors[j].label +
                           "'); a molfile holds one label per atom.";
                });
        }
    }
}

// A value for a 10-column field, with the writer's message.
template <class Error>
void check_field_width(double value, const char* subject) {
    throw_unless<Error>(fits_coordinate_field(value), [&] {
        return std::string(subject) + " " + fixed4(value) +
               " does not fit the 10 columns of a V2000 molfile field.";
    });
}

// The vector of a cross bond as its "M  SBV" line holds it: rounded to hundredths, in a
// 10-column field.
template <class Error>
void check_cross_bond_vectors(const Abbreviation& abbreviation) {
    for (const CrossBondVector& vector : abbreviation.cross_bond_vectors) {
        check_field_width<Error>(round_hundredths(vector.dx), "Cross-bond vector x");
        check_field_width<Error>(round_hundredths(vector.dy), "Cross-bond vector y");
    }
}

// The two brackets of a repeating group across its two cross bonds, each as the x and y
// of its two ends; a third of the distance between the bonds' midpoints long.
inline std::array<double, 8> repeating_group_brackets(const Bond* first, const Bond* second) {
    const double x0 = (first->atom1->x + first->atom2->x) / 2;
    const double y0 = (first->atom1->y + first->atom2->y) / 2;
    const double x1 = (second->atom1->x + second->atom2->x) / 2;
    const double y1 = (second->atom1->y + second->atom2->y) / 2;
    const double n = std::hypot(x1 - x0, y1 - y0) / 3;
    return {x1, y0 - n, x1, y1 + n, x0, y0 + n, x0, y1 - n};
}

template <class Error>
void check_repeating_group_brackets(const Bond* first, const Bond* second) {
    for (double value : repeating_group_brackets(first, second)) {
        check_field_width<Error>(value, "Repeating group bracket coordinate");
    }
}

}  // namespace quorvane::mdl
