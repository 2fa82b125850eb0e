// Records shared between the registry and the proteins that use them: replacement while in
// use, deletion, clearing, and the key maps that only observe records.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/molecule/errors.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_molfiles.h"
#include "testlib/expect_error.h"
#include "testlib/mdl_text.h"
#include "testlib/protein_consistency.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

// The residue number that add_residue and residue_definition take; residue_molfiles is indexed
// from zero, so the molfile test below reads entry kLys - 1.
constexpr int kLys = 12;

// Chain A "KK" whose first residue uses the registered Acetyl and whose N-terminal uses the
// registered N-terminal Acetyl.
class RecordSharingTest : public ::testing::Test {
  protected:
    // Both records must be registered before the name look-ups below, which throw for unknown
    // names. Afterwards the registry and the chain hold one reference each to each record, which
    // is why deletion is refused until the users let go.
    void SetUp() override {
        // The UniProt name becomes an alternative name. The empty D-form name adds nothing. Both
        // keys file the record in the residue key map.
        translator.register_modification("Acetyl", "N6-acetyllysine", "", 'K',
                                         test::acetyl_lysine(), "KEY-1", "KEY-1-MIRROR");
        // Terminal 0 is the N-terminal, so KEY-N goes only into that end's key map.
        translator.register_terminal_modification("Acetyl", 0, test::acetyl_terminal(), "KEY-N");
        Chain* chain = protein.add_chain("A", 2);
        chain->add_residue(kLys)->set_modification(translator.name2modification("Acetyl"));
        chain->add_residue(kLys);
        chain->terminal(0)->set_modification(translator.name2terminal_modification("Acetyl", 0));
    }

    const Residue& first_residue() const { return *protein.chains()[0]->residues()[0]; }
    const ChainTerminal& n_terminal() const { return *protein.chains()[0]->terminal(0); }

    // A registry of the test's own rather than default_translator(), so no state leaks between
    // tests.
    ModificationTranslator translator;
    Protein protein;
};

TEST_F(RecordSharingTest, ReplacedRecordLivesOnAsExpiredWhileUsed) {
    // A raw pointer, not a shared_ptr copy: a copy would add a reference and break the use_count
    // check below.
    const ResidueModification* old_record = first_residue().modification().get();
    // Same name, so the old record leaves every map and, still used by the residue, is renamed
    // "<expired>Acetyl". The replacement is filed under KEY-2 only, because an empty mirrored key
    // is not filed.
    auto replacement = translator.register_modification("Acetyl", "N6-acetyllysine", "", 'K',
                                                        test::acetyl_lysine(), "KEY-2", "");
    EXPECT_EQ(first_residue().modification().get(), old_record);
    EXPECT_EQ(old_record->name, "<expired>Acetyl");
    // The old record's structure-derived data is untouched; only its name changes.
    EXPECT_EQ(old_record->gpmaw_formula, "C2H2O1");
    EXPECT_TRUE(old_record->is_chiral());                      // its structure still serves
    // Before the replacement this was 2, the registry plus the residue.
    EXPECT_EQ(first_residue().modification().use_count(), 1);  // the registry let go

    // The lower-case name misses the exact match and then hits ignoring case.
    EXPECT_EQ(translator.name2modification("acetyl"), replacement);
    EXPECT_EQ(replacement->name, "Acetyl");
    char transform = 'x';
    // The alternative name stores the primary name, not the record, so it now leads to the
    // replacement.
    EXPECT_EQ(translator.any_name2modification("N6-acetyllysine", transform), replacement);
    // The old record's keys left with it, even though the old record itself lives on.
    EXPECT_EQ(translator.key2modification("KEY-1").lock(), nullptr);
    EXPECT_EQ(translator.key2modification("KEY-1-MIRROR").lock(), nullptr);
    EXPECT_EQ(translator.key2modification("KEY-2").lock(), replacement);
    test::expect_consistent(protein);
}

