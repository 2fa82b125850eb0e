// Mapping built peptides back onto proteins: known residues, D forms, known and invented
// modifications, bridges, cycles and crosslinks, chain order, the database look-up and the
// structures the finder refuses. Every mapped protein must build the same structure again.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule/formula/formula.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/crosslinks/binary_xlinks.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_structures.h"
#include "core/structure/errors.h"
#include "core/structure/fragments/fragment_finder.h"
#include "testlib/expect_error.h"
#include "testlib/fake_modification_database.h"
#include "testlib/protein_text.h"
#include "testlib/structure_mapping.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

// Cysteine with a methyl on its beta carbon: bridges like cysteine, unknown to the registry.
std::shared_ptr<Molecule> methyl_cysteine() {
    auto molecule = test::residue_copy(5);
    Atom* beta = molecule->atoms.at(4);
    molecule->add_bond(beta, molecule->add_atom("C", beta->x - 0.7, beta->y + 0.4), 1);
    return molecule;
}

// A residue with a methyl on its nitrogen.
std::shared_ptr<Molecule> n_methyl(int residue_number) {
    auto molecule = test::residue_copy(residue_number);
    Atom* n = molecule->attachment_points.at(0);
    molecule->add_bond(n, molecule->add_atom("C", n->x, n->y - 0.8), 1);
    return molecule;
}

// Tyrosine with a chlorine on its ring: a residue the database knows.
std::shared_ptr<Molecule> chloro_tyrosine() {
    auto molecule = test::residue_copy(19);
    Atom* ring = molecule->atoms.at(6);
    molecule->add_bond(ring, molecule->add_atom("Cl", ring->x - 0.8, ring->y), 1);
    return molecule;
}

class FragmentFinderTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        default_translator().clear();
        test::register_keyed_modification("AcK", 'K', test::acetyl_lysine());
        test::register_keyed_modification("AcC", 'C', test::acetyl_cysteine());
        test::register_keyed_modification("AcG", 'G', test::acetyl_glycine());
        test::register_keyed_terminal_modification("Acetyl", ChainTerminal::kN,
                                                   test::acetyl_terminal());
        test::register_keyed_terminal_modification("Amide", ChainTerminal::kC,
                                                   test::amide_terminal());
        // The texts read their names from a registry of their own: the known records again,
        // and structures that only proteins' own registries know.
        own_.register_modification("AcK", "", "", 'K', test::acetyl_lysine(), "", "");
        own_.register_modification("AcC", "", "", 'C', test::acetyl_cysteine(), "", "");
        own_.register_modification("AcG", "", "", 'G', test::acetyl_glycine(), "", "");
        own_.register_terminal_modification("Acetyl", ChainTerminal::kN, test::acetyl_terminal(),
                                            "");
        own_.register_terminal_modification("Amide", ChainTerminal::kC, test::amide_terminal(), "");
        own_.register_modification("MeC", "", "", 'C', methyl_cysteine(), "", "");
        own_.register_modification("MeA", "", "", 'A', n_methyl(1), "", "");
        own_.register_modification("MeK", "", "", 'K', n_methyl(12), "", "");
        own_.register_modification("MeD", "", "", 'D', n_methyl(4), "", "");
        own_.register_modification("ClY", "", "", 'Y', chloro_tyrosine(), "", "");
        own_.register_modification("AcS", "", "", 'S', test::acetylated(16, 5), "", "");
        own_.register_terminal_modification("Propionyl", ChainTerminal::kN,
                                            test::terminal_group({"C", "C", "C"}, true), "");
        own_.register_terminal_modification("Ester", ChainTerminal::kC,
                                            test::terminal_group({"O", "C"}, false), "");
    }
    static void TearDownTestSuite() { default_translator().clear(); }

    // Builds the protein of the text, writes it as a molfile, maps it back and checks that
    // the mapped protein builds the same structure; returns the mapped protein's summary.
    static std::string round_trip(const std::string& text,
                                  ModificationDatabaseServices* database = nullptr) {
        Protein original;
        test::read_protein_text(original, text, own_);
        Protein mapped;
        const std::string molfile = test::built_molfile(original);
        test::map_molfile(molfile, mapped, database);
        EXPECT_EQ(test::built_key(mapped), test::built_key(original)) << text;
        EXPECT_EQ(test::conservation_failure(molfile, mapped), "") << text;
        return test::mapped_summary(mapped);
    }

    static ModificationTranslator own_;
};

