/*
 * Finds the first field in which two molecules differ and reports it as one line, or an empty
 * string when they match. Differences keeps only the first mismatch, so every later check does
 * nothing, and the loops also stop once one is found. molecule_difference compares names, chiral
 * flag and counts first and returns early on a count mismatch. It then compares atoms, bonds and
 * reference lists, and finally the groups, skipping the optional parts that MoleculeComparison
 * switches off.
 */
#pragma once
// Test helper: the first difference between two molecules, for round trips through the molecule
// formats. Atoms and bonds compare by position in their lists, references to them by index.
// Needs no GoogleTest, so that the fuzz targets use it as an oracle.

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/base/text_utils.h"
#include "core/molecule/model/molecule.h"

namespace quorvane::test {

// What the comparison looks at besides atoms (element, charge, isotope, R-group number,
// coordinates), bonds (ends, order, stereo), attachment points, R-group atoms and repeating
// groups, which it always compares.
struct MoleculeComparison {
    // Setting a flag to false skips that part for both molecules.
    bool name_and_comment = true;
    bool chiral_flag = true;
    bool abbreviations = true;
    bool annotations = true;
    bool highlights = true;
    // Coordinates are written with four decimals.
    double coordinate_tolerance = 0.5e-4 + 1e-9;
};

namespace molecule_difference_detail {

// A null entry becomes -1, so an empty slot never matches atom or bond 0.
template <class Item>
std::vector<int> indexes(const std::vector<Item*>& items) {
    std::vector<int> numbers;
    numbers.reserve(items.size());
    for (const Item* item : items) {
        numbers.push_back(item == nullptr ? -1 : item->index);
    }
    return numbers;
}

// For example, {2,-1,5} gives "[2,-1,5]" and an empty list gives "[]".
inline std::string listed(const std::vector<int>& numbers) {
    std::string text;
    for (const int number : numbers) {
        text += (text.empty() ? "" : ",") + to_string(number);
    }
    return "[" + text + "]";
}

// The first difference as "<what>: <one> differs from <two>", or empty.
class Differences {
  public:
    explicit Differences(double tolerance) : tolerance_(tolerance) {}

    // Records only the first mismatch, so the order of the calls decides which difference is
    // reported.
    void text(const std::string& what, const std::string& one, const std::string& two) {
        if (first_.empty() && one != two) {
            first_ = what + ": '" + one + "' differs from '" + two + "'";
        }
    }
    void number(const std::string& what, long long one, long long two) {
        text(what, to_string(one), to_string(two));
    }
    void coordinate(const std::string& what, double one, double two) {
        // Written as a negated comparison so that a NaN on either side counts as a difference.
        if (!(std::fabs(one - two) <= tolerance_)) {
            // std::to_string prints six decimals, so 1.5 appears as "1.500000".
            text(what, std::to_string(one), std::to_string(two));
        }
    }
    template <class Item>
    void references(const std::string& what, const std::vector<Item*>& one,
                    const std::vector<Item*>& two) {
        // Compares the index lists as text, so both their order and their length matter.
        text(what, listed(indexes(one)), listed(indexes(two)));
    }
    const std::string& first() const { return first_; }

