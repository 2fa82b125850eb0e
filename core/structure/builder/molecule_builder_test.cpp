// The builder step by step: pseudo-atoms and their places, expansion, terminal groups,
// crosslinks drawn as bonds, and every refusal with its message.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "testlib/builder_checks.h"
#include "testlib/expect_error.h"
#include "testlib/molecule_consistency.h"
#include "testlib/protein_text.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

using test::atoms_text;

// Checks MoleculeBuilder on small proteins written as test text. It covers where pseudo-atoms land
// and which residues are expanded in each mode. It also covers how terminal groups, bridges,
// lactam and thioether cycles and ring closures become bonds, and the exact text of each refusal.
// The fixture registers an N-terminal Ac and a C-terminal NH2 modification. Its build() reads a
// protein, builds it, checks the molecule and the layouts, and keeps the protein and builder alive
// so the returned reference stays valid. bond_text writes each atom as symbol and 1-based index,
// as in S2-S5, and expansion_text writes one letter per residue.
std::string bond_text(const Bond* bond) {
    return bond->atom1->symbol() + std::to_string(bond->atom1->index + 1) + "-" +
           bond->atom2->symbol() + std::to_string(bond->atom2->index + 1);
}

// 'E' for an expanded residue, 'c' for a condensed one; chains apart by a blank.
std::string expansion_text(const MoleculeBuilder& builder) {
    // The first chain starts on an empty text, so only later chains get the blank: GAG B:GAGG with
    // threshold 3 reads "EEE cccc".
    std::string text;
    for (const auto& chain : builder.chain_layouts()) {
        text += text.empty() ? "" : " ";
        for (const ResidueLayout& layout : chain->residue_layouts) {
            text += layout.expanded ? 'E' : 'c';
        }
    }
    return text;
}

class MoleculeBuilderTest : public testing::Test {
  protected:
    // The texts name these as {Ac} at the N end and {NH2} at the C end.
    MoleculeBuilderTest() {
        registry_.register_terminal_modification("Ac", ChainTerminal::kN, test::acetyl_terminal(),
                                                 "");
        registry_.register_terminal_modification("NH2", ChainTerminal::kC, test::amide_terminal(),
                                                 "");
    }

    // Builds the protein of the text in the mode; the protein stays for the builder.
    MoleculeBuilder& build(const std::string& text, ExpansionMode mode, int context = 0,
                           int threshold = 0) {
        // The builder holds only a pointer to its protein, so both are kept in the fixture.
        // unique_ptr keeps each builder at a fixed address as the vectors grow, so the returned
        // reference stays valid for the whole test.
        proteins_.push_back(std::make_unique<Protein>());
        test::read_protein_text(*proteins_.back(), text, registry_);
        builders_.push_back(std::make_unique<MoleculeBuilder>(*proteins_.back(), mode));
        MoleculeBuilder& builder = *builders_.back();
        builder.expansion_context = context;
        builder.condensed_chain_threshold = threshold;
        builder.build();
        test::expect_consistent(builder.molecule());
        test::expect_valid_layouts(builder);
        return builder;
    }

    // The builder's failure as the exported interface reports it.
    std::string failure(const std::string& text, ExpansionMode mode = ExpansionMode::kAll) {
        // Returns the exception's class name and message, or "(no exception)" when the build
        // succeeds, as the cases show.
        Protein protein;
        test::read_protein_text(protein, text, registry_);
        MoleculeBuilder builder(protein, mode);
        return test::failure_of([&] { builder.build(); });
    }

    // A protein of one chain whose residue `index` carries a modification drawn in code.
    std::string failure_with(const std::string& text, int index,
                             std::shared_ptr<Molecule> structure, int residue_number) {
        Protein protein;
        test::read_protein_text(protein, text, registry_);
        // The modification is attached by hand after reading, so structures a registry would not
        // hold can be tried. The residue is expanded even in kMinimal because it is modified.
        protein.chains()[0]->residue(index)->set_modification(std::make_shared<ResidueModification>(
            nullptr, "Drawn", std::move(structure), "", "", residue_number));
        MoleculeBuilder builder(protein, ExpansionMode::kMinimal);
        return test::failure_of([&] { builder.build(); });
    }