TEST_F(RecordSharingTest, NewRecordTakesOverTheOldKeys) {
    // The old record's keys were never computed; its key entries still leave with it.
    auto replacement = translator.register_modification(
        "Acetyl", "", "", 'K', test::acetyl_lysine(), "KEY-1", "KEY-1-MIRROR");
    EXPECT_EQ(translator.key2modification("KEY-1").lock(), replacement);
    EXPECT_EQ(translator.key2modification("KEY-1-MIRROR").lock(), replacement);
    auto terminal =
        translator.register_terminal_modification("Acetyl", 0, test::acetyl_terminal(), "KEY-N");
    EXPECT_EQ(translator.key2terminal_modification("KEY-N", 0).lock(), terminal);
    // The chain end keeps the expired old record; registering never reaches into users.
    EXPECT_EQ(n_terminal().modification()->name, "<expired>Acetyl");
    EXPECT_NE(n_terminal().modification(), terminal);
}

TEST_F(RecordSharingTest, ReRegisteringUnderTheUsersOwnNameReference) {
    // The name is passed by reference to the record that the call renames.
    const ResidueModificationPtr& used = first_residue().modification();
    auto replacement =
        translator.register_modification(used->name, "", "", 'K', test::acetyl_lysine(), "", "");
    EXPECT_EQ(replacement->name, "Acetyl");
    EXPECT_EQ(translator.name2modification("Acetyl"), replacement);
    EXPECT_EQ(first_residue().modification()->name, "<expired>Acetyl");

    const TerminalModificationPtr& end = n_terminal().modification();
    auto terminal =
        translator.register_terminal_modification(end->name, 0, test::acetyl_terminal(), "");
    EXPECT_EQ(terminal->name, "Acetyl");
    EXPECT_EQ(translator.name2terminal_modification("Acetyl", 0), terminal);
}

TEST_F(RecordSharingTest, DeletionWaitsUntilNothingUsesTheRecord) {
    // Refused while the first residue and the N-terminal hold the records. The message spells
    // terminal 0 as "N-terminal".
    EXPECT_ERROR(translator.delete_residue_modification("Acetyl"),
                 ModificationTranslatorParameterError,
                 "Cannot delete residue modification 'Acetyl'. It is in use.");
    EXPECT_ERROR(translator.delete_terminal_modification("Acetyl", 0),
                 ModificationTranslatorParameterError,
                 "Cannot delete N-terminal modification 'Acetyl'. It is in use.");
    // Planted after the refusals, so the emptiness checked below comes from the successful
    // deletions.
    translator.terminal_complex_key_cache()["N[Acetyl]-Lys"] = "KEY";

    // Drops the residue's modification. The last argument is the D-form flag, as the dform() check
    // further down shows for true.
    protein.chains()[0]->replace_residue(0, kLys, nullptr, false);
    protein.chains()[0]->terminal(0)->set_modification(nullptr);
    // Only the registry holds the records now, so both deletions go through.
    translator.delete_residue_modification("Acetyl");
    translator.delete_terminal_modification("Acetyl", 0);
    EXPECT_EQ(translator.try_name2modification("Acetyl"), nullptr);
    EXPECT_EQ(translator.key2modification("KEY-1").lock(), nullptr);
    EXPECT_EQ(translator.key2terminal_modification("KEY-N", 0).lock(), nullptr);
    EXPECT_TRUE(translator.terminal_complex_key_cache().empty());
    // Alternative names stay and lead nowhere.
    char transform = 'x';
    // The alternative name survives deletion but its primary is gone. The look-up gives the null
    // record and sets transform to kNotFound, ' '.
    EXPECT_EQ(translator.try_any_name2modification("N6-acetyllysine", transform), nullptr);
    EXPECT_EQ(transform, ' ');
}

