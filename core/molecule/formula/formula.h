#pragma once
// Sum formulas: element and isotope counts with a charge, parsed from text, computed
// from molecules, combined, written in the plain and GPMAW conventions and weighed.

#include <map>
#include <string>
#include <vector>

namespace quorvane {

class Molecule;
class PeriodicTable;

// Element number -> (mass number -> count).
using IsotopeCounts = std::map<int, std::map<int, int>>;

class Formula {
  public:
    // One count per element of the table, element number n at n - 1; may be negative.
    std::vector<int> counts;
    // Set when an element first receives an isotope count; cleared only by clear().
    std::vector<bool> isotope_seen;
    // Entries may hold 0 after subtraction; they stay.
    IsotopeCounts isotope_counts;
    int charge = 0;
    // The table the element numbers refer to; not owned.
    const PeriodicTable* periodic_table;

    // Empty formula over the default periodic table.
    Formula();
    // Empty, then parse(text).
    explicit Formula(const std::string& text);
    // Empty, then add_molecule(molecule).
    explicit Formula(const Molecule& molecule);

    void clear();

    // Adds the element and isotope counts of a formula text; a charge in the text replaces
    // the charge. On failure the formula is left as it was.
    void parse(const std::string& text);

    // Adds the atoms of a molecule with their implicit hydrogens, less one hydrogen per
    // attachment point, with every repeating group repeated. On failure the formula is left
    // as it was.
    void add_molecule(const Molecule& molecule);

    // Counts and charge change by +1, +n or -1 times the other's. A result that does not
    // fit an int is refused and the formula is left as it was.
    void add(const Formula& other);
    void add_times(const Formula& other, int n);
    void subtract(const Formula& other);

    // Hill order when carbon is present, else by symbol; blank-separated tokens with the
    // count omitted when 1, then the charge in braces.
    std::string text(bool collapse_isotopes = false) const;
    // Negative tokens after a leading '-', positive ones after '+', every count written.
    std::string gpmaw_text(bool collapse_isotopes = false) const;

    double average_mass() const;
    double monoisotopic_mass() const;

    // "+" for the charge, a symbol for all atoms of the element, or a mass number and a
    // symbol ("13C") for one isotope.
    int element_count(const std::string& element) const;
    // Element 0 is the charge.
    int count_of_element(int element, bool include_isotopes) const;
    // Mass number 0 is the plain count.
    int isotope_count(int element, int mass_number) const;

    // Replaces every residue pseudo-element count by that many in-chain residue formulas.
    // Lives with the residue table in the protein library (core/protein/residue_formulas.cpp).
    void expand_residue_atoms();

  private:
    // Whether any residue pseudo-element has a count or has had an isotope count.
    bool holds_residue_atoms() const;
    void add_scaled(const Formula& other, int factor);
};

// Adds factor times every source count to `counts`, creating missing entries and setting
// their elements' flags. The source may be `counts` itself. All or nothing: an overflowing
// count throws FormulaError and changes nothing.
void add_isotope_counts(std::vector<bool>& isotope_seen, IsotopeCounts& counts,
                        const IsotopeCounts& source, int factor);

// FormulaError unless the condition holds.
void check_same_ptable(bool condition);

// The element numbers of the default table, stably sorted by symbol (byte-wise), empty
// slots first: the order formula texts write elements in.
const std::vector<int>& element_order_list();

}  // namespace quorvane
