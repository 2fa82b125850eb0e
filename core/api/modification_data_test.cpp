// The conversion of a mapped structure into a residue modification: which atom-map line is
// used, what is removed, and the checks of the map.

#include "core/api/modification_data.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/base/errors.h"
#include "core/protein/errors.h"
#include "core/structure/modification_tools/modification_tools.h"
#include "testlib/expect_error.h"
#include "testlib/mdl_text.h"

namespace quorvane {
namespace {

using mdl_test::atom_line;
using mdl_test::bond_line;
using mdl_test::counts_line;
using mdl_test::kHeader;
using mdl_test::lines;

// Glycine in a chain: N(0) CA(1) C(2) =O(3), attachment points on N and C.
const std::string kGlycineResidue =
    kHeader +
    lines({counts_line(4, 3), atom_line(0, 0, "N"), atom_line(1, 0, "C"), atom_line(2, 0, "C"),
           atom_line(2, -1, "O"), bond_line(1, 2, 1), bond_line(2, 3, 1), bond_line(3, 4, 2),
           "M  APO  2   1   1   3   2", "M  END"});

// Two glycines apart: the first with a dimethylated nitrogen (three bonds: no room for a
// peptide bond), atoms 0-6; the second plain, atoms 7-11. Each carries its carboxyl OH.
const std::string kTwoGlycines = kHeader + lines({counts_line(12, 10),
                                                  atom_line(0, 0, "N"),  // 0
                                                  atom_line(1, 0, "C"),
                                                  atom_line(2, 0, "C"),
                                                  atom_line(2, -1, "O"),
                                                  atom_line(-1, 0.5, "C"),   // 4: methyl
                                                  atom_line(-1, -0.5, "C"),  // 5: methyl
                                                  atom_line(3, 0, "O"),      // 6: OH
                                                  atom_line(0, 3, "N"),      // 7
                                                  atom_line(1, 3, "C"),
                                                  atom_line(2, 3, "C"),
                                                  atom_line(2, 2, "O"),
                                                  atom_line(3, 3, "O"),  // 11: OH
                                                  bond_line(1, 2, 1),
                                                  bond_line(2, 3, 1),
                                                  bond_line(3, 4, 2),
                                                  bond_line(1, 5, 1),
                                                  bond_line(1, 6, 1),
                                                  bond_line(3, 7, 1),
                                                  bond_line(8, 9, 1),
                                                  bond_line(9, 10, 1),
                                                  bond_line(10, 11, 2),
                                                  bond_line(10, 12, 1),
                                                  "M  END"});

std::string residue_formula(const std::string& molfile) {
    return run_structure_check(molfile, "MOD", 'G').formula;
}

TEST(ConvertToModification, TheFirstLineThatFitsIsUsed) {
    // Line 1 maps onto the dimethylated glycine and is skipped; line 2 fits. The other glycine
    // holds neither attachment atom and goes, and so does the carboxyl OH.
    const std::string converted =
        convert_to_modification(kTwoGlycines, kGlycineResidue, "0,0 2,2\n0,7 2,9\n");
    EXPECT_EQ(residue_formula(converted), "C2 H3 N O");
    // The pairs in any order, and pairs for the residue's other atoms.
    EXPECT_EQ(convert_to_modification(kTwoGlycines, kGlycineResidue, "2,9 0,7\n"), converted);
    EXPECT_EQ(convert_to_modification(kTwoGlycines, kGlycineResidue, "3,10 1,8 0,7 2,9\n"),
              converted);
    // A last line without its line feed counts; CR LF ends a line as LF does.
    EXPECT_EQ(convert_to_modification(kTwoGlycines, kGlycineResidue, "0,0 2,2\r\n0,7 2,9"),
              converted);
}

TEST(ConvertToModification, Refusals) {
    EXPECT_ERROR(convert_to_modification(kTwoGlycines, kGlycineResidue, "0,0 2,2\n"),
                 std::runtime_error,
                 "Attachment points were generated incorrectly or not at all (0 APOs "
                 "generated).");
    // A wrong first line fails even when a later one would fit.
    EXPECT_ERROR(convert_to_modification(kTwoGlycines, kGlycineResidue, "0,1 2,2\n0,7 2,9\n"),
                 std::runtime_error,
                 "Atom map 1 is invalid. Query nitrogen maps to a non-nitrogen atom in target.");
    EXPECT_ERROR(convert_to_modification(kTwoGlycines, kGlycineResidue, "0,7 2,10\n"),
                 std::runtime_error,
                 "Atom map 1 is invalid. Query carbon maps to a non-carbon atom in target.");
    // A map naming an atom the target or the residue structure lacks is refused with the pair
    // that names it, whichever line holds it and whether or not the conversion reads the pair.
    const struct {
        std::string molfile;
        const char* map;
        const char* message;
    } beyond[] = {
        {kTwoGlycines, "0,7 2,12\n",
         "Atom map 1 is invalid. Query atom 2 maps to atom 12, but the target has atoms 0 to 11 "
         "only."},
        {kTwoGlycines, "0,7 2,-1\n",
         "Atom map 1 is invalid. Query atom 2 maps to atom -1, but the target has atoms 0 to 11 "
         "only."},
        {kTwoGlycines, "0,0 2,2\n0,12 2,9\n",
         "Atom map 2 is invalid. Query atom 0 maps to atom 12, but the target has atoms 0 to 11 "
         "only."},
        {kTwoGlycines, "0,7 2,9 400,5\n",
         "Atom map 1 is invalid. Query atom 400 maps to atom 5, but the residue structure has "
         "atoms 0 to 3 only."},
        {kTwoGlycines, "10,3 0,7 2,9\n",
         "Atom map 1 is invalid. Query atom 10 maps to atom 3, but the residue structure has "
         "atoms 0 to 3 only."},
        {kTwoGlycines, "0,7 40,9\n",
         "Atom map 1 is invalid. Query atom 40 maps to atom 9, but the residue structure has "
         "atoms 0 to 3 only."},
        {kTwoGlycines, "0,7 2,9 3,40\n",
         "Atom map 1 is invalid. Query atom 3 maps to atom 40, but the target has atoms 0 to 11 "
         "only."},
        {kTwoGlycines, "0,7 -1,9 2,9\n",
         "Atom map 1 is invalid. Query atom -1 maps to atom 9, but the residue structure has "
         "atoms 0 to 3 only."},
        {kHeader + lines({counts_line(4, 3), atom_line(0, 0, "N"), atom_line(1, 0, "C"),
                          atom_line(2, 0, "C"), atom_line(2, -1, "O"), bond_line(1, 2, 1),
                          bond_line(2, 3, 1), bond_line(3, 4, 2), "M  END"}),
         "0,4 2,2\n",
         "Atom map 1 is invalid. Query atom 0 maps to atom 4, but the target has atoms 0 to 3 "
         "only."},
        {kHeader + lines({counts_line(0, 0), "M  END"}), "0,0 2,2\n",
         "Atom map 1 is invalid. Query atom 0 maps to atom 0, but the target has no atoms."},
    };
    for (const auto& refused : beyond) {
        EXPECT_ERROR(convert_to_modification(refused.molfile, kGlycineResidue, refused.map),
                     std::runtime_error, refused.message);
    }
    // A pair whose number is no atom index, or a query atom mapped twice, is refused naming the
    // pair and the atom: taken, the map's first pair for the atom decided without a word, and a
    // number beyond the integers failed as a bare conversion or was read as another atom.
    const struct {
        const char* map;
        const char* message;
    } unreadable[] = {
        {"0,0 0,4 2,6\n",
         "Atom map 1 is invalid. Query atom 0 is mapped twice, in the pairs \"0,0\" and \"0,4\"."},
        {"0,7 2,9 0,7\n",
         "Atom map 1 is invalid. Query atom 0 is mapped twice, in the pairs \"0,7\" and \"0,7\"."},
        {"2147483648,0 2,6\n",
         "Atom map 1 is invalid. The pair \"2147483648,0\" does not name two atoms: \"2147483648\" "
         "is no atom index."},
        {"0,0 2,2147483648\n",
         "Atom map 1 is invalid. The pair \"2,2147483648\" does not name two atoms: \"2147483648\" "
         "is no atom index."},
        {"0,7 2,x\n",
         "Atom map 1 is invalid. The pair \"2,x\" does not name two atoms: \"x\" is no atom "
         "index."},
        {"0,0 2,2\n0,7 2,9 x,1\n",
         "Atom map 2 is invalid. The pair \"x,1\" does not name two atoms: \"x\" is no atom "
         "index."},
    };
    for (const auto& refused : unreadable) {
        EXPECT_ERROR(convert_to_modification(kTwoGlycines, kGlycineResidue, refused.map),
                     std::runtime_error, refused.message);
    }
    // Nitrogen of one glycine, carbon of the other.
    EXPECT_ERROR(convert_to_modification(kTwoGlycines, kGlycineResidue, "0,7 2,2\n"),
                 std::runtime_error,
                 "The two attachment points lie in separate fragments of the input structure.");
    EXPECT_ERROR(convert_to_modification(kTwoGlycines, kTwoGlycines, "0,7 2,9\n"),
                 std::runtime_error,
                 "The residue structure does not have two attachment points as expected.");
    EXPECT_ERROR(convert_to_modification(kGlycineResidue, kGlycineResidue, "0,0 2,2\n"),
                 std::runtime_error,
                 "The input structure may not have any attachment points before conversion.");
}

TEST(CheckModificationData, KindsByTheirFirstThreeBytes) {
    const ModificationCheck name = check_modification_data("Phospho", "NAMES", ' ');
    EXPECT_EQ(name.first_text, "");
    EXPECT_EQ(name.second_number, 0);
    EXPECT_NO_THROW(check_modification_data("x._inline_", "NAM", ' '));
    EXPECT_ERROR(check_modification_data("._inline_x", "NAM", ' '), std::runtime_error,
                 "Modification names starting with '._inline_' are not allowed to be "
                 "registered.");
    EXPECT_ERROR(check_modification_data(kGlycineResidue, "NA", ' '), StructureCheckError,
                 "Invalid structure check command 'NA' requested.");
    const ModificationCheck residue = check_modification_data(kGlycineResidue, "MOD", 'G');
    EXPECT_EQ(residue.first_text, "C2 H3 N O");
    EXPECT_EQ(residue.second_text, "");
    // Glycine has no stereo centre: the mirror image has the same key.
    const ModificationCheck keys = check_modification_data(kGlycineResidue, "KEY", ' ');
    EXPECT_EQ(keys.first_text.size(), 27u);
    EXPECT_EQ(keys.second_text, keys.first_text);
}

}  // namespace
}  // namespace quorvane
