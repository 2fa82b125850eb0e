/*
 * Tests the InChI text and key functions on built drawings: whole molecules against published
 * keys, residues whose attachment points and R-group atoms become marker atoms, inputs that must
 * be refused, fragments made of listed atoms and bonds, and composite keys for molecules with
 * repeating groups. Each molecule comes from molecule_of, which takes atom rows (element, x, y,
 * then optional charge and mass) and bond rows (two 0-based atom indices, order, then optional
 * stereo). Marker cases are checked by building the same input with the markers drawn out as
 * ordinary isotope atoms and comparing the texts. Error cases compare the exact message, where
 * atoms are named 1-based, so atom 0 is C@1.
 */
#include "core/molecule/inchi/inchi.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "testlib/expect_error.h"
#include "testlib/test_drawing.h"

namespace quorvane {
namespace {

using test::AtomRow;
using test::BondRow;
using test::molecule_of;

// Alanine as drawn along a chain: N, CA, C, O, then the methyl on a wedge.
const std::vector<AtomRow> kAlanineAtoms = {
    {"N", 0, 0},           {"C", 0.7145, 0.4125}, {"C", 1.429, 0}, {"O", 1.4209, -0.8208},
    {"O", 2.1435, 0.4125}, {"C", 0.7084, 1.2417},
};
// The stereo of the CA-methyl bond is the only thing that varies; the cases below map 1 to
// L-alanine, -1 to D-alanine and 0 to the key without a stereo layer.
std::vector<BondRow> alanine_bonds(int methyl_stereo) {
    return {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {1, 5, 1, methyl_stereo}};
}

// Drawings made with tools/inchi_fixture_tables.py.
const std::vector<AtomRow> kCaffeineAtoms = {
    {"C", 3.3789, -1.3434},  {"N", 2.4408, -0.1729}, {"C", 2.8364, 1.2740},
    {"N", 1.5825, 2.0973},   {"C", 0.4120, 1.1592},  {"C", 0.9425, -0.2439},
    {"C", -0.0074, -1.4048}, {"O", 0.5231, -2.8079}, {"N", -1.4877, -1.1627},
    {"C", -2.4375, -2.3236}, {"C", -2.0182, 0.2404}, {"O", -3.4985, 0.4825},
    {"N", -1.0683, 1.4013},  {"C", -1.5988, 2.8044},
};
const std::vector<BondRow> kCaffeineBonds = {
    {0, 1, 1}, {1, 2, 1},  {2, 3, 2},   {3, 4, 1},   {4, 5, 2},   {5, 6, 1}, {6, 7, 2},  {6, 8, 1},
    {8, 9, 1}, {8, 10, 1}, {10, 11, 2}, {10, 12, 1}, {12, 13, 1}, {5, 1, 1}, {12, 4, 1},
};
// Five of the twelve bonds below carry a stereo flag, and those flags alone fix the ring's
// configuration.
const std::vector<AtomRow> kBetaDGlucopyranoseAtoms = {
    {"O", -3.6555, 1.1442}, {"C", -2.8129, -0.0968}, {"C", -1.3169, 0.0124},
    {"O", -0.6635, 1.3626}, {"C", 0.8326, 1.4718},   {"O", 1.4860, 2.8220},
    {"C", 1.6751, 0.2308},  {"O", 3.1712, 0.3400},   {"C", 1.0217, -1.1194},
    {"O", 1.8643, -2.3604}, {"C", -0.4743, -1.2286}, {"O", -1.1277, -2.5788},
};
const std::vector<BondRow> kBetaDGlucopyranoseBonds = {
    {0, 1, 1},     {2, 1, 1, 1}, {2, 3, 1},    {3, 4, 1},  {4, 5, 1, 1},    {4, 6, 1},
    {6, 7, 1, -1}, {6, 8, 1},    {8, 9, 1, 1}, {8, 10, 1}, {10, 11, 1, -1}, {10, 2, 1},
};
const std::vector<AtomRow> kBenzeneAtoms = {
    {"C", 1.5, 0},  {"C", 0.75, -1.299}, {"C", -0.75, -1.299},
    {"C", -1.5, 0}, {"C", -0.75, 1.299}, {"C", 0.75, 1.299},
};
// Alternating double and single bonds; the test expects the same key as any other drawing of
// benzene.
const std::vector<BondRow> kBenzeneBonds = {
    {0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1},
};

// Each case is built afresh and must give exactly the published 27-character key.
TEST(InChIKeyTest, PublishedKeysOfRealMolecules) {
    struct Case {
        std::string name;
        std::vector<AtomRow> atoms;
        std::vector<BondRow> bonds;
        std::string key;
    };
    // The acetate case puts charge -1 on the last oxygen, and its key ends in M rather than N
    // because the InChIKey's final letter records the protonation state.
    const std::vector<Case> cases = {
        {"ethanol",
         {{"C", 0, 0}, {"C", 0.866, 0.5}, {"O", 1.732, 0}},
         {{0, 1, 1}, {1, 2, 1}},
         "LFQSCWFLJHTTHZ-UHFFFAOYSA-N"},
        {"L-alanine", kAlanineAtoms, alanine_bonds(1), "QNAYBMKLOCPYGJ-REOHCLBHSA-N"},
        {"D-alanine", kAlanineAtoms, alanine_bonds(-1), "QNAYBMKLOCPYGJ-UWTATZPHSA-N"},
        {"alanine, no wedge", kAlanineAtoms, alanine_bonds(0), "QNAYBMKLOCPYGJ-UHFFFAOYSA-N"},
        {"caffeine", kCaffeineAtoms, kCaffeineBonds, "RYYVLZVUVIJVGH-UHFFFAOYSA-N"},
        {"beta-D-glucopyranose", kBetaDGlucopyranoseAtoms, kBetaDGlucopyranoseBonds,
         "WQZGKKKJIJFFOK-VFUOTHLCSA-N"},
        {"benzene, Kekule form", kBenzeneAtoms, kBenzeneBonds, "UHOVQNZJYSORNB-UHFFFAOYSA-N"},
        {"acetate anion",
         {{"C", -1.299, -0.75}, {"C", 0, 0}, {"O", 0, 1.5}, {"O", 1.299, -0.75, -1}},
         {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}},
         "QTBSBXVTEAMEQO-UHFFFAOYSA-M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto molecule = molecule_of(c.atoms, c.bonds);
        EXPECT_EQ(inchi_key(*molecule), c.key);
    }
}

TEST(InChIKeyTest, InChITextAndKeyFromText) {
    const auto ethanol =
        molecule_of({{"C", 0, 0}, {"C", 0.866, 0.5}, {"O", 1.732, 0}}, {{0, 1, 1}, {1, 2, 1}});
    // The whole text is pinned here, not just a prefix, so any change in options shows up.
    EXPECT_EQ(inchi_string(*ethanol), "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3");
    // Caffeine's InChI text yields the key that the drawn caffeine yields above, so text and
    // drawing give the same key.
    EXPECT_EQ(inchi_key_from_inchi("InChI=1S/C8H10N4O2/c1-10-4-9-6-5(10)7(13)12(3)8(14)11(6)2/"
                                   "h4H,1-3H3"),
              "RYYVLZVUVIJVGH-UHFFFAOYSA-N");
    // A bare prefix with no layers is refused with the library's own message.
    EXPECT_ERROR(inchi_key_from_inchi("InChI=1S/"), InChIGeneratorError,
                 "Source InChI has invalid layout.");
}

// A residue as it sits in a chain: N, CA, C, O drawn along the backbone, the
// side chain above, attachment point 1 on N and 2 on the carbonyl C.
std::unique_ptr<Molecule> residue(const std::vector<AtomRow>& side_chain, int side_chain_stereo) {
    std::vector<AtomRow> atoms = {
        {"N", 0, 0}, {"C", 0.7145, 0.4125}, {"C", 1.429, 0}, {"O", 1.4209, -0.8208}};
    std::vector<BondRow> bonds = {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}};
    // Index 1 is CA: the first side-chain atom hangs on it with the chosen stereo, and each later
    // one continues the chain from the atom before.
    for (std::size_t i = 0; i < side_chain.size(); ++i) {
        atoms.push_back(side_chain[i]);
        const int atom = static_cast<int>(atoms.size()) - 1;
        bonds.push_back(i == 0 ? BondRow{1, atom, 1, side_chain_stereo}
                               : BondRow{atom - 1, atom, 1});
    }
    auto molecule = molecule_of(atoms, bonds);
    molecule->set_attachment_point(1, molecule->atoms[0]);
    molecule->set_attachment_point(2, molecule->atoms[2]);
    return molecule;
}

// For each residue the two keys share their first block, and only the stereo on the CA to
// side-chain bond separates L from D.
TEST(InChIKeyTest, ResiduesWithAttachmentPointsGetTheirStructureKeys) {
    struct Case {
        std::string name;
        std::vector<AtomRow> side_chain;
        std::string l_key;
        std::string d_key;
    };
    const std::vector<Case> cases = {
        {"Ala",
         {{"C", 0.7084, 1.2417}},
         "XTJDYLAFAZUDKX-LRZRXKBQSA-N",
         "XTJDYLAFAZUDKX-HKUZDYHLSA-N"},
        {"Ser",
         {{"C", 0.7084, 1.2417}, {"O", 1.4229, 1.6542}},
         "NNCPSRXUALNZJX-LRZRXKBQSA-N",
         "NNCPSRXUALNZJX-HKUZDYHLSA-N"},
        {"Cys",
         {{"C", 0.7084, 1.2417}, {"S", 1.4229, 1.6542}},
         "UXTWWLLJGWBHMK-LRZRXKBQSA-N",
         "UXTWWLLJGWBHMK-HKUZDYHLSA-N"},
        {"Gly", {}, "NLJZXIZBOXPRHV-XTXAJRGSSA-N", "NLJZXIZBOXPRHV-XTXAJRGSSA-N"},
    };
    // Gly has no side chain, so no stereo bond is drawn, and its L and D keys are the same string.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inchi_key(*residue(c.side_chain, 1)), c.l_key);
        EXPECT_EQ(inchi_key(*residue(c.side_chain, -1)), c.d_key);
    }
}