    ModificationTranslator registry_;
    std::vector<std::unique_ptr<Protein>> proteins_;
    std::vector<std::unique_ptr<MoleculeBuilder>> builders_;
};

TEST_F(MoleculeBuilderTest, NoChainsGiveAnEmptyMoleculeAndEmptyChainsFail) {
    // No chains: build() returns early, naming the molecule but leaving built() false and no
    // layouts.
    Protein protein;
    protein.name = "Nothing yet";
    MoleculeBuilder builder(protein, ExpansionMode::kAll);
    builder.build();
    EXPECT_FALSE(builder.built());
    EXPECT_EQ(builder.molecule().name(), "Nothing yet");
    EXPECT_TRUE(builder.molecule().atoms.empty());
    EXPECT_TRUE(builder.chain_layouts().empty());

    // The added chain has no residues, so create_layouts refuses it.
    protein.add_chain("A", 0);
    MoleculeBuilder empty_chain(protein, ExpansionMode::kAll);
    EXPECT_ERROR(empty_chain.build(), MoleculeBuilderError, "Cannot build an empty chain.");
}

TEST_F(MoleculeBuilderTest, PseudoAtomsOneApartChainsFiveApart) {
    struct Case {
        std::string protein;
        std::string atoms;
    } cases[] = {
        {"A:GAK", "Gly 0,0 | Ala 1,0 | Lys 2,0 | H -1,0 | O 3,0"},
        {"A:G B:AV", "Gly 0,0 | Ala 0,-5 | Val 1,-5 | H -1,0 | O 1,0 | H -1,-5 | O 2,-5"},
        // A condensed cysteine draws its sulfur; selenocysteine is a cysteine with selenium.
        {"A:CU", "Cys 0,0 | S 0,0.8 | Cys 1,0 | Se 1,0.8 | H -1,0 | O 2,0"},
    };
    // In kMinimal every residue is a pseudo-atom one unit apart. The terminal H and O lie one unit
    // beyond each end (x -1 and x 3 for GAK), and chain B runs at y -5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protein);
        MoleculeBuilder& builder = build(c.protein, ExpansionMode::kMinimal);
        EXPECT_TRUE(builder.built());
        EXPECT_EQ(atoms_text(builder.molecule()), c.atoms);
        for (const Atom* atom : builder.molecule().atoms) {
            if (is_residue_pseudo_atom(atom->element)) {
                // Chain A lies at y 0 and chain B at y -5, so a y below -1 marks chain number 2.
                EXPECT_EQ(atom->chain_number, atom->y < -1 ? 2 : 1);
            }
        }
    }
}

TEST_F(MoleculeBuilderTest, BridgeBetweenCondensedCysteinesBondsTheirSulfurs) {
    // The bridge is the last bond before the two terminal groups.
    const Molecule& molecule = build("A:CAC | SS A1-A3", ExpansionMode::kMinimal).molecule();
    // Condensed CAC gives Cys1, S2, Ala3, Cys4, S5 and then the terminal H and O. The last two
    // bonds belong to the terminal groups, so the bridge is the third from the end.
    EXPECT_EQ(bond_text(molecule.bonds[molecule.bonds.size() - 3]), "S2-S5");
    const Molecule& all = build("A:CAC | SS A1-A3", ExpansionMode::kAll).molecule();
    // In kAll the same bridge joins the sulfurs inside the expanded cysteines.
    EXPECT_EQ(bond_text(all.bonds[all.bonds.size() - 3]), "S6-S17");
}

