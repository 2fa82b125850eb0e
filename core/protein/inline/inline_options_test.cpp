/*
 * Checks the three inline-mods operations and inline_rename, on proteins built in code or read
 * from hvk text with read_text. Before each test the fixture registers the known modifications and
 * files "AcK" once more under its structure keys. After each test it clears them, so a test that
 * clears them midway, or loads records from the fake database, leaves nothing behind. make_protein
 * fills a fresh inline registry, then reads a sequence followed by that registry's written
 * definitions, so the residues named in the sequence use inline records. Tests compare registry
 * names, the records that residues point at, structure keys, written text, round trips and the
 * calls the fake database counted.
 */
#include "core/protein/inline/inline_options.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/model/bounds.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/fake_modification_database.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_equality.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

using Names = std::vector<std::string>;

// A fresh reader is made for each call; read_hvk fills the given protein, and any read error
// passes on to the test.
void read_text(const std::string& text, Protein& protein) {
    HvkReader reader;
    std::istringstream in(text);
    read_hvk(reader, in, protein);
}

// The mirror image: every wedge inverted.
std::shared_ptr<Molecule> mirror_of(const std::shared_ptr<Molecule>& molecule) {
    // The argument is appended into an empty, unnamed molecule, so it stays untouched; negating a
    // stereo value of zero gives zero, so only bonds that carry stereo change.
    auto mirror = std::make_shared<Molecule>("", default_periodic_table());
    Bounds bounds;
    mirror->append_molecule(*molecule, 0, 0, bounds);
    for (Bond* bond : mirror->bonds) {
        bond->stereo = -bond->stereo;
    }
    return mirror;
}

// Collects the keys of any name-to-record map in its iteration order; the tests compare them with
// lists in ascending order, so "._inline_(2)_Acetyl" comes before "._inline_Acetyl", which comes
// before "Acetyl".
template <class Map>
Names names_in(const Map& entries) {
    Names names;
    for (const auto& [name, record] : entries) {
        names.push_back(name);
    }
    return names;
}

// Residue modifications only; terminal records are read per end with terminal_modifications(0) or
// terminal_modifications(1).
Names residue_names(const ModificationTranslator& registry) {
    return names_in(registry.residue_modifications());
}

// The structure a residue stands for: the key of its modification in its form.
std::string residue_key(const Residue& residue) {
    // A D-form residue is compared by the mirrored key, so a residue keeps its key when it moves
    // to the mirror-image record in the other form: an L residue on the mirror image of AcK gives
    // the same key as a D residue on AcK.
    const auto& modification = residue.modification();
    return residue.dform() ? modification->structure_key_mirrored() : modification->structure_key();
}

// Each test gets a database fake whose answers (rows, other_names) it sets and whose counters
// start at zero.
class InlineOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::register_known_modifications();
        // Filed under its structure keys too, as the database registers its modifications.
        const auto structure = test::acetyl_lysine();
        // structure_keys fills key and mirrored for acetyl lysine; filing "AcK" under them lets
        // resolve find this structure in the default registry without asking the database, which
        // ResolveReplacesKnownStructures counts.
        std::string key;
        std::string mirrored;
        structure_keys(*structure, key, &mirrored);
        default_translator().register_modification("AcK", "", "", 'K', structure, key, mirrored);
    }
    // Also clears what resolve loaded from the fake database into the default registry during a
    // test.
    void TearDown() override { test::clear_known_modifications(); }

    // A protein whose inline registry holds the given residue modifications (on K) and uses
    // those named in the text.
    static void make_protein(
        Protein& protein, const std::string& text,
        const std::vector<std::pair<std::string, std::shared_ptr<Molecule>>>& inline_residue_mods) {
        // The inline registry is filled before the text is read, so the definitions written below
        // name records that the residues of the text then use; every record is registered on K.
        protein.clear();
        ModificationTranslator& own = protein.make_inline_translator();
        for (const auto& [name, structure] : inline_residue_mods) {
            own.register_modification(name, "", "", 'K', structure, "", "");
        }
        // The written definitions are appended after the sequence, so reading the whole text makes
        // each residue named in it use its inline record.
        std::ostringstream definitions;
        write_inline_mods(protein, definitions, ' ');
        read_text(text + definitions.str(), protein);
    }

    // Records each call: key loads with their endpoints and keys, and name look-ups with
    // endpoint-prefixed names such as " Plain" for a residue or "CMine" for a C-terminal.
    test::FakeModificationDatabase database;
};