TEST(InChIKeyTest, MarkersEqualTheirExplicitDrawing) {
    // Alanine residue with both attachment points, against the same residue
    // with the marker atoms drawn out: 16F-109I to the left of N, 29Cl-94Br to
    // the right of the carbonyl C.
    const auto with_points = residue({{"C", 0.7084, 1.2417}}, 1);
    // Rows 5 to 8 are the markers drawn out: the pair for point 1 goes left of N, -0.5 and -1 from
    // it, and the pair for point 2 goes right of C at 1.929 and 2.429, which is +0.5 per step.
    const auto drawn = molecule_of({{"N", 0, 0},
                                    {"C", 0.7145, 0.4125},
                                    {"C", 1.429, 0},
                                    {"O", 1.4209, -0.8208},
                                    {"C", 0.7084, 1.2417},
                                    {"F", -0.5, 0, 0, 16},
                                    {"I", -1, 0, 0, 109},
                                    {"Cl", 1.929, 0, 0, 29},
                                    {"Br", 2.429, 0, 0, 94}},
                                   {{0, 1, 1},
                                    {1, 2, 1},
                                    {2, 3, 2},
                                    {1, 4, 1, 1},
                                    {0, 5, 1},
                                    {5, 6, 1},
                                    {2, 7, 1},
                                    {7, 8, 1}});
    // Compared as full texts, so the masses, bonds and positions of the markers must all agree.
    EXPECT_EQ(inchi_string(*with_points), inchi_string(*drawn));

    // Attachment points 3 and 4 (slots 1 and 2 left empty), and an R-group atom.
    auto numbered = molecule_of({{"C", 0, 0}, {"C", 1, 0}, {"R1", 2, 0}}, {{0, 1, 1}, {1, 2, 1}});
    // Point 3 goes on the first carbon and point 4 on the second; the drawn version shows their
    // pairs offset by -0.5 and +0.5, the same sides as points 1 and 2 above.
    numbered->set_attachment_point(3, numbered->atoms[0]);
    numbered->set_attachment_point(4, numbered->atoms[1]);
    numbered->add_rgroup_atom(1, numbered->atoms[2], false);
    // The R1 atom becomes a marker at its own position (2, 0) with a second marker on that same
    // point, bonded to it.
    const auto numbered_drawn =
        molecule_of({{"C", 0, 0},
                     {"C", 1, 0},
                     {"Rn", 2, 0, 0, 199},
                     {"I", 2, 0, 0, 142},
                     {"F", -0.5, 0, 0, 30},
                     {"Br", -1, 0, 0, 68},
                     {"Cl", 1.5, 0, 0, 50},
                     {"Rn", 2, 0, 0, 213}},
                    {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {0, 4, 1}, {4, 5, 1}, {1, 6, 1}, {6, 7, 1}});
    EXPECT_EQ(inchi_string(*numbered), inchi_string(*numbered_drawn));

    // The placeholder element X goes in as xenon of mass 145.
    const auto placeholder = molecule_of({{"X", 0, 0}, {"O", 1, 0}}, {{0, 1, 1}});
    const auto xenon = molecule_of({{"Xe", 0, 0, 0, 145}, {"O", 1, 0}}, {{0, 1, 1}});
    EXPECT_EQ(inchi_string(*placeholder), inchi_string(*xenon));
}

