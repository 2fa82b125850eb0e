// Formulas of molecules: atoms with their implicit hydrogens, attachment points and
// repeating groups.

#include <map>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/formula/formula_count_checks.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

const std::string kDifferentTable = "Molecule ptable is different from Formula's ptable.";
const std::string kRepeatCountSubject = "Repeat count of repeating group";

// Repeat counts beyond this come from damaged or hostile input, not from chemistry.
constexpr int kMaxRepeatCount = 10000;

void add_to_count(Formula& formula, int element, int mass_number, long long amount) {
    if (mass_number == 0) {
        int& count = formula.counts.at(element - 1);
        count = fit_count(count + amount, *formula.periodic_table, element);
        return;
    }
    formula.isotope_seen.at(element - 1) = true;
    int& count = formula.isotope_counts[element][mass_number];
    count = fit_count(count + amount, *formula.periodic_table, element, mass_number);
}

// `times` copies of the atom: its element or isotope, its implicit hydrogens and its
// charge. R atoms bring only their charge.
void add_atom(Formula& formula, const Atom& atom, long long times) {
    if (!atom.is_r_atom()) {
        add_to_count(formula, atom.element, atom.isotope, times);
        add_to_count(formula, kHydrogen, 0, times * atom.free_valences(0));
    }
    formula.charge = fit_charge(formula.charge + times * atom.charge);
}

// Each attachment point stands where a hydrogen would be.
void remove_attachment_hydrogens(Formula& formula, const Molecule& molecule) {
    std::map<const Atom*, int> slots_per_atom;
    for (const Atom* atom : molecule.attachment_points) {
        if (atom != nullptr) {
            ++slots_per_atom[atom];
        }
    }
    for (const auto& [atom, slots] : slots_per_atom) {
        add_to_count(formula, kHydrogen, 0, atom->free_valences(slots) - atom->free_valences(0));
    }
}

// The atoms of a group are in the molecule once; the group adds the other repeats.
void add_repeats(Formula& formula, const RepeatingGroup& group) {
    check_range<FormulaError>(group.repeat_count(), 1, kMaxRepeatCount, kRepeatCountSubject);
    for (const Atom* atom : group.atoms) {
        add_atom(formula, *atom, group.repeat_count() - 1);
    }
}

}  // namespace

Formula::Formula(const Molecule& molecule) : Formula() {
    add_molecule(molecule);
}

void Formula::add_molecule(const Molecule& molecule) {
    throw_unless<FormulaError>(molecule.periodic_table == periodic_table, kDifferentTable);
    // Counted aside so that a valence or range failure leaves this formula as it was.
    Formula result = *this;
    for (const Atom* atom : molecule.atoms) {
        add_atom(result, *atom, 1);
    }
    remove_attachment_hydrogens(result, molecule);
    for (const RepeatingGroup* group : molecule.repeating_groups) {
        add_repeats(result, *group);
    }
    *this = std::move(result);
}

}  // namespace quorvane
