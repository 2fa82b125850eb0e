// Formulas of molecules built in code: implicit hydrogens, charges, isotopes, attachment
// points and repeating groups.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/model/molecule.h"
#include "testlib/expect_error.h"

namespace quorvane {
namespace {

// A chain of heavy atoms joined by the given bond orders, laid out along x.
std::vector<Atom*> add_chain(Molecule& molecule, const std::vector<std::string>& symbols,
                             const std::vector<int>& orders) {
    // `orders` must hold one fewer entry than `symbols`. Order i joins atom i to atom i+1, so a
    // single atom takes an empty list.
    std::vector<Atom*> atoms;
    for (const std::string& symbol : symbols) {
        // Each atom's x is its index in the chain (0, 1, 2, ...) and y is 0.
        atoms.push_back(molecule.add_atom(symbol, static_cast<double>(atoms.size()), 0));
    }
    for (std::size_t i = 0; i < orders.size(); ++i) {
        molecule.add_bond(atoms[i], atoms[i + 1], orders[i]);
    }
    return atoms;
}

RepeatingGroup* add_group(Molecule& molecule, const std::vector<Atom*>& atoms, int repeat_count) {
    auto group = std::make_unique<RepeatingGroup>(molecule);
    group->atoms = atoms;
    // A count of 0 or less leaves the group's repeat count unset. The refused-molecules test
    // relies on this to reach the unset value, which the error reports as -1.
    if (repeat_count > 0) {
        group->set_repeat_count(repeat_count);
    }
    return molecule.add_repeating_group(std::move(group));
}

TEST(FormulaOfMolecule, ImplicitHydrogensChargesAndIsotopes) {
    struct Case {
        std::string name;
        // Captureless lambdas convert to this plain function pointer.
        void (*build)(Molecule&);
        std::string text;
    };
    const std::vector<Case> cases = {
        {"ethanol",
         [](Molecule& m) {
             add_chain(m, {"C", "C", "O"}, {1, 1});
         },
         "C2 H6 O"},
        {"acetate",
         [](Molecule& m) {
             const auto atoms = add_chain(m, {"C", "C", "O"}, {1, 2});
             // The returned bond's atom2 is the new oxygen, made -1. The methyl carbon keeps three
             // hydrogens and the carbonyl carbon none, giving C2 H3 O2 {-}.
             m.add_bond(atoms[1], m.add_atom("O", 1, 1), 1)->atom2->charge = -1;
         },
         "C2 H3 O2 {-}"},
        {"ammonium", [](Molecule& m) { m.add_atom("N", 0, 0)->charge = 1; }, "H4 N {+}"},
        {"13C-methanol",
         [](Molecule& m) {
             add_chain(m, {"C", "O"}, {1}).front()->isotope = 13;
         },
         "[13C] H4 O"},
        {"charged R atom",
         [](Molecule& m) {
             // The empty symbol makes the R atom. It adds only its +1 charge, while its bond still
             // uses one of the carbon's valences, leaving C H3.
             const auto atoms = add_chain(m, {"C", ""}, {1});
             atoms.back()->charge = 1;
         },
         "C H3 {+}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Molecule molecule;
        c.build(molecule);
        EXPECT_EQ(Formula(molecule).text(), c.text);
    }
}

// The glycine residue of a chain: its N and carbonyl C bond to the neighbouring
// residues, so each loses one hydrogen.
TEST(FormulaOfMolecule, AttachmentPointsTakeTheirHydrogens) {
    Molecule glycine;
    const auto atoms = add_chain(glycine, {"N", "C", "C", "O"}, {1, 1, 2});
    // N with one bond has 2 H, the middle C has 2, the carbonyl C (orders 1 + 2) has 1, and the
    // double-bonded O has 0, totalling H5.
    EXPECT_EQ(Formula(glycine).text(), "C2 H5 N O");
    // Slots 1 and 2 each take one hydrogen, from N and from the carbonyl C, so H5 becomes H3.
    glycine.set_attachment_point(1, atoms[0]);
    glycine.set_attachment_point(2, atoms[2]);
    EXPECT_EQ(Formula(glycine).text(), "C2 H3 N O");

    // One atom that fills two slots, and an empty slot before them.
    Molecule methylene;
    Atom* carbon = methylene.add_atom("C", 0, 0);
    // Slot 1 stays empty and is skipped. The carbon filling slots 2 and 3 loses two of its four
    // hydrogens.
    methylene.set_attachment_point(2, carbon);
    methylene.set_attachment_point(3, carbon);
    EXPECT_EQ(Formula(methylene).text(), "C H2");
}

// 2-(2-(2-methoxyethoxy)ethoxy)ethanol: CH3-[O-CH2-CH2]3-OH, C7H16O4.
TEST(FormulaOfMolecule, RepeatingGroupAddsItsOtherRepeats) {
    Molecule molecule;
    const auto atoms = add_chain(molecule, {"C", "O", "C", "C", "O"}, {1, 1, 1, 1});
    // CH3, O, CH2, CH2, OH give 3 + 2 + 2 + 1 = 8 hydrogens.
    EXPECT_EQ(Formula(molecule).text(), "C3 H8 O2");
    // The unit O-CH2-CH2 is already in the molecule once, so repeat count 3 adds two more C2H4O
    // units: C3H8O2 + C4H8O2 = C7H16O4.
    add_group(molecule, {atoms[1], atoms[2], atoms[3]}, 3);
    const Formula formula(molecule);
    EXPECT_EQ(formula.text(), "C7 H16 O4");
    EXPECT_EQ(formula.text(), Formula("C7H16O4").text());

    // Labelled and charged atoms repeat with the unit.
    atoms[2]->isotope = 13;
    // The tally becomes C4, because the end carbons stay single and the unit carbon is counted 1 +
    // 2. It also gives [13C]3 and N3. Hydrogens are 3 + 3·(2 + 2 + 2) + 1 = 22, and the charge is
    // 3·(+1).
    atoms[1]->charge = 1;
    atoms[1]->element = 7;  // N+ with two bonds carries two hydrogens
    EXPECT_EQ(Formula(molecule).text(), "C4 [13C]3 H22 N3 O {+3}");
}

TEST(FormulaOfMolecule, RefusedMoleculesLeaveTheFormulaUnchanged) {
    struct Case {
        std::string name;
        void (*build)(Molecule&);
        std::string message;
    };
    const std::vector<Case> cases = {
        {"unset repeat count",
         [](Molecule& m) { add_group(m, {add_chain(m, {"C"}, {}).front()}, 0); },
         "Repeat count of repeating group out of range (-1). Must be 1..10000."},
        {"absurd repeat count",
         [](Molecule& m) { add_group(m, {add_chain(m, {"C"}, {}).front()}, 10001); },
         "Repeat count of repeating group out of range (10001). Must be 1..10000."},
        {"counts beyond int",
         [](Molecule& m) {
             std::vector<Atom*> unit;
             // There are 250 carbons plus 9999 extra repeats each, 2,500,000 in total. Added to
             // the starting 2,147,000,000, this passes the int limit 2,147,483,647.
             for (int i = 0; i < 250; ++i) {
                 unit.push_back(m.add_atom("C", i, 0));
             }
             add_group(m, unit, 10000);
         },
         "Formula count of 'C' does not fit a 32-bit integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Molecule molecule;
        c.build(molecule);
        // The start sits near the int limit and carries a charge, so the check afterwards shows
        // that neither the counts nor the charge were touched by the refused add.
        Formula formula("C2147000000{+}");
        EXPECT_ERROR(formula.add_molecule(molecule), FormulaError, c.message);
        EXPECT_EQ(formula.text(), "C2147000000 {+}");
    }

    // A carbon with four bonds has no hydrogen left for an attachment point.
    Molecule full;
    const auto atoms = add_chain(full, {"C", "C"}, {1});
    for (int i = 0; i < 3; ++i) {
        // The first carbon ends with four bonds, one C and three Cl, so it has no hydrogen for the
        // attachment point to take.
        full.add_bond(atoms[0], full.add_atom("Cl", 0, i + 1), 1);
    }
    full.set_attachment_point(1, atoms[0]);
    Formula formula("O");
    EXPECT_THROW(formula.add_molecule(full), ValenceError);
    // The valence failure comes after atoms were already counted, so this check shows the counting
    // happened on a copy.
    EXPECT_EQ(formula.text(), "O");
}

TEST(FormulaOfMolecule, MoleculeOverAnotherTableIsRefused) {
    // A second table built by the same function is still refused, since the formula compares the
    // molecule's table with its own.
    const PeriodicTable other = build_periodic_table();
    Molecule molecule("", other);
    molecule.add_atom("C", 0, 0);
    Formula formula("O");
    EXPECT_ERROR(formula.add_molecule(molecule), FormulaError,
                 "Molecule ptable is different from Formula's ptable.");
    EXPECT_EQ(formula.text(), "O");
}

}  // namespace
}  // namespace quorvane
