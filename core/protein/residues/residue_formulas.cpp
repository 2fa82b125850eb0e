/*
 * Builds, once, the in-chain formula of each residue and the periodic-table element that stands
 * for each residue. It then uses them to replace residue pseudo-atoms in a Formula by their real
 * atoms. Both tables live in one lazily built static that the public getters and both Formula
 * methods share. Expansion first asks holds_residue_atoms, then works on a copy that replaces the
 * formula only after every residue has been added.
 */
#include "core/protein/residues/residue_formulas.h"

#include <cstddef>
#include <string>
#include <utility>

#include "core/molecule/elements/periodic_table.h"
#include "core/protein/residues/residue_structures.h"
#include "core/protein/residues/residue_table.h"

namespace quorvane {
namespace {

struct ResidueFormulaTables {
    std::vector<Formula> formulas;
    std::array<int, kResidueCount> pseudo_elements{};
};

// Cysteine and selenocysteine drop one chalcogen and one hydrogen: Cys goes from C3 H5 N O S to C3
// H4 N O, because the drawing carries that chalcogen as a separate real atom.
Formula in_chain_formula(int n) {
    check_residue_number(n);
    Formula formula(residue_structure(n, false));
    if (n == kCysteine) {
        formula.subtract(Formula("S H"));
    } else if (n == kSelenocysteine) {
        formula.subtract(Formula("Se H"));
    }
    return formula;
}

ResidueFormulaTables build_residue_formula_tables() {
    residue_table();
    const PeriodicTable& table = default_periodic_table();
    ResidueFormulaTables tables;
    tables.formulas.reserve(kResidueCount);
    for (int n = 1; n <= kResidueCount; ++n) {
        tables.formulas.push_back(in_chain_formula(n));
    }
    // Looked up by symbol, so the atomic numbers need not follow residue order; the users below
    // treat 0 as no element.
    for (std::size_t i = 0; i < tables.pseudo_elements.size(); ++i) {
        tables.pseudo_elements[i] = table.atomic_number(residue_definitions[i].three_letter_code);
    }
    return tables;
}

const ResidueFormulaTables& residue_formula_tables() {
    // A throwing initialiser leaves the static unset, so the next call builds again.
    static const ResidueFormulaTables tables = build_residue_formula_tables();
    return tables;
}

}  // namespace

const std::vector<Formula>& residue_formulas() {
    return residue_formula_tables().formulas;
}

const std::array<int, kResidueCount>& residue_pseudo_elements() {
    return residue_formula_tables().pseudo_elements;
}

bool Formula::holds_residue_atoms() const {
    for (const int element : residue_formula_tables().pseudo_elements) {
        const auto slot = static_cast<std::size_t>(element - 1);
        // A slot counts as holding residue atoms when its plain count is nonzero or any isotope of
        // it was seen, so a formula made only of labelled pseudo-atoms still expands.
        if (element != 0 && (counts.at(slot) != 0 || isotope_seen.at(slot))) {
            return true;
        }
    }
    return false;
}

void Formula::expand_residue_atoms() {
    if (!holds_residue_atoms()) {
        return;
    }
    const ResidueFormulaTables& tables = residue_formula_tables();
    // Expanded into a copy so that a count that overflows leaves this formula as it was.
    Formula expanded = *this;
    for (std::size_t i = 0; i < tables.formulas.size(); ++i) {
        const int element = tables.pseudo_elements[i];
        // Passing true includes isotope-labelled atoms, so [13Ala] expands like Ala.
        const int count = element == 0 ? 0 : expanded.count_of_element(element, true);
        if (count == 0) {
            continue;
        }
        // A negative count subtracts the residue formula: -Ala plus C3H7NO2 leaves H2 O.
        expanded.add_times(tables.formulas[i], count);
        // The plain count goes to zero so the pseudo-atom does not remain beside its expansion.
        expanded.counts[static_cast<std::size_t>(element - 1)] = 0;
        // Isotope-labelled pseudo-atoms were expanded with the rest; leaving their entries
        // would count them twice.
        expanded.isotope_counts.erase(element);
    }
    *this = std::move(expanded);
}

}  // namespace quorvane
