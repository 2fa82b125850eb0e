// What the reader makes of valid V2000 and V3000 molfiles.

#include "core/molecule/mdl/mdl_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "testlib/mdl_text.h"

namespace quorvane {
namespace {

using mdl_test::atom_line;
using mdl_test::bond_line;
using mdl_test::counts_line;
using mdl_test::ethanol_with;
using mdl_test::kHeader;
using mdl_test::lines;
using mdl_test::read_text;

// This returns each atom's charge in atom order, so a whole molecule can be compared against one
// expected vector.
std::vector<int> charges(const Molecule& molecule) {
    std::vector<int> values;
    for (const Atom* atom : molecule.atoms) {
        values.push_back(atom->charge);
    }
    return values;
}

std::vector<int> isotopes(const Molecule& molecule) {
    std::vector<int> values;
    for (const Atom* atom : molecule.atoms) {
        values.push_back(atom->isotope);
    }
    return values;
}

// A null entry maps to -1, so unset attachment-point slots can be compared as numbers.
std::vector<int> indexes(const std::vector<Atom*>& atoms) {
    std::vector<int> values;
    for (const Atom* atom : atoms) {
        values.push_back(atom == nullptr ? -1 : atom->index);
    }
    return values;
}

// Unlike the atom overload, this one dereferences every entry with no null check.
std::vector<int> indexes(const std::vector<Bond*>& bonds) {
    std::vector<int> values;
    for (const Bond* bond : bonds) {
        values.push_back(bond->index);
    }
    return values;
}

// Ethanol with charge codes in the atom block of its three atoms.
std::string charged_ethanol(const std::string& codes, const std::vector<std::string>& properties) {
    // codes must hold at least three characters. Each one is the charge code of one atom.
    std::vector<std::string> all = {counts_line(3, 2),
                                    atom_line(0, 0, "C", codes[0]),
                                    atom_line(1.5, 0, "C", codes[1]),
                                    atom_line(3, 0, "O", codes[2]),
                                    bond_line(1, 2, 1),
                                    bond_line(2, 3, 1)};
    // Properties go after the bond block and before M  END, where the reader expects them.
    all.insert(all.end(), properties.begin(), properties.end());
    all.push_back("M  END");
    return kHeader + lines(all);
}

// The third argument of the counts line sets the chiral flag. Bond stereo 1 is read as kStereoUp
// and stereo 6 as kStereoDown. Atom numbers in the file start at 1, so bond 3-2 has atom1 index 2.
TEST(MdlReader, ReadsAtomsBondsAndWedges) {
    const auto molecule = read_text(kHeader + lines({
                                                  counts_line(3, 2, '1'),
                                                  atom_line(-1.25, 2.5, "C"),
                                                  atom_line(0, 0, "Cl"),
                                                  atom_line(1, -0.5, "N"),
                                                  bond_line(1, 2, 2, 1),
                                                  bond_line(3, 2, 3, 6),
                                                  "M  END",
                                              }));
    EXPECT_EQ(molecule->name(), "name");
    EXPECT_EQ(molecule->comment(), "comment");
    EXPECT_TRUE(molecule->chiral);
    ASSERT_EQ(molecule->atoms.size(), 3u);
    EXPECT_EQ(molecule->atoms[0]->element, 6);
    EXPECT_EQ(molecule->atoms[1]->element, 17);
    EXPECT_EQ(molecule->atoms[2]->element, 7);
    EXPECT_DOUBLE_EQ(molecule->atoms[0]->x, -1.25);
    EXPECT_DOUBLE_EQ(molecule->atoms[0]->y, 2.5);
    ASSERT_EQ(molecule->bonds.size(), 2u);
    EXPECT_EQ(molecule->bonds[0]->order, 2);
    EXPECT_EQ(molecule->bonds[0]->stereo, kStereoUp);
    EXPECT_EQ(molecule->bonds[1]->atom1->index, 2);
    EXPECT_EQ(molecule->bonds[1]->order, 3);
    EXPECT_EQ(molecule->bonds[1]->stereo, kStereoDown);
}

TEST(MdlReader, ChargesComeFromTheAtomBlockUntilAChargeLineReplacesThem) {
    struct Case {
        std::string codes;
        std::vector<std::string> properties;
        std::vector<int> expected;
    };
    // Atom-block codes map 1→+3, 2→+2, 3→+1, 5→-1, 6→-2 and 7→-3, as in "315" → {1, 3, -1}. Once
    // any M  CHG line appears, every block charge is dropped: "300" with a charge on atom 3 only
    // gives {0, 0, -1}, not {1, 0, -1}. Several CHG lines add up, and values reach ±15.
    const std::vector<Case> cases = {
        {"315", {}, {1, 3, -1}},
        {"127", {}, {3, 2, -3}},
        {"060", {}, {0, -2, 0}},
        {"300", {"M  CHG  1   3  -1"}, {0, 0, -1}},
        {"003", {"M  CHG  1   1   2", "M  CHG  1   2 -15"}, {2, -15, 0}},
        {"000", {"M  CHG  2   1   4   3  15"}, {4, 0, 15}},
    };
    // SCOPED_TRACE tags each failure with its codes, so the failing case is clear.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.codes);
        EXPECT_EQ(charges(*read_text(charged_ethanol(test.codes, test.properties))), test.expected);
    }
}

// The oxygen has a nonzero value in the column after its charge code, yet its isotope stays 0.
// Each ISO line sets only the atoms it names, and separate lines add up.
TEST(MdlReader, IsotopesComeFromIsotopeLinesOnly) {
    const std::string marked =
        kHeader + lines({counts_line(3, 2), atom_line(0, 0, "C"), atom_line(1.5, 0, "C"),
                         atom_line(3, 0, "O", '0', '1'), bond_line(1, 2, 1), bond_line(2, 3, 1),
                         "M  ISO  1   1  13", "M  ISO  1   2  14", "M  END"});
    EXPECT_EQ(isotopes(*read_text(marked)), (std::vector<int>{13, 14, 0}));
    EXPECT_EQ(isotopes(*read_text(ethanol_with({"M  ISO  2   1  13   3  18"}))),
              (std::vector<int>{13, 0, 18}));
}

// RGP pairs (3,1) and (1,2) make atom 3 R1 and atom 1 R2. rgroup_atoms is indexed by R number
// minus one, which gives {2, 0}.
TEST(MdlReader, ReadsRGroupAtomsAndAttachmentPoints) {
    const std::string base =
        kHeader + lines({counts_line(3, 2), atom_line(0, 0, "R#"), atom_line(1.5, 0, "C"),
                         atom_line(3, 0, "R#"), bond_line(1, 2, 1), bond_line(2, 3, 1)});
    const std::string rgroups = "M  RGP  2   3   1   1   2";
    auto molecule = read_text(base + lines({rgroups, "M  APO  1   2   3", "M  END"}));
    EXPECT_EQ(indexes(molecule->rgroup_atoms), (std::vector<int>{2, 0}));
    EXPECT_EQ(molecule->atoms[2]->rgroup, 1);
    EXPECT_EQ(molecule->atoms[0]->rgroup, 2);
    EXPECT_EQ(molecule->atoms[0]->symbol(), "R2");
    // APO value 3 puts atom 2 (index 1) in both attachment slots. Value 1 fills the first slot and
    // value 2 the second.
    EXPECT_EQ(indexes(molecule->attachment_points), (std::vector<int>{1, 1}));

    // Atom 1 takes slot two and atom 3 takes slot one, which gives {2, 0}.
    molecule = read_text(base + lines({rgroups, "M  APO  2   1   2   3   1", "M  END"}));
    EXPECT_EQ(indexes(molecule->attachment_points), (std::vector<int>{2, 0}));
    molecule = read_text(base + lines({rgroups, "M  APO  1   3   2", "M  END"}));
    // Only slot two is set, so slot one stays null and shows as -1.
    EXPECT_EQ(indexes(molecule->attachment_points), (std::vector<int>{-1, 2}));
    // Given on two lines, and as two items for one atom, as one line gives them.
    molecule =
        read_text(base + lines({rgroups, "M  APO  1   3   2", "M  APO  1   1   1", "M  END"}));
    EXPECT_EQ(indexes(molecule->attachment_points), (std::vector<int>{0, 2}));
    molecule = read_text(base + lines({rgroups, "M  APO  2   2   2   2   1", "M  END"}));
    EXPECT_EQ(indexes(molecule->attachment_points), (std::vector<int>{1, 1}));
}

// SLB gives the number 7. The padded label "OH  " is read as "OH". The test expects the single
// cross-bond vector to pair atom 3 and the label Al from SAP with the offset from SBV. A SUP group
// adds no annotation.
TEST(MdlReader, ReadsAnAbbreviation) {
    const auto molecule =
        read_text(ethanol_with({"M  STY  1   1 SUP", "M  SLB  1   1   7", "M  SAL   1  1   3",
                                "M  SBL   1  1   2", "M  SMT   1 OH  ", "M  SCL   1 LGRP",
                                "M  SBV   1   2   -1.5000    0.0000", "M  SAP   1  1   3   2 Al"}));
    ASSERT_EQ(molecule->abbreviations.size(), 1u);
    const Abbreviation& group = *molecule->abbreviations[0];
    EXPECT_EQ(group.number, 7);
    EXPECT_EQ(group.label, "OH");
    EXPECT_EQ(group.group_class, "LGRP");
    EXPECT_EQ(indexes(group.atoms), (std::vector<int>{2}));
    EXPECT_EQ(indexes(group.cross_bonds), (std::vector<int>{1}));
    ASSERT_EQ(group.cross_bond_vectors.size(), 1u);
    EXPECT_EQ(group.cross_bond_vectors[0].atom, molecule->atoms[2]);
    EXPECT_DOUBLE_EQ(group.cross_bond_vectors[0].dx, -1.5);
    EXPECT_DOUBLE_EQ(group.cross_bond_vectors[0].dy, 0.0);
    EXPECT_EQ(group.cross_bond_vectors[0].label, "Al");
    EXPECT_TRUE(molecule->annotations.empty());
}

// The SLB pair (1,3) gives number 3. The column after the field name and the trailing spaces of
// the SED value are not part of the results. SDD is display data and sets none of the fields
// checked here.
TEST(MdlReader, ReadsADataAnnotation) {
    const auto molecule =
        read_text(ethanol_with({"M  STY  1   1 DAT", "M  SLB  1   1   3", "M  SAL   1  2   1   2",
                                "M  SBL   1  1   1", "M  SDT   1 pKa                           F",
                                "M  SDD   1     0.0000    0.0000    DR    "
                                "ALL  1       5",
                                "M  SED   1 4.76  "}));
    ASSERT_EQ(molecule->annotations.size(), 1u);
    const Annotation& group = *molecule->annotations[0];
    EXPECT_EQ(group.number, 3);
    EXPECT_EQ(group.field_name, "pKa");
    EXPECT_EQ(group.data, "4.76");
    EXPECT_EQ(indexes(group.atoms), (std::vector<int>{0, 1}));
    EXPECT_EQ(indexes(group.bonds), (std::vector<int>{0}));
}

// Group 2 (DAT) is linked to group 1 (SRU) by SPL. Its SED value 4 becomes the repeat count, and
// no annotation is left over. Group 3 (SUP) remains an ordinary abbreviation.
TEST(MdlReader, LinkedRepeatingUnitAndRepeatCountBecomeARepeatingGroup) {
    // The link may come before the lists, as some programs write it.
    const auto molecule = read_text(
        ethanol_with({"M  STY  3   1 SRU   2 DAT   3 SUP", "M  SPL  1   2   1", "M  SAL   1  1   2",
                      "M  SBL   1  2   1   2", "M  SMT   1 n", "M  SAL   2  1   2",
                      "M  SDT   2 REPEATS", "M  SED   2 4", "M  SAL   3  1   3", "M  SMT   3 OH"}));
    ASSERT_EQ(molecule->repeating_groups.size(), 1u);
    const RepeatingGroup& group = *molecule->repeating_groups[0];
    EXPECT_EQ(group.repeat_count(), 4);
    EXPECT_EQ(indexes(group.atoms), (std::vector<int>{1}));
    EXPECT_EQ(indexes(group.cross_bonds), (std::vector<int>{0, 1}));
    EXPECT_TRUE(molecule->annotations.empty());
    ASSERT_EQ(molecule->abbreviations.size(), 1u);
    EXPECT_EQ(molecule->abbreviations[0]->label, "OH");
}

// Group 1 is MUL, so all of its list, label, class, vector and attachment lines are dropped. Only
// the DAT group 2 survives, numbered 4 by the second SLB pair. Alias (A) and group (G) lines carry
// the free text of the following line, so those lines do not count as properties.
TEST(MdlReader, IgnoresDisplayLinesAndUnsupportedSgroupTypes) {
    const auto molecule = read_text(ethanol_with({
        "V    1 value text",
        "A    2",
        "alias text that is not a property",
        "G    3  1",
        "Me",
        "M  STY  2   1 MUL   2 DAT",
        "M  SAL   1  2   1   2",
        "M  SBL   1  1   1",
        "M  SMT   1 2",
        "M  SCL   1 LGRP",
        "M  SBV   1   1    1.0000    0.0000",
        "M  SAP   1  1   1   2 Al",
        "M  SDT   1 whatever",
        "M  SED   1 whatever",
        "M  SLB  2   1   9   2   4",
        "M  SPA   1  1   1",
        "M  SDS EXP  1   1",
        "M  SDD   2     0.0000    0.0000    DR    ALL  1       5",
        "M  SDI   1  4    0.0000    0.0000    0.0000    1.0000",
        "M  SCN  1   1 HT ",
    }));
    EXPECT_EQ(molecule->atoms.size(), 3u);
    EXPECT_TRUE(molecule->abbreviations.empty());
    ASSERT_EQ(molecule->annotations.size(), 1u);
    EXPECT_EQ(molecule->annotations[0]->number, 4);
}

// SD data follows M  END to check that the reader consumes nothing past it. The 10 lines are 3
// header lines, the counts line, 3 atoms, 2 bonds and M  END.
TEST(MdlReader, StopsRightAfterTheEndLine) {
    const std::string second =
        "second\n  prog\n\n" + lines({counts_line(1, 0), atom_line(0, 0, "N"), "M  END"});
    std::istringstream in(ethanol_with({}) + "> <ID>\n17\n\n$$$$\n" + second);
    Molecule molecule;
    // The reader is a shared instance, so current_line, line_count and header_comment describe the
    // latest read.
    MdlReader& reader = MdlReader::instance();
    reader.read(in, molecule);
    EXPECT_EQ(reader.current_line(), "M  END");
    EXPECT_EQ(reader.line_count(), 10u);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "> <ID>");
    // Everything up to the record separator is skipped, so the next read starts at the second
    // record's header.
    while (line != "$$$$" && std::getline(in, line)) {
    }
    reader.read(in, molecule);
    EXPECT_EQ(molecule.name(), "second");
    EXPECT_EQ(molecule.atoms.size(), 1u);
    // The second header's third line is empty, so the first record's comment must not persist.
    EXPECT_EQ(reader.header_comment(), "");
}