// 1100 atoms is above the 1023-atom standard limit, so the large-molecule mode is used and the
// text starts with InChI=1B.
TEST(InChIKeyTest, MoleculeAboveTheStandardSizeLimitGetsAKey) {
    std::vector<AtomRow> atoms;
    std::vector<BondRow> bonds;
    for (int i = 0; i < 1100; ++i) {
        atoms.push_back({"C", i * 0.866, (i % 2) * 0.5});
        if (i > 0) {
            bonds.push_back({i - 1, i, 1});
        }
    }
    const auto alkane = molecule_of(atoms, bonds);
    // An unbranched alkane is CnH(2n+2): 1100 carbons give H2202.
    EXPECT_EQ(inchi_string(*alkane).rfind("InChI=1B/C1100H2202/c1-3-5-7-", 0), 0u);
    const std::string key = inchi_key(*alkane);
    EXPECT_EQ(key.size(), 27u);
    // 14 characters of the first block plus "-UHFFFAOYBA-N" (13) make 27; the BA here matches the
    // 1B text, where the keys above end in SA.
    EXPECT_EQ(key.substr(14), "-UHFFFAOYBA-N");
}

TEST(InChIKeyTest, EmptyMoleculeGetsTheEmptyStructure) {
    Molecule empty;
    EXPECT_EQ(inchi_string(empty), "InChI=1S//");
    // Flipping the chiral flag changes the options, but an empty structure still gives the same
    // text.
    empty.chiral = !empty.chiral;
    EXPECT_EQ(inchi_string(empty), "InChI=1S//");
    // A fragment with no atoms, no bonds and no points takes the same empty path.
    EXPECT_EQ(fragment_inchi_string({}, {}, {}), "InChI=1S//");
    EXPECT_EQ(inchi_key(empty), inchi_key_from_inchi("InChI=1S//"));
}

