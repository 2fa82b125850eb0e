// The records themselves: formulas, structure keys and D forms, and the process-wide parts.

#include <gtest/gtest.h>

#include <string>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/model/bounds.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "testlib/expect_error.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

// The true mirror image: the drawing turned upside down, wedges kept.
std::string upside_down_key(const Molecule& structure) {
    Molecule mirror("", default_periodic_table());
    Bounds bounds;
    mirror.append_molecule(structure, 0, 0, bounds);
    mirror.flip_atoms_y(0, 0, -1);
    return inchi_key(mirror);
}

TEST(ModificationRecordTest, ResidueDrawingsGiveTheListedKeys) {
    // A modification that is the plain residue has its residue's L and D keys, and a D form
    // exactly where the residue has one.
    for (int n = 1; n <= kResidueCount; ++n) {
        const ResidueDefinition& definition = residue_definition(n);
        SCOPED_TRACE(definition.three_letter_code);
        const ResidueModification record(nullptr, "plain", test::residue_copy(n), "", "", n);
        EXPECT_EQ(record.structure_key(), definition.l_key);
        EXPECT_EQ(record.structure_key_mirrored(), definition.d_key);
        EXPECT_EQ(record.is_chiral(), definition.has_d_form());
        EXPECT_EQ(record.gpmaw_formula, "");
    }
}

TEST(ModificationRecordTest, MirroredKeyIsTheKeyOfTheMirrorImage) {
    const ResidueModification acetyl(nullptr, "Acetyl", test::acetyl_lysine(), "", "", 12);
    EXPECT_FALSE(acetyl.keys_computed());
    EXPECT_EQ(acetyl.structure_key(), inchi_key(*acetyl.structure));
    EXPECT_TRUE(acetyl.keys_computed());
    EXPECT_EQ(acetyl.structure_key_mirrored(), upside_down_key(*acetyl.structure));
    EXPECT_TRUE(acetyl.is_chiral());

    // No wedges: the mirror image is the same compound.
    const ResidueModification flat(nullptr, "Flat", test::flat_alanine(), "", "", 1);
    EXPECT_EQ(flat.structure_key_mirrored(), flat.structure_key());
    EXPECT_FALSE(flat.is_chiral());

    Molecule atom("", default_periodic_table());
    atom.add_atom("Xe", 0, 0);
    std::string key;
    std::string mirrored = "unset";
    structure_keys(atom, key, &mirrored);
    EXPECT_EQ(key, inchi_key(atom));
    EXPECT_EQ(mirrored, key);
    structure_keys(*acetyl.structure, key, nullptr);
    EXPECT_EQ(key, acetyl.structure_key());
}

TEST(ModificationRecordTest, GpmawFormulaIsWhatTheModificationAdds) {
    // Acetylation adds C2H2O to a residue and C2H3O in place of the N-terminal hydrogen.
    EXPECT_EQ(
        ResidueModification(nullptr, "Acetyl", test::acetyl_lysine(), "", "", 12).gpmaw_formula,
        "C2H2O1");
    EXPECT_EQ(TerminalModification(nullptr, "Acetyl", test::acetyl_terminal()).gpmaw_formula,
              "C2H3O1");
    EXPECT_EQ(TerminalModification(nullptr, "Amide", test::amide_terminal()).gpmaw_formula, "H2N1");
    // Glycine filed on alanine lacks CH2.
    EXPECT_EQ(ResidueModification(nullptr, "X", test::residue_copy(8), "", "", 1).gpmaw_formula,
              "-C1H2");
}

TEST(ModificationRecordTest, TerminalKeyAndOwner) {
    ModificationTranslator translator;
    auto amide = translator.register_terminal_modification("Amide", 1, test::amide_terminal(), "");
    EXPECT_FALSE(amide->key_computed());
    EXPECT_EQ(amide->structure_key(), inchi_key(*amide->structure));
    EXPECT_EQ(amide->owner, &translator);
    EXPECT_FALSE(amide->is_default_translator());

    auto known =
        default_translator().register_terminal_modification("Amide", 1, test::amide_terminal(), "");
    EXPECT_TRUE(known->is_default_translator());
    default_translator().clear();
    EXPECT_TRUE(known->is_default_translator());  // cleared, but still the database's record
    EXPECT_EQ(default_translator().try_name2terminal_modification("Amide", 1), nullptr);
}

TEST(ModificationRecordTest, ErrorsCarryTheName) {
    ModificationTranslator translator;
    try {
        translator.name2modification("Phospho");
        FAIL() << "no exception";
    } catch (const ModificationTranslatorError& error) {
        EXPECT_EQ(error.name(), "Phospho");
        EXPECT_NE(describe_exception(error).find("::ModificationTranslatorError: "),
                  std::string::npos);
    }
    EXPECT_EQ(prefix_char('K', "Ac"), "KAc");
    EXPECT_EQ(prefix_char(' ', ""), " ");
    EXPECT_EQ(&unmapped_modification_names(), &unmapped_modification_names());
}

}  // namespace
}  // namespace quorvane