// The target starts with an atom, an abbreviation and the chiral flag. The test requires read to
// clear all three, not merge with them.
TEST(MdlReader, ReplacesWhatTheTargetMoleculeHeld) {
    Molecule molecule;
    molecule.add_atom("N", 0, 0);
    molecule.add_abbreviation("X", "");
    molecule.chiral = true;
    std::istringstream in(ethanol_with({}));
    MdlReader::instance().read(in, molecule);
    EXPECT_EQ(molecule.atoms.size(), 3u);
    EXPECT_TRUE(molecule.abbreviations.empty());
    EXPECT_FALSE(molecule.chiral);
}

// The counts line marks the structure chiral, while the V30 COUNTS chiral field is 0. The S-group
// spans two lines through the trailing "-", and its FIELDDATA holds "END SGROUP" inside quotes.
// The END SGROUP line has trailing spaces, and a HILITE collection follows.
const std::string kV3000 = kHeader + lines({
                                         "  0  0  0     1  0            999 V3000",
                                         "M  V30 BEGIN CTAB",
                                         "M  V30 COUNTS 3 2 1 0 0",
                                         "M  V30 BEGIN ATOM",
                                         "M  V30 1 N -1.5 0.25 0 0 CHG=1 MASS=15 VAL=4",
                                         "M  V30 2 C 0 0 0 0",
                                         "M  V30 3 O 1.5 1e-1 0 0 CHG=-1",
                                         "M  V30 END ATOM",
                                         "M  V30 BEGIN BOND",
                                         "M  V30 1 1 2 1 CFG=3",
                                         "M  V30 2 2 2 3",
                                         "M  V30 END BOND",
                                         "M  V30 BEGIN SGROUP",
                                         "M  V30 1 DAT 0 ATOMS=(1 1) FIELDNAME=x -",
                                         "M  V30 FIELDDATA=\"END SGROUP\"",
                                         "M  V30 END SGROUP   ",
                                         "M  V30 BEGIN COLLECTION",
                                         "M  V30 MDLV30/HILITE ATOMS=(1 2)",
                                         "M  V30 END COLLECTION",
                                         "M  V30 END CTAB",
                                         "M  END",
                                     });