// A carbon with `count` hydrogens around it.
std::unique_ptr<Molecule> hedgehog(int count) {
    // Hydrogen i sits at (i, 1), so no two atoms share a position.
    std::vector<AtomRow> atoms = {{"C", 0, 0}};
    std::vector<BondRow> bonds;
    for (int i = 1; i <= count; ++i) {
        atoms.push_back({"H", static_cast<double>(i), 1});
        bonds.push_back({0, i, 1});
    }
    return molecule_of(atoms, bonds);
}

// Every case must throw InChIGeneratorError with exactly the listed message; most limits come from
// the sizes of the library's input fields.
TEST(InChIKeyTest, RefusedInputs) {
    struct Case {
        std::string name;
        std::function<std::unique_ptr<Molecule>()> make;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"fifth attachment point",
         [] {
             auto m = molecule_of({{"C", 0, 0}}, {});
             // Only attachment points 1 to 4 have markers, so point 5 is refused.
             m->set_attachment_point(5, m->atoms[0]);
             return m;
         },
         "Too many attachment points (APOs). This InChI generator can only handle a maximum "
         "of 4 APOs."},
        {"R-group 2",
         [] {
             auto m = molecule_of({{"C", 0, 0}, {"R2", 1, 0}}, {{0, 1, 1}});
             // Only R-group number 1 can be turned into a marker.
             m->add_rgroup_atom(2, m->atoms[1], false);
             return m;
         },
         "R-group number too high. This InChI generator can only handle a maximum of 1 "
         "R-group numbers."},
        {"21 bonds", [] { return hedgehog(21); },
         "Atom C@1 has too many alpha bonds for the InChI algorithm."},
        {"20 bonds and an attachment point",
         [] {
             // The attachment point adds a marker neighbour to the carbon, taking its 20 bonds to
             // 21, the same count the 21-hydrogen case refuses.
             auto m = hedgehog(20);
             m->set_attachment_point(1, m->atoms[0]);
             return m;
         },
         "Atom C@1 has too many alpha bonds for the InChI algorithm."},
        {"isotope beyond the library's range",
         [] {
             // The allowed isotope range printed in the message depends on the element: 1..112 for
             // carbon here, 1..116 for oxygen below.
             return molecule_of({{"C", 0, 0, 0, 500}}, {});
         },
         "Isotope of atom [500C]@1 out of range (500). Must be 1..112."},
        {"negative isotope",
         [] {
             return molecule_of({{"O", 0, 0, 0, -16}}, {});
         },
         "Isotope of atom [-16O]@1 out of range (-16). Must be 1..116."},
        {"charge beyond the library's range",
         [] {
             // The charge must fit a signed byte, -128..127.
             return molecule_of({{"C", 0, 0, 200}}, {});
         },
         "Charge of atom C@1 out of range (200). Must be -128..127."},
        {"bond order beyond the library's range",
         [] {
             // Bond orders are held to the same signed-byte range, so 257 fails.
             return molecule_of({{"C", 0, 0}, {"C", 1, 0}}, {{0, 1, 257}});
         },
         "Bond order of C@1-C@2 out of range (257). Must be -128..127."},
        {"more atoms than the library can count",
         [] {
             auto m = std::make_unique<Molecule>();
             // 32768 unbonded carbons is one more than kLargestInChIAtomCount (32767), so the
             // count check fails before any atom is filled in.
             for (int i = 0; i < 32768; ++i) {
                 m->add_atom("C", i, 0);
             }
             return m;
         },
         "InChI atom count out of range (32768). Must be 0..32767."},
        {"element the library does not know",
         [] {
             // This element passes the checks in this code, so the error is the library's own
             // report that it produced nothing.
             return molecule_of({{"Pol", 0, 0}}, {});
         },
         "Error: no InChI has been created."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto molecule = c.make();
        EXPECT_ERROR(inchi_key(*molecule), InChIGeneratorError, c.message);
    }
    // 20 bonds fit.
    EXPECT_NO_THROW(inchi_key(*hedgehog(20)));
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

using test::add_repeating_group;
using test::AtomRow;
using test::BondRow;
using test::molecule_of;

// The same six-carbon ring as benzene, all bonds single.
const std::vector<AtomRow>& kCyclohexaneAtoms = kBenzeneAtoms;
// Same positions as kBenzeneAtoms, so only the bond orders differ between the two rings.
const std::vector<BondRow> kCyclohexaneBonds = {
    {0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 0, 1},
};

TEST(FragmentInChITest, TakesOnlyListedBondsBetweenListedAtoms) {
    const auto ring = molecule_of(kCyclohexaneAtoms, kCyclohexaneBonds);
    std::vector<Atom*> atoms(ring->atoms.begin(), ring->atoms.end());
    // Leaves out the last bond (5-0), which opens the ring into a chain, so the key is hexane's.
    std::vector<Bond*> bonds(ring->bonds.begin(), ring->bonds.end() - 1);
    EXPECT_EQ(inchi_key_from_inchi(fragment_inchi_string(atoms, bonds, {})),
              "VLKZOEOYAKHREP-UHFFFAOYSA-N");  // hexane
    // Ethyl acetate: the ethoxy part alone is ethanol, although the listed
    // bonds include the ester bond to an atom outside the part.
    const auto ester = molecule_of({{"C", 0, 0},
                                    {"C", 0.866, 0.5},
                                    {"O", 0.866, 1.5},
                                    {"O", 1.732, 0},
                                    {"C", 2.598, 0.5},
                                    {"C", 3.464, 0}},
                                   {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}, {3, 4, 1}, {4, 5, 1}});
    std::vector<Bond*> all_bonds(ester->bonds.begin(), ester->bonds.end());
    // Atoms 3, 4 and 5 are the ester O and the ethyl carbons; bond 1-3 is listed but atom 1 is
    // not, so that bond is dropped.
    EXPECT_EQ(inchi_key_from_inchi(fragment_inchi_string(
                  {ester->atoms[3], ester->atoms[4], ester->atoms[5]}, all_bonds, {})),
              "LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
}

TEST(FragmentInChITest, ResidueCutFromADipeptideGetsItsStructureKey) {
    // Ala-Gly: N1 CA1 C1 O1 CB1, then N2 CA2 C2 O2 OXT.
    const auto dipeptide = molecule_of({{"N", 0, 0},
                                        {"C", 0.7145, 0.4125},
                                        {"C", 1.429, 0},
                                        {"O", 1.4209, -0.8208},
                                        {"C", 0.7084, 1.2417},
                                        {"N", 2.1435, 0.4125},
                                        {"C", 2.858, 0},
                                        {"C", 3.5725, 0.4125},
                                        {"O", 3.5725, 1.2375},
                                        {"O", 4.287, 0}},
                                       {{0, 1, 1},
                                        {1, 2, 1},
                                        {2, 3, 2},
                                        {1, 4, 1, 1},
                                        {2, 5, 1},
                                        {5, 6, 1},
                                        {6, 7, 1},
                                        {7, 8, 2},
                                        {7, 9, 1}});
    // A raw pointer into the atom list lets the atoms be picked by their row index below.
    Atom* const* a = dipeptide->atoms.items().data();
    std::vector<Bond*> bonds(dipeptide->bonds.begin(), dipeptide->bonds.end());
    const std::vector<Atom*> alanine = {a[0], a[1], a[2], a[3], a[4]};
    // The position of an atom in the point list sets the point number: a[0] (N) gets point 1 and
    // a[2] (carbonyl C) gets point 2, matching the L-Ala residue key above.
    EXPECT_EQ(inchi_key_from_inchi(fragment_inchi_string(alanine, bonds, {a[0], a[2]})),
              "XTJDYLAFAZUDKX-LRZRXKBQSA-N");
    // Empty slots are skipped; the points keep their numbers.
    const auto only_second = fragment_inchi_string(alanine, bonds, {nullptr, a[2]});
    // With the null in slot 1, a[2] keeps number 2; listed alone it would get number 1, which
    // gives a different text.
    EXPECT_NE(only_second, fragment_inchi_string(alanine, bonds, {a[2]}));
}

TEST(FragmentInChITest, RGroupAtomBecomesTheRGroupMarker) {
    const auto ethanol =
        molecule_of({{"C", 0, 0}, {"C", 0.866, 0.5}, {"O", 1.732, 0}}, {{0, 1, 1}, {1, 2, 1}});
    std::vector<Atom*> atoms(ethanol->atoms.begin(), ethanol->atoms.end());
    std::vector<Bond*> bonds(ethanol->bonds.begin(), ethanol->bonds.end());
    const auto drawn = molecule_of(
        {{"C", 0, 0}, {"C", 0.866, 0.5}, {"Rn", 1.732, 0, 0, 199}, {"I", 1.732, 0, 0, 142}},
        {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}});
    // The listed oxygen is turned into the R-group marker, and its partner marker lands on the
    // same point with a bond between them.
    EXPECT_EQ(fragment_inchi_string_with_rgroup(atoms, bonds, atoms[2]), inchi_string(*drawn));

    // The given atom stands for R-group 1 whatever number it carries itself.
    auto r2 =
        molecule_of({{"C", 0, 0}, {"C", 0.866, 0.5}, {"R2", 1.732, 0}}, {{0, 1, 1}, {1, 2, 1}});
    // The atom is registered as R-group 2, yet the expected text below equals the R-group 1
    // drawing.
    r2->add_rgroup_atom(2, r2->atoms[2], false);
    std::vector<Atom*> r2_atoms(r2->atoms.begin(), r2->atoms.end());
    std::vector<Bond*> r2_bonds(r2->bonds.begin(), r2->bonds.end());
    EXPECT_EQ(fragment_inchi_string_with_rgroup(r2_atoms, r2_bonds, r2_atoms[2]),
              inchi_string(*drawn));
}

