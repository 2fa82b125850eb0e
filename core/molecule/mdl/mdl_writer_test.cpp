// Byte-exact output of the MDL writer and its refusals.

#include "core/molecule/mdl/mdl_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "testlib/mdl_text.h"
#include "testlib/test_drawing.h"

namespace quorvane {
namespace {

using mdl_test::lines;
using mdl_test::write_error;
using mdl_test::write_text;
using test::add_repeating_group;

// 5 March 2024, 14:07 local time.
std::tm fixed_time() {
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean 2024 and March. The seconds
    // stay zero.
    std::tm time{};
    time.tm_year = 124;
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 14;
    time.tm_min = 7;
    return time;
}

// The writer is a shared instance, so each test sets the fixed clock and TearDown restores the
// system clock. Otherwise a later test would inherit the fixed time.
class MdlWriterTest : public ::testing::Test {
  protected:
    void SetUp() override { MdlWriter::instance().set_clock(fixed_time); }
    void TearDown() override { MdlWriter::instance().set_clock({}); }
};

// The program line for fixed_time: month 03, day 05, year 24, 14:07, then "2D".
const std::string kProgramLine = "  QUORVANE03052414072D";

// Keeps only the lines that begin with `tag`, each ending in "\n" again since getline drops it.
// The result can be compared with lines({...}).
std::string written_lines(const std::string& text, const std::string& tag) {
    std::istringstream in(text);
    std::string result;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(tag)) {
            result += line + "\n";
        }
    }
    return result;
}

// Four chain carbons and an O: C1-C2-C3-C4-O5 along y = 0.
void add_chain(Molecule& molecule) {
    // Atoms get indices 0-4 and the bonds added below get indices 0-3. Bond 3 joins C4 and O5,
    // which the S-group tests use as a cross bond.
    for (int i = 0; i < 4; ++i) {
        molecule.add_atom("C", i, 0);
    }
    molecule.add_atom("O", 4, 0);
    for (int i = 0; i < 4; ++i) {
        molecule.add_bond(molecule.atoms[i], molecule.atoms[i + 1], 1);
    }
}

TEST_F(MdlWriterTest, WritesV2000AtomsBondsAndPropertyLines) {
    Molecule molecule("acetate");
    molecule.set_comment("made by hand");
    molecule.chiral = false;
    Atom* c1 = molecule.add_atom("C", 0, 0);
    Atom* c2 = molecule.add_atom("C", 1.299, 0.75);
    Atom* o3 = molecule.add_atom("O", 2.59808, 0);
    Atom* o4 = molecule.add_atom("O", 1.299, 2.25);
    Atom* r5 = molecule.add_atom("R#", -1.299, 0.75);
    o3->charge = -1;
    o4->isotope = 18;
    molecule.add_rgroup_atom(1, r5, false);
    molecule.add_bond(c1, c2, 1, kStereoUp);
    molecule.add_bond(c2, o3, 1);
    molecule.add_bond(c2, o4, 2);
    molecule.add_bond(r5, c1, 1, kStereoDown);
    molecule.set_attachment_point(1, c1);

    // The charge of -1 appears twice: as code 5 in the atom block and in "M  CHG". The isotope 18
    // appears only in "M  ISO", with a zero mass-difference column. Up stereo is written as 1 and
    // down stereo as 6. The bond added as (r5, c1) keeps that order, "5 1". With chiral false the
    // counts line's chiral field is 0.
    EXPECT_EQ(write_text(molecule),
              lines({
                  "acetate",
                  kProgramLine,
                  "made by hand",
                  "  5  4  0  0  0  0  0  0  0  0999 V2000",
                  "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
                  "    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
                  "    2.5981    0.0000    0.0000 O   0  5  0  0  0  0  0  0  0  0  0  0",
                  "    1.2990    2.2500    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0",
                  "   -1.2990    0.7500    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0",
                  "  1  2  1  1  0  0  0",
                  "  2  3  1  0  0  0  0",
                  "  2  4  2  0  0  0  0",
                  "  5  1  1  6  0  0  0",
                  "M  APO  1   1   1",
                  "M  RGP  1   5   1",
                  "M  CHG  1   3  -1",
                  "M  ISO  1   4  18",
                  "M  END",
              }));
}