TEST_F(MoleculeBuilderTest, TerminalModificationsJoinTheEndAtoms) {
    // Minimal: on the pseudo-atom; condensed: the end residue is drawn whole.
    MoleculeBuilder& minimal = build("A:{Ac}GA{NH2}", ExpansionMode::kMinimal);
    // kMinimal leaves both ends condensed, so the acetyl carbon bonds straight to the Gly
    // pseudo-atom.
    EXPECT_EQ(expansion_text(minimal), "cc");
    const ChainLayout& chain = *minimal.chain_layouts()[0];
    const Atom* carbonyl = chain.terminal_first_atom[ChainLayout::kN];
    EXPECT_EQ(carbonyl->symbol(), "C");
    EXPECT_EQ(carbonyl->bonds.front()->other_atom(carbonyl)->symbol(), "Gly");
    // The amide group's first and last atom are one and the same nitrogen.
    EXPECT_EQ(chain.terminal_first_atom[ChainLayout::kC]->symbol(), "N");
    EXPECT_EQ(chain.terminal_last_atom[ChainLayout::kC]->symbol(), "N");
    // No R-group atom of the terminal structures remains in the molecule.
    EXPECT_TRUE(minimal.molecule().rgroup_atoms.empty());

    MoleculeBuilder& condensed = build("A:{Ac}GAG{NH2}", ExpansionMode::kCondensed);
    // kCondensed expands both modified ends, so the acetyl joins the first residue's amino
    // nitrogen.
    EXPECT_EQ(expansion_text(condensed), "EcE");
    const Atom* joined = condensed.chain_layouts()[0]->terminal_first_atom[ChainLayout::kN];
    EXPECT_EQ(joined->bonds.front()->other_atom(joined),
              condensed.chain_layouts()[0]->first_residue_layout->amino_atom);
    EXPECT_EQ(condensed.chain_layouts()[0]->first_residue_layout->amino_atom->symbol(), "N");
}

TEST_F(MoleculeBuilderTest, DFormsAreExpandedWithNegatedWedgesAndOddResiduesFlipped) {
    // Wedge codes over the residue's bond range, which is set for expanded residues.
    auto stereo_codes = [](const MoleculeBuilder& builder, int residue) {
        const ResidueLayout& layout = builder.chain_layouts()[0]->residue_layouts[residue];
        std::vector<int> codes;
        for (int i = layout.first_bond->index; i <= layout.last_bond->index; ++i) {
            codes.push_back(builder.molecule().bonds[i]->stereo);
        }
        return codes;
    };
    MoleculeBuilder& l_form = build("A:GI", ExpansionMode::kAll);
    // Both Ile residues sit at index 1 and are expanded, so both are flipped. The only difference
    // left is the D form, which negates every wedge.
    MoleculeBuilder& d_form = build("A:GdI", ExpansionMode::kMinimal);
    EXPECT_EQ(expansion_text(d_form), "cE");
    std::vector<int> negated = stereo_codes(l_form, 1);
    for (int& code : negated) {
        code = -code;
    }
    EXPECT_EQ(stereo_codes(d_form, 1), negated);
    // Without a nonzero wedge the negated comparison would hold trivially.
    EXPECT_TRUE(std::any_of(negated.begin(), negated.end(), [](int code) { return code != 0; }));

    MoleculeBuilder& all = build("A:AAAA", ExpansionMode::kAll);
    std::string flipped;
    for (const ResidueLayout& layout : all.chain_layouts()[0]->residue_layouts) {
        flipped += layout.flipped ? 'f' : '-';
        // Flipped residues draw the side chain below the backbone.
        const Atom* beta = all.molecule().atoms[layout.first_atom->index + 4];
        // The fifth atom of the range lies below the amino atom exactly when the residue is
        // flipped.
        EXPECT_EQ(beta->y < layout.amino_atom->y, layout.flipped);
    }
    // Only odd indices flip: 1 and 3.
    EXPECT_EQ(flipped, "-f-f");
    // Upside down with inverted wedges: the same L configuration.
    std::vector<int> turned = stereo_codes(all, 0);
    for (int& code : turned) {
        code = -code;
    }
    EXPECT_EQ(stereo_codes(all, 1), turned);
}