TEST(FragmentInChITest, Failures) {
    const auto ethanol =
        molecule_of({{"C", 0, 0}, {"C", 0.866, 0.5}, {"O", 1.732, 0}}, {{0, 1, 1}, {1, 2, 1}});
    Atom* const* a = ethanol->atoms.items().data();
    std::vector<Bond*> bonds(ethanol->bonds.begin(), ethanol->bonds.end());
    // a[2] is not among the listed atoms, so its entry index is -1; the range 0..3 counts two
    // atoms plus the two markers of one attachment point.
    EXPECT_ERROR(fragment_inchi_string({a[0], a[1]}, bonds, {a[2]}), InChIGeneratorError,
                 "create_inchi_apo_atom: from_atom_idx out of range (-1). Must be 0..3.");
    // Here the range is 0..2: the R-group atom adds just one entry to the two listed atoms.
    EXPECT_ERROR(fragment_inchi_string_with_rgroup({a[0], a[1]}, bonds, a[2]), InChIGeneratorError,
                 "create_inchi_rgroup_atom: from_atom_idx out of range (-1). Must be 0..2.");
    // A null R-group atom is also not found in the list and gives the same -1 message.
    EXPECT_ERROR(fragment_inchi_string_with_rgroup({a[0], a[1]}, bonds, nullptr),
                 InChIGeneratorError,
                 "create_inchi_rgroup_atom: from_atom_idx out of range (-1). Must be 0..2.");
    EXPECT_EQ(fragment_inchi_string({}, {}, {}), "InChI=1S//");
}

