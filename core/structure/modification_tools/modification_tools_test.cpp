// The modification structure tools: templates, markup atoms in both directions, X atoms,
// cleaning and orientation, and the structure check with its formula change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/residues/residue_structures.h"
#include "core/protein/residues/residue_table.h"
#include "core/structure/errors.h"
#include "core/structure/modification_tools/modification_tools.h"
#include "testlib/expect_error.h"
#include "testlib/file_text.h"
#include "testlib/mdl_text.h"
#include "testlib/molecule_consistency.h"
#include "testlib/test_drawing.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

std::unique_ptr<Molecule> read(const std::string& text) {
    auto molecule = std::make_unique<Molecule>();
    std::istringstream in(text);
    MdlReader::instance().read(in, *molecule);
    return molecule;
}

std::string write(const Molecule& molecule) {
    std::ostringstream out;
    MdlWriter::instance().write(molecule, out);
    return out.str();
}

// Symbol and position of every atom, and the attachment points and R-group atoms by index.
std::string drawing(const Molecule& molecule) {
    std::ostringstream text;
    text.precision(4);
    text << std::fixed;
    for (const Atom* atom : molecule.atoms) {
        text << atom->symbol() << "(" << atom->x << "," << atom->y << ") ";
    }
    text << "| AP";
    for (const Atom* atom : molecule.attachment_points) {
        text << " " << (atom == nullptr ? -1 : atom->index);
    }
    text << " | R";
    for (const Atom* atom : molecule.rgroup_atoms) {
        text << " " << atom->index << "#" << atom->rgroup;
    }
    text << " | bonds";
    for (const Bond* bond : molecule.bonds) {
        text << " " << bond->atom1->index << "-" << bond->atom2->index << ":" << bond->order << "/"
             << bond->stereo;
    }
    return text.str();
}