  private:
    double tolerance_;
    std::string first_;
};

// Needs equal atom and bond counts, because b is read at a's positions; molecule_difference checks
// the counts before calling this.
inline void compare_atoms(const Molecule& a, const Molecule& b, Differences& d) {
    for (std::size_t i = 0; i < a.atoms.size() && d.first().empty(); ++i) {
        const Atom& one = *a.atoms[i];
        const Atom& two = *b.atoms[i];
        // Messages number atoms and bonds from 1.
        const std::string at = "atom " + to_string(i + 1);
        d.number(at + " element", one.element, two.element);
        d.number(at + " charge", one.charge, two.charge);
        d.number(at + " isotope", one.isotope, two.isotope);
        d.number(at + " R-group", one.rgroup, two.rgroup);
        d.coordinate(at + " x", one.x, two.x);
        d.coordinate(at + " y", one.y, two.y);
    }
    for (std::size_t i = 0; i < a.bonds.size() && d.first().empty(); ++i) {
        const Bond& one = *a.bonds[i];
        const Bond& two = *b.bonds[i];
        const std::string at = "bond " + to_string(i + 1);
        // Bond ends compare by atom index, never by pointer, because the two molecules own
        // different atoms.
        d.number(at + " first atom", one.atom1->index, two.atom1->index);
        d.number(at + " second atom", one.atom2->index, two.atom2->index);
        d.number(at + " order", one.order, two.order);
        d.number(at + " stereo", one.stereo, two.stereo);
    }
}

inline void compare_groups(const Molecule& a, const Molecule& b, const MoleculeComparison& what,
                           Differences& d) {
    // A count mismatch recorded here also ends the loop below through its condition, so a's extra
    // groups are never read from b.
    d.number("repeating groups", static_cast<long long>(a.repeating_groups.size()),
             static_cast<long long>(b.repeating_groups.size()));
    for (std::size_t i = 0; i < a.repeating_groups.size() && d.first().empty(); ++i) {
        const RepeatingGroup& one = *a.repeating_groups[i];
        const RepeatingGroup& two = *b.repeating_groups[i];
        const std::string at = "repeating group " + to_string(i + 1);
        d.references(at + " atoms", one.atoms, two.atoms);
        d.references(at + " cross bonds", one.cross_bonds, two.cross_bonds);
        d.number(at + " count", one.repeat_count(), two.repeat_count());
    }
    if (what.abbreviations) {
        d.number("abbreviations", static_cast<long long>(a.abbreviations.size()),
                 static_cast<long long>(b.abbreviations.size()));
        for (std::size_t i = 0; i < a.abbreviations.size() && d.first().empty(); ++i) {
            const Abbreviation& one = *a.abbreviations[i];
            const Abbreviation& two = *b.abbreviations[i];
            const std::string at = "abbreviation " + to_string(i + 1);
            d.text(at + " label", one.label, two.label);
            d.text(at + " class", one.group_class, two.group_class);
            d.references(at + " atoms", one.atoms, two.atoms);
            d.references(at + " cross bonds", one.cross_bonds, two.cross_bonds);
            // Bounded by both lists so that neither is read past its end; a length mismatch
            // already shows in the cross bonds compared above.
            for (std::size_t v = 0; v < one.cross_bond_vectors.size() &&
                                    v < two.cross_bond_vectors.size() && d.first().empty();
                 ++v) {
                const CrossBondVector& x = one.cross_bond_vectors[v];
                const CrossBondVector& y = two.cross_bond_vectors[v];
                // Compared by index for the same reason as bond ends.
                d.number(at + " vector atom", x.atom->index, y.atom->index);
                d.coordinate(at + " vector dx", x.dx, y.dx);
                d.coordinate(at + " vector dy", x.dy, y.dy);
                d.text(at + " vector label", x.label, y.label);
            }
        }
    }
    if (what.annotations) {
        d.number("annotations", static_cast<long long>(a.annotations.size()),
                 static_cast<long long>(b.annotations.size()));
        for (std::size_t i = 0; i < a.annotations.size() && d.first().empty(); ++i) {
            const Annotation& one = *a.annotations[i];
            const Annotation& two = *b.annotations[i];
            const std::string at = "annotation " + to_string(i + 1);
            d.text(at + " data", one.data, two.data);
            d.text(at + " field", one.field_name, two.field_name);
            d.references(at + " atoms", one.atoms, two.atoms);
            d.references(at + " bonds", one.bonds, two.bonds);
        }
    }
}

}  // namespace molecule_difference_detail

// Empty when the molecules are equal, else the first difference found, for example
// "atom 3 charge: '1' differs from '0'".
inline std::string molecule_difference(const Molecule& a, const Molecule& b,
                                       const MoleculeComparison& what = {}) {
    molecule_difference_detail::Differences d(what.coordinate_tolerance);
    if (what.name_and_comment) {
        d.text("name", a.name(), b.name());
        d.text("comment", a.comment(), b.comment());
    }
    if (what.chiral_flag) {
        d.number("chiral flag", a.chiral, b.chiral);
    }
    d.number("atoms", static_cast<long long>(a.atoms.size()),
             static_cast<long long>(b.atoms.size()));
    d.number("bonds", static_cast<long long>(a.bonds.size()),
             static_cast<long long>(b.bonds.size()));
    // Returning here matters because compare_atoms indexes b.atoms and b.bonds by a's positions.
    if (!d.first().empty()) {
        return d.first();
    }
    molecule_difference_detail::compare_atoms(a, b, d);
    // Attachment points may hold nulls, which are listed as -1.
    d.references("attachment points", a.attachment_points, b.attachment_points);
    d.references("R-group atoms", a.rgroup_atoms, b.rgroup_atoms);
    if (what.highlights) {
        d.references("highlighted atoms", a.highlighted_atoms, b.highlighted_atoms);
        d.references("highlighted bonds", a.highlighted_bonds, b.highlighted_bonds);
    }
    molecule_difference_detail::compare_groups(a, b, what, d);
    return d.first();
}

}  // namespace quorvane::test