TEST_F(MoleculeBuilderTest, ExpansionRules) {
    struct Case {
        std::string protein;
        ExpansionMode mode;
        int context;
        int threshold;
        std::string expanded;
    } cases[] = {
        {"A:GAKAG", ExpansionMode::kCondensed, 0, 0, "ccccc"},
        {"A:GAKAG", ExpansionMode::kAll, 0, 0, "EEEEE"},
        {"A:{Ac}GAKAG", ExpansionMode::kMinimal, 0, 0, "ccccc"},
        {"A:{Ac}GAKAG{NH2}", ExpansionMode::kCondensed, 0, 0, "EcccE"},
        {"A:GAdKAGGG", ExpansionMode::kCondensed, 1, 0, "cEEEccc"},
        {"A:GAdKAGGG", ExpansionMode::kCondensed, 2, 0, "EEEEEcc"},
        {"A:GAdKAGGG", ExpansionMode::kMinimal, 2, 0, "ccEcccc"},
        // Marks of the context pass do not spread further.
        {"A:{Ac}GGGGGG", ExpansionMode::kCondensed, 1, 0, "EEcccc"},
        {"A:GAG B:GAGG", ExpansionMode::kCondensed, 0, 3, "EEE cccc"},
        {"A:GAG B:GAGG", ExpansionMode::kCondensed, 1, 3, "EEE cccc"},
        {"A:GAGA | cyclo A", ExpansionMode::kCondensed, 0, 0, "EccE"},
        {"A:GAGA | cyclo A", ExpansionMode::kMinimal, 0, 0, "cccc"},
        {"A:KAAD | XL A1-A4", ExpansionMode::kMinimal, 0, 0, "EccE"},
        {"A:KAAD B:GG | XL A1-B2C", ExpansionMode::kMinimal, 0, 0, "Eccc cE"},
    };
    // With context 1 around the dK at index 2, residues 1..3 are marked (cEEEccc); with context 2,
    // residues 0..4 (EEEEEcc). kMinimal ignores context (ccEcccc). In {Ac}GGGGGG only residue 0
    // seeds, so residue 1 does not spread to residue 2 (EEcccc). Threshold 3 makes a 3-residue
    // chain whole but not a 4-residue one, and context adds nothing without seeds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protein + " context " + std::to_string(c.context));
        EXPECT_EQ(expansion_text(build(c.protein, c.mode, c.context, c.threshold)), c.expanded);
    }
}

TEST_F(MoleculeBuilderTest, LactamBondReplacesTheAcidHydroxyl) {
    const Molecule& plain = build("A:KAD", ExpansionMode::kAll).molecule();
    MoleculeBuilder& cyclised = build("A:KAD | XL A1-A3", ExpansionMode::kAll);
    const Molecule& molecule = cyclised.molecule();
    // The lactam removes the acid hydroxyl's oxygen: one atom fewer. The bond count stays, because
    // the removed O–C bond is replaced by the N–C lactam bond.
    EXPECT_EQ(molecule.atoms.size(), plain.atoms.size() - 1);
    EXPECT_EQ(molecule.bonds.size(), plain.bonds.size());
    EXPECT_EQ(Formula(plain).text(), "C13 H24 N4 O6");
    // The two formulas differ by one water.
    EXPECT_EQ(Formula(molecule).text(), "C13 H22 N4 O5");
    // The bond before the terminal groups: the side-chain nitrogen to the carboxyl carbon.
    const Bond* lactam = molecule.bonds[molecule.bonds.size() - 3];
    EXPECT_EQ(lactam->atom1->symbol() + lactam->atom2->symbol(), "NC");
    const ResidueLayout& asp = cyclised.chain_layouts()[0]->residue_layouts[2];
    // The aspartate's bond range stays contiguous after the removal: six bonds, from first to
    // last.
    EXPECT_EQ(asp.last_bond->index, asp.first_bond->index + 5);
}