TEST_F(MdlWriterTest, WritesAbbreviationAnnotationAndRepeatingGroupSgroups) {
    Molecule molecule("groups");
    add_chain(molecule);
    Abbreviation* hydroxy = molecule.add_abbreviation("OH", "");
    hydroxy->atoms.push_back(molecule.atoms[4]);
    hydroxy->add_cross_bond(molecule.bonds[3], "Al");
    Annotation* note = molecule.add_annotation("hello", "note");
    note->atoms.push_back(molecule.atoms[0]);
    add_repeating_group(molecule, {1, 2}, {0, 2}, 5);

    // S-groups are numbered in the order they were added. The repeating group's count 5 comes out
    // as an extra DAT S-group 4 named REPEATS, whose parent (SPL) is the SRU group 3. The SAP line
    // names group atom 5, outside atom 4 and label Al. The SBV vector -1, 0 is C4 (3, 0) minus O5
    // (4, 0).
    EXPECT_EQ(written_lines(write_text(molecule), "M  "),
              lines({
                  "M  STY  4   1 SUP   2 DAT   3 SRU   4 DAT",
                  "M  SLB  4   1   1   2   2   3   3   4   4",
                  "M  SCN  1   3 HT ",
                  "M  SPL  1   4   3",
                  "M  SAL   1  1   5",
                  "M  SBL   1  1   4",
                  "M  SMT   1 OH",
                  "M  SBV   1   4   -1.0000    0.0000",
                  "M  SAP   1  1   5   4 Al",
                  "M  SAL   2  1   1",
                  "M  SDT   2 note",
                  "M  SDD   2     0.0000    0.0000    DR    ALL  1       5",
                  "M  SED   2 hello",
                  "M  SAL   3  2   2   3",
                  "M  SBL   3  2   1   3",
                  "M  SDI   3  4    2.5000   -0.6667    2.5000    0.6667",
                  "M  SDI   3  4    0.5000    0.6667    0.5000   -0.6667",
                  "M  SDT   4 REPEATS",
                  "M  SDD   4    -0.7500   -0.2300    DR    ALL  1       5",
                  "M  SED   4 5",
                  "M  END",
              }));
}

TEST_F(MdlWriterTest, WritesV3000ForHighlightedAtoms) {
    Molecule molecule("hl");
    molecule.chiral = true;
    Atom* c = molecule.add_atom("C", 0, 0);
    Atom* o = molecule.add_atom("O", 1.5, -0.25);
    Atom* n = molecule.add_atom("N", 2.25, 1e-7);
    o->charge = -1;
    o->isotope = 17;
    molecule.add_bond(c, o, 1, kStereoUp);
    molecule.add_bond(o, n, 2, kStereoDown);
    molecule.highlighted_atoms = {c, n};

    // The empty third line is the unset comment. N's y of 1e-7 rounds to 0.0000. Up and down
    // stereo become CFG=1 and CFG=3. The chiral flag appears as 1 in both the counts line and
    // COUNTS. The HILITE list gives its count first, then the 1-based atom numbers.
    EXPECT_EQ(write_text(molecule), lines({
                                        "hl",
                                        kProgramLine,
                                        "",
                                        "  0  0  0  0  1  0  0  0  0  0999 V3000",
                                        "M  V30 BEGIN CTAB",
                                        "M  V30 COUNTS 3 2 0 0 1",
                                        "M  V30 BEGIN ATOM",
                                        "M  V30 1 C 0.0000 0.0000 0 0",
                                        "M  V30 2 O 1.5000 -0.2500 0 0 MASS=17 CHG=-1",
                                        "M  V30 3 N 2.2500 0.0000 0 0",
                                        "M  V30 END ATOM",
                                        "M  V30 BEGIN BOND",
                                        "M  V30 1 1 1 2 CFG=1",
                                        "M  V30 2 2 2 3 CFG=3",
                                        "M  V30 END BOND",
                                        "M  V30 BEGIN COLLECTION",
                                        "M  V30 MDLV30/HILITE ATOMS=(2 1 3)",
                                        "M  V30 END COLLECTION",
                                        "M  V30 END CTAB",
                                        "M  END",
                                    }));
}

