// Molfiles written by RDKit (tools/make_rdkit_molfiles.py), read in both versions.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/formula/formula.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/model/molecule.h"
#include "testlib/file_text.h"
#include "testlib/mdl_text.h"

namespace quorvane {
namespace {

struct RdkitFile {
    std::string name;
    std::vector<int> elements;
    std::size_t bond_count;
    std::map<int, int> charges;   // atom number -> charge
    std::map<int, int> isotopes;  // atom number -> mass number
    std::map<int, int> stereo;    // bond number -> stereo code
    int double_bonds;
    std::string formula;  // as RDKit computes it, with the charge apart
    int charge;
};

// What the structures are, independent of any reader: the SMILES each file was made from.
// The formula of sodium sulfate is left out: the valence models define no Na+.
const std::vector<RdkitFile> kFiles = {
    {"alanine_13c_zwitterion",
     {6, 6, 7, 6, 8, 8},
     5,
     {{3, 1}, {6, -1}},
     {{1, 13}},
     {{1, kStereoDown}},
     1,
     "C3H7NO2",
     0},
    {"phenylalanine",
     {7, 6, 6, 6, 6, 6, 6, 6, 6, 6, 8, 8},
     12,
     {},
     {},
     {{1, kStereoUp}},
     4,
     "C9H11NO2",
     0},
    {"sodium_sulfate",
     {8, 16, 8, 8, 8, 11, 11},
     4,
     {{1, -1}, {5, -1}, {6, 1}, {7, 1}},
     {},
     {},
     2,
     "",
     0},
    {"deuterated_pyridinium", {1, 6, 6, 6, 7, 6, 6}, 7, {{5, 1}}, {{1, 2}}, {}, 3, "C5H6N", 1},
    {"peg_repeating_unit", {6, 6, 6, 8, 6}, 4, {}, {}, {}, 0, "C4H10O", 0},
};

std::unique_ptr<Molecule> read_file(const std::string& name) {
    return mdl_test::read_text(test::file_text("testdata/rdkit_" + name + ".mol"));
}

void expect_structure(const Molecule& molecule, const RdkitFile& file) {
    EXPECT_EQ(molecule.name(), file.name);
    ASSERT_EQ(molecule.atoms.size(), file.elements.size());
    for (std::size_t i = 0; i < molecule.atoms.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        SCOPED_TRACE("atom " + std::to_string(number));
        const Atom& atom = *molecule.atoms[i];
        EXPECT_EQ(atom.element, file.elements[i]);
        EXPECT_EQ(atom.charge, file.charges.contains(number) ? file.charges.at(number) : 0);
        EXPECT_EQ(atom.isotope, file.isotopes.contains(number) ? file.isotopes.at(number) : 0);
    }
    ASSERT_EQ(molecule.bonds.size(), file.bond_count);
    int double_bonds = 0;
    for (const Bond* bond : molecule.bonds) {
        const int number = bond->index + 1;
        EXPECT_EQ(bond->stereo, file.stereo.contains(number) ? file.stereo.at(number) : 0)
            << "bond " << number;
        double_bonds += bond->order == 2 ? 1 : 0;
    }
    EXPECT_EQ(double_bonds, file.double_bonds);
}

// Implicit hydrogens follow from elements, charges and bond orders, so the formula
// checks all of them together. Isotopes count as their element, as RDKit counts them.
void expect_formula(const Molecule& molecule, const std::string& formula, int charge) {
    Formula expected(formula);
    expected.charge = charge;
    EXPECT_EQ(Formula(molecule).text(true), expected.text(true));
}

TEST(MdlRdkitFiles, V2000AndV3000GiveTheSameStructure) {
    for (const RdkitFile& file : kFiles) {
        SCOPED_TRACE(file.name);
        const auto v2000 = read_file(file.name + "_v2000");
        const auto v3000 = read_file(file.name + "_v3000");
        expect_structure(*v2000, file);
        expect_structure(*v3000, file);
        for (std::size_t i = 0; i < v2000->atoms.size() && i < v3000->atoms.size(); ++i) {
            EXPECT_NEAR(v2000->atoms[i]->x, v3000->atoms[i]->x, 5e-5);
            EXPECT_NEAR(v2000->atoms[i]->y, v3000->atoms[i]->y, 5e-5);
        }
        if (file.formula.empty()) {
            continue;
        }
        expect_formula(*v3000, file.formula, file.charge);
        if (v2000->repeating_groups.empty()) {
            expect_formula(*v2000, file.formula, file.charge);
        }
    }
}

TEST(MdlRdkitFiles, PolymerRepeatingUnitWithItsRepeatCount) {
    const auto molecule = read_file("peg_repeating_unit_v2000");
    ASSERT_EQ(molecule->repeating_groups.size(), 1u);
    const RepeatingGroup& group = *molecule->repeating_groups[0];
    EXPECT_EQ(group.repeat_count(), 12);
    // CH3-(CH2-CH2-O)12-CH3, where RDKit counts the unit once.
    expect_formula(*molecule, "C26H54O12", 0);
    ASSERT_EQ(group.atoms.size(), 3u);
    EXPECT_EQ(group.atoms[0]->index, 1);
    EXPECT_EQ(group.atoms[2]->index, 3);
    ASSERT_EQ(group.cross_bonds.size(), 2u);
    EXPECT_EQ(group.cross_bonds[0]->index, 0);
    EXPECT_EQ(group.cross_bonds[1]->index, 3);
    EXPECT_TRUE(molecule->abbreviations.empty());
    EXPECT_TRUE(molecule->annotations.empty());
    // V3000 S-groups are passed over.
    EXPECT_TRUE(read_file("peg_repeating_unit_v3000")->repeating_groups.empty());
}

// RDKit writes a residue's attachment points in V3000 as ATTCHPT fields. The reader takes
// attachment points from "M  APO" lines only, and says so rather than read a residue without
// its joins.
TEST(MdlRdkitFiles, V3000AttachmentPointsAreRefusedNamingTheV2000Form) {
    EXPECT_EQ(
        mdl_test::read_error(test::file_text("testdata/rdkit_alanine_residue_attchpt_v3000.mol")),
        "Reading from 'std::istream', line 8: Invalid atom (V3000 attachment points "
        "('ATTCHPT=1') are not read; give them in the V2000 form, as an 'M  APO' line.).");
}

// Reader and InChI together: wedges and charges as another program drew them must give
// the published structure keys.
TEST(MdlRdkitFiles, StructureKeysMatchPublishedKeys) {
    const std::vector<std::pair<std::string, std::string>> published = {
        {"phenylalanine", "COLNVLDHVKWLRT-QMMMGPOBSA-N"},  // L-phenylalanine
        {"sodium_sulfate", "PMZURENOXWZQFD-UHFFFAOYSA-L"},
    };
    for (const auto& [name, key] : published) {
        for (const std::string version : {"_v2000", "_v3000"}) {
            SCOPED_TRACE(name + version);
            EXPECT_EQ(inchi_key(*read_file(name + version)), key);
        }
    }
}

// RDKit writes a double bond whose geometry the structure leaves open as "cis or trans" (V2000
// bond stereo 3, V3000 CFG=2), as in the SD files it writes of proteins with their hydrogens.
// It reads, keeps the geometry unknown (the coordinates show one, the InChI must not take it)
// and is written back as it came.
TEST(MdlRdkitFiles, DoubleBondsOfUnknownGeometry) {
    struct Case {
        std::string name;
        int bond;  // number of the double bond
        std::string formula;
        std::string key;  // published
    };
    const std::vector<Case> cases = {
        {"arginine_explicit_h", 7, "C6H14N4O2", "ODKSFYDXXFIFQN-BYPYZUCNSA-N"},  // L-arginine
        {"butene_either", 2, "C4H8", "IAQRGUVFOMOMEM-UHFFFAOYSA-N"},  // 2-butene, unspecified
    };
    for (const Case& c : cases) {
        for (const std::string version : {"_v2000", "_v3000"}) {
            SCOPED_TRACE(c.name + version);
            const auto molecule = read_file(c.name + version);
            for (const Bond* bond : molecule->bonds) {
                EXPECT_EQ(bond->unknown_geometry, bond->index + 1 == c.bond)
                    << "bond " << bond->index + 1;
            }
            expect_formula(*molecule, c.formula, 0);
            EXPECT_EQ(inchi_key(*molecule), c.key);
            const auto again = mdl_test::read_text(mdl_test::write_text(*molecule));
            EXPECT_TRUE(again->bonds.at(static_cast<std::size_t>(c.bond - 1))->unknown_geometry);
        }
    }
    // The drawn geometry, which the unknown one must not be taken for: trans.
    const auto butene = read_file("butene_either_v2000");
    butene->bonds[1]->unknown_geometry = false;
    EXPECT_EQ(inchi_key(*butene), "IAQRGUVFOMOMEM-ONEGZZNKSA-N");
}

}  // namespace
}  // namespace quorvane