// Residue, N-terminal and C-terminal records are each kept or deleted by use: "Spare" and "SpareN"
// go, "Used" and "UsedC" stay.
TEST_F(InlineOptionsTest, RemoveUnusedKeepsWhatIsUsed) {
    Protein protein;
    ModificationTranslator& own = protein.make_inline_translator();
    own.register_modification("Used", "", "", 'K', test::acetyl_lysine(), "", "");
    own.register_modification("Spare", "", "", 'K', test::acetyl_lysine(), "", "");
    own.register_terminal_modification("SpareN", 0, test::acetyl_terminal(), "");
    own.register_terminal_modification("UsedC", 1, test::amide_terminal(), "");
    Chain* chain = protein.add_chain("A", 2);
    chain->add_residue_letter('K')->set_modification(own.name2modification("Used"));
    chain->terminal(1)->set_modification(own.name2terminal_modification("UsedC", 1));
    remove_unused_inline_mods(protein);
    EXPECT_EQ(residue_names(own), Names{"Used"});
    EXPECT_EQ(names_in(own.terminal_modifications(0)), Names{});
    EXPECT_EQ(names_in(own.terminal_modifications(1)), Names{"UsedC"});

    // A protein whose modifications are all known has no inline registry, and removing unused ones
    // does not make one.
    Protein bare;
    read_text("H-[AcK]-OH", bare);
    remove_unused_inline_mods(bare);
    EXPECT_EQ(bare.inline_translator(), nullptr);
}

// Known modifications sit at both ends and on residues of two chains; the two AcK residues, one in
// D form, must share one inline copy and keep their forms.
TEST_F(InlineOptionsTest, IncludeAllMakesTheTextComplete) {
    Protein protein;
    read_text("[Acetyl]-{d}[AcK][AcK][FlatA]-[Amide].H-[AcC]-OH", protein);
    include_all_inline_mods(protein);
    const ModificationTranslator& own = *protein.inline_translator();
    EXPECT_EQ(residue_names(own), (Names{"AcC", "AcK", "FlatA"}));
    for (const auto& chain : protein.chains()) {
        for (const auto& residue : chain->residues()) {
            EXPECT_FALSE(residue->modification()->is_default_translator());
        }
    }
    EXPECT_TRUE(protein.chains()[0]->residue(0)->dform());
    EXPECT_EQ(protein.chains()[0]->residue(0)->modification(),
              protein.chains()[0]->residue(1)->modification());
    // Written before the known modifications are cleared; reading it back with an empty default
    // registry works only if every definition is in the text.
    const std::string text = hvk_string({}, protein);

    // The text needs nothing of the default registry any more.
    test::clear_known_modifications();
    Protein back;
    read_text(text, back);
    EXPECT_EQ(test::protein_difference(protein, back), "");
    EXPECT_EQ(hvk_string({}, back), text);
}

// An empty inline registry adds no definitions, so the text stays as it was read.
TEST_F(InlineOptionsTest, IncludeAllWithoutModificationsMakesAnEmptyRegistry) {
    Protein protein;
    read_text("H-AK-OH", protein);
    include_all_inline_mods(protein);
    ASSERT_NE(protein.inline_translator(), nullptr);
    EXPECT_TRUE(residue_names(*protein.inline_translator()).empty());
    EXPECT_EQ(hvk_string({}, protein), "H-AK-OH");
}

