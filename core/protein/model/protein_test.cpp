// Proteins, chains and residues: construction, ids and locants, residue numbers, and the
// D form that a residue keeps only where a mirror image exists.

#include <gtest/gtest.h>

#include <string>

#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/protein_consistency.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

using test::failure_of;

// Checks that clear resets every part of a protein. This includes the name, which starts as
// "Untitled" and becomes empty rather than going back to its default. A second
// make_inline_translator call returns the same registry, and clear discards it, so
// inline_translator is null again.
TEST(ProteinTest, ClearEmptiesEverything) {
    Protein protein;
    EXPECT_EQ(protein.name, "Untitled");
    EXPECT_EQ(protein.inline_translator(), nullptr);
    ModificationTranslator& registry = protein.make_inline_translator();
    EXPECT_EQ(&protein.make_inline_translator(), &registry);
    protein.set_id("P_01");
    protein.add_comment("first");
    Chain* chain = protein.add_chain("A", 4);
    chain->add_residue_letter('C');
    chain->add_residue_letter('C');
    protein.add_disulfide_bridge(chain->residue(0), chain->residue(1), "");
    protein.add_lactam_cycle(chain->residue(0), chain->residue(1), 0, -1, 0);
    EXPECT_EQ(protein.comments(), std::vector<std::string>{"first"});

    protein.clear();
    EXPECT_EQ(protein.name, "");
    EXPECT_EQ(protein.id(), "");
    EXPECT_TRUE(protein.comments().empty());
    EXPECT_TRUE(protein.chains().empty());
    EXPECT_TRUE(protein.disulfide_bridges().empty());
    EXPECT_TRUE(protein.lactam_cycles().empty());
    EXPECT_EQ(protein.inline_translator(), nullptr);
}

// Each case sets the id on a protein that already holds "OLD". An accepted id replaces it. A
// refused id leaves "OLD" in place, and the message names the first offending character, such as
// 'a' in "abc".
TEST(ProteinTest, IdTakesUpperCaseLettersDigitsAndUnderscore) {
    struct Case {
        std::string id;
        std::string failure;
    } cases[] = {
        {"", "(no exception)"},
        {"ABC_0129", "(no exception)"},
        {"abc",
         "Invalid character 'a' in ID value 'abc'. Only uppercase alphanumerics and "
         "underscore allowed."},
        {"A-1",
         "Invalid character '-' in ID value 'A-1'. Only uppercase alphanumerics and "
         "underscore allowed."},
        {"A B",
         "Invalid character ' ' in ID value 'A B'. Only uppercase alphanumerics and "
         "underscore allowed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Protein protein;
        protein.set_id("OLD");
        // The expected text "(no exception)" stands for a successful set_id, which the next check
        // confirms by expecting the new id to be stored.
        EXPECT_EQ(test::message_of<ProteinError>([&] { protein.set_id(c.id); }), c.failure);
        EXPECT_EQ(protein.id(), c.failure == "(no exception)" ? c.id : "OLD");
    }
}

// Chains get consecutive indexes and the locants 'A', 'B', and so on, and none starts cyclic. A
// 27th chain is refused and not added. A lookup by a locant outside the existing chains throws
// with the chain count; this covers '@', a locant past the last chain, lower case and the null
// character.
TEST(ProteinTest, AtMostTwentySixChainsFoundByLocant) {
    Protein protein;
    for (int i = 0; i < 26; ++i) {
        Chain* chain = protein.add_chain(std::string(1, static_cast<char>('A' + i)), 0);
        EXPECT_EQ(chain->index(), i);
        EXPECT_EQ(chain->locant(), 'A' + i);
        EXPECT_FALSE(chain->cyclic());
    }
    EXPECT_ERROR(protein.add_chain("27", 0), ProteinError,
                 "Cannot add new chain. Only chains 'A'..'Z' are currently supported.");
    EXPECT_EQ(protein.chains().size(), 26u);
    EXPECT_EQ(protein.chain_by_locant('Z')->name, "Z");

    Protein two;
    two.add_chain("A", 0);
    two.add_chain("B", 0);
    for (const char letter : {'@', 'C', 'a', '\0'}) {
        SCOPED_TRACE(static_cast<int>(letter));
        // The null character appears escaped in the expected message, so the trace and the
        // comparison both use the printable form.
        const std::string shown = letter == '\0' ? "\\x00" : std::string(1, letter);
        EXPECT_ERROR(two.chain_by_locant(letter), ProteinError,
                     "Chain locant '" + shown + "' out of range - protein has 2 chains.");
    }
    EXPECT_EQ(two.chain_by_locant('B'), two.chains()[1].get());
}

// Residue numbers run 1..23. A bad number or an unknown letter throws before anything is appended,
// so the chain is still empty afterwards. Number 21 reads as 'U' and 'X' as 23. Terminal 0 gives
// the first residue and terminal 1 the last; on an empty chain a terminal gives null.
TEST(ProteinTest, ResiduesAreNumberedOneToTwentyThree) {
    Protein protein;
    Chain* chain = protein.add_chain("A", 0);
    EXPECT_ERROR(chain->add_residue(0), ProteinError,
                 "Residue number out of range (0). Must be 1..23.");
    EXPECT_ERROR(chain->add_residue(24), ProteinError,
                 "Residue number out of range (24). Must be 1..23.");
    EXPECT_ERROR(chain->add_residue_letter('B'), ResidueTableError, "Unknown residue symbol 'B'.");
    EXPECT_ERROR(chain->add_residue_letter('a'), ResidueTableError, "Unknown residue symbol 'a'.");
    EXPECT_TRUE(chain->residues().empty());
    const Residue* sec = chain->add_residue(21);
    const Residue* xaa = chain->add_residue_letter('X');
    EXPECT_EQ(sec->letter(), 'U');
    EXPECT_EQ(xaa->residue_number(), 23);
    EXPECT_EQ(xaa->index(), 1);
    EXPECT_EQ(xaa->chain(), chain);
    // Both residue and terminal are bounds-checked and throw out_of_range one past the end: the
    // chain has two residues and two terminals, so index 2 fails.
    EXPECT_THROW(chain->residue(2), std::out_of_range);
    EXPECT_THROW(chain->terminal(2), std::out_of_range);
    EXPECT_EQ(chain->terminal(0)->residue(), sec);
    EXPECT_EQ(chain->terminal(1)->residue(), xaa);
    EXPECT_EQ(protein.add_chain("B", 0)->terminal(1)->residue(), nullptr);
}

// Registers modifications whose chirality can differ from their base letter, so tests can see the
// D form follow the modification rather than the letter.
class DFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        chiral =
            translator.register_modification("AcK", "", "", 'K', test::acetyl_lysine(), "", "");
        achiral =
            translator.register_modification("AcG", "", "", 'G', test::acetyl_glycine(), "", "");
        // Alanine's drawing filed as a glycine modification: a chiral glycine.
        chiral_glycine =
            translator.register_modification("MeG", "", "", 'G', test::residue_copy(1), "", "");
        chain = protein.add_chain("A", 0);
    }

    ModificationTranslator translator;
    ResidueModificationPtr chiral;
    ResidueModificationPtr achiral;
    ResidueModificationPtr chiral_glycine;
    Protein protein;
    Chain* chain = nullptr;
};

