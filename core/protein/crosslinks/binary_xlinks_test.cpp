/*
 * Tests the two kinds of crosslink registry: the process-wide side-chain lactams, and private
 * XlinkTranslator objects filled through register_xlink_modification. Most tests use a fixture
 * registry that is cleared after each test, so names and keys never leak between them. The helpers
 * build test structures by placing two residue drawings side by side and bonding one chosen atom
 * of each. The checks cover the names, keys and shapes of the fourteen lactams, the refusal of bad
 * input with the registry left unchanged, unique names, first-owner keys, and the reset of
 * mapped_xlinks without touching side_chain_xlinks.
 */
#include "core/protein/crosslinks/binary_xlinks.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/residues/residue_structures.h"
#include "testlib/expect_error.h"
#include "testlib/molecule_consistency.h"
#include "testlib/test_modifications.h"

namespace quorvane::temp_mod_xlator {
namespace {

// Expected message for any structure whose attachment point count is not four, shared by the
// set-based and the five-point cases below.
const std::string kFourPoints =
    "register_xlink_modification: The crosslink structure is invalid. It must have exactly "
    "four attachment points.";

// Two residues side by side, each with its two attachment points, joined by a bond between
// the given atoms (0-based within each residue).
std::shared_ptr<Molecule> joined(int first, int first_atom, int second, int second_atom) {
    // One Bounds object is passed to both appends, and the x offsets of -5 and 5 put the first
    // residue to the left of the second.
    auto molecule = std::make_shared<Molecule>("", default_periodic_table());
    Bounds bounds;
    molecule->append_molecule(residue_structure(first, false), -5, 0, bounds);
    // Captured before the second append, so second_atom counts from the start of the second
    // residue's atoms: with n atoms in the first residue, joined(5, 5, 5, 5) bonds atom 5 to atom
    // n + 5.
    const int offset = static_cast<int>(molecule->atoms.size());
    molecule->append_molecule(residue_structure(second, false), 5, 0, bounds);
    molecule->add_bond(molecule->atoms[static_cast<std::size_t>(first_atom)],
                       molecule->atoms[static_cast<std::size_t>(offset + second_atom)], 1);
    return molecule;
}

// Cystine: two cysteines joined through their sulfur atoms (atom 5 of the drawing).
std::shared_ptr<Molecule> cystine() {
    return joined(5, 5, 5, 5);
}

// Gives each test its own XlinkTranslator, so these tests never touch side_chain_xlinks or
// mapped_xlinks.
class BinaryXlinksTest : public ::testing::Test {
  protected:
    void TearDown() override { registry.clear(); }
    XlinkTranslator registry;
};

// Uses the process-wide registry, so it is not a fixture test; register_side_chain_xlinks does
// nothing once the registry is filled, so test order does not change the outcome.
TEST(SideChainXlinksTest, FourteenLactams) {
    register_side_chain_xlinks();
    const XlinkTranslator& lactams = side_chain_xlinks();
    std::set<std::string> names;
    for (const auto& [name, modification] : lactams.by_name()) {
        names.insert(name);
        EXPECT_EQ(modification->name, name);
        // The registered lactams are built without an owner and without a GPMAW formula.
        EXPECT_EQ(modification->owner, nullptr);
        EXPECT_EQ(modification->gpmaw_formula, "");
        ASSERT_EQ(modification->structure->attachment_points.size(), 4U) << name;
        test::expect_consistent(*modification->structure);
        EXPECT_FALSE(modification->structure_key.empty());
        EXPECT_FALSE(modification->structure_key_swapped.empty());
    }
    // The imides of the amide residues are the same molecule read from either end: Asn-Asp and
    // Gln-Glu are symmetric, Gln-Asp is Asn-Glu the other way round and leaves its keys to
    // Asn-Glu, which came first. Every other lactam has two keys of its own.
    const auto& by_name = lactams.by_name();
    for (const char* symmetric : {"Asn-Asp", "Gln-Glu"}) {
        EXPECT_EQ(by_name.at(symmetric)->structure_key,
                  by_name.at(symmetric)->structure_key_swapped);
    }
    EXPECT_EQ(by_name.at("Gln-Asp")->structure_key, by_name.at("Asn-Glu")->structure_key_swapped);
    EXPECT_EQ(by_name.at("Gln-Asp")->structure_key_swapped, by_name.at("Asn-Glu")->structure_key);
    for (const auto& [name, modification] : by_name) {
        // Registration runs over the amino residues in list order (Arg, Asn, Gln, ...), so Asn-Glu
        // files the shared keys before Gln-Asp, whose lookups then give Asn-Glu.
        const auto owner = name == "Gln-Asp" ? by_name.at("Asn-Glu") : modification;
        EXPECT_EQ(key2xlink_modification(lactams, modification->structure_key).lock(), owner)
            << name;
        EXPECT_EQ(key2xlink_modification(lactams, modification->structure_key_swapped).lock(),
                  owner)
            << name;
    }
    EXPECT_EQ(names, (std::set<std::string>{"Arg-Asp", "Arg-Glu", "Asn-Asp", "Asn-Glu", "Gln-Asp",
                                            "Gln-Glu", "His-Asp", "His-Glu", "Lys-Asp", "Lys-Glu",
                                            "Trp-Asp", "Trp-Glu", "Pyl-Asp", "Pyl-Glu"}));
    // 14 lactams with two keys each make 28; Asn-Asp and Gln-Glu file one key each (26), and
    // Gln-Asp files none, giving 24.
    EXPECT_EQ(lactams.by_key().size(), 24U);

    // Lys-Glu: lysine's side-chain nitrogen bonded to glutamate's side-chain carbon, which
    // lost its hydroxyl oxygen; the residues' atoms otherwise all there.
    const BinaryXlinkModification& lys_glu = *lactams.by_name().at("Lys-Glu");
    // 12 and 6 are the residue numbers of lysine and glutamate, as the residue_structure calls
    // below show; A comes first.
    EXPECT_EQ(lys_glu.first_residue_number, 12);
    EXPECT_EQ(lys_glu.second_residue_number, 6);
    const Molecule& lysine = residue_structure(12, false);
    const Molecule& glutamate = residue_structure(6, false);
    const Molecule& structure = *lys_glu.structure;
    // One atom fewer, the lost hydroxyl oxygen, but the same bond count: the new N–C link takes
    // the place of the removed C–O bond.
    EXPECT_EQ(structure.atoms.size(), lysine.atoms.size() + glutamate.atoms.size() - 1);
    EXPECT_EQ(structure.bonds.size(), lysine.bonds.size() + glutamate.bonds.size());
    // The link is the last bond added, so it is checked through bonds.back().
    const Bond* link = structure.bonds.back();
    EXPECT_EQ(link->atom1->symbol(), "N");
    EXPECT_EQ(link->atom2->symbol(), "C");
    EXPECT_EQ(link->order, 1);
    // The lysine nitrogen lies more than 5 units left of the glutamate carbon, so the first
    // residue is drawn on the left.
    EXPECT_LT(link->atom1->x, link->atom2->x - 5);
    // Points 1 and 2 on lysine's backbone, 3 and 4 on glutamate's.
    EXPECT_LT(structure.attachment_points[1]->x, structure.attachment_points[2]->x - 5);

    // A second call keeps what is there.
    const auto before = lactams.by_name().at("Lys-Glu");
    register_side_chain_xlinks();
    EXPECT_EQ(lactams.by_name().at("Lys-Glu"), before);
}

// Every refused call must leave the fixture registry empty, which the final two checks confirm.
TEST_F(BinaryXlinksTest, StructuresWithoutFourAttachmentPointsAreRefused) {
    for (const std::vector<int>& points :
         {std::vector<int>{1, 2, 3}, std::vector<int>{1, 2, 0, 4}, std::vector<int>{}}) {
        EXPECT_ERROR(register_xlink_modification(registry, "Bad", 'K', 'E',
                                                 test::with_attachment_points(points), "", ""),
                     ModificationTranslatorError, kFourPoints);
    }
    // Cystine carries four attachment points; setting point 5 gives it five.
    auto five = cystine();
    five->set_attachment_point(5, five->atoms[0]);
    EXPECT_ERROR(register_xlink_modification(registry, "Bad", 'C', 'C', five, "", ""),
                 ModificationTranslatorError, kFourPoints);
    EXPECT_ERROR(register_xlink_modification(registry, "", 'C', 'C', cystine(), "", ""),
                 ModificationTranslatorError, "register_xlink_modification: name cannot be empty.");
    // 'B' is not a known residue letter, so the residue table's own error passes through.
    EXPECT_THROW(register_xlink_modification(registry, "Bad", 'B', 'C', cystine(), "", ""),
                 ResidueTableError);
    EXPECT_TRUE(registry.by_name().empty());
    EXPECT_TRUE(registry.by_key().empty());
}

// Checks the duplicate-name refusal and that a second registry keeps its own names.
TEST_F(BinaryXlinksTest, NamesAreUniquePerRegistry) {
    register_xlink_modification(registry, "Cystine", 'C', 'C', cystine(), "", "");
    const std::size_t keys = registry.by_key().size();
    EXPECT_ERROR(register_xlink_modification(registry, "Cystine", 'C', 'C', cystine(), "K1", "K2"),
                 std::runtime_error,
                 "Internal error: Crosslink modification map insert failed - duplicate name "
                 "('Cystine') ?");
    // The refused duplicate filed none of its given keys, so K1 stays unknown.
    EXPECT_EQ(registry.by_key().size(), keys);
    EXPECT_TRUE(key2xlink_modification(registry, "K1").expired());
    XlinkTranslator other;
    // Names need only be unique within one registry.
    EXPECT_NO_THROW(register_xlink_modification(other, "Cystine", 'C', 'C', cystine(), "", ""));
}

// Checks that a crosslink whose two keys are equal files a single entry in the key map.
TEST_F(BinaryXlinksTest, SymmetricCrosslinksHaveOneKey) {
    const auto& modification =
        register_xlink_modification(registry, "Cystine", 'C', 'C', cystine(), "", "");
    EXPECT_EQ(modification->structure_key, modification->structure_key_swapped);
    EXPECT_EQ(registry.by_key().size(), 1U);
    // An unsymmetric one: Lys and Asp side chains.
    const auto& isopeptide =
        register_xlink_modification(registry, "KD", 'K', 'D', joined(12, 8, 4, 6), "", "");
    EXPECT_NE(isopeptide->structure_key, isopeptide->structure_key_swapped);
    // Cystine's single key plus the two distinct keys of KD make 3.
    EXPECT_EQ(registry.by_key().size(), 3U);
    // An unknown key gives an expired weak_ptr, not an error.
    EXPECT_TRUE(key2xlink_modification(registry, "NOT-A-KEY").expired());
}

TEST_F(BinaryXlinksTest, GivenKeysAreFiledAndKeptAndTheFirstOwnerKeepsAKey) {
    const auto& first = register_xlink_modification(registry, "A", 'C', 'C', cystine(), "K1", "K2");
    EXPECT_EQ(first->structure_key, "K1");
    EXPECT_EQ(first->structure_key_swapped, "K2");
    const auto& second =
        register_xlink_modification(registry, "B", 'C', 'C', cystine(), "K2", "K3");
    // K2 was filed first by A, so B's K2 is ignored, while B's new key K3 is filed to B.
    EXPECT_EQ(key2xlink_modification(registry, "K2").lock(), first);
    EXPECT_EQ(key2xlink_modification(registry, "K3").lock(), second);
}

TEST_F(BinaryXlinksTest, AFailedKeyComputationRegistersNothing) {
    // Fault: the crosslink joined the name map before its keys were computed, so a failure
    // there left it registered without keys.
    auto structure = std::make_shared<Molecule>("", default_periodic_table());
    // A carbon bonded to 24 hydrogens, the first four being attachment points 1–4: it passes the
    // four-point check, and key computation must then throw.
    Atom* centre = structure->add_atom("C", 0, 0);
    for (int i = 0; i < 24; ++i) {
        Atom* hydrogen = structure->add_atom("H", i, 1);
        structure->add_bond(centre, hydrogen, 1);
        if (i < 4) {
            structure->set_attachment_point(i + 1, hydrogen);
        }
    }
    EXPECT_ANY_THROW(register_xlink_modification(registry, "Bad", 'C', 'C', structure, "", ""));
    EXPECT_TRUE(registry.by_name().empty());
    EXPECT_TRUE(registry.by_key().empty());
    // Registering the same name again succeeds, so the failed call left nothing behind.
    EXPECT_NO_THROW(register_xlink_modification(registry, "Bad", 'C', 'C', cystine(), "", ""));
}

// Uses both process-wide registries; the mapped one is emptied and the side-chain one keeps its 14
// lactams.
TEST(MappedXlinksTest, ResetEmptiesOnlyTheMappedRegistry) {
    register_side_chain_xlinks();
    register_xlink_modification(mapped_xlinks(), "Cystine", 'C', 'C', cystine(), "", "");
    EXPECT_EQ(mapped_xlinks().by_name().size(), 1U);
    reset_xlink_modifications();
    EXPECT_TRUE(mapped_xlinks().by_name().empty());
    EXPECT_TRUE(mapped_xlinks().by_key().empty());
    EXPECT_EQ(side_chain_xlinks().by_name().size(), 14U);
}

}  // namespace
}  // namespace quorvane::temp_mod_xlator