// Position 0 gets a second residue (number 12) that uses the known "AcK"; the inline "AcK" of the
// same structure must take its place, with no copy and no rename.
TEST_F(InlineOptionsTest, IncludeAllUsesAnInlineRecordOfTheSameNameAndStructure) {
    Protein protein;
    make_protein(protein, "H-[MyAcK]-OH",
                 {{"AcK", test::acetyl_lysine()}, {"MyAcK", test::acetyl_lysine()}});
    // "AcK" is inline with the known structure; a second residue uses the known record.
    Chain* chain = protein.chains()[0].get();
    Residue* known_user =
        chain->insert_residue(0, 12, default_translator().name2modification("AcK"), false);
    // Captured before the call, so the check below proves the residue was moved onto this very
    // record.
    const ResidueModificationPtr inline_record =
        protein.inline_translator()->name2modification("AcK");
    include_all_inline_mods(protein);
    EXPECT_EQ(known_user->modification(), inline_record);
    EXPECT_EQ(residue_names(*protein.inline_translator()), (Names{"AcK", "MyAcK"}));
}

TEST_F(InlineOptionsTest, IncludeAllNeverSwapsStructures) {
    // Fault: an inline record named like the known one was used whatever its structure, so a
    // residue of the known modification silently became another molecule.
    Protein protein;
    // The inline "AcK" is a plain residue copy, a structure other than the known AcK; the residue
    // added next uses the known record.
    make_protein(protein, "H-[AcK]-OH", {{"AcK", test::residue_copy(12)}});
    Chain* chain = protein.chains()[0].get();
    chain->add_residue(12)->set_modification(default_translator().name2modification("AcK"));
    const std::string inline_key = residue_key(*chain->residue(0));
    const std::string known_key = residue_key(*chain->residue(1));
    // Guards the premise: with equal keys the test would prove nothing.
    ASSERT_NE(inline_key, known_key);

    // The inline record becomes "._inline_AcK" and the copy of the known one takes "AcK", so each
    // residue keeps its molecule.
    include_all_inline_mods(protein);
    const ModificationTranslator& own = *protein.inline_translator();
    EXPECT_EQ(residue_key(*chain->residue(0)), inline_key);
    EXPECT_EQ(residue_key(*chain->residue(1)), known_key);
    EXPECT_EQ(chain->residue(0)->modification()->name, "._inline_AcK");
    EXPECT_EQ(chain->residue(1)->modification()->name, "AcK");
    // Renaming filed the record under its new name.
    EXPECT_EQ(residue_names(own), (Names{"._inline_AcK", "AcK"}));
    EXPECT_EQ(own.try_name2modification("._inline_AcK"), chain->residue(0)->modification());

    const std::string text = hvk_string({}, protein);
    // The text up to its first space is the sequence; the inline definitions follow it.
    EXPECT_EQ(text.substr(0, text.find(' ')), "H-[._inline_AcK][AcK]-OH");
    test::clear_known_modifications();
    Protein back;
    read_text(text, back);
    EXPECT_EQ(test::protein_difference(protein, back), "");
}