// The fragment drops the last hydrogen, so its bond is ignored and the carbon keeps 20 neighbours,
// which is allowed.
TEST(FragmentInChITest, AtomWithTwentyNeighboursFitsAsInTheWholeMolecule) {
    std::vector<AtomRow> atoms = {{"C", 0, 0}};
    std::vector<BondRow> rows;
    for (int i = 1; i <= 21; ++i) {
        atoms.push_back({"H", static_cast<double>(i), 1});
        rows.push_back({0, i, 1});
    }
    const auto molecule = molecule_of(atoms, rows);
    std::vector<Atom*> all(molecule->atoms.begin(), molecule->atoms.end());
    std::vector<Bond*> bonds(molecule->bonds.begin(), molecule->bonds.end());
    std::vector<Atom*> twenty(all.begin(), all.end() - 1);
    EXPECT_NO_THROW(fragment_inchi_string(twenty, bonds, {}));
    // With all 22 atoms listed, the carbon has 21 neighbours and is refused just as in the whole
    // molecule.
    EXPECT_ERROR(fragment_inchi_string(all, bonds, {}), InChIGeneratorError,
                 "Atom C@1 has too many alpha bonds for the "
                 "InChI algorithm.");
}

TEST(CompositeInChIKeyTest, RestKeyThenEachUnitWithItsCount) {
    // CH3-[CH2]5-CH3
    auto polymer = molecule_of({{"C", 0, 0}, {"C", 1, 0}, {"C", 2, 0}}, {{0, 1, 1}, {1, 2, 1}});
    // Atom 1 is the unit, with bonds 0 and 1 crossing out of it, repeated 5 times.
    add_repeating_group(*polymer, {1}, {0, 1}, 5);
    // The rest keeps only the two end carbons, with no bond between them, because both bonds cross
    // into the unit.
    const auto rest = molecule_of({{"C", 0, 0}, {"C", 2, 0}}, {});
    // The unit carries attachment points 1 and 2 on its one carbon.
    const auto unit = molecule_of({{"C", 1, 0},
                                   {"F", 0.5, 0, 0, 16},
                                   {"I", 0, 0, 0, 109},
                                   {"Cl", 1.5, 0, 0, 29},
                                   {"Br", 2, 0, 0, 94}},
                                  {{0, 1, 1}, {1, 2, 1}, {0, 3, 1}, {3, 4, 1}});
    // The composite key is the rest's key, then each unit's key in parentheses with its count, all
    // inside angle brackets.
    EXPECT_EQ(inchi_key(*polymer), inchi_key(*rest) + "<(" + inchi_key(*unit) + ")*5>");
    // Plain text has no form for a repeating group, so asking for the text is refused and points
    // the caller to the key.
    EXPECT_ERROR(inchi_string(*polymer), InChIGeneratorError,
                 "Repeating groups are not supported by "
                 "inchi_string() - use inchi_key() directly instead.");
}