// Atom positions of both drawings agree when every atom of `a` has a twin at the same place
// with the same symbol in `b`.
bool same_atoms_ignoring_order(const Molecule& a, const Molecule& b) {
    if (a.atoms.size() != b.atoms.size()) {
        return false;
    }
    for (const Atom* atom : a.atoms) {
        bool found = false;
        for (const Atom* other : b.atoms) {
            found = found ||
                    (other->symbol() == atom->symbol() && std::abs(other->x - atom->x) < 1e-3 &&
                     std::abs(other->y - atom->y) < 1e-3);
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

const std::string kSymbols = "Xe Kr Rn";

class ModificationToolsTest : public testing::Test {
  protected:
    void SetUp() override {
        MdlWriter::instance().set_clock([] {
            std::tm time{};
            time.tm_year = 124;
            time.tm_mon = 0;
            time.tm_mday = 2;
            return time;
        });
    }
    void TearDown() override { MdlWriter::instance().set_clock({}); }
};

TEST_F(ModificationToolsTest, TemplatesComeByTheFirstCharacterOfTheStructureText) {
    EXPECT_EQ(transform_modification_molfile("n", "", "GET"), kNTerminalTemplate);
    EXPECT_EQ(transform_modification_molfile("c", "", "GET"), kCTerminalTemplate);
    // Only three characters of the command count.
    EXPECT_EQ(transform_modification_molfile("nonsense", "", "GETX"), kNTerminalTemplate);

    // The N-terminal template is a hydrogen on R-group atom 1.
    auto n_template = read(kNTerminalTemplate);
    EXPECT_EQ(drawing(*n_template),
              "H(0.4292,-2.4042) R1(1.2542,-2.4042) | AP | R 1#1 | bonds 0-1:1/0");

    // A residue letter gives the L structure of that residue.
    auto alanine = read(transform_modification_molfile("A", "", "GET"));
    EXPECT_EQ(drawing(*alanine), drawing(residue_structure(1, false)));

    EXPECT_ERROR(transform_modification_molfile("", "", "GET"), StructureTransformError,
                 "A template request needs a structure text: 'n', 'c' or a residue letter.");
    EXPECT_ERROR(transform_modification_molfile("J", "", "GET"), ResidueTableError,
                 test::message_of<ResidueTableError>([] { letter2residue_number('J'); }));
}

TEST_F(ModificationToolsTest, TemplateWithMarkupSymbolsCarriesMarkupAtoms) {
    auto n_template = read(transform_modification_molfile("n", kSymbols, "GET"));
    EXPECT_EQ(drawing(*n_template),
              "H(0.4292,-2.4042) Rn(1.2542,-2.4042) | AP | R | bonds 0-1:1/0");

    // Attachment point 1 gets its marker left of its atom, point 2 right.
    auto serine = read(transform_modification_molfile("S", kSymbols, "GET"));
    const Molecule& plain = residue_structure(16, false);
    ASSERT_EQ(serine->atoms.size(), plain.atoms.size() + 2);
    EXPECT_TRUE(serine->attachment_points.empty());
    const Atom* kr = serine->atoms.at(plain.atoms.size());
    const Atom* xe = serine->atoms.at(plain.atoms.size() + 1);
    EXPECT_EQ(kr->symbol(), "Kr");
    EXPECT_EQ(xe->symbol(), "Xe");
    const Atom* n = plain.attachment_points[0];
    const Atom* c = plain.attachment_points[1];
    EXPECT_NEAR(xe->x, n->x - 0.8, 1e-9);
    EXPECT_NEAR(xe->y, n->y, 1e-9);
    EXPECT_NEAR(kr->x, c->x + 0.8, 1e-9);
    ASSERT_EQ(xe->bonds.size(), 1u);
    EXPECT_EQ(xe->bonds[0]->other_atom(xe)->index, n->index);
    EXPECT_EQ(kr->bonds[0]->other_atom(kr)->index, c->index);
}

TEST_F(ModificationToolsTest, MarkupThereAndBackRestoresTheStructure) {
    for (const std::string& structure :
         {std::string("K"), std::string("P"), std::string("n"), std::string("c")}) {
        SCOPED_TRACE(structure);
        const std::string original = transform_modification_molfile(structure, "", "GET");
        const std::string marked = transform_modification_molfile(original, kSymbols, "FOR");
        const std::string back = transform_modification_molfile(marked, kSymbols, "BCK");
        auto before = read(original);
        auto after = read(back);
        test::expect_consistent(*after);
        EXPECT_TRUE(same_atoms_ignoring_order(*before, *after));
        ASSERT_EQ(after->attachment_points.size(), before->attachment_points.size());
        for (std::size_t k = 0; k < before->attachment_points.size(); ++k) {
            const Atom* was = before->attachment_points[k];
            const Atom* is = after->attachment_points[k];
            EXPECT_EQ(is->symbol(), was->symbol());
            EXPECT_NEAR(is->x, was->x, 1e-3);
            EXPECT_NEAR(is->y, was->y, 1e-3);
        }
        ASSERT_EQ(after->rgroup_atoms.size(), before->rgroup_atoms.size());
        if (!before->rgroup_atoms.empty()) {
            EXPECT_EQ(after->rgroup_atoms[0]->rgroup, 1);
            EXPECT_NEAR(after->rgroup_atoms[0]->x, before->rgroup_atoms[0]->x, 1e-3);
            EXPECT_EQ(after->rgroup_atoms[0]->bonds.size(), 1u);
        }
    }
}

TEST_F(ModificationToolsTest, BackWithoutMarkupAtomsChangesNothing) {
    const std::string lysine = transform_modification_molfile("K", "", "GET");
    EXPECT_EQ(drawing(*read(transform_modification_molfile(lysine, kSymbols, "BCK"))),
              drawing(*read(lysine)));
}

TEST_F(ModificationToolsTest, MarkupRequestsThatAreRefused) {
    const std::string alanine = transform_modification_molfile("A", "", "GET");
    const std::string cysteine = transform_modification_molfile("C", "", "GET");
    struct Case {
        std::string structure;
        std::string atom_list;
        std::string direction;
        std::string message;
    };
    const std::vector<Case> cases = {
        {alanine, "Xe Kr Xe", "FOR", "Duplicate symbol 'Xe' in atom list."},
        {alanine, "Xe Kr Kr", "FOR", "Duplicate symbol 'Kr' in atom list."},
        {alanine, "Xe Kr Qq", "FOR", "Invalid atom symbol 'Qq' in atom list."},
        {alanine, "Xe Kr", "FOR", "Invalid atom symbol '' in atom list."},
        {alanine, "R1 Kr Rn", "FOR", "Invalid atom symbol 'R1' in atom list."},
        {alanine, kSymbols, "FORX", "Invalid transform direction 'FORX'."},
        {alanine, kSymbols, "for", "Invalid transform direction 'for'."},
        // A markup element already in the structure would come back as an attachment point.
        {cysteine, "S Kr Rn", "FOR",
         "Markup atom 'S' already exists in the structure; choose markup symbols the structure "
         "does not use."},
        {alanine, "Xe C Rn", "BCK", "Multiple occurrences of atom 'C'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atom_list + " " + c.direction);
        EXPECT_ERROR(apply_markup_transform(c.structure, c.atom_list, c.direction),
                     StructureTransformError, c.message);
    }

    // Markup atoms that do not sit on exactly one bond.
    auto lone_marker = test::molecule_of({{"C", 0, 0}, {"Xe", 1, 0}, {"Rn", 2, 0}}, {});
    EXPECT_ERROR(apply_markup_transform(write(*lone_marker), kSymbols, "BCK"),
                 StructureTransformError,
                 "APO cannot be created - markup atom 'Xe' does not have exactly one bond.");
    auto bridging_r =
        test::molecule_of({{"C", 0, 0}, {"Rn", 1, 0}, {"C", 2, 0}}, {{0, 1, 1}, {1, 2, 1}});
    EXPECT_ERROR(apply_markup_transform(write(*bridging_r), kSymbols, "BCK"),
                 StructureTransformError,
                 "R1 cannot be created - markup atom 'Rn' does not have exactly one bond.");
    // The molfile is read before the direction is looked at.
    EXPECT_THROW(apply_markup_transform("not a molfile", kSymbols, "FOR"), MdlReaderError);
}

TEST_F(ModificationToolsTest, BackNumbersAttachmentPointsAfterExistingOnes) {
    // An atom that already is point 1 keeps it; the marker for point 2 yields the next point.
    auto molecule = test::molecule_of({{"N", 0, 0}, {"C", 1, 0}, {"O", 2, 0}, {"Kr", 1, 1}},
                                      {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}});
    molecule->set_attachment_point(1, molecule->atoms[0]);
    auto back = read(apply_markup_transform(write(*molecule), kSymbols, "BCK"));
    ASSERT_EQ(back->attachment_points.size(), 2u);
    EXPECT_EQ(back->attachment_points[0]->symbol(), "N");
    EXPECT_EQ(back->attachment_points[1]->symbol(), "C");
    EXPECT_EQ(back->atoms.size(), 3u);
}

// A monomer as RDKit and most drawing programs write it: R-group atoms where the chain joins it,
// R1 on the amino side and R2 on the carbonyl side, here R1-NH-CH2-C(=O)-R2 (or with other
// numbers on the two sides).
std::unique_ptr<Molecule> glycine_monomer(int amino_label = 1, int carbonyl_label = 2) {
    auto monomer = test::molecule_of(
        {{"R#", 0, 0}, {"N", 1, 0}, {"C", 2, 0}, {"C", 3, 0}, {"O", 3, 1}, {"R#", 4, 0}},
        {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 2}, {3, 5, 1}});
    // Numbered out of order: the numbers count, not the order.
    monomer->add_rgroup_atom(carbonyl_label, monomer->atoms[5], false);
    monomer->add_rgroup_atom(amino_label, monomer->atoms[0], false);
    return monomer;
}

// Monomers that RDKit wrote (tools/make_monomer_fixtures.py).
std::string rdkit_monomer(const std::string& name) {
    return test::file_text("../../clients/admin/testdata/" + name);
}

TEST_F(ModificationToolsTest, RGroupAtomsR1AndR2BecomeTheAttachmentPoints) {
    const std::string stored = transform_modification_molfile(write(*glycine_monomer()), "", "APO");
    EXPECT_EQ(drawing(*read(stored)),
              "N(1.0000,0.0000) C(2.0000,0.0000) C(3.0000,0.0000) O(3.0000,1.0000) | AP 0 2 | R "
              "| bonds 0-1:1/0 1-2:1/0 2-3:2/0");
    // It is glycine, checked as a residue modification of glycine.
    const StructureCheckResult check = run_structure_check(stored, "MOD", 'G');
    EXPECT_EQ(check.formula, "C2 H3 N O");
    EXPECT_EQ(check.change_average_mass, 0);

    // Structures in a stored form come back as they were given, byte for byte.
    for (const std::string& given :
         {transform_modification_molfile("A", "", "GET"), kNTerminalTemplate, kCTerminalTemplate}) {
        EXPECT_EQ(transform_modification_molfile(given, "", "APO"), given);
    }
}

TEST_F(ModificationToolsTest, RGroupAtomsThatFitNoModificationAreRefused) {
    const auto changed = [](const std::function<void(Molecule&)>& change) {
        auto monomer = glycine_monomer();
        change(*monomer);
        return write(*monomer);
    };
    struct Case {
        const char* what;
        std::string structure;
        const char* labels;
    };
    const std::vector<Case> cases = {
        {"R2 alone", changed([](Molecule& m) { m.remove_atom(m.atoms[0]); }), "R2"},
        {"R1 and R3", changed([](Molecule& m) {
             m.remove_atom(m.atoms[5]);
             m.add_rgroup_atom(3, m.add_atom("R#", 4, 0), false);
             m.add_bond(m.atoms[3], m.atoms.back(), 1);
         }),
         "R1, R3"},
        {"R1 on two bonds", changed([](Molecule& m) { m.add_bond(m.atoms[0], m.atoms[2], 1); }),
         "R2, R1"},
        {"R2 on a double bond", changed([](Molecule& m) { m.bonds[4]->order = 2; }), "R2, R1"},
        {"R1, R2 and an attachment point",
         changed([](Molecule& m) { m.set_attachment_point(1, m.atoms[2]); }),
         "R2, R1, beside attachment points"},
        {"R1 beside an attachment point", changed([](Molecule& m) {
             m.remove_atom(m.atoms[5]);
             m.set_attachment_point(2, m.atoms[3]);
         }),
         "R1, beside attachment points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_ERROR(transform_modification_molfile(c.structure, "", "APO"),
                     StructureTransformError,
                     std::string("The structure's R-group atoms (") + c.labels +
                         ") fit no modification. A residue modification is joined to the chain "
                         "at R1 (amino side) and R2 (carbonyl side), each on one single bond, or "
                         "at attachment points 1 and 2; a terminal modification has one R-group "
                         "atom, R1, where the chain end joins it.");
    }
}

// Numbered the other way round, R1 and R2 would store the residue reversed: the same formula,
// another molecule. Refused where the atoms they stand on tell the sides apart, and only then.
TEST_F(ModificationToolsTest, RGroupAtomsNumberedTheWrongWayRoundAreRefused) {
    const std::string rule =
        ". A residue modification is joined to the chain at R1 (amino side) and R2 (carbonyl "
        "side): swap the numbers of the two R-group atoms.";
    const std::string reversed = rdkit_monomer("n_methyl_alanine_reversed_rgroups.mol");
    for (const char* kind : {"", "MOD"}) {
        SCOPED_TRACE(kind);
        EXPECT_ERROR(transform_modification_molfile(reversed, kind, "APO"), StructureTransformError,
                     "The structure's R-group atoms are numbered the wrong way round: R1 is on a "
                     "carbonyl carbon and R2 on a nitrogen" +
                         rule);
    }
    // The same file numbered the right way round is N-methyl-alanine: attachment point 1 on
    // the nitrogen, 2 on the carbonyl carbon.
    std::string right = reversed;
    right.replace(right.find("M  RGP  2   7   2   8   1"), 25, "M  RGP  2   7   1   8   2");
    const auto stored = read(transform_modification_molfile(right, "MOD", "APO"));
    ASSERT_EQ(stored->attachment_points.size(), 2u);
    EXPECT_EQ(stored->attachment_points[0]->symbol(), "N");
    EXPECT_EQ(stored->attachment_points[1]->symbol(), "C");
    EXPECT_EQ(run_structure_check(write(*stored), "MOD", 'A').change_formula, "C1H2");

    // Which atoms tell the sides apart: a nitrogen the amino side, a carbonyl carbon the
    // other. Where neither the atoms of R1 nor of R2 say it, the numbers stand.
    const auto changed = [](int amino_label, int element, int carbonyl_order) {
        auto monomer = glycine_monomer(amino_label, 3 - amino_label);
        monomer->atoms[1]->element = element;
        monomer->bonds[3]->order = carbonyl_order;
        return write(*monomer);
    };
    struct Case {
        const char* what;
        std::string structure;
        const char* refused;  // R1's and R2's atoms in the message; empty when taken
    };
    const std::vector<Case> cases = {
        {"glycine", changed(1, 7, 2), ""},
        {"glycine reversed", changed(2, 7, 2), "a carbonyl carbon and R2 on a nitrogen"},
        {"glycolic acid", changed(1, 8, 2), ""},
        {"glycolic acid reversed", changed(2, 8, 2), "a carbonyl carbon and R2 on the O atom"},
        {"reduced glycine", changed(1, 7, 1), ""},
        {"reduced glycine reversed", changed(2, 7, 1), "the C atom and R2 on a nitrogen"},
        {"ethylene glycol", changed(2, 8, 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.refused == '\0') {
            EXPECT_EQ(read(transform_modification_molfile(c.structure, "", "APO"))
                          ->attachment_points.size(),
                      2u);
        } else {
            EXPECT_ERROR(transform_modification_molfile(c.structure, "", "APO"),
                         StructureTransformError,
                         std::string("The structure's R-group atoms are numbered the wrong way "
                                     "round: R1 is on ") +
                             c.refused + rule);
        }
    }
}

// N-methyl-alanine as RDKit wrote it (R1 on the nitrogen), in the stored form: attachment point
// 1 on the nitrogen, 2 on the carbonyl carbon.
std::string n_methyl_alanine_points() {
    std::string monomer = rdkit_monomer("n_methyl_alanine_reversed_rgroups.mol");
    monomer.replace(monomer.find("M  RGP  2   7   2   8   1"), 25, "M  RGP  2   7   1   8   2");
    return transform_modification_molfile(monomer, "MOD", "APO");
}

// However the two attachment points came, R-group atoms, markup atoms turned back or "M  APO"
// as written, numbered the wrong way round they would store the residue reversed: "APO", the
// check of a structure as it is taken, and the structure check before it is stored refuse it.
TEST_F(ModificationToolsTest, AttachmentPointsNumberedTheWrongWayRoundAreRefused) {
    const std::string right = n_methyl_alanine_points();
    const auto points = read(right);
    ASSERT_EQ(points->attachment_points.size(), 2u);
    ASSERT_EQ(points->attachment_points[0]->symbol(), "N");
    const std::string reversed = mdl_test::with_attachment_points_swapped(right);
    ASSERT_EQ(read(reversed)->attachment_points.at(0)->symbol(), "C");
    // The markup atoms of a structure editor, swapped by the user: point 1's marker on the
    // carbonyl carbon, point 2's on the nitrogen.
    const std::string swapped_markers = transform_modification_molfile(
        transform_modification_molfile(right, "Kr Xe Rn", "FOR"), kSymbols, "BCK");
    const std::string message =
        "The structure's attachment points are numbered the wrong way round: point 1 is on a "
        "carbonyl carbon and point 2 on a nitrogen. A residue modification is joined to the "
        "chain at attachment point 1 (amino side) and attachment point 2 (carbonyl side): swap "
        "the numbers of the two attachment points.";
    for (const std::string& structure : {reversed, swapped_markers}) {
        for (const char* kind : {"", "MOD", "TRM"}) {
            SCOPED_TRACE(kind);
            EXPECT_ERROR(transform_modification_molfile(structure, kind, "APO"),
                         StructureTransformError, message);
        }
        EXPECT_ERROR(run_structure_check(structure, "MOD", 'A'), StructureCheckError, message);
    }
    // Numbered the right way round, they are taken as they are.
    EXPECT_EQ(transform_modification_molfile(right, "MOD", "APO"), right);
    EXPECT_EQ(transform_modification_molfile(right, "", "APO"), right);
    EXPECT_EQ(run_structure_check(right, "MOD", 'A').change_formula, "C1H2");
}

// Both attachment points on the nitrogen ("M  APO" value 3) leave no second atom to join the
// chain through: every protein using such a record failed to build. Refused as it is taken and
// before it is stored, saying why.
TEST_F(ModificationToolsTest, BothAttachmentPointsOnOneAtomAreRefused) {
    const std::string shared =
        mdl_test::with_both_attachment_points_on_the_first(n_methyl_alanine_points());
    const auto molecule = read(shared);
    ASSERT_EQ(molecule->attachment_points.size(), 2u);
    ASSERT_EQ(molecule->attachment_points[0], molecule->attachment_points[1]);
    ASSERT_EQ(molecule->attachment_points[0]->symbol(), "N");
    const std::string message =
        "Residue structures must have their two attachment points on two distinct atoms: points "
        "1 and 2 are both on a nitrogen.";
    EXPECT_ERROR(run_structure_check(shared, "MOD", 'A'), StructureCheckError, message);
    for (const char* kind : {"", "MOD"}) {
        SCOPED_TRACE(kind);
        EXPECT_ERROR(transform_modification_molfile(shared, kind, "APO"), StructureTransformError,
                     message);
    }
}

// Attachment points that make no modification of the kind are refused as they are taken, as
// R-group atoms are: point 1 alone (a structure editor's markup atom for it alone), and any
// attachment point of a terminal modification.
TEST_F(ModificationToolsTest, AttachmentPointsOfNoModificationOfTheKindAreRefused) {
    auto one_point = read(n_methyl_alanine_points());
    one_point->attachment_points.resize(1);
    const std::string point_1_alone = transform_modification_molfile(
        transform_modification_molfile(write(*one_point), kSymbols, "FOR"), kSymbols, "BCK");
    ASSERT_EQ(read(point_1_alone)->attachment_points.size(), 1u);
    const std::string residue =
        "A residue modification is joined to the chain at R1 (amino side) and R2 (carbonyl "
        "side), each on one single bond, or at attachment points 1 and 2";
    const std::string terminal =
        "a terminal modification has one R-group atom, R1, where the chain end joins it.";
    EXPECT_ERROR(
        transform_modification_molfile(point_1_alone, "MOD", "APO"), StructureTransformError,
        "The structure's attachment points (1) fit no residue modification. " + residue + ".");
    EXPECT_ERROR(
        transform_modification_molfile(point_1_alone, "", "APO"), StructureTransformError,
        "The structure's attachment points (1) fit no modification. " + residue + "; " + terminal);
    EXPECT_ERROR(transform_modification_molfile(n_methyl_alanine_points(), "TRM", "APO"),
                 StructureTransformError,
                 "The structure's attachment points (1, 2) fit no terminal modification. A" +
                     terminal.substr(1));
    // A structure with no mark at all is taken, to be marked in a structure editor.
    const std::string plain = write(*test::molecule_of({{"C", 0, 0}, {"O", 1, 0}}, {{0, 1, 1}}));
    for (const char* kind : {"", "MOD", "TRM"}) {
        EXPECT_EQ(transform_modification_molfile(plain, kind, "APO"), plain);
    }
}

// Told which kind the structure is for, "APO" refuses the form of the other kind at once.
TEST_F(ModificationToolsTest, RGroupAtomsOfTheOtherKindAreRefused) {
    const std::string r1_only = rdkit_monomer("n_methyl_alanine_r1_only.mol");
    EXPECT_EQ(transform_modification_molfile(r1_only, "", "APO"), r1_only);
    EXPECT_EQ(transform_modification_molfile(r1_only, "TRM", "APO"), r1_only);
    EXPECT_ERROR(transform_modification_molfile(r1_only, "MOD", "APO"), StructureTransformError,
                 "The structure's R-group atoms (R1) fit no residue modification. A residue "
                 "modification is joined to the chain at R1 (amino side) and R2 (carbonyl side), "
                 "each on one single bond, or at attachment points 1 and 2.");
    const std::string monomer = write(*glycine_monomer());
    EXPECT_EQ(transform_modification_molfile(monomer, "MOD", "APO"),
              transform_modification_molfile(monomer, "", "APO"));
    EXPECT_ERROR(transform_modification_molfile(monomer, "TRM", "APO"), StructureTransformError,
                 "The structure's R-group atoms (R2, R1) fit no terminal modification. A terminal "
                 "modification has one R-group atom, R1, where the chain end joins it.");
    EXPECT_ERROR(transform_modification_molfile(monomer, "RES", "APO"), StructureTransformError,
                 "Invalid modification kind 'RES'; expected 'MOD', 'TRM' or none.");
    // Stored forms come back as they were, whatever the kind.
    const std::string alanine = transform_modification_molfile("A", "", "GET");
    EXPECT_EQ(transform_modification_molfile(alanine, "MOD", "APO"), alanine);
    EXPECT_EQ(transform_modification_molfile(kNTerminalTemplate, "TRM", "APO"), kNTerminalTemplate);
}

TEST_F(ModificationToolsTest, PlaceholderAtomsGetTheElement) {
    auto molecule =
        test::molecule_of({{"X", 0, 0}, {"C", 1, 0}, {"X", 2, 0}}, {{0, 1, 1}, {1, 2, 1}});
    auto result = read(transform_modification_molfile(write(*molecule), "Cl", "XAT"));
    EXPECT_EQ(drawing(*result),
              "Cl(0.0000,0.0000) C(1.0000,0.0000) Cl(2.0000,0.0000) | AP | R | bonds 0-1:1/0 "
              "1-2:1/0");
    EXPECT_ERROR(transform_modification_molfile(write(*molecule), "Qq", "XAT"),
                 StructureTransformError, "Invalid atom symbol 'Qq'.");
    EXPECT_ERROR(transform_modification_molfile(write(*molecule), "", "XAT"),
                 StructureTransformError, "Invalid atom symbol ''.");
}

TEST_F(ModificationToolsTest, StrippingKeepsHydrogensThatCarryInformation) {
    auto molecule = test::molecule_of({{"C", 0, 0},
                                       {"H", 1, 0},         // plain: goes
                                       {"H", -1, 0, 0, 2},  // deuterium: stays
                                       {"H", 0, 1, 1},      // charged: stays
                                       {"H", 0, -1},        // on a wedge: stays
                                       {"H", 3, 3},         // unbonded: stays
                                       {"H", 5, 5},
                                       {"H", 6, 5}},  // H2: each has one bond, both go
                                      {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1, 1}, {6, 7, 1}});
    strip_explicit_hydrogens(*molecule);
    test::expect_consistent(*molecule);
    EXPECT_EQ(drawing(*molecule),
              "C(0.0000,0.0000) H(-1.0000,0.0000) H(0.0000,1.0000) H(0.0000,-1.0000) "
              "H(3.0000,3.0000) | AP | R | bonds 0-1:1/0 0-2:1/0 0-3:1/1");
}

TEST_F(ModificationToolsTest, StrippingKeepsHydrogensThatNoImplicitCountGivesBack) {
    // Selenium at valence four with two drawn hydrogens would fall to valence two without
    // them; the thiol's hydrogen comes back implicitly.
    auto molecule =
        test::molecule_of({{"C", 0, 0},
                           {"Se", 1, 0},
                           {"C", 2, 0},
                           {"H", 1, 1},
                           {"H", 1, -1},
                           {"S", 0, 1},
                           {"H", 0, 2}},
                          {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {0, 5, 1}, {5, 6, 1}});
    const std::string before = Formula(*molecule).text();
    strip_explicit_hydrogens(*molecule);
    test::expect_consistent(*molecule);
    EXPECT_EQ(molecule->atoms.size(), 6U);
    EXPECT_EQ(Formula(*molecule).text(), before);
}

// Alanine-like: N at point 1, C at point 2, a side chain on the alpha carbon.
std::unique_ptr<Molecule> residue_drawing(double nx, double ny, double cx, double cy, double sx,
                                          double sy) {
    const double ax = (nx + cx) / 2;
    const double ay = (ny + cy) / 2;
    auto molecule =
        test::molecule_of({{"N", nx, ny}, {"C", ax, ay}, {"C", cx, cy}, {"C", ax + sx, ay + sy}},
                          {{0, 1, 1}, {1, 2, 1}, {1, 3, 1, 1}});
    molecule->set_attachment_point(1, molecule->atoms[0]);
    molecule->set_attachment_point(2, molecule->atoms[2]);
    return molecule;
}

TEST_F(ModificationToolsTest, ResidueOrientationLevelsThePointsAndHangsTheStructureUp) {
    // Already oriented: nothing moves.
    auto oriented = residue_drawing(0, 0, 2, 0, 0, 1);
    const std::string before = drawing(*oriented);
    orient_residue_modification(*oriented);
    EXPECT_EQ(drawing(*oriented), before);

    // Point 1 right of point 2, side chain below, points on a slope.
    auto skewed = residue_drawing(3, 1, 1, 0, 0.2, -1);
    orient_residue_modification(*skewed);
    const Atom* n = skewed->attachment_points[0];
    const Atom* c = skewed->attachment_points[1];
    EXPECT_LT(n->x, c->x);
    EXPECT_NEAR(n->y, c->y, 1e-9);
    EXPECT_NEAR(std::hypot(c->x - n->x, c->y - n->y), std::sqrt(5.0), 1e-9);
    EXPECT_GT(skewed->atoms[3]->y, n->y);
    // Mirrored twice (left-right, then up-down): the wedge is back to rising.
    EXPECT_EQ(skewed->bonds[2]->stereo, kStereoUp);

    // Mirrored once (up-down only): the wedge now falls.
    auto flipped_once = residue_drawing(1, 0, 3, 1, 0.2, -1);
    orient_residue_modification(*flipped_once);
    EXPECT_EQ(flipped_once->bonds[2]->stereo, kStereoDown);

    auto no_points = test::molecule_of({{"C", 0, 0}}, {});
    EXPECT_ERROR(orient_residue_modification(*no_points), StructureTransformError,
                 "A residue modification structure must have two attachment points.");
    EXPECT_ERROR(transform_modification_molfile(write(*no_points), "", "CLR"),
                 StructureTransformError,
                 "A residue modification structure must have two attachment points.");
}

// The smallest angle between a bond of an attachment atom and the stub the picture draws for
// it: level, point 1 to the left and point 2 to the right.
double closest_to_stub(const Molecule& molecule, std::size_t slot) {
    const Atom* atom = molecule.attachment_points[slot];
    const double stub = slot == 0 ? std::numbers::pi : 0.0;
    double closest = std::numbers::pi;
    for (const Bond* bond : atom->bonds) {
        const Atom* other = bond->other_atom(atom);
        const double angle = std::atan2(other->y - atom->y, other->x - atom->x);
        closest = std::min(closest, std::abs(std::remainder(angle - stub, 2 * std::numbers::pi)));
    }
    return closest;
}

// N-methyl-L-alanine as RDKit lays it out (clients/admin/testdata/n_methyl_alanine_rdkit.mol):
// the carbonyl oxygen continues the zigzag where the next residue's bond, the stub of point 2,
// is drawn. Oriented, it points away from the stub, as in the shipped residues.
std::unique_ptr<Molecule> n_methyl_alanine_rdkit(int carbonyl_order, int carbonyl_stereo) {
    auto molecule = test::molecule_of(
        {{"C", 2.25, 0.866},
         {"N", 1.5, -0.433},
         {"C", 0, -0.433},
         {"C", -0.75, -1.7321},
         {"C", -0.75, 0.866},
         {"O", -2.25, 0.866}},
        {{0, 1, 1}, {1, 2, 1}, {2, 3, 1, 1}, {2, 4, 1}, {4, 5, carbonyl_order, carbonyl_stereo}});
    molecule->set_attachment_point(1, molecule->atoms[1]);
    molecule->set_attachment_point(2, molecule->atoms[4]);
    return molecule;
}

TEST_F(ModificationToolsTest, ResidueOrientationTurnsASideGroupOffTheStub) {
    auto molecule = n_methyl_alanine_rdkit(2, kStereoNone);
    orient_residue_modification(*molecule);
    const Atom* n = molecule->attachment_points[0];
    const Atom* c = molecule->attachment_points[1];
    const Atom* o = molecule->atoms[5];
    EXPECT_LT(n->x, c->x);
    EXPECT_NEAR(n->y, c->y, 1e-9);
    EXPECT_GE(closest_to_stub(*molecule, 0), std::numbers::pi / 4);
    EXPECT_GE(closest_to_stub(*molecule, 1), std::numbers::pi / 4);
    EXPECT_LT(o->y, c->y) << "the carbonyl hangs below the backbone line";
    EXPECT_NEAR(std::hypot(o->x - c->x, o->y - c->y), 1.5, 1e-9) << "bond lengths stay";

    // A stub already free leaves the structure as it was; so does a stereocentre on the stub.
    auto shipped = residue_drawing(0, 0, 2, 0, 0, 1);
    Atom* carbonyl_o = shipped->add_atom("O", 2, -1);
    shipped->add_bond(shipped->atoms[2], carbonyl_o, 2, kStereoNone);
    const std::string before = drawing(*shipped);
    orient_residue_modification(*shipped);
    EXPECT_EQ(drawing(*shipped), before);
    // An attachment atom drawn as a stereocentre (a wedge from it) keeps its bonds where they
    // are, on the stub or not.
    auto wedged = n_methyl_alanine_rdkit(1, 1);
    orient_residue_modification(*wedged);
    EXPECT_LT(closest_to_stub(*wedged, 1), std::numbers::pi / 4);
}

// Acetyl on R-group atom 1, drawn pointing up: R - C(=O) - CH3.
std::unique_ptr<Molecule> acetyl_up() {
    auto molecule = test::molecule_of(
        {{"R#", 0, 0}, {"C", 0, 1}, {"O", 0.8, 1.5}, {"C", 0, 2}, {"H", -0.5, 2.5}},
        {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}, {3, 4, 1}});
    molecule->add_rgroup_atom(1, molecule->atoms[0], false);
    return molecule;
}

TEST_F(ModificationToolsTest, TerminalOrientationPointsNTerminalGroupsLeftAndCTerminalRight) {
    // The acetyl carbon has two onward neighbours, so it is the atom that decides.
    auto left = read(transform_modification_molfile(write(*acetyl_up()), "N", "CLT"));
    ASSERT_EQ(left->atoms.size(), 4u);  // the plain hydrogen is stripped
    const Atom* r = left->rgroup_atoms.at(0);
    EXPECT_NEAR(left->atoms[1]->x, r->x - 1, 1e-4);
    EXPECT_NEAR(left->atoms[1]->y, r->y, 1e-4);

    auto right = read(transform_modification_molfile(write(*acetyl_up()), "C", "CLT"));
    EXPECT_NEAR(right->atoms[1]->x, right->rgroup_atoms.at(0)->x + 1, 1e-4);
    auto absent = read(transform_modification_molfile(write(*acetyl_up()), "", "CLT"));
    EXPECT_NEAR(absent->atoms[1]->x, absent->rgroup_atoms.at(0)->x + 1, 1e-4);

    // A chain of single neighbours is followed to its end: R-O-C-C points along O...C.
    auto ethoxy = test::molecule_of({{"R#", 0, 0}, {"O", 1, 0}, {"C", 1, 1}, {"C", 1, 2}},
                                    {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}});
    ethoxy->add_rgroup_atom(1, ethoxy->atoms[0], false);
    orient_terminal_modification(*ethoxy, 1);
    EXPECT_NEAR(ethoxy->atoms[3]->y, 0, 1e-9);
    EXPECT_GT(ethoxy->atoms[3]->x, 0);

    // Within the tolerance nothing moves.
    auto almost = test::molecule_of({{"R#", 0, 0}, {"C", -1, 0.05}}, {{0, 1, 1}});
    almost->add_rgroup_atom(1, almost->atoms[0], false);
    orient_terminal_modification(*almost, -1);
    EXPECT_EQ(almost->atoms[1]->y, 0.05);

    // Without a bond on the R-group atom there is nothing to turn.
    auto lone = test::molecule_of({{"R#", 0, 0}, {"C", 0, 1}}, {});
    lone->add_rgroup_atom(1, lone->atoms[0], false);
    orient_terminal_modification(*lone, -1);
    EXPECT_EQ(lone->atoms[1]->y, 1);
}