// At the N end the inline "Acetyl" is a propionyl group and "._inline_Acetyl" is already taken, so
// the rename goes on to "._inline_(2)_Acetyl"; chain A's N-terminal was read with the known Acetyl
// and gets the copy.
TEST_F(InlineOptionsTest, IncludeAllRenamesTerminalsAtTheirOwnEnd) {
    Protein protein;
    read_text("[Acetyl]-A-OH", protein);
    ModificationTranslator& own = protein.make_inline_translator();
    const auto propionyl = own.register_terminal_modification(
        "Acetyl", 0, test::terminal_group({"C", "C", "C"}, true), "");
    own.register_terminal_modification("._inline_Acetyl", 0, test::amide_terminal(), "");
    own.register_terminal_modification("Acetyl", 1, test::amide_terminal(), "");
    Chain* second = protein.add_chain("B", 1);
    second->add_residue_letter('G');
    second->terminal(0)->set_modification(propionyl);

    include_all_inline_mods(protein);
    // The copy carries the known name and structure but sits in the inline registry.
    const auto& copy = protein.chains()[0]->terminal(0)->modification();
    EXPECT_EQ(copy->name, "Acetyl");
    EXPECT_FALSE(copy->is_default_translator());
    EXPECT_EQ(copy->structure_key(),
              default_translator().name2terminal_modification("Acetyl", 0)->structure_key());
    // Chain B's terminal still points at the same record object, now filed under its new name.
    EXPECT_EQ(second->terminal(0)->modification(), propionyl);
    EXPECT_EQ(propionyl->name, "._inline_(2)_Acetyl");
    EXPECT_EQ(names_in(own.terminal_modifications(0)),
              (Names{"._inline_(2)_Acetyl", "._inline_Acetyl", "Acetyl"}));
    // The C-terminal namesake is another end's record and stays.
    EXPECT_EQ(names_in(own.terminal_modifications(1)), Names{"Acetyl"});
}

TEST_F(InlineOptionsTest, ResolveReplacesKnownStructures) {
    Protein protein;
    // "MyAcK" matches the known AcK by structure key, "Unused" has the same structure but no user,
    // and "Plain" is unknown to the default registry.
    make_protein(protein, "H-[MyAcK][Plain]-OH",
                 {{"MyAcK", test::acetyl_lysine()},
                  {"Plain", test::residue_copy(12)},
                  {"Unused", test::acetyl_lysine()}});
    const std::string plain_key =
        protein.inline_translator()->name2modification("Plain")->structure_key();
    // MyAcK is replaced by the known record, Plain is sent to the database by key and stays, and
    // Unused is gone too, leaving only Plain inline.
    resolve_inline_mods_to_known(protein, database);

    const Chain& chain = *protein.chains()[0];
    EXPECT_EQ(chain.residue(0)->modification(), default_translator().name2modification("AcK"));
    EXPECT_EQ(residue_names(*protein.inline_translator()), Names{"Plain"});
    // Eighteen characters: the sequence "H-[AcK][Plain]-OH" and the space before the definitions,
    // which now hold only Plain.
    EXPECT_EQ(hvk_string({}, protein).substr(0, 18), "H-[AcK][Plain]-OH ");
    // Only the structure the default registry lacked went to the database, once; then the
    // remaining inline name was looked up, once.
    EXPECT_EQ(database.key_loads, 1);
    // " " is the residue endpoint; only Plain's key was sent, because the default registry already
    // knew the structure of MyAcK and Unused.
    EXPECT_EQ(database.endpoints_given, Names{" "});
    EXPECT_EQ(database.keys_given, Names{plain_key});
    // The name look-up covers only what is left inline after the replacing, here Plain with the
    // residue prefix.
    EXPECT_EQ(database.name_look_ups, 1);
    EXPECT_EQ(database.names_given, Names{" Plain"});
}

