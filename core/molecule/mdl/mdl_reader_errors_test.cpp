// Every way the reader refuses a molfile, with the exact message and its line.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testlib/expect_error.h"
#include "testlib/mdl_text.h"

namespace quorvane {
namespace {

using mdl_test::atom_line;
using mdl_test::bond_line;
using mdl_test::counts_line;
using mdl_test::ethanol_with;
using mdl_test::kHeader;
using mdl_test::kV3000CarbonMonoxide;
using mdl_test::lines;
using mdl_test::read_error;

// One refusal: a name shown by SCOPED_TRACE, the whole molfile text, and the exact what() text
// expected from reading it.
struct ReaderErrorCase {
    std::string name;
    std::string input;
    std::string message;
};

std::string at(int line, const std::string& message) {
    return "Reading from 'std::istream', line " + std::to_string(line) + ": " + message;
}

// For errors of another class, such as BadConversion or MoleculeError, raised by code the reader
// calls, the guarded read adds ", class " and the fully qualified type after the line number.
std::string foreign_at(int line, const std::string& type, const std::string& message) {
    return "Reading from 'std::istream', line " + std::to_string(line) + ", class " + type + ": " +
           message;
}

// The text with line `number` (1-based) replaced, or removed when `line` is "-".
std::string replace_line(const std::string& text, int number, const std::string& line) {
    // The text is read with getline, so every output line ends with "\n", even when the input's
    // last line had none. A number beyond the last line leaves the text unchanged.
    std::istringstream in(text);
    std::string result;
    std::string current;
    for (int i = 1; std::getline(in, current); ++i) {
        if (i != number) {
            result += current + "\n";
        } else if (line != "-") {
            result += line + "\n";
        }
    }
    return result;
}

std::string ethanol_replacing(int number, const std::string& line) {
    return replace_line(ethanol_with({}), number, line);
}

// As the cases count them, carbon monoxide has the counts line at 4, BEGIN CTAB at 5, COUNTS at 6,
// BEGIN ATOM at 7, atoms at 8 and 9, END ATOM at 10, BEGIN BOND at 11, the bond at 12, END BOND at
// 13, END CTAB at 14 and M  END at 15.
std::string v3000_replacing(int number, const std::string& line) {
    return replace_line(kV3000CarbonMonoxide, number, line);
}

// An S-group table of SUP 1, DAT 2, SRU 3, MUL 4 ahead of the given lines.
std::string with_sgroups(const std::vector<std::string>& properties) {
    std::vector<std::string> all = {"M  STY  4   1 SUP   2 DAT   3 SRU   4 MUL"};
    all.insert(all.end(), properties.begin(), properties.end());
    return ethanol_with(all);
}

std::vector<ReaderErrorCase> header_cases() {
    // counts_line(3, 2) matches ethanol's 3 atoms and 2 bonds. A prefix of 38 characters or an
    // appended blank each breaks only the length, and "  x" replaces just columns 1-3, so its
    // BadConversion shows the field with its blanks.
    const std::string counts = counts_line(3, 2);
    return {
        {"empty input", "", at(1, "Premature end of input.")},
        {"counts line of 38", ethanol_replacing(4, counts.substr(0, 38)),
         at(4, "Invalid header line - must be 39 characters long.")},
        {"counts line with a trailing blank", ethanol_replacing(4, counts + " "),
         at(4, "Invalid header line - must be 39 characters long.")},
        {"blank chiral flag", ethanol_replacing(4, counts_line(3, 2, ' ')),
         at(4, "Invalid chiral flag (must be '0' or '1').")},
        {"unknown version", ethanol_replacing(4, counts_line(3, 2, '0', "V2001")),
         at(4, "Not an MDL V2000 or V3000 file.")},
        {"atom count not a number", ethanol_replacing(4, "  x" + counts.substr(3)),
         foreign_at(4, "quorvane::BadConversion", "str2int(\"  x\").")},
        {"V3000 with a V2000 atom count", v3000_replacing(4, counts_line(2, 0, '0', "V3000")),
         at(4, "Invalid V3000 file - V2000 atom count must be zero.")},
        {"V3000 with a V2000 bond count", v3000_replacing(4, counts_line(0, 1, '0', "V3000")),
         at(4, "Invalid V3000 file - V2000 bond count must be zero.")},
    };
}

const std::string kStereoOutOfRange =
    "Invalid bond (Bond stereo flag out of range. Only 0 (NONE), 1 (UP), 4 (EITHER) or 6 (DOWN) "
    "on a single bond, and 0 or 3 (CIS OR TRANS) on a double bond, are supported.).";

std::vector<ReaderErrorCase> atom_and_bond_cases() {
    // The carbon line supplies a 38-character prefix and, through substr(10), every column after
    // x. Swapping in a bad x field therefore leaves the rest of the line valid. The charge codes
    // print as character codes: ' ' is 32 and '8' is 56, outside 49..55, which is '1'..'7'.
    const std::string carbon = atom_line(0, 0, "C");
    return {
        {"atom line of 38", ethanol_replacing(5, carbon.substr(0, 38)),
         at(5, "Invalid atom (Atom lines are expected to be at least 39 characters long each.).")},
        {"atom line missing at the end", kHeader + lines({counts_line(3, 2), carbon}),
         at(6, "Invalid atom (Atom lines are expected to be at least 39 characters long each.).")},
        {"blank charge code", ethanol_replacing(5, atom_line(0, 0, "C", ' ')),
         at(5, "Invalid atom (Charge code out of range (32). Must be 49..55.).")},
        {"charge code 8", ethanol_replacing(5, atom_line(0, 0, "C", '8')),
         at(5, "Invalid atom (Charge code out of range (56). Must be 49..55.).")},
        {"radical charge code", ethanol_replacing(6, atom_line(0, 0, "C", '4')),
         at(6, "Invalid atom (Radicals are not supported yet.).")},
        {"unknown symbol", ethanol_replacing(7, atom_line(0, 0, "Xx")),
         at(7, "Invalid atom (Invalid atom symbol 'Xx'.).")},
        {"x not a number", ethanol_replacing(5, "    1.0.00" + carbon.substr(10)),
         at(5, "Invalid atom (str2double(\"    1.0.00\")).")},
        {"aromatic bond", ethanol_replacing(8, bond_line(1, 2, 4)),
         at(8, "Invalid bond (Bond cardinality out of range (4). Must be 1..3.).")},
        {"bond order 0", ethanol_replacing(9, bond_line(2, 3, 0)),
         at(9, "Invalid bond (Bond cardinality out of range (0). Must be 1..3.).")},
        // "Either" belongs to single bonds, "cis or trans" to double bonds.
        {"either-stereo double bond", ethanol_replacing(8, bond_line(1, 2, 2, 4)),
         at(8, kStereoOutOfRange)},
        {"cis-or-trans single bond", ethanol_replacing(8, bond_line(1, 2, 1, 3)),
         at(8, kStereoOutOfRange)},
        {"stereo code 5", ethanol_replacing(8, bond_line(1, 2, 1, 5)), at(8, kStereoOutOfRange)},
        {"bond to atom 4 of 3", ethanol_replacing(9, bond_line(2, 4, 1)),
         at(9, "Invalid bond (Atom number out of range (4). Must be 1..3.).")},
        {"bond to atom 0", ethanol_replacing(8, bond_line(0, 2, 1)),
         at(8, "Invalid bond (Atom number out of range (0). Must be 1..3.).")},
        {"bond line without stereo", ethanol_replacing(8, "  1  2  1"),
         at(8, "Invalid bond (str2int(\"\")).")},
    };
}

std::vector<ReaderErrorCase> property_cases() {
    return {
        {"unsupported tag", ethanol_with({"M  RAD  1   1   2"}),
         at(10, "Unsupported property tag or invalid line 'M  RAD  1   1   2'.")},
        {"end line with a trailing blank", ethanol_with({"M  END "}),
         at(10, "Unsupported property tag or invalid line 'M  END '.")},
        {"no end line, last line without line end",
         kHeader +
             lines({counts_line(3, 2), atom_line(0, 0, "C"), atom_line(1.5, 0, "C"),
                    atom_line(3, 0, "O"), bond_line(1, 2, 1), bond_line(2, 3, 1)}) +
             "M  CHG  1   1   1",
         at(10, "Missing 'M  END' at end - instead found 'M  CHG  1   1   1'.")},
        {"no end line, last line with line end",
         kHeader + lines({counts_line(3, 2), atom_line(0, 0, "C"), atom_line(1.5, 0, "C"),
                          atom_line(3, 0, "O"), bond_line(1, 2, 1), bond_line(2, 3, 1),
                          "M  CHG  1   1   1"}),
         at(11, "Unsupported property tag or invalid line ''.")},
        {"mass difference without M  ISO", ethanol_replacing(7, atom_line(3, 0, "O", '0', '1')),
         at(10,
            "CTAB contains mass-diff annotations, but there are no 'M  ISO' property lines. "
            "Vantrel does not support isotopes annotated only in the atom block (very old "
            "V2000 format).")},
        {"charge item count 9",
         ethanol_with({"M  CHG  9   1   1   1   1   1   1   1   1   1   1   1   1   1   1   1   1"
                       "   1   1"}),
         at(10, "Charge line item count out of range (9). Must be 1..8.")},
        {"charge on atom 4", ethanol_with({"M  CHG  1   4   1"}),
         at(10, "Charge line; atom number out of range (4). Must be 1..3.")},
        {"charge 16", ethanol_with({"M  CHG  1   1  16"}),
         at(10, "Charge line: charge value out of range (16). Must be -15..15.")},
        {"charge atom not a number", ethanol_with({"M  CHG  1   x   1"}),
         foreign_at(10, "quorvane::BadConversion", "str2int(\"  x\").")},
        // A line ending before the items its count gives says so, not which columns it lacks.
        {"charge line shorter than its count", ethanol_with({"M  CHG  2   1   1"}),
         at(10,
            "Charge line item count is 2, but the line of 17 characters holds 1 item (8 "
            "columns each from column 10).")},
        {"attachment point line shorter than its count", ethanol_with({"M  APO  2   1   1"}),
         at(10,
            "APO count is 2, but the line of 17 characters holds 1 item (8 columns each from "
            "column 10).")},
        {"attachment point line cut inside its second item",
         ethanol_with({"M  APO  2   1   1   2"}),
         at(10,
            "APO count is 2, but the line of 21 characters holds 1 item (8 columns each from "
            "column 10).")},
        {"isotope item count 0", ethanol_with({"M  ISO  0"}),
         at(10, "ISOtope line; item count out of range (0). Must be 1..8.")},
        {"isotope on atom 9", ethanol_with({"M  ISO  1   9  13"}),
         at(10, "ISOtope line; atom number out of range (9). Must be 1..3.")},
        {"R-group label 33", ethanol_with({"M  RGP  1   1  33"}),
         at(10, "R-group label out of range (33). Must be 1..32.")},
        {"R-group label 17 passes the reader, not the molecule",
         replace_line(ethanol_with({"M  RGP  1   1  17"}), 5, atom_line(0, 0, "R#")),
         foreign_at(10, "quorvane::MoleculeError",
                    "R-group number/label out of range (17). Must be 1..16.")},
        {"R-group on a carbon", ethanol_with({"M  RGP  1   1   1"}),
         foreign_at(10, "quorvane::MoleculeError", "C@1 is not an R-group atom.")},
        {"three attachment points", ethanol_with({"M  APO  3   1   1   2   2   3   1"}),
         at(10, "APO count out of range (3). Must be 1..2.")},
        {"attachment point value 4", ethanol_with({"M  APO  1   1   4"}),
         at(10, "APO number out of range (4). Must be 1..3.")},
        {"attachment point on atom 5", ethanol_with({"M  APO  1   5   1"}),
         at(10, "APO atom number out of range (5). Must be 1..3.")},
        // The lines of a file make one list.
        {"three attachment points on two lines",
         ethanol_with({"M  APO  2   1   1   3   2", "M  APO  1   2   1"}),
         at(11, "APO count out of range (3). Must be 1..2.")},
        {"three attachment points on three lines",
         ethanol_with({"M  APO  1   1   1", "M  APO  1   3   2", "M  APO  1   2   1"}),
         at(12, "APO count out of range (3). Must be 1..2.")},
        {"point 1 on two lines", ethanol_with({"M  APO  1   1   1", "M  APO  1   2   1"}),
         at(11, "Attachment point 1 is given more than once (atoms 1 and 2).")},
        {"point 1 twice on one line", ethanol_with({"M  APO  2   3   1   1   1"}),
         at(10, "Attachment point 1 is given more than once (atoms 3 and 1).")},
        {"point 2 on an atom that is both",
         ethanol_with({"M  APO  1   1   3", "M  APO  1   3   2"}),
         at(11, "Attachment point 2 is given more than once (atoms 1 and 3).")},
    };
}

// STY lines set the range of S-group numbers, which is why lines naming an S-group before any type
// get 1..0. In an SPL pair the child comes first and the parent second: only a DAT child under an
// SRU parent is accepted, and a MUL on either side is invalid. The repeat data must be named
// REPEATS, and its text is read as an int. Both checks are raised as foreign errors at the M  END
// line, 16.
std::vector<ReaderErrorCase> sgroup_cases() {
    return {
        {"S-group index 0", ethanol_with({"M  STY  1   0 SUP"}),
         at(10, "Sgroup number must be > 0.")},
        {"S-group defined twice", ethanol_with({"M  STY  1   1 SUP", "M  STY  1   1 DAT"}),
         at(11, "Sgroup 1 is defined more than once.")},
        {"S-group label for an unknown index",
         ethanol_with({"M  STY  1   1 SUP", "M  SLB  1   2   1"}),
         at(11, "Sgroup number out of range (2). Must be 1..1.")},
        {"S-group lines before any type", ethanol_with({"M  SAL   1  1   1"}),
         at(10, "Sgroup number out of range (1). Must be 1..0.")},
        {"S-group label 0", with_sgroups({"M  SLB  1   1   0"}),
         at(11, "Sgroup label must be > 0.")},
        {"S-group atom count 16",
         with_sgroups({"M  SAL   1 16   1   1   1   1   1   1   1   1   1   1   1   1   1   1   1"
                       "   1"}),
         at(11, "Sgroup atom list, line item count out of range (16). Must be 1..15.")},
        {"S-group atom 4", with_sgroups({"M  SAL   2  2   1   4"}),
         at(11, "Atom number out of range (4). Must be 1..3.")},
        {"S-group bond count 0", with_sgroups({"M  SBL   2  0"}),
         at(11, "Sgroup bond list, line item count out of range (0). Must be 1..15.")},
        {"S-group bond 3", with_sgroups({"M  SBL   2  1   3"}),
         at(11, "Bond number out of range (3). Must be 1..2.")},
        {"cross bond without an inside atom", with_sgroups({"M  SBL   1  1   1"}),
         foreign_at(11, "quorvane::MoleculeError",
                    "Bond C@1-C@2 is not a cross-bond. It does not have atoms in abbreviation 1 "
                    "'<Abb>'.")},
        {"subscript on data", with_sgroups({"M  SMT   2 n"}),
         at(11,
            "Sgroup subscript text is only applicable to multiple groups ('MUL' Sgroups) or "
            "abbreviations ('SUP' Sgroups).")},
        {"class on data", with_sgroups({"M  SCL   2 LGRP"}),
         at(11, "Sgroup abbreviation class is only applicable to abbreviations ('SUP' Sgroups).")},
        {"bond vector on data", with_sgroups({"M  SBV   2   1    1.0000    0.0000"}),
         at(11, "Sgroup bond vector is only applicable to abbreviations ('SUP' Sgroups).")},
        {"bond vector of bond 3", with_sgroups({"M  SBV   1   3    1.0000    0.0000"}),
         at(11, "Bond number out of range (3). Must be 1..2.")},
        {"bond vector not a number", with_sgroups({"M  SBV   1   1    1.0000    0.00x0"}),
         foreign_at(11, "quorvane::BadConversion", "str2double(\"    0.00x0\").")},
        {"attachment list on data", with_sgroups({"M  SAP   2  1   1   2 Br"}),
         at(11, "Sgroup APO lists are only applicable to abbreviations ('SUP' Sgroups).")},
        {"attachment list count 7", with_sgroups({"M  SAP   1  7   1"}),
         at(11, "Sgroup APO list, line item count out of range (7). Must be 1..6.")},
        {"attachment atom 4", with_sgroups({"M  SAP   1  1   4"}),
         at(11, "APO atom number out of range (4). Must be 1..3.")},
        {"leaving atom 5", with_sgroups({"M  SAP   1  1   1   5 Br"}),
         at(11, "Leaving group atom number out of range (5). Must be 1..3.")},
        {"one-character attachment identifier", with_sgroups({"M  SAP   1  1   1   2 B"}),
         at(11, "Sgroup APO identifier must be 2 characters or empty ('B').")},
        {"field name on an abbreviation", with_sgroups({"M  SDT   1 REPEATS"}),
         at(11,
            "Sgroup field descriptions are not applicable to abbreviations ('SUP' "
            "Sgroups).")},
        {"data on an abbreviation", with_sgroups({"M  SED   3 5"}),
         at(11, "Sgroup data text is not applicable to abbreviations ('SUP' Sgroups).")},
        {"hierarchy count 9", with_sgroups({"M  SPL  9"}),
         at(11, "Sgroup hierarchy list, line item count out of range (9). Must be 1..8.")},
        {"hierarchy child of an ignored type", with_sgroups({"M  SPL  1   4   3"}),
         at(11, "Sgroup hierarchy child number invalid.")},
        {"hierarchy parent of an ignored type", with_sgroups({"M  SPL  1   2   4"}),
         at(11, "Sgroup hierarchy parent number invalid.")},
        {"hierarchy child not data", with_sgroups({"M  SPL  1   1   3"}),
         at(11, "Sgroup hierarchy child link is not an annotation.")},
        {"hierarchy parent not an abbreviation", with_sgroups({"M  SPL  1   2   2"}),
         at(11, "Sgroup hierarchy parent link is not an abbreviation.")},
        {"hierarchy parent a plain abbreviation", with_sgroups({"M  SPL  1   2   1"}),
         at(11, "Sgroup hierarchy parent link is not an SRU abbreviation.")},
        {"hierarchy parent of an unknown index", with_sgroups({"M  SPL  1   2   5"}),
         at(11, "Sgroup number out of range (5). Must be 1..4.")},
        {"data linked to two repeating units",
         ethanol_with({"M  STY  3   1 SRU   2 SRU   3 DAT", "M  SPL  2   3   1   3   2"}),
         at(11, "Sgroup 3 is named in more than one hierarchy link.")},
        {"repeating unit linked twice, on two lines",
         ethanol_with(
             {"M  STY  3   1 SRU   2 DAT   3 DAT", "M  SPL  1   2   1", "M  SPL  1   3   1"}),
         at(12, "Sgroup 1 is named in more than one hierarchy link.")},
        {"repeat data under another field name",
         ethanol_with({"M  STY  2   1 SRU   2 DAT", "M  SAL   1  1   2", "M  SBL   1  2   1   2",
                       "M  SDT   2 COUNT", "M  SED   2 3", "M  SPL  1   2   1"}),
         foreign_at(16, "quorvane::MoleculeError",
                    "Repeating group must be instantiated from an annotation with field name "
                    "'REPEATS' (not 'COUNT').")},
        {"repeat count not a number",
         ethanol_with({"M  STY  2   1 SRU   2 DAT", "M  SAL   1  1   2", "M  SBL   1  2   1   2",
                       "M  SDT   2 REPEATS", "M  SED   2 many", "M  SPL  1   2   1"}),
         foreign_at(16, "quorvane::BadConversion", "str2int(\"many\").")},
    };
}

std::vector<ReaderErrorCase> v3000_cases() {
    return {
        {"CTAB start with a trailing blank", v3000_replacing(5, "M  V30 BEGIN CTAB "),
         at(5, "Expected V3000 CTAB block start, but got 'M  V30 BEGIN CTAB '.")},
        {"no COUNTS line", v3000_replacing(6, "-"),
         at(6, "Expected a V3000 CTAB COUNTS line, but got 'M  V30 BEGIN ATOM'.")},
        {"COUNTS without numbers", v3000_replacing(6, "M  V30 COUNTS x"),
         foreign_at(6, "quorvane::BadConversion",
                    "Invalid integer. Non-digit or end-of-string reached.")},
        {"no ATOM block start", v3000_replacing(7, "-"),
         at(7, "Expected V3000 ATOM block start, but got 'M  V30 1 C 0 0 0 0'.")},
        {"atoms out of sequence", v3000_replacing(8, "M  V30 2 C 0 0 0 0"),
         at(8,
            "Invalid atom (Refusing to read V3000 molfile requiring a correspondance matrix "
            "for atom numbers - this is not supported yet).")},
        {"atom line without its prefix", v3000_replacing(9, "M  V31 2 O 1.1 0 0 0"),
         at(9, "Invalid atom (Invalid V3000 line - must start with 'M  V30 '.).")},
        {"atom line without coordinates", v3000_replacing(9, "M  V30 2 O"),
         at(9,
            "Invalid atom (A V3000 atom line must hold an index, a symbol, x, y, z and an "
            "atom-map number.).")},
        {"atom x not a number", v3000_replacing(9, "M  V30 2 O 1,1 0 0 0"),
         at(9, "Invalid atom (str2double(\"1,1\")).")},
        {"charge with a fraction", v3000_replacing(9, "M  V30 2 O 1.1 0 0 0 CHG=1.5"),
         at(9, "Invalid atom (Invalid V3000 value 'CHG=1.5'.).")},
        {"charge without a value", v3000_replacing(9, "M  V30 2 O 1.1 0 0 0 CHG="),
         at(9, "Invalid atom (Invalid integer. Non-digit or end-of-string reached.).")},
        {"charge 16", v3000_replacing(9, "M  V30 2 O 1.1 0 0 0 CHG=16"),
         at(9, "Invalid atom (Atom charge out of range (16). Must be -15..15.).")},
        {"mass beyond int", v3000_replacing(9, "M  V30 2 O 1.1 0 0 0 MASS=99999999999"),
         at(9, "Invalid atom (Invalid integer. Value out of int range.).")},
        {"attachment point", v3000_replacing(9, "M  V30 2 O 1.1 0 0 0 ATTCHPT=2"),
         at(9,
            "Invalid atom (V3000 attachment points ('ATTCHPT=2') are not read; give them in the "
            "V2000 form, as an 'M  APO' line.).")},
        {"both attachment points", v3000_replacing(8, "M  V30 1 C 0 0 0 0 ATTCHPT=-1"),
         at(8,
            "Invalid atom (V3000 attachment points ('ATTCHPT=-1') are not read; give them in the "
            "V2000 form, as an 'M  APO' line.).")},
        {"continued atom line", v3000_replacing(8, "M  V30 1 C 0 0 0 0 -\nM  V30 CHG=1"),
         at(9,
            "Invalid atom (A V3000 atom line must hold an index, a symbol, x, y, z and an "
            "atom-map number.).")},
        {"more atoms than counted", v3000_replacing(6, "M  V30 COUNTS 1 1 0 0 0"),
         at(9, "Expected V3000 ATOM block end, but got 'M  V30 2 O 1.1 0 0 0'.")},
        {"no BOND block start", v3000_replacing(11, "-"),
         at(11, "Expected V3000 BOND block start, but got 'M  V30 1 3 1 2'.")},
        {"no BOND block without bonds",
         kHeader + lines({"  0  0  0     0  0            999 V3000", "M  V30 BEGIN CTAB",
                          "M  V30 COUNTS 2 0 0 0 0", "M  V30 BEGIN ATOM", "M  V30 1 C 0 0 0 0",
                          "M  V30 2 O 1.1 0 0 0", "M  V30 END ATOM", "M  V30 END CTAB", "M  END"}),
         at(11, "Expected V3000 BOND block start, but got 'M  V30 END CTAB'.")},
        {"bonds out of sequence", v3000_replacing(12, "M  V30 2 3 1 2"),
         at(12,
            "Invalid bond (Refusing to read V3000 molfile requiring a correspondance matrix "
            "for bond numbers - this is not supported yet).")},
        // "Either" belongs to single and double bonds.
        {"either-stereo triple bond", v3000_replacing(12, "M  V30 1 3 1 2 CFG=2"),
         at(12, "Invalid bond (Unsupported V3000 stereo code (2).).")},
        {"stereo code 4", v3000_replacing(12, "M  V30 1 1 1 2 CFG=4"),
         at(12, "Invalid bond (Unsupported V3000 stereo code (4).).")},
        {"aromatic bond", v3000_replacing(12, "M  V30 1 4 1 2"),
         at(12, "Invalid bond (Bond cardinality out of range (4). Must be 1..3.).")},
        {"bond to atom 3 of 2", v3000_replacing(12, "M  V30 1 1 1 3"),
         at(12, "Invalid bond (Atom number out of range (3). Must be 1..2.).")},
        {"bond line without atoms", v3000_replacing(12, "M  V30 1 1"),
         at(12,
            "Invalid bond (A V3000 bond line must hold an index, an order and two atom "
            "numbers.).")},
        {"no BOND block end", v3000_replacing(13, "-"),
         at(13, "Expected V3000 BOND block end, but got 'M  V30 END CTAB'.")},
        {"no CTAB end", v3000_replacing(14, "-"),
         at(14, "Expected V3000 CTAB block end, but got 'M  END'.")},
        {"no end line", v3000_replacing(15, "-"),
         at(15, "Missing 'M  END' at end - instead found ''.")},
        {"unterminated S-group block", v3000_replacing(14, "M  V30 BEGIN SGROUP"),
         at(16, "Premature end of input.")},
    };
}

// Each case runs under SCOPED_TRACE, so a mismatch names the case. read_error gives the text of
// the error that the read raised.
void expect_messages(const std::vector<ReaderErrorCase>& cases) {
    for (const ReaderErrorCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(read_error(test.input), test.message);
    }
}

// Input that a flat model would read as another molecule, or that the writer could not write
// back: refused when read.
std::vector<ReaderErrorCase> write_back_cases() {
    // The columns after x, y and z of a carbon atom line with all its fields at 0. Prefixing 30
    // columns of coordinates gives a full atom line.
    const std::string flat_rest = " C   0  0  0  0  0  0  0  0  0  0  0  0";
    // An R# atom bonded to a carbon with no R-group number yet. Each case appends its own property
    // lines and M  END.
    const std::string r_atoms = kHeader + lines({counts_line(2, 1), atom_line(0, 0, "R#"),
                                                 atom_line(1.5, 0, "C"), bond_line(1, 2, 1)});
    // Each x fits its 10 columns, but the cross-bond vector from atom 1 to atom 2 is 99999 -
    // (-9999) = 109998, which does not fit.
    const std::string far_apart =
        kHeader + lines({counts_line(3, 2), atom_line(-9999, 0, "C"), atom_line(99999, 0, "C"),
                         atom_line(99999, 1.5, "O"), bond_line(1, 2, 1), bond_line(2, 3, 1)});
    // The field "    0.5000" appears trimmed, as check_flat prints it.
    const std::string not_flat =
        "Non-zero z coordinate (0.5000). 3D molfiles are not supported: "
        "read flat, their stereo configuration would be lost";
    // The expected text from check_rgroups_numbered for R atom 1.
    const std::string unnumbered =
        "R atom 1 has no R-group number ('M  RGP' line or 'RGROUPS=' field).";
    return {
        {"V2000 z coordinate", ethanol_replacing(6, "    1.5000    0.0000    0.5000" + flat_rest),
         at(6, "Invalid atom (" + not_flat + ").")},
        {"V3000 z coordinate", v3000_replacing(9, "M  V30 2 O 1.1 0 0.5000 0"),
         at(9, "Invalid atom (" + not_flat + ").")},
        {"R atom registered twice", r_atoms + lines({"M  RGP  2   1   1   1   2", "M  END"}),
         foreign_at(8, "quorvane::MoleculeError", "R1@1 is already an R-group atom.")},
        {"R atom registered on two lines",
         r_atoms + lines({"M  RGP  1   1   1", "M  RGP  1   1   1", "M  END"}),
         foreign_at(9, "quorvane::MoleculeError", "R1@1 is already an R-group atom.")},
        {"V2000 R atom without a number", r_atoms + lines({"M  END"}), at(8, unnumbered)},
        {"V3000 R atom without a number", v3000_replacing(8, "M  V30 1 R# 0 0 0 0"),
         at(15, unnumbered)},
        {"V3000 R atom in two R-groups", v3000_replacing(8, "M  V30 1 R# 0 0 0 0 RGROUPS=(2 1 2)"),
         at(8,
            "Invalid atom (Unsupported V3000 R-group list 'RGROUPS=(2 1 2)'. An R atom belongs "
            "to exactly one R-group.).")},
        {"negative mass number", ethanol_with({"M  ISO  1   1  -1"}),
         at(10, "ISOtope line; mass number out of range (-1). Must be 0..999.")},
        {"V3000 negative mass number", v3000_replacing(8, "M  V30 1 C 0 0 0 0 MASS=-12"),
         at(8, "Invalid atom (Atom mass number out of range (-12). Must be 0..999.).")},
        {"V3000 mass number 1000", v3000_replacing(8, "M  V30 1 C 0 0 0 0 MASS=1000"),
         at(8, "Invalid atom (Atom mass number out of range (1000). Must be 0..999.).")},
        {"V2000 coordinate beyond four decimals in 10 columns",
         ethanol_replacing(5, "1.0000e+05    0.0000    0.0000" + flat_rest),
         at(5,
            "Invalid atom (Coordinate 1.0000e+05 does not fit the 10 columns of a V2000 "
            "molfile field when written with four decimals.).")},
        {"small V3000 molecule beyond V2000 columns",
         v3000_replacing(9, "M  V30 2 O -12345.5 0 0 0"),
         at(9,
            "Invalid atom (Coordinate -12345.5 does not fit the 10 columns of a V2000 molfile "
            "field when written with four decimals.).")},
        {"label with a carriage return inside", with_sgroups({"M  SMT   1 O\rH"}),
         at(11, "Sgroup text holds a carriage return, which a molfile line cannot carry.")},
        {"field name with a carriage return inside", with_sgroups({"M  SDT   2 p\rKa"}),
         at(11, "Sgroup text holds a carriage return, which a molfile line cannot carry.")},
        {"S-group numbered beyond 999",
         ethanol_with({"M  STY  1   1 SUP", "M  SLB  1   1 999", "M  STY  1   2 DAT"}),
         at(13, "S-group number out of range (1000). Must be 1..999.")},
        {"data text of 70 characters", with_sgroups({"M  SED   2 " + std::string(70, 'x')}),
         at(11,
            "Sgroup data text of 70 characters is longer than the 69 characters a data line "
            "is written with.")},
        {"cross bond whose far atom joins the group later",
         with_sgroups({"M  SAL   1  1   3", "M  SBL   1  1   2", "M  SAL   1  1   2"}),
         at(14,
            "Bond 2 is listed as a cross bond of S-group 1 but does not have exactly one atom "
            "in it.")},
        {"attachment labels that disagree",
         with_sgroups({"M  SAL   1  1   2", "M  SBL   1  1   1", "M  SAP   1  1   2   1 Al",
                       "M  SBL   1  1   2"}),
         at(15,
            "Cross bonds leaving atom 2 of S-group 1 carry different attachment labels ('Al' "
            "and ''); a molfile holds one label per atom.")},
        {"cross-bond vector beyond 10 columns",
         far_apart +
             lines({"M  STY  1   1 SUP", "M  SAL   1  1   1", "M  SBL   1  1   1", "M  END"}),
         at(13,
            "Cross-bond vector x 109998.0000 does not fit the 10 columns of a V2000 molfile "
            "field.")},
        {"repeating unit with one cross bond",
         with_sgroups({"M  SAL   3  1   3", "M  SBL   3  1   2", "M  SDT   2 REPEATS",
                       "M  SED   2 3", "M  SPL  1   2   3"}),
         at(16, "Repeating groups that do not have exactly two cross bonds are not supported.")},
    };
}

TEST(MdlReaderErrors, WhatAFlatModelOrTheWriterCannotKeep) {
    // This loop streams the case name on failure instead of using expect_messages and its
    // SCOPED_TRACE.
    for (const auto& c : write_back_cases()) {
        EXPECT_EQ(read_error(c.input), c.message) << c.name;
    }
}

TEST(MdlReaderErrors, HeaderBlock) {
    expect_messages(header_cases());
}

TEST(MdlReaderErrors, AtomAndBondBlocks) {
    expect_messages(atom_and_bond_cases());
}

TEST(MdlReaderErrors, PropertyLines) {
    expect_messages(property_cases());
}

TEST(MdlReaderErrors, SgroupLines) {
    expect_messages(sgroup_cases());
}

TEST(MdlReaderErrors, V3000Table) {
    expect_messages(v3000_cases());
}

TEST(MdlReaderErrors, FailedStreamIsRefusedWithoutLineNumber) {
    std::istringstream in(ethanol_with({}));
    // The failbit is set before the read, so begin_read refuses the stream before any line is
    // read, and the message carries no line number.
    in.setstate(std::ios::failbit);
    Molecule molecule;
    EXPECT_ERROR(MdlReader::instance().read(in, molecule), MdlReaderError,
                 "Reading from 'std::istream': Input mol stream is not open.");
}

}  // namespace
}  // namespace quorvane