TEST_F(RecordSharingTest, ClearingLeavesUsedRecordsAsTheyWere) {
    translator.terminal_complex_key_cache()["N[Acetyl]-Lys"] = "KEY";
    translator.clear();
    // Unlike replacement, clearing renames nothing; users keep records under their plain names.
    EXPECT_EQ(first_residue().modification()->name, "Acetyl");
    EXPECT_EQ(n_terminal().modification()->name, "Acetyl");
    EXPECT_TRUE(translator.residue_modifications().empty());
    EXPECT_TRUE(translator.terminal_modifications(0).empty());
    EXPECT_EQ(translator.key2modification("KEY-1").lock(), nullptr);
    EXPECT_TRUE(translator.terminal_complex_key_cache().empty());
    char transform = 'x';
    // Clearing also empties the alternative names, so the UniProt name no longer resolves.
    EXPECT_EQ(translator.try_any_name2modification("N6-acetyllysine", transform), nullptr);

    auto fresh =
        translator.register_modification("Acetyl", "", "", 'K', test::acetyl_lysine(), "KEY-1", "");
    // The residue still holds the cleared record; the fresh one is a separate object under the
    // same name.
    EXPECT_NE(fresh, first_residue().modification());
    EXPECT_EQ(first_residue().modification()->name, "Acetyl");  // it never sees the new one
    EXPECT_EQ(translator.key2modification("KEY-1").lock(), fresh);
}

TEST_F(RecordSharingTest, FirstRegistrationKeepsTheKeyCache) {
    translator.terminal_complex_key_cache()["N[Acetyl]-Lys"] = "KEY";
    // First registrations of a name, at either end, leave the cache alone. Only the repeat at 353
    // replaces a record and empties it.
    translator.register_modification("Other", "", "", 'K', test::acetyl_lysine(), "", "");
    translator.register_terminal_modification("Other", 1, test::amide_terminal(), "");
    EXPECT_EQ(translator.terminal_complex_key_cache().size(), 1u);
    translator.register_modification("Other", "", "", 'K', test::acetyl_lysine(), "", "");
    EXPECT_TRUE(translator.terminal_complex_key_cache().empty());
}

TEST_F(RecordSharingTest, KeyMapsDoNotKeepRecordsAlive) {
    // A second registry, like the one a protein keeps for its inline modifications.
    ModificationTranslator inline_translator;
    std::weak_ptr<ResidueModification> observed;
    {
        // The local shared_ptr dies at the end of the block, leaving the registry's name map and
        // the residue as owners.
        auto record = inline_translator.register_modification("Temp", "", "", 'K',
                                                              test::acetyl_lysine(), "KEY-T", "");
        observed = record;
        protein.chains()[0]->replace_residue(1, kLys, record, true);
    }
    EXPECT_TRUE(protein.chains()[0]->residues()[1]->dform());
    // Still resolves, because the name map owns the record; the key map only observes it.
    EXPECT_EQ(inline_translator.key2modification("KEY-T").lock(), observed.lock());
    // Both owners must let go, the protein and then the registry, before the weak pointers expire.
    protein.clear();
    inline_translator.clear();
    EXPECT_TRUE(observed.expired());
}

TEST(RecordMolfileTest, RegistersFromMolfileText) {
    ModificationTranslator translator;
    std::istringstream lysine{std::string(residue_molfiles()[kLys - 1])};
    auto plain = translator.register_modification_molfile("Plain", "", "", 'K', lysine, "", "");
    // The key arguments are empty, yet the record's structure_key() equals lysine's L key from the
    // residue definitions.
    EXPECT_EQ(plain->structure_key(), residue_definition(kLys).l_key);
    EXPECT_EQ(plain->structure->name(), "");

    // Two atoms, an R# and an N, joined by one bond. The RGP line marks atom 1 as the single
    // R-group atom that terminal registration requires.
    std::istringstream amide(
        mdl_test::kHeader +
        mdl_test::lines({mdl_test::counts_line(2, 1), mdl_test::atom_line(0, 0, "R#"),
                         mdl_test::atom_line(1, 0, "N"), mdl_test::bond_line(1, 2, 1),
                         "M  RGP  1   1   1", "M  END"}));
    auto terminal = translator.register_terminal_modification_molfile("Amide", 1, amide, "KEY-AM");
    EXPECT_EQ(terminal->gpmaw_formula, "H2N1");
    EXPECT_EQ(translator.key2terminal_modification("KEY-AM", 1).lock(), terminal);

    // The reader's MdlReaderError passes through, and no record named "Broken" is registered.
    std::istringstream broken("not a molfile\n");
    EXPECT_THROW(translator.register_modification_molfile("Broken", "", "", 'K', broken, "", ""),
                 MdlReaderError);
    EXPECT_EQ(translator.try_name2modification("Broken"), nullptr);
}

}  // namespace
}  // namespace quorvane
