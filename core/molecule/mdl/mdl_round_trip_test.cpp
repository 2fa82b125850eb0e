// What the writer writes, the reader reads back to the same molecule.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "testlib/mdl_text.h"
#include "testlib/test_drawing.h"

namespace quorvane {
namespace {

using mdl_test::read_text;
using mdl_test::write_text;
using test::add_repeating_group;

template <class T>
std::vector<int> indexes(const std::vector<T*>& items) {
    std::vector<int> values;
    for (const T* item : items) {
        // A null entry becomes -1, so it equals another null but no real index.
        values.push_back(item == nullptr ? -1 : item->index);
    }
    return values;
}

// The sizes are asserted before the loops so that an extra or missing atom or bond stops the test
// instead of indexing past the shorter list; each trace names the item by its 1-based number.
void expect_same_atoms_and_bonds(const Molecule& read, const Molecule& written) {
    EXPECT_EQ(read.name(), written.name());
    EXPECT_EQ(read.comment(), written.comment());
    EXPECT_EQ(read.chiral, written.chiral);
    ASSERT_EQ(read.atoms.size(), written.atoms.size());
    for (std::size_t i = 0; i < read.atoms.size(); ++i) {
        SCOPED_TRACE("atom " + std::to_string(i + 1));
        const Atom& a = *read.atoms[i];
        const Atom& b = *written.atoms[i];
        EXPECT_EQ(a.element, b.element);
        EXPECT_EQ(a.rgroup, b.rgroup);
        EXPECT_EQ(a.charge, b.charge);
        EXPECT_EQ(a.isotope, b.isotope);
        // The example molecules use at most four decimals, so the 1e-9 tolerance holds only if the
        // text keeps all four.
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
    }
    ASSERT_EQ(read.bonds.size(), written.bonds.size());
    for (std::size_t i = 0; i < read.bonds.size(); ++i) {
        SCOPED_TRACE("bond " + std::to_string(i + 1));
        const Bond& a = *read.bonds[i];
        const Bond& b = *written.bonds[i];
        // The two molecules own different atoms, so bond ends are compared by their indexes rather
        // than by pointer.
        EXPECT_EQ(a.atom1->index, b.atom1->index);
        EXPECT_EQ(a.atom2->index, b.atom2->index);
        EXPECT_EQ(a.order, b.order);
        EXPECT_EQ(a.stereo, b.stereo);
    }
}

void expect_same_groups(const Molecule& read, const Molecule& written) {
    // Both lists pass through indexes, so a null entry on either side compares as -1.
    EXPECT_EQ(indexes(read.attachment_points), indexes(written.attachment_points));
    EXPECT_EQ(indexes(read.rgroup_atoms), indexes(written.rgroup_atoms));
    ASSERT_EQ(read.abbreviations.size(), written.abbreviations.size());
    for (std::size_t i = 0; i < read.abbreviations.size(); ++i) {
        const Abbreviation& a = *read.abbreviations[i];
        const Abbreviation& b = *written.abbreviations[i];
        EXPECT_EQ(a.number, b.number);
        EXPECT_EQ(a.label, b.label);
        EXPECT_EQ(a.group_class, b.group_class);
        EXPECT_EQ(indexes(a.atoms), indexes(b.atoms));
        EXPECT_EQ(indexes(a.cross_bonds), indexes(b.cross_bonds));
        ASSERT_EQ(a.cross_bond_vectors.size(), b.cross_bond_vectors.size());
        for (std::size_t v = 0; v < a.cross_bond_vectors.size(); ++v) {
            EXPECT_EQ(a.cross_bond_vectors[v].atom->index, b.cross_bond_vectors[v].atom->index);
            EXPECT_EQ(a.cross_bond_vectors[v].label, b.cross_bond_vectors[v].label);
            EXPECT_NEAR(a.cross_bond_vectors[v].dx, b.cross_bond_vectors[v].dx, 1e-9);
            EXPECT_NEAR(a.cross_bond_vectors[v].dy, b.cross_bond_vectors[v].dy, 1e-9);
        }
    }
    ASSERT_EQ(read.annotations.size(), written.annotations.size());
    for (std::size_t i = 0; i < read.annotations.size(); ++i) {
        const Annotation& a = *read.annotations[i];
        const Annotation& b = *written.annotations[i];
        EXPECT_EQ(a.number, b.number);
        EXPECT_EQ(a.data, b.data);
        EXPECT_EQ(a.field_name, b.field_name);
        EXPECT_EQ(indexes(a.atoms), indexes(b.atoms));
        EXPECT_EQ(indexes(a.bonds), indexes(b.bonds));
    }
    ASSERT_EQ(read.repeating_groups.size(), written.repeating_groups.size());
    for (std::size_t i = 0; i < read.repeating_groups.size(); ++i) {
        const RepeatingGroup& a = *read.repeating_groups[i];
        const RepeatingGroup& b = *written.repeating_groups[i];
        EXPECT_EQ(a.repeat_count(), b.repeat_count());
        EXPECT_EQ(indexes(a.atoms), indexes(b.atoms));
        EXPECT_EQ(indexes(a.cross_bonds), indexes(b.cross_bonds));
    }
}

// Writes, reads back, compares, and checks that writing again changes nothing.
void expect_round_trip(const Molecule& molecule, const std::string& version) {
    const std::string text = write_text(molecule);
    // The whole text is streamed on failure so the chosen version can be seen.
    ASSERT_NE(text.find(version), std::string::npos) << text;
    const auto read = read_text(text);
    expect_same_atoms_and_bonds(*read, molecule);
    expect_same_groups(*read, molecule);
    // The second write is compared only for V2000 texts; V3000 round trips are checked only
    // through the read molecule.
    if (version == "V2000") {
        EXPECT_EQ(write_text(*read), text);
    }
}

// Atoms are added in list order, so an atom's position in this list is the index that add_bonds
// uses for it.
void add_atoms(Molecule& molecule,
               const std::vector<std::tuple<std::string, double, double>>& atoms) {
    for (const auto& [symbol, x, y] : atoms) {
        molecule.add_atom(symbol, x, y);
    }
}

// Each tuple holds the 0-based positions of the two atoms in molecule.atoms, then the bond order
// and the stereo value.
void add_bonds(Molecule& molecule, const std::vector<std::tuple<int, int, int, int>>& bonds) {
    for (const auto& [atom1, atom2, order, stereo] : bonds) {
        molecule.add_bond(molecule.atoms[atom1], molecule.atoms[atom2], order, stereo);
    }
}

// Charges inside and beyond the atom-block codes, isotopes, wedges and hashes, a
// triple bond, R-groups 2 and 16, both attachment points on one atom, a labelled
// abbreviation, an annotation and two repeating groups.
std::unique_ptr<Molecule> every_v2000_feature() {
    auto molecule = std::make_unique<Molecule>("every feature");
    molecule->set_comment("round trip of a hand-made molecule");
    add_atoms(*molecule, {{"N", 0, 0},
                          {"C", 1.2990, 0.75},
                          {"C", 2.5981, 0},
                          {"C", 3.8971, 0.75},
                          {"O", 5.1962, 0},
                          {"R#", -1.2990, 0.75},
                          {"Fe", 6.4952, 0.75},
                          {"C", 2.5981, -1.5},
                          {"S", 7.7942, 0},
                          {"R#", 9.0933, 0.75},
                          {"C", 2.5981, -3}});
    Molecule& m = *molecule;
    m.atoms[0]->charge = 1;
    m.atoms[0]->isotope = 15;
    m.atoms[4]->charge = -1;
    m.atoms[6]->charge = 4;
    m.atoms[7]->isotope = 13;
    m.atoms[8]->charge = -15;
    m.atoms[10]->isotope = 999;
    // Bonds take indexes in list order, so bond 6 joins O to Fe, bond 7 joins Fe to S and bond 8
    // joins S to the second R# atom.
    add_bonds(m, {{0, 1, 1, kStereoUp},
                  {1, 2, 1, 0},
                  {2, 3, 2, 0},
                  {3, 4, 1, kStereoDown},
                  {5, 0, 1, 0},
                  {2, 7, 1, kStereoUp},
                  {4, 6, 1, 0},
                  {6, 8, 1, 0},
                  {8, 9, 1, 0},
                  {7, 10, 3, 0}});
    m.add_rgroup_atom(2, m.atoms[5], false);
    m.add_rgroup_atom(16, m.atoms[9], false);
    m.set_attachment_point(1, m.atoms[9]);
    m.set_attachment_point(2, m.atoms[9]);

    // With Fe and S as the group's atoms, bond 6 (O to Fe) and bond 8 (S to R#) each have exactly
    // one end inside, as check_cross_bonds requires, while the inner bond 7 is not listed; their
    // labels sit on different atoms, so check_attachment_labels is satisfied too.
    Abbreviation* iron = m.add_abbreviation("FeS", "LGRP");
    iron->atoms = {m.atoms[6], m.atoms[8]};
    iron->add_cross_bond(m.bonds[6], "Al");
    iron->add_cross_bond(m.bonds[8], "");
    Annotation* acidity = m.add_annotation("4.5", "pKa");
    acidity->atoms = {m.atoms[0]};
    acidity->bonds = {m.bonds[0]};
    // A second abbreviation with neither label nor class and no cross bonds, on the end carbon.
    Abbreviation* plain = m.add_abbreviation("", "");
    plain->atoms = {m.atoms[10]};
    // Bonds 0 and 2 each join one of atoms 1, 2, 7 and 10 to an atom outside them, while bonds 1,
    // 5 and 9 lie inside; in the next group, bonds 2 and 3 both end at atom 3.
    add_repeating_group(m, {1, 2, 7, 10}, {0, 2}, 7);
    add_repeating_group(m, {3}, {2, 3}, 2);
    return molecule;
}

TEST(MdlRoundTrip, V2000WithEveryFeature) {
    expect_round_trip(*every_v2000_feature(), "V2000");
}

// Point 2 is first set alone, with point 1 left unset; the second round trip adds point 1 on a
// different atom, and the chiral flag is off for both.
TEST(MdlRoundTrip, V2000AttachmentPointTwoAloneAndNoChiralFlag) {
    Molecule molecule("second point");
    molecule.chiral = false;
    add_atoms(molecule, {{"C", 0, 0}, {"Cl", 1.5, 0}, {"Br", 3, 0}});
    add_bonds(molecule, {{0, 1, 1, 0}, {1, 2, 1, 0}});
    molecule.set_attachment_point(2, molecule.atoms[2]);
    expect_round_trip(molecule, "V2000");
    molecule.set_attachment_point(1, molecule.atoms[0]);
    expect_round_trip(molecule, "V2000");
}

// The highlighted atom, coordinates such as 100.5 and -0.0001 and a charge of -15 all go through a
// text that the test expects to be V3000; the parameter lets one molecule be checked with the
// chiral flag both on and off.
std::unique_ptr<Molecule> charged_v3000(bool chiral) {
    auto molecule = std::make_unique<Molecule>("v3000");
    molecule->set_comment("highlighted");
    molecule->chiral = chiral;
    add_atoms(*molecule, {{"N", -0.1234, 0.5},
                          {"C", 1.2990, 0.75},
                          {"O", 2.5981, -12.25},
                          {"O", 3.5, 100.5},
                          {"H", 0.0001, -0.0001}});
    Molecule& m = *molecule;
    m.atoms[0]->charge = 1;
    m.atoms[2]->charge = -15;
    m.atoms[3]->isotope = 18;
    m.atoms[4]->isotope = 2;
    add_bonds(m, {{0, 1, 1, kStereoUp}, {1, 2, 2, 0}, {1, 3, 1, kStereoDown}, {0, 4, 3, 0}});
    m.highlighted_atoms = {m.atoms[1]};
    return molecule;
}

TEST(MdlRoundTrip, V3000AtomsBondsChargesIsotopesAndChiralFlag) {
    expect_round_trip(*charged_v3000(true), "V3000");
    expect_round_trip(*charged_v3000(false), "V3000");
}

// A single highlighted, charged atom and an empty bond list, expected to be written as V3000.
TEST(MdlRoundTrip, V3000WithoutBonds) {
    Molecule molecule("xenon");
    molecule.chiral = false;
    molecule.highlighted_atoms = {molecule.add_atom("Xe", 0.5, -0.5)};
    molecule.atoms[0]->charge = 2;
    expect_round_trip(molecule, "V3000");
}

// 1000 atoms laid out in rows of 40, every seventh one N; bond i is double for odd i and single
// for even i, and every fifth bond, such as bond 5, which is double, has the down stereo value.
TEST(MdlRoundTrip, V3000ForAThousandAtoms) {
    Molecule molecule("large");
    for (int i = 0; i < 1000; ++i) {
        molecule.add_atom(i % 7 == 0 ? "N" : "C", (i % 40) * 1.5, (i / 40) * 1.25);
    }
    for (int i = 1; i < 1000; ++i) {
        molecule.add_bond(molecule.atoms[i - 1], molecule.atoms[i], 1 + i % 2,
                          i % 5 == 0 ? kStereoDown : 0);
    }
    molecule.atoms[999]->charge = -1;
    expect_round_trip(molecule, "V3000");
}

// The last atom's x is 1235.5678 + 999 × 12.3456 = 13568.8222 and its y is -0.0999, so the 1e-9
// tolerance fails if the V3000 text drops any of the four decimals of a five-digit coordinate.
TEST(MdlRoundTrip, V3000KeepsTheFourDecimalsOfV2000) {
    Molecule molecule("long chain on one row");
    for (int i = 0; i < 1000; ++i) {
        molecule.add_atom("C", 1235.5678 + i * 12.3456, -0.0001 * i);
    }
    for (int i = 1; i < 1000; ++i) {
        molecule.add_bond(molecule.atoms[i - 1], molecule.atoms[i], 1, 0);
    }
    // Guards that the chain really reaches coordinates above 10000, the case this test is about.
    ASSERT_GT(molecule.atoms.back()->x, 10000);
    expect_round_trip(molecule, "V3000");
}

// A hand-written two-atom V3000 text with one R# atom; the test expects the read atom to get
// R-group 2, to be listed in rgroup_atoms and then to be written back as V2000.
TEST(MdlRoundTrip, V3000RGroupAtomIsWrittenBackAsV2000) {
    const auto read = read_text(mdl_test::kHeader + mdl_test::lines({
                                                        "  0  0  0     0  0            999 V3000",
                                                        "M  V30 BEGIN CTAB",
                                                        "M  V30 COUNTS 2 1 0 0 0",
                                                        "M  V30 BEGIN ATOM",
                                                        "M  V30 1 R# 0 0 0 0 RGROUPS=(1 2)",
                                                        "M  V30 2 C 1.5 0 0 0",
                                                        "M  V30 END ATOM",
                                                        "M  V30 BEGIN BOND",
                                                        "M  V30 1 1 1 2",
                                                        "M  V30 END BOND",
                                                        "M  V30 END CTAB",
                                                        "M  END",
                                                    }));
    EXPECT_EQ(indexes(read->rgroup_atoms), (std::vector<int>{0}));
    EXPECT_EQ(read->atoms[0]->rgroup, 2);
    expect_round_trip(*read, "V2000");
}

// A 1000-atom molecule is written as V3000, then its first atom line is swapped for an R# line to
// get a text the reader must reject.
TEST(MdlRoundTrip, V3000RGroupAtomOfALargeMoleculeIsRefused) {
    Molecule molecule("large");
    for (int i = 0; i < 1000; ++i) {
        molecule.add_atom("C", i * 1.5, 0);
    }
    std::string text = write_text(molecule);
    // The search must match the writer's exact formatting, so a change in that format fails the
    // assertion before the replace is reached.
    const std::string first_atom = "M  V30 1 C 0.0000 0.0000 0 0\n";
    ASSERT_NE(text.find(first_atom), std::string::npos);
    text.replace(text.find(first_atom), first_atom.size(),
                 "M  V30 1 R# 0.0000 0.0000 0 0 RGROUPS=(1 1)\n");
    // The expected message gives the line of the replaced atom and the reader's limit on R-group
    // atoms.
    EXPECT_EQ(mdl_test::read_error(text),
              "Reading from 'std::istream', line 8: Invalid atom (R-group atoms are only supported "
              "in molecules of fewer than 1000 atoms and bonds.).");
}

// The second header line declares 3D while the atoms are given only x and y; the test expects the
// reader to accept this and keep both atoms and the bond.
TEST(MdlRoundTrip, ThreeDimensionalHeaderWithFlatAtomsReads) {
    const std::string text =
        "flat\n  prog  0101000000 3D\n\n" +
        mdl_test::lines({mdl_test::counts_line(2, 1), mdl_test::atom_line(0, 0, "C"),
                         mdl_test::atom_line(1.5, 0, "O"), mdl_test::bond_line(1, 2, 2)});
    const auto read = read_text(text + "M  END\n");
    EXPECT_EQ(read->atoms.size(), 2u);
    EXPECT_EQ(read->bonds.size(), 1u);
}

}  // namespace
}  // namespace quorvane
