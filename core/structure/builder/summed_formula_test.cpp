// The summed formula against the built one: on generated proteins of every feature (and with
// registered modifications that carry charges, isotopes, R atoms and extra attachment points)
// the sum, wherever it answers, must be the condensed build's formula to the last count, and
// so give the same texts and masses; where the build decides more, the sum must not answer.

#include "core/structure/builder/summed_formula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/formula/formula.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "testlib/expect_error.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_generator.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

// The first atom of the element that is no attachment point.
Atom* inner_atom(Molecule& molecule, const std::string& symbol) {
    for (Atom* atom : molecule.atoms) {
        const bool attached =
            std::find(molecule.attachment_points.begin(), molecule.attachment_points.end(), atom) !=
            molecule.attachment_points.end();
        if (atom->symbol() == symbol && !attached) {
            return atom;
        }
    }
    return nullptr;
}

// Besides the known records: a charged lysine, a 13C alanine, alanine with an R atom that
// carries a charge, and terminal groups whose R atom is charged or doubly bonded, or that
// carry an attachment point (the builder drops it).
void register_odd_modifications() {
    ModificationTranslator& known = default_translator();
    auto charged = test::residue_copy(12);
    inner_atom(*charged, "N")->charge = 1;
    known.register_modification("LysPlus", "", "", 'K', charged, "", "");
    auto labelled = test::residue_copy(1);
    inner_atom(*labelled, "C")->isotope = 13;
    known.register_modification("Ala13C", "", "", 'A', labelled, "", "");
    auto with_r = test::residue_copy(1);
    Atom* r_atom = with_r->add_atom("R#", 3, 3);
    r_atom->charge = -1;
    with_r->add_bond(inner_atom(*with_r, "C"), r_atom, 1);
    with_r->add_rgroup_atom(1, r_atom, false);
    known.register_modification("AlaR", "", "", 'A', with_r, "", "");

    auto charged_r = test::terminal_group({"C", "C"}, true);
    charged_r->rgroup_atoms.front()->charge = 1;
    known.register_terminal_modification("AcetylPlusR", ChainTerminal::kN, charged_r, "");
    auto double_r = test::terminal_group({"C"}, false);
    double_r->bonds.front()->order = 2;
    known.register_terminal_modification("Methylidene", ChainTerminal::kC, double_r, "");
    auto with_point = test::amide_terminal();
    with_point->set_attachment_point(1, with_point->atoms.back());
    known.register_terminal_modification("AmideAP", ChainTerminal::kC, with_point, "");
}

class SummedFormulaTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        test::register_known_modifications();
        register_odd_modifications();
    }
    static void TearDownTestSuite() { test::clear_known_modifications(); }
};

void expect_same_formula(const Formula& summed, const Formula& built) {
    EXPECT_EQ(summed.counts, built.counts);
    EXPECT_EQ(summed.isotope_counts, built.isotope_counts);
    EXPECT_EQ(summed.isotope_seen, built.isotope_seen);
    EXPECT_EQ(summed.charge, built.charge);
    EXPECT_EQ(summed.text(), built.text());
    EXPECT_EQ(summed.gpmaw_text(true), built.gpmaw_text(true));
    EXPECT_EQ(summed.average_mass(), built.average_mass());
    const std::string summed_mono = test::failure_of([&] { (void)summed.monoisotopic_mass(); });
    EXPECT_EQ(summed_mono, test::failure_of([&] { (void)built.monoisotopic_mass(); }));
    if (summed_mono == "(no exception)") {
        EXPECT_EQ(summed.monoisotopic_mass(), built.monoisotopic_mass());
    }
}

struct Tally {
    int summed = 0;
    int built_only = 0;
};

// Compares the two paths on the generated proteins; the build's formula expanded as the
// formula functions expand it.
Tally compare_paths(const test::ProteinGeneratorOptions& options, std::uint64_t seeds) {
    const test::ProteinGenerator generator(options);
    Tally tally;
    for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Protein protein;
        generator.generate(seed, protein);
        std::optional<Formula> summed = summed_formula(protein);
        if (!summed) {
            ++tally.built_only;
            continue;
        }
        ++tally.summed;
        summed->expand_residue_atoms();
        MoleculeBuilder builder(protein, ExpansionMode::kCondensed);
        Formula built;
        // Whatever the sum answers, the build must answer too.
        const std::string failure = test::failure_of([&] {
            builder.build();
            built.add_molecule(builder.molecule());
            built.expand_residue_atoms();
        });
        EXPECT_EQ(failure, "(no exception)");
        if (failure == "(no exception)") {
            expect_same_formula(*summed, built);
        }
    }
    return tally;
}

