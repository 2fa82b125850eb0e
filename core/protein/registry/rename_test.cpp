// Renaming a registered record: every map that names it follows, its users keep it.

#include <gtest/gtest.h>

#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

TEST(RegistryRenameTest, ResidueRecordIsFiledUnderItsNewName) {
    ModificationTranslator registry;
    // The record is named by each kind of entry: a UniProt alternative name, an explicit
    // alternative name, a GPMAW name, two structure keys and a terminal complex.
    const auto record = registry.register_modification("AcK", "N6-acetyllysine", "", 'K',
                                                       test::acetyl_lysine(), "KEY-1", "KEY-2");
    registry.register_alt_name("Acetyllysine", "AcK", ModificationTranslator::kNoTransform);
    // Filed under the base residue's letter 'K', which the GPMAW look-up below has to pass.
    registry.register_gpmaw_name("ac", "AcK");
    registry.register_terminal_modification("Acetyl", 0, test::acetyl_terminal(), "");
    // residue_no 0 requires a registered residue modification name; the complex names the record
    // by its old name "AcK".
    registry.register_terminal_mod_complex("N-acetyl-acetyllysine", "Acetyl", 0, 0, "AcK", false);
    Protein protein;
    Residue* user = protein.add_chain("A", 1)->add_residue(12);
    user->set_modification(record);

    // Renames the record object itself, so the residue that holds it sees the new name without
    // being touched.
    registry.rename_residue_modification("AcK", "Lys(Ac)");
    EXPECT_EQ(record->name, "Lys(Ac)");
    EXPECT_EQ(user->modification(), record);
    EXPECT_EQ(registry.try_name2modification("AcK"), nullptr);
    EXPECT_EQ(registry.name2modification("lys(ac)"), record);
    char transform = 'x';
    EXPECT_EQ(registry.any_name2modification("Acetyllysine", transform), record);
    EXPECT_EQ(registry.any_name2modification("N6-acetyllysine", transform), record);
    EXPECT_EQ(registry.gpmaw_name2modification("ac", 'K'), record);
    // Structure keys do not depend on the name, so the key entries stay as they were.
    EXPECT_EQ(registry.key2modification("KEY-2").lock(), record);
    EXPECT_EQ(registry.name2terminal_mod_complex("N-acetyl-acetyllysine", 0),
              (TerminalComplex{"Acetyl", 0, "Lys(Ac)", false}));
    // The reverse look-up goes through the composite key, which has to be rebuilt with "Lys(Ac)"
    // to find the complex.
    EXPECT_EQ(registry.terminal_complex_uniprot_name(0, "Acetyl", 0, "Lys(Ac)", false),
              "N-acetyl-acetyllysine");
}

TEST(RegistryRenameTest, TerminalRecordAtItsOwnEnd) {
    ModificationTranslator registry;
    const auto record =
        registry.register_terminal_modification("Ac", 0, test::acetyl_terminal(), "KEY-N");
    // The same name at the C-terminal; each end has maps of its own, so this record must survive
    // the rename at end 0.
    registry.register_terminal_modification("Ac", 1, test::amide_terminal(), "");
    registry.register_alt_terminal_name("Acetyl", "Ac", 0);
    registry.register_gpmaw_terminal_name("NAc", "Ac", 0);
    // residue_no 1 with an empty residue modification name, the other allowed complex form.
    registry.register_terminal_mod_complex("N-acetylalanine", "Ac", 0, 1, "", false);
    // A stale entry that the rename has to drop.
    registry.terminal_complex_key_cache()["N[Ac]-Ala"] = "stale";

    registry.rename_terminal_modification("Ac", "Acetyl group", 0);
    EXPECT_EQ(record->name, "Acetyl group");
    EXPECT_EQ(registry.name2terminal_modification("Acetyl group", 0), record);
    EXPECT_EQ(registry.try_name2terminal_modification("Ac", 0), nullptr);
    EXPECT_NE(registry.try_name2terminal_modification("Ac", 1), nullptr);
    EXPECT_EQ(registry.any_name2terminal_modification("Acetyl", 0), record);
    EXPECT_EQ(registry.gpmaw_name2terminal_modification("NAc", 0), record);
    EXPECT_EQ(registry.key2terminal_modification("KEY-N", 0).lock(), record);
    EXPECT_EQ(registry.name2terminal_mod_complex("N-acetylalanine", 0),
              (TerminalComplex{"Acetyl group", 1, "", false}));
    EXPECT_TRUE(registry.terminal_complex_key_cache().empty());
}

TEST(RegistryRenameTest, RefusalsChangeNothing) {
    ModificationTranslator registry;
    registry.register_modification("A", "", "", 'K', test::acetyl_lysine(), "", "");
    registry.register_modification("B", "", "", 'K', test::acetyl_lysine(), "", "");
    EXPECT_ERROR(registry.rename_residue_modification("C", "D"),
                 ModificationTranslatorParameterError,
                 "Cannot rename residue modification 'C'. It is not registered.");
    // Refused because "B" is registered exactly. The empty new name below gets the same message.
    EXPECT_ERROR(registry.rename_residue_modification("A", "B"),
                 ModificationTranslatorParameterError,
                 "Cannot rename residue modification 'A' to 'B'. The new name is empty or "
                 "registered already.");
    EXPECT_ERROR(registry.rename_residue_modification("A", ""),
                 ModificationTranslatorParameterError,
                 "Cannot rename residue modification 'A' to ''. The new name is empty or "
                 "registered already.");
    // "A" exists only as a residue modification; terminal names are looked up in the end's own
    // map.
    EXPECT_ERROR(registry.rename_terminal_modification("A", "B", 0),
                 ModificationTranslatorParameterError,
                 "Cannot rename N-terminal modification 'A'. It is not registered.");
    // Each refusal came before any change, so both records keep their names and count.
    EXPECT_EQ(registry.name2modification("A")->name, "A");
    EXPECT_EQ(registry.residue_modifications().size(), 2U);
}

}  // namespace
}  // namespace quorvane
