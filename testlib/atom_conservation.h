#pragma once
// Atom conservation of the fragment finder: a mapped protein, built with every atom drawn, has
// the formula of the source's atoms that the finder keeps. The finder leaves out whole
// connected components only, by design: those without a residue chain (salts, water, counter
// ions, a lone amino acid). Every atom of a component that holds a chain must land in the
// protein; a protein that lacks one weighs wrong.
//
// Formulas count implicit hydrogens as Formula computes them, so a hydrogen drawn explicitly in
// the source and one left implicit in the built molecule count alike; charges and isotopes
// count too. Needs no GoogleTest, so that the fuzz targets use it as an oracle.

#include <cstddef>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/model/bounds.h"
#include "core/molecule/model/molecule.h"
#include "core/structure/fragments/fragment_finder.h"

namespace quorvane::test {

// Per source atom, the index of its connected component's representative atom.
inline std::vector<std::size_t> connected_components(const Molecule& molecule) {
    std::vector<std::size_t> parent(molecule.atoms.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    auto root = [&](std::size_t a) {
        while (parent[a] != a) {
            parent[a] = parent[parent[a]];
            a = parent[a];
        }
        return a;
    };
    for (const Bond* bond : molecule.bonds) {
        parent[root(static_cast<std::size_t>(bond->atom1->index))] =
            root(static_cast<std::size_t>(bond->atom2->index));
    }
    for (std::size_t a = 0; a < parent.size(); ++a) {
        parent[a] = root(a);
    }
    return parent;
}

// The source's atoms in the components that hold an atom of a residue chain, as the finder's
// first two steps (motifs, chains) find them: a copy of the source less the other
// components. The steps throw as the finder does; call it for a source that mapped.
inline std::unique_ptr<Molecule> kept_source_atoms(const Molecule& source) {
    MappingState state(source);
    find_backbone_motifs(state, source);
    assemble_chains(state);
    const std::vector<std::size_t> component = connected_components(source);
    std::vector<bool> kept_component(source.atoms.size(), false);
    for (const auto& chain : state.chains) {
        for (const BackboneMotif* motif : chain->motifs) {
            kept_component[component[static_cast<std::size_t>(motif->n->index)]] = true;
        }
    }
    // A copy keeps repeating groups and attachment points, which count in a formula; whole
    // components leave it, so no kept atom loses a bond (and its hydrogen count stays).
    auto kept = std::make_unique<Molecule>();
    Bounds bounds;
    kept->append_molecule(source, 0, 0, bounds);
    for (std::size_t a = source.atoms.size(); a-- > 0;) {
        if (!kept_component[component[a]]) {
            kept->remove_atom(kept->atoms[a]);
        }
    }
    return kept;
}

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

// Empty when `built` (the mapped protein built with every atom drawn) has the formula of the
// atoms the finder keeps of `source`; else what differs.
inline std::string atom_conservation_failure(const Molecule& source, const Molecule& built) {
    const std::unique_ptr<Molecule> kept = kept_source_atoms(source);
    try {
        const Formula expected(*kept);
        const Formula got(built);
        if (expected.text() == got.text()) {
            return "";
        }
        Formula lost = expected;
        lost.subtract(got);
        return "source keeps " + expected.text() + ", the protein builds " + got.text() +
               " (kept less built: " + lost.gpmaw_text() + ")";
    } catch (const ValenceError&) {
        // An atom beyond its valence (in the source, and then in the modification that holds
        // it) has no defined hydrogen count, so formulas are undefined. What compares: every
        // atom drawn but unlabelled hydrogens, and the total charge. Unlabelled hydrogens
        // cannot: an invented modification drops its plain ones, and a fragment named by its
        // structure key is built from the named structure, whose key ignores how charges and
        // hydrogens are spread over its atoms (an explicit hydride beside a carbocation).
    }
    const std::string expected = heavy_atom_text(*kept);
    const std::string got = heavy_atom_text(built);
    return expected == got ? ""
                           : "source keeps heavy atoms " + expected + ", the protein builds " + got;
}

}  // namespace quorvane::test