TEST_F(MdlWriterTest, V3000WithoutBondsStillHasItsBondBlock) {
    Molecule molecule("neon");
    molecule.chiral = false;
    // A single highlighted atom is enough to force V3000 with no bonds at all.
    molecule.highlighted_atoms = {molecule.add_atom("Ne", 0, 0)};
    EXPECT_NE(write_text(molecule).find("M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 END BOND\n"),
              std::string::npos);
}

TEST_F(MdlWriterTest, EmptyMoleculeAndHeaderLines) {
    // The molecule itself keeps names to 80 characters.
    Molecule molecule(std::string(90, 'n'));
    molecule.chiral = false;
    // The expected first line has 80 characters, so the writer passes it unchanged; the writer's
    // own cut would have given 76 characters plus "...".
    EXPECT_EQ(write_text(molecule), lines({std::string(77, 'n') + "...", kProgramLine, "",
                                           "  0  0  0  0  0  0  0  0  0  0999 V2000", "M  END"}));
    Molecule exact(std::string(80, 'e'));
    EXPECT_TRUE(write_text(exact).starts_with(std::string(80, 'e') + "\n"));
}

TEST_F(MdlWriterTest, AttachmentPointLines) {
    struct Case {
        std::vector<int> slots;  // atom index per slot, -1 for an empty slot
        std::string line;
    };
    // The APO value is 1 for slot 1, 2 for slot 2 and 3 when one atom fills both. Atoms are
    // written 1-based, in atom order.
    const std::vector<Case> cases = {
        {{2, 2}, "M  APO  1   3   3\n"},
        {{-1, 1}, "M  APO  1   2   2\n"},
        {{0, 4}, "M  APO  2   1   1   5   2\n"},
        {{3}, "M  APO  1   4   1\n"},
    };
    for (const Case& test : cases) {
        Molecule molecule;
        add_chain(molecule);
        for (std::size_t slot = 0; slot < test.slots.size(); ++slot) {
            if (test.slots[slot] >= 0) {
                molecule.set_attachment_point(static_cast<int>(slot) + 1,
                                              molecule.atoms[test.slots[slot]]);
            }
        }
        EXPECT_EQ(written_lines(write_text(molecule), "M  APO"), test.line);
    }
}

TEST_F(MdlWriterTest, ChargesBeyondTheAtomBlockCodesGoToChargeLinesOnly) {
    Molecule molecule;
    const std::vector<int> charges = {4, -1, 3, -3, 2, -2, 1, 15, -15};
    for (int charge : charges) {
        molecule.add_atom("N", 0, 0)->charge = charge;
    }
    const std::string text = write_text(molecule);
    std::istringstream atom_lines(written_lines(text, "    0.0000"));
    std::string codes;
    for (std::string atom; std::getline(atom_lines, atom);) {
        // Index 38 is the last column of the atom line's charge field. Charges -3..3 map to 4
        // minus the charge (-1 gives 5, 3 gives 1), and larger charges get 0. Every non-zero
        // charge also goes to "M  CHG", eight per line, so the ninth starts a new line.
        codes += atom[38];
    }
    EXPECT_EQ(codes, "051726300");
    EXPECT_EQ(written_lines(text, "M  CHG"),
              lines({"M  CHG  8   1   4   2  -1   3   3   4  -3   5   2   6  -2   7   1   8  15",
                     "M  CHG  1   9 -15"}));
}

TEST_F(MdlWriterTest, LongListsContinueOnFurtherLines) {
    Molecule molecule;
    for (int i = 0; i < 16; ++i) {
        molecule.add_atom("C", i, 0);
    }
    Annotation* all = molecule.add_annotation("x", "f");
    all->atoms.assign(molecule.atoms.begin(), molecule.atoms.end());
    // An "M  SAL" line holds at most 15 atoms, so 16 atoms need two lines.
    EXPECT_EQ(written_lines(write_text(molecule), "M  SAL"),
              lines({"M  SAL   1 15   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15",
                     "M  SAL   1  1  16"}));
}

