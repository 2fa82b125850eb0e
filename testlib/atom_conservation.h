#pragma once
// Atom conservation of the fragment finder: a mapped protein, built with every atom drawn, has
// the formula of the source. The finder refuses a structure with a component that holds no
// residue chain (a salt, water, a lone amino acid), so every atom of a source that mapped must
// land in the protein; a protein that lacks one weighs wrong.
//
// Formulas count implicit hydrogens as Formula computes them, so a hydrogen drawn explicitly in
// the source and one left implicit in the built molecule count alike; charges and isotopes
// count too. Needs no GoogleTest, so that the fuzz targets use it as an oracle.

#include <map>
#include <string>
#include <utility>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/model/molecule.h"

namespace quorvane::test {

// The atoms other than unlabelled hydrogens by element and mass number, and the total
// charge, as text.
inline std::string heavy_atom_text(const Molecule& molecule) {
    std::map<std::pair<int, int>, int> counts;
    int charge = 0;
    for (const Atom* atom : molecule.atoms) {
        charge += atom->charge;
        if (atom->element != kHydrogen || atom->isotope != 0) {
            ++counts[{atom->element, atom->isotope}];
        }
    }
    std::string text;
    for (const auto& [element, count] : counts) {
        text += std::to_string(element.first) +
                (element.second != 0 ? "[" + std::to_string(element.second) + "]" : "") + "x" +
                std::to_string(count) + " ";
    }
    return text + "charge " + std::to_string(charge);
}

// Empty when `built` (the mapped protein built with every atom drawn) has the formula of
// `source`; else what differs.
inline std::string atom_conservation_failure(const Molecule& source, const Molecule& built) {
    try {
        const Formula expected(source);
        const Formula got(built);
        if (expected.text() == got.text()) {
            return "";
        }
        Formula lost = expected;
        lost.subtract(got);
        return "source has " + expected.text() + ", the protein builds " + got.text() +
               " (source less built: " + lost.gpmaw_text() + ")";
    } catch (const ValenceError&) {
        // An atom beyond its valence (in the source, and then in the modification that holds
        // it) has no defined hydrogen count, so formulas are undefined. What compares: every
        // atom drawn but unlabelled hydrogens, and the total charge. Unlabelled hydrogens
        // cannot: an invented modification drops its plain ones, and a fragment named by its
        // structure key is built from the named structure, whose key ignores how charges and
        // hydrogens are spread over its atoms (an explicit hydride beside a carbocation).
    }
    const std::string expected = heavy_atom_text(source);
    const std::string got = heavy_atom_text(built);
    return expected == got ? ""
                           : "source has heavy atoms " + expected + ", the protein builds " + got;
}

}  // namespace quorvane::test