TEST(CompositeInChIKeyTest, EqualUnitsAreOrderedByCount) {
    // CH3-[CH2]3-O-[CH2]2-CH3
    auto polymer = molecule_of({{"C", 0, 0}, {"C", 1, 0}, {"O", 2, 0}, {"C", 3, 0}, {"C", 4, 0}},
                               {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
    // The count-3 group is added first, yet the key below lists the count-2 unit first.
    add_repeating_group(*polymer, {1}, {0, 1}, 3);
    add_repeating_group(*polymer, {3}, {2, 3}, 2);
    const std::string key = inchi_key(*polymer);
    const auto unit = molecule_of({{"C", 1, 0},
                                   {"F", 0.5, 0, 0, 16},
                                   {"I", 0, 0, 0, 109},
                                   {"Cl", 1.5, 0, 0, 29},
                                   {"Br", 2, 0, 0, 94}},
                                  {{0, 1, 1}, {1, 2, 1}, {0, 3, 1}, {3, 4, 1}});
    const std::string unit_key = inchi_key(*unit);
    // The rest key takes the first 27 characters; both units have the same key, so they are
    // ordered by count: 2 before 3.
    EXPECT_EQ(key.substr(27), "<(" + unit_key + ")*2(" + unit_key + ")*3>");
}

TEST(CompositeInChIKeyTest, GroupWithoutRepeatCountIsRefused) {
    auto polymer = molecule_of({{"C", 0, 0}, {"C", 1, 0}, {"C", 2, 0}}, {{0, 1, 1}, {1, 2, 1}});
    // Built without the helper and given no repeat count, so the key cannot be formed.
    auto group = std::make_unique<RepeatingGroup>(*polymer);
    group->atoms.push_back(polymer->atoms.at(1));
    group->cross_bonds.push_back(polymer->bonds.at(0));
    group->cross_bonds.push_back(polymer->bonds.at(1));
    polymer->add_repeating_group(std::move(group));
    EXPECT_ERROR(inchi_key(*polymer), InChIGeneratorError,
                 "A repeating group without a repeat count has "
                 "no structure key.");
}

TEST(CompositeInChIKeyTest, UnitKeyDoesNotDependOnCrossBondOrder) {
    // CH3-[CH2-CH2-O]n-CH3, the group's cross bonds listed either way round.
    const std::vector<AtomRow> atoms = {
        {"C", 0, 0}, {"C", 1, 0}, {"C", 2, 0}, {"O", 3, 0}, {"C", 4, 0}};
    const std::vector<BondRow> bonds = {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}};
    auto forward = molecule_of(atoms, bonds);
    add_repeating_group(*forward, {1, 2, 3}, {0, 3}, 4);
    auto backward = molecule_of(atoms, bonds);
    // Atoms and cross bonds are listed in reverse order; the unit's key must not change.
    add_repeating_group(*backward, {3, 2, 1}, {3, 0}, 4);
    const std::string key = inchi_key(*forward);
    EXPECT_EQ(inchi_key(*backward), key);
    // 27 for the rest key, one each for "<" and "(", 27 for the unit key, 3 for ")*4" and 1 for
    // ">": 60 in all.
    EXPECT_EQ(key.size(), 27u + 1 + 1 + 27 + 3 + 1);  // rest<(unit)*4>
}

}  // namespace
}  // namespace quorvane