// A D form set to true sticks only where a mirror image exists. Alanine and the two chiral
// modifications keep it; glycine, X and the achiral glycine modification drop it. Setting false
// always clears it. Each case appends a fresh residue, so the index in the failure message
// identifies the case.
TEST_F(DFormTest, KeptOnlyWhereAMirrorImageExists) {
    struct Case {
        char letter;
        ResidueModificationPtr modification;
        bool dform;
    } cases[] = {
        {'A', nullptr, true}, {'G', nullptr, false}, {'X', nullptr, false},
        {'K', chiral, true},  {'G', achiral, false}, {'G', chiral_glycine, true},
    };
    for (const Case& c : cases) {
        Residue* residue = chain->add_residue_letter(c.letter);
        residue->set_modification(c.modification);
        residue->set_dform(true);
        EXPECT_EQ(residue->dform(), c.dform) << c.letter << " " << residue->index();
        residue->set_dform(false);
        EXPECT_FALSE(residue->dform());
    }
    test::expect_consistent(protein);
}

// A modification copies its residue number, 12 for the acetyl lysine, and keeps an existing D form
// only if it is chiral. The achiral one turns the alanine into 'G' and drops the D form.
TEST_F(DFormTest, ModificationSetsTheNumberAndMayDropTheDForm) {
    Residue* residue = chain->add_residue_letter('A');
    residue->set_dform(true);
    residue->set_modification(chiral);
    EXPECT_EQ(residue->residue_number(), 12);
    EXPECT_TRUE(residue->dform());
    residue->set_modification(achiral);
    EXPECT_EQ(residue->letter(), 'G');
    EXPECT_FALSE(residue->dform());
    residue->set_modification(chiral_glycine);
    residue->set_dform(true);
    // Clearing the modification keeps number and D form.
    residue->set_modification(nullptr);
    EXPECT_EQ(residue->modification(), nullptr);
    EXPECT_EQ(residue->letter(), 'G');
    EXPECT_TRUE(residue->dform());
}

}  // namespace
}  // namespace quorvane