TEST_F(SummedFormulaTest, GeneratedProteinsSumToTheBuiltFormula) {
    test::ProteinGeneratorOptions options;
    options.known = &default_translator();
    options.max_cycles = 0;
    options.modified_residue_percent = 30;
    options.max_residues = 20;
    options.max_inline_modifications = 0;  // inline records always go to the build
    const Tally tally = compare_paths(options, 400);
    EXPECT_GT(tally.summed, 150);
    EXPECT_GT(tally.built_only, 20);  // odd terminal records, bridges on modified residues
}

TEST_F(SummedFormulaTest, PlainProteinsWithoutInlineRecordsAlwaysSum) {
    test::ProteinGeneratorOptions options;
    options.max_cycles = 0;
    options.max_inline_modifications = 0;
    options.max_residues = 40;
    const Tally tally = compare_paths(options, 150);
    EXPECT_EQ(tally.built_only, 0);
}

TEST_F(SummedFormulaTest, CyclesLeaveTheFormulaToTheBuild) {
    test::ProteinGeneratorOptions options;
    options.known = &default_translator();
    options.max_cycles = 3;
    const Tally tally = compare_paths(options, 150);
    EXPECT_GT(tally.built_only, 30);
}

TEST_F(SummedFormulaTest, PartsTheBuilderJoinsOtherwiseAreNotSummed) {
    struct Case {
        const char* what;
        const char* residue;  // a residue modification of the first residue, or null
        const char* n_group;  // N-terminal modification, or null
        const char* c_group;  // C-terminal modification, or null
        bool summed;
    };
    const Case cases[] = {
        {"known records", "AcK", "Acetyl", "Amide", true},
        {"charge and isotope", "LysPlus", nullptr, nullptr, true},
        {"labelled carbon", "Ala13C", nullptr, nullptr, true},
        {"charged R atom in a residue", "AlaR", nullptr, nullptr, true},
        {"charged R atom of a terminal group", nullptr, "AcetylPlusR", nullptr, false},
        {"doubly bonded R atom", nullptr, nullptr, "Methylidene", false},
        {"attachment point on a terminal group", nullptr, nullptr, "AmideAP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Protein protein;
        Chain* chain = protein.add_chain("A", 3);
        for (char letter : std::string("AGK")) {
            chain->add_residue_letter(letter);
        }
        if (c.residue != nullptr) {
            chain->residue(0)->set_modification(default_translator().name2modification(c.residue));
        }
        if (c.n_group != nullptr) {
            chain->terminal(ChainTerminal::kN)
                ->set_modification(
                    default_translator().name2terminal_modification(c.n_group, ChainTerminal::kN));
        }
        if (c.c_group != nullptr) {
            chain->terminal(ChainTerminal::kC)
                ->set_modification(
                    default_translator().name2terminal_modification(c.c_group, ChainTerminal::kC));
        }
        const std::optional<Formula> summed = summed_formula(protein);
        EXPECT_EQ(summed.has_value(), c.summed);
    }
}

TEST_F(SummedFormulaTest, ProteinsWithoutChainsOrWithEmptyChainsAreBuilt) {
    Protein empty;
    EXPECT_FALSE(summed_formula(empty).has_value());
    Protein with_empty_chain;
    with_empty_chain.add_chain("A", 1)->add_residue_letter('G');
    with_empty_chain.add_chain("B", 1);
    EXPECT_FALSE(summed_formula(with_empty_chain).has_value());
}

// Bradykinin, RPPGFSPFR: C50H73N15O11, monoisotopic mass 1059.5614 (published).
TEST_F(SummedFormulaTest, BradykininWeighsItsPublishedMass) {
    Protein protein;
    Chain* chain = protein.add_chain("A", 9);
    for (char letter : std::string("RPPGFSPFR")) {
        chain->add_residue_letter(letter);
    }
    std::optional<Formula> summed = summed_formula(protein);
    ASSERT_TRUE(summed.has_value());
    summed->expand_residue_atoms();
    EXPECT_EQ(summed->text(), "C50 H73 N15 O11");
    EXPECT_NEAR(summed->monoisotopic_mass(), 1059.5614, 0.0001);
}

}  // namespace
}  // namespace quorvane