TEST_F(MoleculeBuilderTest, RingClosuresTakeTheTerminalsPlace) {
    // Head to tail: one bond from the first amino atom to the last acid atom, no groups.
    MoleculeBuilder& cyclic = build("A:GAG | cyclo A", ExpansionMode::kMinimal);
    // No terminal atoms: the ring closure takes the place of both ends.
    EXPECT_EQ(atoms_text(cyclic.molecule()), "Gly 0,0 | Ala 1,0 | Gly 2,0");
    EXPECT_EQ(bond_text(cyclic.molecule().bonds.back()), "Gly1-Gly3");
    EXPECT_EQ(cyclic.chain_layouts()[0]->terminal_in_cycle, (std::array<bool, 2>{true, true}));
    // Nothing is placed at the N end.
    EXPECT_EQ(cyclic.chain_layouts()[0]->terminal_first_atom[0], nullptr);

    // A thioether bond to the C-terminal takes its carbonyl carbon; no C-terminal group.
    MoleculeBuilder& thioether = build("A:CAG | TE A1-A3C", ExpansionMode::kMinimal);
    const ChainLayout& chain = *thioether.chain_layouts()[0];
    // The thioether names the C-terminal, so only that end counts as in a cycle and loses its
    // group; the N end still gets its H.
    EXPECT_EQ(chain.terminal_in_cycle, (std::array<bool, 2>{false, true}));
    EXPECT_EQ(chain.terminal_first_atom[ChainLayout::kC], nullptr);
    // The N-terminal H is placed after the cycles, so when its bond ends the list the thioether
    // bond is the one before it.
    const Bond* bond = thioether.molecule().bonds.back()->atom2->symbol() == "H"
                           ? thioether.molecule().bonds[thioether.molecule().bonds.size() - 2]
                           : thioether.molecule().bonds.back();
    EXPECT_EQ(bond->atom1->symbol(), "S");
    // The thioether bond ends on the last residue's acid atom.
    EXPECT_EQ(bond->atom2, chain.last_residue_layout->acid_atom);

    // A one-residue ring drawn as one pseudo-atom has nothing to bond.
    MoleculeBuilder& single = build("A:G | cyclo A", ExpansionMode::kMinimal);
    EXPECT_EQ(atoms_text(single.molecule()), "Gly 0,0");
    // Amino and acid atom are the same pseudo-atom and both ends are in the ring, so there is
    // neither a ring bond nor a terminal bond.
    EXPECT_TRUE(single.molecule().bonds.empty());
}

TEST_F(MoleculeBuilderTest, CrosslinkRefusals) {
    const std::string error = "class quorvane::MoleculeBuilderError: ";
    const std::string trying = error + "Trying to build cyclization/bridge from ";
    struct Case {
        std::string protein;
        std::string failure;
    } cases[] = {
        {"A:AC | TE A1N-A2", error + "Thioether bonds cannot be formed to an N-terminal."},
        {"A:SAG | TE A1-A3C", trying + "S-1 to G-3: No sulfur site found."},
        {"A:CAC | TE A1-A3", trying + "C-1 to C-3: No reactive OH site found."},
        {"A:KAK | XL A1-A3", trying + "K-1 to K-3: Lactam cycle attempted between two amino sites"},
        {"A:DAE | XL A1-A3", trying + "D-1 to E-3: Lactam cycle attempted between two acid sites"},
        {"A:KAS | XL A1-A3", trying + "K-1 to S-3: No acid site found"},
        {"A:DAG | XL A1-A3", trying + "D-1 to G-3: No amino site found"},
        {"A:KAG | XL A1-A3C", "(no exception)"},
        {"A:GAD | XL A1N-A3", "(no exception)"},
    };
    // The last two cases pair a side chain with a chain end that gives the missing site: the
    // C-terminal acid for lysine, the N-terminal amine for aspartate.
    for (const Case& c : cases) {
        // Each case must give the same text in kMinimal and kAll, since crosslink endpoints are
        // expanded in both modes.
        for (ExpansionMode mode : {ExpansionMode::kMinimal, ExpansionMode::kAll}) {
            EXPECT_EQ(failure(c.protein, mode), c.failure) << c.protein;
        }
    }
}