ModificationTranslator FragmentFinderTest::own_;

TEST_F(FragmentFinderTest, KnownResiduesModificationsAndCrosslinksComeBack) {
    // Every residue here is standard or in the default registry, so the text comes back.
    const std::vector<std::string> texts = {
        "A:GAVLIPFWMCSTYNQDEKRHUO",
        "A:AdFGdIdTKdC",
        "A:{Acetyl}YGGFL{Amide}",
        "A:G[AcK]Ad[AcK]S",
        "A:CYIQNCPLG{Amide} | SS A1-A6",
        "A:GIVEQCCTSICSLYQLENYCN B:FVNQHLCGSHLVEALYLVCGERGFFYTPKT | SS A6-A11 | SS A7-B7 | "
        "SS A20-B19",
        "A:RGDdFV | cyclo A",
        "A:GUAAUG | SS A2-A5",
        "A:CAdKCG | SS A1-A4 | cyclo A",
        "A:[AcC]AAC | SS A1-A4",
        // A modification without a mirror image of its own is never taken for a D form.
        "A:G[AcG]A",
        // Side-chain lactams the crosslink registry knows.
        "A:AKAAADA | XL A2-A6",
        "A:AKA B:GEG | XL A2-B2",
        "A:RAAE | XL A1-A4",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(round_trip(text), text);
    }
}

TEST_F(FragmentFinderTest, UnknownCrosslinksBecomeCyclesBetweenTheirResidues) {
    struct Case {
        std::string text;
        std::string mapped;
    };
    const std::vector<Case> cases = {
        // Lactams with a chain end.
        {"A:GAADA | XL A1N-A4", "A:GAADA | XL A1N-A4"},
        {"A:AKAG | XL A2-A4C", "A:AKAG | XL A2-A4C"},
        // A D residue makes a known lactam unknown; it is split at the amide bond.
        {"A:AdKAAE | XL A2-A5", "A:AdKAAE | XL A2-A5"},
        // Thioether bonds.
        {"A:CAAAG | TE A1-A5C", "A:CAAAG | TE A1-A5C"},
        // Cutting at the tyrosine gives two known residues, at the cysteine only one.
        {"A:CGGYG | TE A1-A4", "A:CGGYG | TE A1-A4"},
        // An N-methyl group of a crosslinked residue stays with its residue.
        {"A:G[MeK]AAE | XL A2-A5", "A:G[Unknown_residue_1]AAE | XL A2-A5"},
        {"A:GKAA[MeD]G | XL A2-A5", "A:GKAA[Unknown_residue_1]G | XL A2-A5"},
        {"A:[MeK]AAD | XL A1-A4", "A:[Unknown_residue_1]AAD | XL A1-A4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round_trip(c.text), c.mapped);
    }
    // The invented residue holds its own side of the unit only, not the whole unit.
    Protein original;
    test::read_protein_text(original, "A:G[MeK]AAE | XL A2-A5", own_);
    Protein mapped;
    test::map_molfile(test::built_molfile(original), mapped);
    const auto& invented = mapped.chains()[0]->residue(1)->modification();
    ASSERT_TRUE(invented);
    EXPECT_EQ(Formula(*invented->structure).text(false), Formula(*n_methyl(12)).text(false));
    // Cys-Ser thioether (lanthionine) is the same molecule whichever end is called Cys.
    const std::string lanthionine = round_trip("A:CGGSG | TE A1-A4");
    EXPECT_TRUE(lanthionine == "A:CGGSG | TE A1-A4" || lanthionine == "A:SGGCG | TE A1-A4")
        << lanthionine;
}

TEST_F(FragmentFinderTest, UnknownCrosslinksGetNamesOfTheirOwn) {
    // Two different unknown units (a D-lysine lactam and a D-aspartate one) and a repeat.
    Protein original;
    test::read_protein_text(original, "A:dKAAEGKAdDGdKAAE | XL A1-A4 | XL A6-A8 | XL A10-A13",
                            own_);
    Protein mapped;
    testing::internal::CaptureStdout();
    test::map_molfile(test::built_molfile(original), mapped);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(test::mapped_summary(mapped),
              "A:dKAAEGKAdDGdKAAE | XL A1-A4 | XL A6-A8 | XL A10-A13");
    EXPECT_EQ(test::built_key(mapped), test::built_key(original));
    const auto& names = temp_mod_xlator::mapped_xlinks().by_name();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names.contains("Unknown_crosslink_1"));
    EXPECT_TRUE(names.contains("Unknown_crosslink_2"));

    // With diagnostics on: a block per new unit, two lines for the repeat.
    const auto source = test::molecule_from_molfile(test::built_molfile(original));
    FragmentFinder finder(*source, mapped);
    finder.diagnostics = true;
    testing::internal::CaptureStdout();
    structure_to_protein(finder);
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4 + 4 + 2) << lines;
    EXPECT_NE(lines.find("Mapped to key "), std::string::npos);
    EXPECT_NE(lines.find("From key = "), std::string::npos);
}