TEST_F(ModificationToolsTest, TerminalOrientationRefusals) {
    auto none = test::molecule_of({{"C", 0, 0}}, {});
    EXPECT_ERROR(orient_terminal_modification(*none, 1), StructureTransformError,
                 "A terminal modification structure must have exactly one R-group atom.");
    auto two_bonds =
        test::molecule_of({{"R#", 0, 0}, {"C", 1, 0}, {"C", -1, 0}}, {{0, 1, 1}, {0, 2, 1}});
    two_bonds->add_rgroup_atom(1, two_bonds->atoms[0], false);
    EXPECT_ERROR(orient_terminal_modification(*two_bonds, 1), StructureTransformError,
                 "This layout algorithm cannot handle terminal modification structures with more "
                 "than one bond going from the R-group atom.");
}

TEST_F(ModificationToolsTest, StructureCheckReportsFormulaAndChange) {
    const std::string alanine = transform_modification_molfile("A", "", "GET");
    StructureCheckResult plain = run_structure_check(alanine, "MOD", 'A');
    EXPECT_EQ(plain.formula, "C3 H5 N O");
    EXPECT_NEAR(plain.average_mass, 71.078, 0.002);
    EXPECT_NEAR(plain.change_average_mass, 0, 1e-9);

    // N6-acetyl-lysine adds C2H2O: 2 x 12.011 + 2 x 1.008 + 15.999 = 42.037.
    StructureCheckResult acetyl = run_structure_check(write(*test::acetyl_lysine()), "MOD", 'K');
    EXPECT_EQ(acetyl.change_formula, "C2H2O1");
    EXPECT_NEAR(acetyl.change_average_mass, 42.037, 0.002);

    StructureCheckResult c_end = run_structure_check(kCTerminalTemplate, "TRM", 'C');
    EXPECT_NEAR(c_end.change_average_mass, 0, 1e-9);
    StructureCheckResult n_end = run_structure_check(kNTerminalTemplate, "TRM", 'N');
    EXPECT_NEAR(n_end.change_average_mass, 0, 1e-9);
    // An amide in place of the C-terminal hydroxyl: NH2 - OH = N H - O.
    StructureCheckResult amide = run_structure_check(write(*test::amide_terminal()), "TRM", 'C');
    EXPECT_NEAR(amide.change_average_mass, 14.007 + 1.008 - 15.999, 0.002);
}

TEST_F(ModificationToolsTest, StructureCheckRefusals) {
    const std::string alanine = transform_modification_molfile("A", "", "GET");
    EXPECT_ERROR(run_structure_check(alanine, "MODX", 'A'), StructureCheckError,
                 "Invalid structure check command 'MODX' requested.");
    EXPECT_ERROR(run_structure_check(alanine, "NAM", 'A'), StructureCheckError,
                 "Invalid structure check command 'NAM' requested.");
    EXPECT_ERROR(run_structure_check(kCTerminalTemplate, "TRM", 'X'), StructureCheckError,
                 "Terminal type must be 'N' or 'C'.");
    // The modification rules: a terminal group is no residue modification and back.
    EXPECT_THROW(run_structure_check(kCTerminalTemplate, "MOD", 'A'), StructureCheckError);
    EXPECT_THROW(run_structure_check(alanine, "TRM", 'N'), StructureCheckError);
    EXPECT_THROW(run_structure_check(alanine, "MOD", 'J'), ResidueTableError);
}

}  // namespace
}  // namespace quorvane