TEST_F(MoleculeBuilderTest, ThioetherNeverClosesInsideOneEndpoint) {
    // Cysteine with a hydroxyl on its beta carbon: a sulfur and a hydroxyl in one residue.
    auto hydroxy_cysteine = [] {
        std::shared_ptr<Molecule> molecule = test::residue_copy(kCysteine);
        Atom* beta = molecule->atoms[4];
        molecule->add_bond(beta, molecule->add_atom("O", beta->x - 0.7, beta->y + 0.4), 1);
        return molecule;
    };
    // Glycine at the other end has no hydroxyl, so the only one lies in the residue that gives the
    // sulfur, and the build is refused.
    EXPECT_EQ(failure_with("A:CGG | TE A1-A3", 0, hydroxy_cysteine(), kCysteine),
              "class quorvane::MoleculeBuilderError: Trying to build cyclization/bridge from C-1 "
              "('Drawn') to G-3: A thioether bond cannot take its sulfur and its hydroxyl from "
              "the same endpoint.");

    // With a serine at the other end, the serine gives the hydroxyl.
    Protein protein;
    test::read_protein_text(protein, "A:CGS | TE A1-A3", registry_);
    protein.chains()[0]->residue(0)->set_modification(std::make_shared<ResidueModification>(
        nullptr, "HydroxyCys", hydroxy_cysteine(), "", "", kCysteine));
    MoleculeBuilder builder(protein, ExpansionMode::kAll);
    builder.build();
    test::expect_valid_layouts(builder);
    const Molecule& molecule = builder.molecule();
    // The thioether bond comes just before the two terminal group bonds.
    const Bond* thioether = molecule.bonds[molecule.bonds.size() - 3];
    const ResidueLayout& serine = builder.chain_layouts()[0]->residue_layouts[2];
    EXPECT_EQ(thioether->atom1->symbol(), "S");
    // The oxygen end of the bond lies in the serine's atom range, not on the cysteine's own
    // hydroxyl.
    EXPECT_GE(thioether->atom2->index, serine.first_atom->index);
    EXPECT_LE(thioether->atom2->index, serine.last_atom->index);
    // The open tripeptide C8 H15 N3 O6 S less the water of the thioether bond.
    EXPECT_EQ(Formula(molecule).text(), "C8 H13 N3 O5 S");
}

TEST_F(MoleculeBuilderTest, StructuresTheBuilderCannotUseAreRefused) {
    const std::string error = "class quorvane::MoleculeBuilderError: ";
    // Residue structures: attachment points 1 and 2 on two atoms, and some bonds.
    auto without_second_point = [] {
        // Only one attachment point is left.
        auto molecule = test::residue_copy(1);
        molecule->attachment_points.resize(1);
        return molecule;
    };
    auto both_points_on_one_atom = [] {
        auto molecule = test::residue_copy(1);
        // The second point now sits on the first point's atom.
        molecule->attachment_points[1] = molecule->attachment_points[0];
        return molecule;
    };
    auto no_atoms = [] { return std::make_shared<Molecule>(); };
    const std::string unusable =
        error +
        "Cannot place residue A2: its structure needs atoms, bonds and a first and last "
        "attachment point on two distinct atoms.";
    // A missing point and an empty structure give the general text, and a shared atom gets its own
    // text naming the record. The structure from with_attachment_points({1, 0, 2}) builds.
    EXPECT_EQ(failure_with("A:GAG", 1, without_second_point(), 1), unusable);
    // A record stored so is named, with why and how to mend it.
    EXPECT_EQ(failure_with("A:GAG", 1, both_points_on_one_atom(), 1),
              error +
                  "Cannot place residue A2: the residue modification 'Drawn' is stored with both "
                  "attachment points on one atom. Residue structures must have their two "
                  "attachment points on two distinct atoms: points 1 and 2 are both on a "
                  "nitrogen. To mend the record, edit it in the administration program and load "
                  "or paste its structure with the two attachment points on two distinct atoms, "
                  "or untick \"Enabled\" to leave it unused.");
    EXPECT_EQ(failure_with("A:GAG", 1, no_atoms(), 1), unusable);
    EXPECT_EQ(failure_with("A:GAG", 1, test::with_attachment_points({1, 0, 2}), 1),
              "(no exception)");

    // Bridge sites.
    auto two_thiols = [] {
        auto molecule = test::residue_copy(kCysteine);
        Atom* beta = molecule->atoms[4];
        // A second sulfur on the same atom gives two equal bridge sites, which bridge_site refuses
        // as a tie.
        molecule->add_bond(beta, molecule->add_atom("S", beta->x - 0.7, beta->y + 0.4), 1);
        return molecule;
    };
    EXPECT_EQ(failure_with("A:CGC | SS A1-A3", 0, two_thiols(), kCysteine),
              error +
                  "Multiple equally potential disulfide bridge linking sites found in "
                  "(seleno-)cysteine residue.");
    // The structure of residue number 1, used as a cysteine, holds no sulfur or selenium, so there
    // is no bridge site.
    EXPECT_EQ(failure_with("A:CGC | SS A1-A3", 2, test::residue_copy(1), kCysteine),
              error + "Could not find any sulfur or selenium atoms in (seleno-)cysteine residue.");
}

