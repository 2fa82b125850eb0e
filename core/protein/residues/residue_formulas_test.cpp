#include "core/protein/residues/residue_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/protein/residues/residue_structures.h"

namespace quorvane {
namespace {

struct ResidueFormulaCase {
    std::string structure_formula;  // in chain: attachment points take a hydrogen's place
    double structure_mass;          // by hand: H 1.00794, C 12.0107, N 14.0067, O 15.9994,
                                    // S 32.065, Se 78.96, X 0
    std::string expansion_formula;  // what a residue pseudo-atom expands to
};

// Residue-number order.
const std::vector<ResidueFormulaCase> kFormulas = {
    {"C3 H5 N O", 71.07790, "C3 H5 N O"},      {"C6 H12 N4 O", 156.18568, "C6 H12 N4 O"},
    {"C4 H6 N2 O2", 114.10264, "C4 H6 N2 O2"}, {"C4 H5 N O3", 115.08740, "C4 H5 N O3"},
    {"C3 H5 N O S", 103.14290, "C3 H4 N O"},   {"C5 H7 N O3", 129.11398, "C5 H7 N O3"},
    {"C5 H8 N2 O2", 128.12922, "C5 H8 N2 O2"}, {"C2 H3 N O", 57.05132, "C2 H3 N O"},
    {"C6 H7 N3 O", 137.13928, "C6 H7 N3 O"},   {"C6 H11 N O", 113.15764, "C6 H11 N O"},
    {"C6 H11 N O", 113.15764, "C6 H11 N O"},   {"C6 H12 N2 O", 128.17228, "C6 H12 N2 O"},
    {"C5 H9 N O S", 131.19606, "C5 H9 N O S"}, {"C9 H9 N O", 147.17386, "C9 H9 N O"},
    {"C5 H7 N O", 97.11518, "C5 H7 N O"},      {"C3 H5 N O2", 87.07730, "C3 H5 N O2"},
    {"C4 H7 N O2", 101.10388, "C4 H7 N O2"},   {"C11 H10 N2 O", 186.20990, "C11 H10 N2 O"},
    {"C9 H9 N O2", 163.17326, "C9 H9 N O2"},   {"C5 H9 N O", 99.13106, "C5 H9 N O"},
    {"C3 H5 N O Se", 150.03790, "C3 H4 N O"},  {"C12 H19 N3 O2", 237.29816, "C12 H19 N3 O2"},
    {"C H N O X", 43.02474, "C H N O X"},
};

// The listed residue masses were made with older atomic weights; with them the structure
// formulas reproduce every listed mass to its four decimals.
double mass_with_listed_weights(const Formula& formula) {
    const std::map<std::string, double> weights = {{"H", 1.00794}, {"C", 12.011}, {"N", 14.0067},
                                                   {"O", 15.9994}, {"S", 32.06},  {"Se", 78.96}};
    double mass = 0;
    for (const auto& [symbol, weight] : weights) {
        mass += formula.element_count(symbol) * weight;
    }
    return std::round(mass * 1e4) / 1e4;
}

TEST(ResidueFormulasTest, StructuresHaveTheInChainFormulasAndMasses) {
    ASSERT_EQ(kFormulas.size(), static_cast<std::size_t>(kResidueCount));
    for (int n = 1; n <= kResidueCount; ++n) {
        const ResidueFormulaCase& expected = kFormulas[static_cast<std::size_t>(n - 1)];
        SCOPED_TRACE(residue_definition(n).three_letter_code);
        const Formula formula(residue_structure(n, false));
        EXPECT_EQ(formula.text(), expected.structure_formula);
        EXPECT_NEAR(formula.average_mass(), expected.structure_mass, 1e-5);
        EXPECT_DOUBLE_EQ(mass_with_listed_weights(formula), residue_definition(n).average_mass);
        EXPECT_EQ(residue_formulas()[static_cast<std::size_t>(n - 1)].text(),
                  expected.expansion_formula);
    }
}

TEST(ResidueFormulasTest, PseudoElementsAreFoundBySymbol) {
    const PeriodicTable& table = default_periodic_table();
    for (int n = 1; n <= kResidueCount; ++n) {
        const int element = residue_pseudo_elements()[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(table.element(element).symbol, residue_definition(n).three_letter_code);
    }
    // The periodic table orders Gln before Glu.
    EXPECT_EQ(residue_pseudo_elements()[5], 177);
    EXPECT_EQ(residue_pseudo_elements()[6], 176);
}

struct ExpansionCase {
    std::string formula;
    std::string expanded;
};

TEST(ResidueFormulasTest, ExpandingReplacesResiduePseudoAtomsByResidueFormulas) {
    const std::vector<ExpansionCase> cases = {
        {"Ala2 Cys", "C9 H14 N3 O3"},
        // The builder hangs the chalcogen of Cys and Sec on the pseudo-atom as a real atom.
        {"Cys S H", "C3 H5 N O S"},
        {"Sec Se H", "C3 H5 N O Se"},
        // Glycylglycine: H- (Gly)2 -OH.
        {"H2 O Gly2", "C4 H8 N2 O3"},
        {"Xaa", "C H N O X"},
        {"Ala Gln Glu Pyl {+}", "C25 H39 N7 O8 {+}"},
        {"C2 H6 O", "C2 H6 O"},
        {"", ""},
        // Labelled pseudo-atoms count like the others and leave nothing behind.
        {"[13Ala]", "C3 H5 N O"},
        // Negative counts take the residues away.
        {"-Ala1+C3H7NO2", "H2 O"},
    };
    for (const ExpansionCase& c : cases) {
        SCOPED_TRACE(c.formula);
        Formula formula(c.formula);
        formula.expand_residue_atoms();
        EXPECT_EQ(formula.text(), c.expanded);
        for (const int element : residue_pseudo_elements()) {
            EXPECT_EQ(formula.count_of_element(element, true), 0);
        }
    }
    Formula labelled("[13Ala] Gly");
    labelled.expand_residue_atoms();
    EXPECT_NEAR(labelled.average_mass(), 71.07790 + 57.05132, 1e-5);
}

TEST(ResidueFormulasTest, ExpansionThatOverflowsLeavesTheFormulaAsItWas) {
    // Alanine expands first; the hydrogens of a billion glycines do not fit an int.
    Formula formula("Ala Gly1000000000");
    const std::string before = formula.text();
    EXPECT_THROW(formula.expand_residue_atoms(), FormulaError);
    EXPECT_EQ(formula.text(), before);
}

}  // namespace
}  // namespace quorvane