TEST_F(MdlWriterTest, CrossBondVectorsAreRoundedToHundredths) {
    Molecule molecule;
    add_chain(molecule);
    Abbreviation* group = molecule.add_abbreviation("OH", "LGRP");
    group->atoms.push_back(molecule.atoms[4]);
    group->add_cross_bond(molecule.bonds[3], "");
    group->cross_bond_vectors[0].dx = 1.2349;
    group->cross_bond_vectors[0].dy = -0.005;
    const std::string text = write_text(molecule);
    // 1.2349 is written as 1.23 and -0.005 as -0.01. The empty label produces no SAP line, and the
    // class LGRP produces an SCL line.
    EXPECT_EQ(written_lines(text, "M  SBV"), "M  SBV   1   4    1.2300   -0.0100\n");
    EXPECT_EQ(written_lines(text, "M  SAP"), "");
    EXPECT_EQ(written_lines(text, "M  SCL"), "M  SCL   1 LGRP\n");
}

TEST_F(MdlWriterTest, ChoosesTheVersionBySize) {
    Molecule molecule;
    for (int i = 0; i < 999; ++i) {
        // Atoms are set 50 to a row so that no coordinate needs more than the 10 V2000 columns.
        molecule.add_atom("C", i % 50, i / 50);
    }
    for (int i = 0; i < 998; ++i) {
        molecule.add_bond(molecule.atoms[i], molecule.atoms[i + 1], 1);
    }
    molecule.add_bond(molecule.atoms[998], molecule.atoms[0], 1);
    // 999 atoms and 999 bonds run together as "999999" in the counts line, which serves as the
    // search tag.
    EXPECT_EQ(written_lines(write_text(molecule), "999999"),
              "999999  0  0  1  0  0  0  0  0999 V2000\n");
    molecule.add_atom("C", 0, 30);
    EXPECT_NE(write_text(molecule).find("M  V30 COUNTS 1000 999 0 0 1\n"), std::string::npos);
    // Attachment points have no V3000 form, so the same molecule is now refused.
    molecule.set_attachment_point(1, molecule.atoms[0]);
    EXPECT_EQ(write_error(molecule),
              "Writing to 'std::ostream': The Quorvane V3000 molfile writer does not support "
              "attachment points yet.");
}

TEST(MdlV30Line, WrapsLongTextsAtBlanksOrAfter64Characters) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string x72(72, 'x');
    const std::string x100(100, 'x');
    const std::string blank_at_70 = std::string(70, 'a') + " " + std::string(10, 'b');
    const std::string blank_at_10 = std::string(10, 'a') + " " + std::string(70, 'b');
    // The cases cover exactly 72 characters (no wrap), a cut at 64 in mid-word, a cut after a late
    // blank, a blank too early to use, and three pieces.
    const std::vector<Case> cases = {
        {x72, {"M  V30 " + x72}},
        {x100, {"M  V30 " + x100.substr(0, 64) + "-", "M  V30 " + x100.substr(64)}},
        {blank_at_70,
         {"M  V30 " + blank_at_70.substr(0, 71) + "-", "M  V30 " + std::string(10, 'b')}},
        {blank_at_10,
         {"M  V30 " + blank_at_10.substr(0, 64) + "-", "M  V30 " + blank_at_10.substr(64)}},
        {std::string(150, 'y'),
         {"M  V30 " + std::string(64, 'y') + "-", "M  V30 " + std::string(64, 'y') + "-",
          "M  V30 " + std::string(22, 'y')}},
    };
    for (const Case& test : cases) {
        std::ostringstream out;
        write_v30_line(out, test.text);
        EXPECT_EQ(out.str(), lines(test.lines));
    }
}

TEST_F(MdlWriterTest, LongHighlightListsContinueOnFurtherLines) {
    Molecule molecule;
    for (int i = 0; i < 40; ++i) {
        molecule.highlighted_atoms.push_back(molecule.add_atom("C", i, 0));
    }
    const std::string text = write_text(molecule);
    const std::string start = "M  V30 BEGIN COLLECTION\n";
    const std::string block =
        text.substr(text.find(start) + start.size(),
                    text.find("M  V30 END COLLECTION") - text.find(start) - start.size());
    std::istringstream in(block);
    std::string joined;
    int count = 0;
    // Each line loses its 7-character "M  V30 " prefix and its continuation "-" before being
    // joined. The joined text must then be one unbroken HILITE record.
    for (std::string line; std::getline(in, line); ++count) {
        ASSERT_LE(line.size(), 7u + 72u + 1u);
        joined += line.substr(7);
        if (joined.ends_with("-")) {
            joined.pop_back();
        }
    }
    EXPECT_GT(count, 1);
    std::string expected = "MDLV30/HILITE ATOMS=(40";
    for (int i = 1; i <= 40; ++i) {
        expected += " " + std::to_string(i);
    }
    EXPECT_EQ(joined, expected + ")");
}

