// Average and monoisotopic masses of formulas.

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"

namespace quorvane {
namespace {

// The message is built as prefix, element symbol, suffix, so an R atom yields "Monoisotopic mass
// of atom 'R' is not defined."
const std::string kUndefinedMonoisotopicPrefix = "Monoisotopic mass of atom '";
const std::string kUndefinedMonoisotopicSuffix = "' is not defined.";

// Labelled atoms weigh their exact isotope mass whichever mass is asked for.
double isotope_sum(const Formula& formula) {
    double sum = 0;
    // Zero entries can remain after a subtraction. Skipping them means an isotope the table does
    // not know, once brought back to zero, is never looked up.
    for (const auto& [element, by_mass] : formula.isotope_counts) {
        const ElementRecord& record = formula.periodic_table->element(element);
        for (const auto& [mass_number, count] : by_mass) {
            if (count != 0) {
                sum += count * record.isotope_mass(mass_number);
            }
        }
    }
    return sum;
}

// A lost electron makes an ion lighter; a gained one heavier.
double with_charge(const Formula& formula, double neutral_mass) {
    // A charge of +1 subtracts one electron mass; a charge of -2 adds two.
    return neutral_mass - formula.charge * kElectronMass;
}

}  // namespace

double Formula::average_mass() const {
    double mass = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Zero counts are skipped here too. An element with no defined monoisotopic mass still
        // gets an average mass, and only the monoisotopic path refuses it.
        if (counts[i] != 0) {
            mass += counts[i] * periodic_table->elements[i].average_mass;
        }
    }
    return with_charge(*this, mass + isotope_sum(*this));
}

double Formula::monoisotopic_mass() const {
    double mass = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0) {
            continue;
        }
        const ElementRecord& record = periodic_table->elements[i];
        // A negative table value marks an undefined monoisotopic mass. It is reached only for
        // elements actually present, because zero counts were skipped just above.
        if (record.monoisotopic_mass < 0) {
            throw FormulaError(kUndefinedMonoisotopicPrefix + record.symbol +
                               kUndefinedMonoisotopicSuffix);
        }
        mass += counts[i] * record.monoisotopic_mass;
    }
    return with_charge(*this, mass + isotope_sum(*this));
}

}  // namespace quorvane