TEST_F(InlineOptionsTest, ResolveLoadsFromTheDatabase) {
    const auto propionyl = test::terminal_group({"C", "C", "C"}, true);
    // Rows give endpoint, name, residue letter and structure: Propionyl matches Prop and AcS
    // matches OAcSer, while Methylamide has other atoms than Mine.
    database.rows = {{"N", "Propionyl", ' ', propionyl},
                     {" ", "AcS", 'S', test::acetylated(16, 5)},
                     {"C", "Methylamide", ' ', test::terminal_group({"N", "C"}, false)}};
    Protein protein;
    ModificationTranslator& own = protein.make_inline_translator();
    own.register_terminal_modification("Prop", 0, test::terminal_group({"C", "C", "C"}, true), "");
    own.register_terminal_modification("Mine", 1, test::terminal_group({"O", "C"}, false), "");
    own.register_modification("OAcSer", "", "", 'S', test::acetylated(16, 5), "", "");
    own.register_modification("MyAcK", "", "", 'K', test::acetyl_lysine(), "", "");
    std::ostringstream definitions;
    write_inline_mods(protein, definitions, ' ');
    // The definitions are read back with the sequence, so each end and residue uses its inline
    // record.
    read_text("[Prop]-[OAcSer][MyAcK]-[Mine]" + definitions.str(), protein);

    resolve_inline_mods_to_known(protein, database);
    const Chain& chain = *protein.chains()[0];
    EXPECT_EQ(chain.terminal(0)->modification()->name, "Propionyl");
    // The replacement was loaded by key into the default registry.
    EXPECT_TRUE(chain.terminal(0)->modification()->is_default_translator());
    EXPECT_EQ(chain.residue(0)->modification()->name, "AcS");
    EXPECT_EQ(chain.residue(1)->modification()->name, "AcK");
    EXPECT_EQ(chain.terminal(1)->modification()->name, "Mine");
    // The database returned no other names here, so Mine keeps its name.
    EXPECT_EQ(names_in(protein.inline_translator()->terminal_modifications(1)), Names{"Mine"});
    EXPECT_TRUE(residue_names(*protein.inline_translator()).empty());
    // N-terminal, then C-terminal, then residue structures, each kind in name order; AcK was
    // known already.
    EXPECT_EQ(database.endpoints_given, (Names{"N", "C", " "}));
    // Three keys were sent, for Prop, Mine and OAcSer; MyAcK's key never went.
    ASSERT_EQ(database.keys_given.size(), 3U);
    // The first key sent is the one the loaded Propionyl is now filed under in the default
    // registry.
    EXPECT_EQ(database.keys_given[0],
              default_translator().name2terminal_modification("Propionyl", 0)->structure_key());
    EXPECT_EQ(database.names_given, Names{"CMine"});
    test::expect_consistent(protein);
}

TEST_F(InlineOptionsTest, ResolveTurnsMirrorImagesIntoTheOtherForm) {
    Protein protein;
    // Both residues use the mirror image of AcK, the first in L form and the second in D form.
    make_protein(protein, "H-[Mirror]{d}[Mirror]-OH",
                 {{"Mirror", mirror_of(test::acetyl_lysine())}});
    const Chain& chain = *protein.chains()[0];
    const std::string l_key = residue_key(*chain.residue(0));
    const std::string d_key = residue_key(*chain.residue(1));
    // The inline record's key equals AcK's mirrored key, so both residues move to AcK with their
    // forms swapped: L becomes D and D becomes L.
    resolve_inline_mods_to_known(protein, database);
    const ResidueModificationPtr known = default_translator().name2modification("AcK");
    EXPECT_EQ(chain.residue(0)->modification(), known);
    EXPECT_TRUE(chain.residue(0)->dform());
    EXPECT_EQ(chain.residue(1)->modification(), known);
    EXPECT_FALSE(chain.residue(1)->dform());
    // Each residue is still the same molecule.
    EXPECT_EQ(residue_key(*chain.residue(0)), l_key);
    EXPECT_EQ(residue_key(*chain.residue(1)), d_key);
    EXPECT_TRUE(residue_names(*protein.inline_translator()).empty());
}