// V3000 bond fields are index, type, atom1, atom2, so bond "1 1 2 1" has atom1 index 1. CFG=3 is
// read as kStereoDown, and "1e-1" is read as 0.1. The HILITE collection leaves highlighted_atoms
// empty.
TEST(MdlReader, ReadsV3000AtomsBondsChargesAndIsotopes) {
    const auto molecule = read_text(kV3000);
    EXPECT_EQ(molecule->name(), "name");
    EXPECT_EQ(molecule->comment(), "comment");
    EXPECT_TRUE(molecule->chiral);
    ASSERT_EQ(molecule->atoms.size(), 3u);
    EXPECT_EQ(molecule->atoms[0]->element, 7);
    EXPECT_DOUBLE_EQ(molecule->atoms[0]->x, -1.5);
    EXPECT_DOUBLE_EQ(molecule->atoms[0]->y, 0.25);
    EXPECT_DOUBLE_EQ(molecule->atoms[2]->y, 0.1);
    // Values of one record never carry over to the next.
    EXPECT_EQ(charges(*molecule), (std::vector<int>{1, 0, -1}));
    EXPECT_EQ(isotopes(*molecule), (std::vector<int>{15, 0, 0}));
    ASSERT_EQ(molecule->bonds.size(), 2u);
    EXPECT_EQ(molecule->bonds[0]->atom1->index, 1);
    EXPECT_EQ(molecule->bonds[0]->stereo, kStereoDown);
    EXPECT_EQ(molecule->bonds[1]->order, 2);
    EXPECT_EQ(molecule->bonds[1]->stereo, kStereoNone);
    EXPECT_TRUE(molecule->highlighted_atoms.empty());
    EXPECT_EQ(MdlReader::instance().current_line(), "M  END");
}

// The 18 and 16 are the lengths of the replaced texts. The result is not chiral, so only the
// counts-line column sets chiral, and the V30 COUNTS field does not.
TEST(MdlReader, V3000ChiralFlagComesFromTheCountsLineColumn) {
    std::string text = kV3000;
    text.replace(text.find("  0  0  0     1  0"), 18, "  0  0  0     0  0");
    text.replace(text.find("COUNTS 3 2 1 0 0"), 16, "COUNTS 3 2 1 0 1");
    EXPECT_FALSE(read_text(text)->chiral);
}

}  // namespace
}  // namespace quorvane