TEST(MdlItemLines, WritesCountsAndSplitsItems) {
    std::ostringstream out;
    // Width 4 with two per line gives 2 items and then 1. The empty text below writes nothing.
    write_item_lines(out, "M  TST", 2, 4, "   1   2   3");
    write_item_lines(out, "M  NON", 2, 4, "");
    EXPECT_EQ(out.str(), "M  TST  2   1   2\nM  TST  1   3\n");
}

// A stream buffer that accepts nothing.
class FailingBuffer : public std::streambuf {
  protected:
    // Returning eof from overflow makes the first write that needs the buffer fail, which sets
    // badbit on the stream.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

struct WriterErrorCase {
    std::string name;
    std::function<void(Molecule&)> build;
    std::string message;
};

// Prefix of every MdlWriterError raised while writing to a std::ostream.
const std::string kAt = "Writing to 'std::ostream': ";

std::vector<WriterErrorCase> writer_error_cases() {
    // Highlighting an atom forces the V3000 path, so cases using it check V3000 refusals.
    auto highlight = [](Molecule& m) { m.highlighted_atoms.push_back(m.atoms[0]); };
    return {
        {"three attachment points", [](Molecule& m) { m.set_attachment_point(3, m.atoms[0]); },
         kAt + "MDL V2000 format only supports 2 attachment points - you have 3 in this "
               "molecule."},
        {"attachment list of empty slots", [](Molecule& m) { m.attachment_points = {nullptr}; },
         kAt + "Internal bug: The APO list is all NULL entries!."},
        {"R atom left out of the R-group list",
         [](Molecule& m) { m.add_atom("R#", 0, 0)->rgroup = 3; },
         kAt + "Internal bug: Count of r-group atom list doesn't match actual number of r-group "
               "atoms in molecule."},
        {"R atom without number", [](Molecule& m) { m.add_atom("R#", 0, 0); },
         "Writing to 'std::ostream', class quorvane::MoleculeError: R-group number/label out of "
         "range (0). Must be 1..16."},
        {"either stereo", [](Molecule& m) { m.bonds[0]->stereo = 2; },
         kAt + "Internal bug: This MDL writer implementation does not support the stereo bond "
               "value received (trying to produce V2000 stereo bond code)."},
        {"either stereo in V3000",
         [=](Molecule& m) {
             m.bonds[0]->stereo = 2;
             highlight(m);
         },
         kAt + "Internal bug: This MDL writer implementation does not support the stereo bond "
               "value received (trying to produce V3000 stereo bond code)."},
        {"V3000 R-groups",
         [=](Molecule& m) {
             m.add_rgroup_atom(1, m.atoms[0], true);
             highlight(m);
         },
         kAt + "The Quorvane V3000 molfile writer does not support rgroups yet."},
        {"V3000 abbreviations",
         [=](Molecule& m) {
             m.add_abbreviation("X", "");
             highlight(m);
         },
         kAt + "The Quorvane V3000 molfile writer does not support abbreviations yet."},
        {"V3000 annotations",
         [=](Molecule& m) {
             m.add_annotation("X", "Y");
             highlight(m);
         },
         kAt + "The Quorvane V3000 molfile writer does not support annotations yet."},
        {"V3000 repeating groups",
         [=](Molecule& m) {
             add_repeating_group(m, {1, 2}, {0, 2}, 2);
             highlight(m);
         },
         kAt + "The Quorvane V3000 molfile writer does not support repeating groups yet."},
        {"repeating group with one cross bond",
         [](Molecule& m) {
             // With atoms 1-4 inside, bond 3 (C4-O5) is the only bond leaving the group.
             add_repeating_group(m, {0, 1, 2, 3}, {3}, 2);
         },
         kAt + "Repeating groups that do not have exactly two cross bonds are not supported."},
        {"repeating group without count",
         [](Molecule& m) {
             // Built directly rather than with add_repeating_group, so no repeat count is set.
             auto group = std::make_unique<RepeatingGroup>(m);
             group->atoms = {m.atoms[1]};
             group->cross_bonds = {m.bonds[0], m.bonds[1]};
             m.add_repeating_group(std::move(group));
         },
         kAt + "Repeat count of a repeating group must be > 0."},
        {"data text of 70", [](Molecule& m) { m.add_annotation(std::string(70, 'd'), "f"); },
         kAt + "The Quorvane V2000 molfile writer does not support s-group data text > 69 "
               "characters yet."},
        {"field name of 31", [](Molecule& m) { m.add_annotation("d", std::string(31, 'f')); },
         kAt + "S-group field name '" + std::string(31, 'f') +
             "' is longer than the 30 characters a molfile holds."},
        {"S-group number 0", [](Molecule& m) { m.add_abbreviation("X", "")->number = 0; },
         kAt + "S-group number out of range (0). Must be 1..999."},
        {"one-character vector label",
         [](Molecule& m) {
             Abbreviation* group = m.add_abbreviation("OH", "");
             group->atoms.push_back(m.atoms[4]);
             group->add_cross_bond(m.bonds[3], "");
             group->cross_bond_vectors[0].label = "A";
         },
         kAt + "Cross-bond vector label 'A' must be 2 characters or empty."},
        {"cross bond of an abbreviation that no longer crosses",
         [](Molecule& m) {
             Abbreviation* group = m.add_abbreviation("OH", "");
             group->atoms.push_back(m.atoms[4]);
             group->add_cross_bond(m.bonds[3], "");
             // Adding C4 puts both ends of bond 4 inside the group, so it no longer crosses.
             group->atoms.push_back(m.atoms[3]);
         },
         kAt + "Bond 4 is listed as a cross bond of S-group 1 but does not have exactly one "
               "atom in it."},
        {"repeating group cross bond inside the group",
         [](Molecule& m) {
             // Bond index 1 joins atoms 2 and 3, both of which are inside the group.
             add_repeating_group(m, {1, 2}, {0, 1}, 2);
         },
         kAt + "Bond 2 is listed as a cross bond of S-group 1 but does not have exactly one "
               "atom in it."},
        // The attachment list names atoms, so one atom carries one label.
        {"two labels on the cross bonds of one atom",
         [](Molecule& m) {
             Abbreviation* group = m.add_abbreviation("CH", "");
             group->atoms.push_back(m.atoms[1]);
             // Bonds 1 and 2 both leave group atom 2, and the APO list can carry only one label
             // per atom.
             group->add_cross_bond(m.bonds[0], "Al");
             group->add_cross_bond(m.bonds[1], "");
         },
         kAt + "Cross bonds leaving atom 2 of S-group 1 carry different attachment labels ('Al' "
               "and ''); a molfile holds one label per atom."},
        // Readers drop blanks at the end of a line.
        {"label ending in a blank", [](Molecule& m) { m.add_abbreviation("OH ", ""); },
         kAt + "The abbreviation label 'OH ' ends in a blank, which a molfile line does not "
               "keep."},
        {"class of blanks", [](Molecule& m) { m.add_abbreviation("OH", "  "); },
         kAt + "The abbreviation class '  ' ends in a blank, which a molfile line does not keep."},
        {"field name ending in a blank", [](Molecule& m) { m.add_annotation("4.5", "pKa "); },
         kAt + "The annotation field name 'pKa ' ends in a blank, which a molfile line does not "
               "keep."},
        {"data ending in a blank", [](Molecule& m) { m.add_annotation("4.5 ", "pKa"); },
         kAt + "The annotation data '4.5 ' ends in a blank, which a molfile line does not keep."},
        {"label with a line break",
         [](Molecule& m) { m.add_abbreviation("O\nM  CHG  1   1   1", ""); },
         kAt + "The abbreviation label holds a line break, which a molfile line cannot carry."},
        {"aromatic bond", [](Molecule& m) { m.bonds[1]->order = 4; },
         kAt + "Bond order out of range (4). Must be 1..3."},
        {"charge 16", [](Molecule& m) { m.atoms[2]->charge = 16; },
         kAt + "Atom charge out of range (16). Must be -15..15."},
        {"charge -16 in V3000",
         [=](Molecule& m) {
             m.atoms[2]->charge = -16;
             highlight(m);
         },
         kAt + "Atom charge out of range (-16). Must be -15..15."},
        {"isotope 1000", [](Molecule& m) { m.atoms[2]->isotope = 1000; },
         kAt + "Isotope mass number out of range (1000). Must be 1..999."},
        {"coordinate beyond 10 columns", [](Molecule& m) { m.atoms[1]->x = -10000; },
         kAt + "Coordinate of atom 2 -10000.0000 does not fit the 10 columns of a V2000 molfile "
               "field."},
        {"coordinate not a number",
         [](Molecule& m) { m.atoms[1]->y = std::numeric_limits<double>::quiet_NaN(); },
         kAt + "Coordinate of atom 2 is not a finite number."},
        {"infinite coordinate in V3000",
         [=](Molecule& m) {
             m.atoms[0]->x = std::numeric_limits<double>::infinity();
             highlight(m);
         },
         kAt + "Coordinate of atom 1 is not a finite number."},
    };
}

// Each case starts from a fresh chain and must be refused with exactly its message.
TEST_F(MdlWriterTest, RefusesWhatAMolfileCannotCarry) {
    for (const WriterErrorCase& test : writer_error_cases()) {
        SCOPED_TRACE(test.name);
        Molecule molecule;
        add_chain(molecule);
        test.build(molecule);
        EXPECT_EQ(write_error(molecule), test.message);
    }
}

TEST_F(MdlWriterTest, DataTextOf69CharactersIsWritten) {
    Molecule molecule;
    molecule.add_annotation(std::string(69, 'd'), "f");
    // 69 characters is the longest data text that is written; 70 is refused above.
    EXPECT_EQ(written_lines(write_text(molecule), "M  SED"),
              "M  SED   1 " + std::string(69, 'd') + "\n");
}

// Returns the MdlWriterError message, or "" when the write succeeds. Other exception classes pass
// through.
std::string error_writing_to(const Molecule& molecule, std::ostream& out) {
    try {
        MdlWriter::instance().write(molecule, out);
    } catch (const MdlWriterError& error) {
        return error.what();
    }
    return "";
}

TEST_F(MdlWriterTest, StreamFailures) {
    Molecule molecule;
    add_chain(molecule);
    std::ostringstream closed;
    // badbit makes begin_write refuse the stream before any molfile text is written.
    closed.setstate(std::ios::badbit);
    EXPECT_EQ(error_writing_to(molecule, closed),
              "Writing to 'std::ostream': Output mol stream is not open.");

    FailingBuffer buffer;
    std::ostream failing(&buffer);
    EXPECT_EQ(error_writing_to(molecule, failing),
              "Writing to 'std::ostream': Error writing molfile.");
    molecule.highlighted_atoms.push_back(molecule.atoms[0]);
    // A fresh ostream on the same buffer, because the first one is already failed and would be
    // refused as "not open". The V3000 path words its message differently.
    std::ostream failing_v3000(&buffer);
    EXPECT_EQ(error_writing_to(molecule, failing_v3000),
              "Writing to 'std::ostream': Error writing mol file.");
}

TEST(MdlWriterClock, StampsTheLocalTimeWhenNoClockIsSet) {
    MdlWriter::instance().set_clock({});
    const std::string text = write_text(Molecule("now"));
    // "now" plus its line end fills offsets 0-3, so the program line starts at offset 4.
    const std::string program = text.substr(4, text.find('\n', 4) - 4);
    ASSERT_EQ(program.size(), 22u);
    EXPECT_TRUE(program.starts_with("  QUORVANE"));
    EXPECT_TRUE(program.ends_with("2D"));
    // The ten characters after "  QUORVANE" are the month, day, year, hour and minute digits.
    EXPECT_EQ(program.substr(10, 10).find_first_not_of("0123456789"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