TEST_F(InlineOptionsTest, ResolveRenamesInlineModificationsNamedLikeTheDatabases) {
    // Fault: the record took the new name but stayed filed under the old one, so the registry
    // found it by a name it no longer had and not by the one it was written with.
    database.rows = {{" ", "Other", 'K', test::acetylated(12, 4)}};
    database.other_names = {" OTHER2", "NClash"};
    Protein protein;
    // "other" meets "Other" and "Other2" meets "OTHER2" despite the case, and "._inline_Other2" is
    // already taken, so the rename of Other2 counts on to (2).
    make_protein(protein, "H-[other][Other2][._inline_Other2]-OH",
                 {{"other", test::residue_copy(12)},
                  {"Other2", test::acetylated(12, 5)},
                  {"._inline_Other2", test::acetylated(12, 6)}});
    const ModificationTranslator& own = *protein.inline_translator();
    // Captured to check that the same records are renamed and refiled rather than replaced.
    const ResidueModificationPtr other = own.name2modification("other");
    const ResidueModificationPtr other2 = own.name2modification("Other2");
    resolve_inline_mods_to_known(protein, database);

    EXPECT_EQ(other->name, "._inline_other");
    EXPECT_EQ(other2->name, "._inline_(2)_Other2");
    EXPECT_EQ(own.try_name2modification("._inline_other"), other);
    EXPECT_EQ(own.try_name2modification("._inline_(2)_Other2"), other2);
    // The old name no longer finds the record.
    EXPECT_EQ(own.try_name2modification("Other2"), nullptr);
    EXPECT_EQ(residue_names(own),
              (Names{"._inline_(2)_Other2", "._inline_Other2", "._inline_other"}));
    const std::string text = hvk_string({}, protein);
    EXPECT_EQ(text.substr(0, text.find(' ')),
              "H-[._inline_other][._inline_(2)_Other2][._inline_Other2]-OH");
    Protein back;
    // Reading the renamed text back must give the same protein.
    read_text(text, back);
    EXPECT_EQ(test::protein_difference(protein, back), "");
}

TEST_F(InlineOptionsTest, ResolveKeepsTheEndsApart) {
    // The database uses "Clash" for a residue modification; an N-terminal one may keep it.
    database.other_names = {" Clash"};
    Protein protein;
    protein.make_inline_translator().register_terminal_modification(
        "Clash", 0, test::terminal_group({"C", "C", "C"}, true), "");
    std::ostringstream definitions;
    write_inline_mods(protein, definitions, ' ');
    // The registry holds "Clash" at the N end; the text names it "clash" and still resolves to
    // that record.
    read_text("[clash]-A-OH" + definitions.str(), protein);
    // The database's "Clash" is a residue name, so this N-terminal record keeps its name; the
    // look-up sent it with the N prefix.
    resolve_inline_mods_to_known(protein, database);
    EXPECT_EQ(protein.chains()[0]->terminal(0)->modification()->name, "Clash");
    EXPECT_EQ(database.names_given, Names{"NClash"});
}

TEST_F(InlineOptionsTest, ResolveWithoutInlineRegistryAsksNothing) {
    Protein protein;
    read_text("H-[AcK]-OH", protein);
    // Without an inline registry the database is not asked at all.
    resolve_inline_mods_to_known(protein, database);
    EXPECT_EQ(database.key_loads, 0);
    EXPECT_EQ(database.name_look_ups, 0);

    // With an empty registry both look-ups still run, with empty lists.
    protein.make_inline_translator();
    // An empty registry that exists still costs one key load and one name look-up, each with
    // nothing in it.
    resolve_inline_mods_to_known(protein, database);
    EXPECT_EQ(database.key_loads, 1);
    EXPECT_TRUE(database.keys_given.empty());
    EXPECT_EQ(database.name_look_ups, 1);
    EXPECT_TRUE(database.names_given.empty());
}

TEST(InlineRenameTest, FirstFreeName) {
    ModificationTranslator registry;
    // An empty registry has no name in the way.
    EXPECT_EQ(inline_rename(registry, "Foo", -1), "._inline_Foo");
    // "._INLINE_foo" blocks "._inline_Foo" although the case differs, and (2) is taken, so the
    // count goes on to (3).
    registry.register_modification("._INLINE_foo", "", "", 'K', test::acetyl_lysine(), "", "");
    registry.register_modification("._inline_(2)_Foo", "", "", 'K', test::acetyl_lysine(), "", "");
    EXPECT_EQ(inline_rename(registry, "Foo", -1), "._inline_(3)_Foo");
    // At the N end none of these residue names count, so the first name is free.
    EXPECT_EQ(inline_rename(registry, "Foo", 0), "._inline_Foo");
}

}  // namespace
}  // namespace quorvane