TEST_F(MoleculeBuilderTest, TerminalStructuresTheBuilderCannotUseAreRefused) {
    const std::string error = "class quorvane::MoleculeBuilderError: ";
    // Sets the N-terminal modification by hand and builds in kCondensed, returning the failure
    // text.
    auto failure_at_n = [](std::shared_ptr<Molecule> structure) {
        Protein protein;
        test::read_protein_text(protein, "A:GA");
        protein.chains()[0]->terminal(0)->set_modification(
            std::make_shared<TerminalModification>(nullptr, "Drawn", std::move(structure)));
        MoleculeBuilder builder(protein, ExpansionMode::kCondensed);
        return test::failure_of([&] { builder.build(); });
    };
    auto unbonded_r = [] {
        auto molecule = std::make_shared<Molecule>();
        // The R-group atom and the carbon stay unbonded.
        molecule->add_rgroup_atom(1, molecule->add_atom("R#", 0, 0), false);
        molecule->add_atom("C", 1, 0);
        return molecule;
    };
    auto two_r = [] {
        auto molecule = test::acetyl_terminal();
        // Adds a second R-group atom beside the acetyl's own.
        molecule->add_rgroup_atom(2, molecule->add_atom("R#", 3, 0), false);
        return molecule;
    };
    // An empty structure, no R-group atom, two R-group atoms and an unbonded one are each refused;
    // the plain acetyl builds.
    EXPECT_EQ(failure_at_n(std::make_shared<Molecule>()),
              error + "Terminal no-structures are not allowed.");
    EXPECT_EQ(failure_at_n(test::with_attachment_points({})),
              error +
                  "You must always have exactly one R-group atom defined in a terminal "
                  "modification structure.");
    EXPECT_EQ(failure_at_n(two_r()),
              error +
                  "You must always have exactly one R-group atom defined in a terminal "
                  "modification structure.");
    EXPECT_EQ(failure_at_n(unbonded_r()),
              error +
                  "The R-group atom of a terminal modification structure must be bonded to "
                  "the group.");
    EXPECT_EQ(failure_at_n(test::acetyl_terminal()), "(no exception)");
}

TEST_F(MoleculeBuilderTest, TerminalIndexIsChecked) {
    MoleculeBuilder& builder = build("A:G", ExpansionMode::kMinimal);
    ChainLayout& chain = *builder.chain_layouts()[0];
    Bounds bounds;
    // place_terminal and translate_terminal accept only kN (0) and kC (1).
    EXPECT_ERROR(chain.place_terminal(2, bounds, builder.molecule()), MoleculeBuilderError,
                 "Terminal index out of range (2). Must be 0..1.");
    EXPECT_ERROR(translate_terminal(chain, -1, 0, 0), MoleculeBuilderError,
                 "translate_terminal(): Terminal index out of range (-1). Must be 0..1.");
}

}  // namespace
}  // namespace quorvane