TEST_F(FragmentFinderTest, UnknownStructuresBecomeModificationsOfTheProtein) {
    struct Case {
        std::string text;
        std::string mapped;
    };
    const std::vector<Case> cases = {
        // The same unknown residue twice shares one modification.
        {"A:G[ClY]A[ClY]", "A:G[Unknown_residue_1]A[Unknown_residue_1]"},
        // An N-methyl residue inside the chain and at its start.
        {"A:G[MeA]G", "A:G[Unknown_residue_1]G"},
        {"A:[MeA]G", "A:[Unknown_residue_1]G"},
        // N-terminal groups are numbered before C-terminal ones.
        {"A:{Propionyl}GA{Ester}", "A:{Unknown_terminal_1}GA{Unknown_terminal_2}"},
        {"A:{Propionyl}GA{Amide}", "A:{Unknown_terminal_1}GA{Amide}"},
        // An unknown residue bridged to a cysteine is based on cysteine.
        {"A:[MeC]AAC | SS A1-A4", "A:[Unknown_residue_1]AAC | SS A1-A4"},
        {"A:[MeC]AAC[MeC] | SS A1-A4", "A:[Unknown_residue_1]AAC[Unknown_residue_1] | SS A1-A4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round_trip(c.text), c.mapped);
    }

    // Two unknown residues are numbered in byte order of their keys.
    Protein original;
    test::read_protein_text(original, "A:G[ClY][AcS]", own_);
    Protein mapped;
    test::map_molfile(test::built_molfile(original), mapped);
    const auto* inline_registry = mapped.inline_translator();
    ASSERT_NE(inline_registry, nullptr);
    const auto& first = mapped.chains()[0]->residue(1)->modification();
    const auto& second = mapped.chains()[0]->residue(2)->modification();
    EXPECT_EQ(first->name < second->name, first->structure_key() < second->structure_key());
    EXPECT_EQ(first->residue_number, 23);
    EXPECT_EQ(second->residue_number, 23);
    // Invented modifications live in the protein's own registry only.
    char transform = 0;
    EXPECT_FALSE(default_translator().try_any_name2modification("Unknown_residue_1", transform));
    // The invented structure is oriented: point 2 level right of point 1.
    const Molecule& structure = *first->structure;
    EXPECT_LT(structure.attachment_points[0]->x, structure.attachment_points[1]->x);
    EXPECT_NEAR(structure.attachment_points[0]->y, structure.attachment_points[1]->y, 1e-9);
}

TEST_F(FragmentFinderTest, DatabaseIsAskedOnceForEveryModificationKey) {
    test::FakeModificationDatabase database;
    database.rows.push_back({" ", "Cl-Tyr", 'Y', chloro_tyrosine()});
    database.rows.push_back({"N", "Propionyl", ' ', test::terminal_group({"C", "C", "C"}, true)});
    EXPECT_EQ(round_trip("A:{Propionyl}G[ClY]A[MeA]{Ester}", &database),
              "A:{Propionyl}G[Cl-Tyr]A[Unknown_residue_1]{Unknown_terminal_1}");
    EXPECT_EQ(database.choices, 1);
    EXPECT_EQ(database.key_loads, 0);
    // Terminals first, then residues, each with its endpoint.
    EXPECT_EQ(database.endpoints_given, (std::vector<std::string>{"N", "C", " ", " "}));
    ASSERT_EQ(database.keys_given.size(), 4u);
    std::string propionyl_key;
    structure_keys(*test::terminal_group({"C", "C", "C"}, true), propionyl_key, nullptr);
    EXPECT_EQ(database.keys_given[0], propionyl_key);
    std::string cl_tyr_key;
    structure_keys(*chloro_tyrosine(), cl_tyr_key, nullptr);
    EXPECT_EQ(database.keys_given[2], cl_tyr_key);
    default_translator().delete_residue_modification("Cl-Tyr");
    default_translator().delete_terminal_modification("Propionyl", ChainTerminal::kN);

    // Keys the registry knows are asked too: the database may stand behind another record.
    test::FakeModificationDatabase asked;
    EXPECT_EQ(round_trip("A:{Acetyl}G[AcK]A", &asked), "A:{Acetyl}G[AcK]A");
    EXPECT_EQ(asked.choices, 1);
    EXPECT_EQ(asked.endpoints_given, (std::vector<std::string>{"N", " "}));

    // Nothing but standard residues and plain ends: no look-up at all.
    test::FakeModificationDatabase idle;
    round_trip("A:GdAC", &idle);
    EXPECT_EQ(idle.choices + idle.key_loads, 0);
}

TEST_F(FragmentFinderTest, RecordsSharingAStructureAreChosenByTheDatabaseNotByHistory) {
    // One structure from two residues, as a pyroglutamyl residue comes from Gln or Glu: the
    // record with a unique extra key comes first by id, the other is the one the database
    // stands behind.
    test::FakeModificationDatabase database;
    database.rows.push_back({" ", "ClY(from-F)", 'F', chloro_tyrosine(), "from-F"});
    database.rows.push_back({" ", "ClY(Y)", 'Y', chloro_tyrosine()});
    auto mapped_with = [&](const std::string& loaded_first) {
        default_translator().clear();
        for (const auto& row : database.rows) {
            if (row.name == loaded_first) {
                // As a text naming it would have loaded it, keys and all.
                test::register_keyed_modification(row.name, row.residue_letter, row.structure);
            }
        }
        const ResidueModificationPtr before =
            loaded_first.empty() ? nullptr : default_translator().name2modification(loaded_first);
        const std::string summary = round_trip("A:G[ClY]A", &database);
        // A record that something may use is never replaced behind its back.
        if (before) {
            EXPECT_EQ(default_translator().name2modification(loaded_first), before);
        }
        return summary;
    };
    EXPECT_EQ(mapped_with(""), "A:G[ClY(Y)]A");
    EXPECT_EQ(mapped_with("ClY(from-F)"), "A:G[ClY(Y)]A");
    EXPECT_EQ(mapped_with("ClY(Y)"), "A:G[ClY(Y)]A");

    // Without a record of its own choosing, the database's first record in id order.
    database.rows.pop_back();
    database.rows.push_back({" ", "ClY(from-Y)", 'Y', chloro_tyrosine(), "from-Y"});
    EXPECT_EQ(mapped_with("ClY(from-Y)"), "A:G[ClY(from-F)]A");
    SetUpTestSuite();
}

TEST_F(FragmentFinderTest, ResiduesMatchByTheirSkeletonWhenDrawnWithoutStereo) {
    Protein original;
    test::read_protein_text(original, "A:AdFG[AcK]", own_);
    MoleculeBuilder builder(original, ExpansionMode::kAll);
    builder.build();
    for (Bond* bond : builder.molecule().bonds) {
        bond->stereo = kStereoNone;
    }
    Protein mapped;
    test::map_molfile(test::molfile_of(builder.molecule()), mapped);
    // Standard residues by the first block of their keys, as L; the flat modification is
    // unknown.
    EXPECT_EQ(test::mapped_summary(mapped), "A:AFG[Unknown_residue_1]");
}

TEST_F(FragmentFinderTest, ChainsComeInTopToBottomOrder) {
    Protein original;
    test::read_protein_text(original, "A:GAV B:CDE", own_);
    MoleculeBuilder builder(original, ExpansionMode::kAll);
    builder.build();
    Molecule& molecule = builder.molecule();
    // Move the first chain far below the second one.
    const ChainLayout& first = *builder.chain_layouts()[0];
    for (int i = first.first_residue_layout->first_atom_index();
         i <= first.last_residue_layout->last_atom_index(); ++i) {
        molecule.atoms[static_cast<std::size_t>(i)]->y -= 100;
    }
    for (std::size_t t = 0; t < 2; ++t) {
        for (int i = first.terminal_first_atom[t]->index; i <= first.terminal_last_atom[t]->index;
             ++i) {
            molecule.atoms[static_cast<std::size_t>(i)]->y -= 100;
        }
    }
    molecule.set_name("two chains");
    Protein mapped;
    test::map_molfile(test::molfile_of(molecule), mapped);
    EXPECT_EQ(test::mapped_summary(mapped), "A:CDE B:GAV");
    EXPECT_EQ(mapped.name, "two chains");
}

// Structures that mapped onto proteins lacking hydrogens or a charge: the residue's charge
// lives outside its key's first block, and a selenium at valence four lost its drawn
// hydrogens when the invented modification dropped them.
TEST_F(FragmentFinderTest, ChargesAndHydrogensOfHighValencesStayInTheProtein) {
    struct Case {
        std::string name;
        std::string text;
        int residue;
        void (*edit)(Molecule&, Atom* side_chain_end);
    };
    const std::vector<Case> cases = {
        {"lysine drawn with its ammonium", "A:GKG", 1,
         [](Molecule&, Atom* nz) {
             ASSERT_EQ(nz->element, 7);
             nz->charge = 1;  // three hydrogens now, two of them drawn
         }},
        {"a selenium with two hydrogens at valence four", "A:GAG", 1,
         [](Molecule& molecule, Atom* beta) {
             Atom* selenium = molecule.add_atom("Se", beta->x, beta->y - 1);
             molecule.add_bond(beta, selenium, 1);
             molecule.add_bond(selenium, molecule.add_atom("C", beta->x + 1, beta->y - 1), 1);
             molecule.add_bond(selenium, molecule.add_atom("H", beta->x - 1, beta->y - 1), 1);
             molecule.add_bond(selenium, molecule.add_atom("H", beta->x, beta->y - 2), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Protein original;
        test::read_protein_text(original, c.text, own_);
        MoleculeBuilder builder(original, ExpansionMode::kAll);
        builder.build();
        const ResidueLayout& layout =
            builder.chain_layouts()[0]->residue_layouts[static_cast<std::size_t>(c.residue)];
        c.edit(builder.molecule(), layout.last_atom);
        const std::string molfile = test::molfile_of(builder.molecule());
        Protein mapped;
        test::map_molfile(molfile, mapped);
        EXPECT_EQ(test::mapped_summary(mapped), "A:G[Unknown_residue_1]G");
        EXPECT_EQ(test::conservation_failure(molfile, mapped), "");
    }
}

TEST_F(FragmentFinderTest, StructuresThatCannotBeMapped) {
    Protein mapped;
    mapped.name = "left over";
    {
        Molecule alanine;
        Bounds bounds;
        alanine.append_molecule(residue_structure(1, false), 0, 0, bounds);
        FragmentFinder finder(alanine, mapped);
        EXPECT_ERROR(structure_to_protein(finder), FragmentFinderError,
                     "No residue chains were detected in the source structure.");
        EXPECT_TRUE(mapped.chains().empty());
    }
    {
        // A free amino acid beside a dipeptide: no chain holds it, and the protein would lose it.
        Protein dipeptide;
        test::read_protein_text(dipeptide, "A:AG", own_);
        MoleculeBuilder builder(dipeptide, ExpansionMode::kAll);
        builder.build();
        Protein glycine;
        test::read_protein_text(glycine, "A:G", own_);
        MoleculeBuilder free_glycine(glycine, ExpansionMode::kAll);
        free_glycine.build();
        Bounds bounds;
        builder.molecule().append_molecule(free_glycine.molecule(), 10, 0, bounds);
        const auto source = test::molecule_from_molfile(test::molfile_of(builder.molecule()));
        FragmentFinder finder(*source, mapped);
        EXPECT_ERROR(structure_to_protein(finder), FragmentFinderError,
                     "The structure holds a component that is no part of a residue chain (C2 H5 N "
                     "O2), such as a counter-ion, a solvent molecule or a lone amino acid; the "
                     "structure cannot be mapped without losing it.");
    }
    {
        // A C-terminal lactone: the carbonyl carbon has no valence left for the end's group.
        Protein original;
        test::read_protein_text(original, "A:GS", own_);
        MoleculeBuilder builder(original, ExpansionMode::kAll);
        builder.build();
        Molecule& molecule = builder.molecule();
        const ResidueLayout& serine = builder.chain_layouts()[0]->residue_layouts[1];
        Atom* carbonyl = serine.acid_atom;
        for (const Bond* bond : carbonyl->bonds) {
            Atom* other = bond->other_atom(carbonyl);
            if (other->element == 8 && bond->order == 1) {
                molecule.remove_atom(other);
                break;
            }
        }
        molecule.add_bond(serine.last_atom, carbonyl, 1);
        const auto source = test::molecule_from_molfile(test::molfile_of(molecule));
        FragmentFinder finder(*source, mapped);
        EXPECT_ERROR(structure_to_protein(finder), FragmentFinderError,
                     "A chain end is closed within its residue (no valence is left for a "
                     "terminal group, as in a C-terminal lactone); it cannot be mapped by this "
                     "algorithm.");
    }
    {
        // An N-methyl residue whose nitrogen also closes a lactam: the methyl has no place.
        Protein original;
        test::read_protein_text(original, "A:[MeA]AAD | XL A1N-A4", own_);
        const auto source = test::molecule_from_molfile(test::built_molfile(original));
        FragmentFinder finder(*source, mapped);
        EXPECT_ERROR(structure_to_protein(finder), FragmentFinderError,
                     "A chain end closed by a crosslink also carries a group of its own; it "
                     "cannot be mapped by this algorithm.");
    }
    {
        // Two beta carbons joined directly: no bond of the unit is a lactam or thioether.
        Protein original;
        test::read_protein_text(original, "A:AGA", own_);
        MoleculeBuilder builder(original, ExpansionMode::kAll);
        builder.build();
        Molecule& molecule = builder.molecule();
        const Atom* beta_1 = builder.chain_layouts()[0]->residue_layouts[0].last_atom;
        const Atom* beta_3 = builder.chain_layouts()[0]->residue_layouts[2].last_atom;
        molecule.add_bond(molecule.atoms[static_cast<std::size_t>(beta_1->index)],
                          molecule.atoms[static_cast<std::size_t>(beta_3->index)], 1);
        const auto source = test::molecule_from_molfile(test::molfile_of(molecule));
        FragmentFinder finder(*source, mapped);
        EXPECT_ERROR(structure_to_protein(finder), FragmentFinderError,
                     "An unknown crosslink between two residues cannot be drawn as a lactam or "
                     "thioether cycle between them, so the structure cannot be mapped.");
    }
}

}  // namespace
}  // namespace quorvane
