// Valences and radicals stated in molfiles: read when they agree with the model, refused
// when the model would make another molecule of the atom.

#include "core/molecule/mdl/mdl_valence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testlib/mdl_text.h"

namespace quorvane {
namespace {

using mdl_test::atom_line;
using mdl_test::bond_line;
using mdl_test::counts_line;
using mdl_test::kHeader;
using mdl_test::lines;
using mdl_test::read_error;

// An atom line whose valence columns 49-51 hold the given text.
std::string with_valence(const std::string& atom, const std::string& valence) {
    // Keeps columns 1-48 of the atom line, puts the text in columns 49-51 and keeps everything
    // from column 52 on. The text must be exactly three characters and the line at least 51 long,
    // or every later column shifts.
    return atom.substr(0, 48) + valence + atom.substr(51);
}

// Frames the body as a whole V2000 molfile: the counts line, the body, then "M  END". `atoms` and
// `bonds` must match the atom and bond lines in `body`. Property lines such as "M  CHG" go in
// `body` after the bond lines.
std::string v2000(const std::vector<std::string>& body, int atoms, int bonds) {
    std::vector<std::string> all = {counts_line(atoms, bonds)};
    all.insert(all.end(), body.begin(), body.end());
    all.push_back("M  END");
    return kHeader + lines(all);
}

// A one-atom V3000 molfile with an empty bond block, with `record` as the only atom line.
std::string v3000_atom(const std::string& record) {
    return kHeader + lines({
                         "  0  0  0     0  0            999 V3000",
                         "M  V30 BEGIN CTAB",
                         "M  V30 COUNTS 1 0 0 0 0",
                         "M  V30 BEGIN ATOM",
                         "M  V30 " + record,
                         "M  V30 END ATOM",
                         "M  V30 BEGIN BOND",
                         "M  V30 END BOND",
                         "M  V30 END CTAB",
                         "M  END",
                     });
}

// Valence errors name a later line than the radical error in the same V3000 frame (13 against 8).
// The stated valences are checked only after the atom block, once later property lines such as "M
// CHG" have been read. That is why the ammonium case below reads.
TEST(MdlStatedValence, AgreeingValencesReadAndDifferingOnesAreRefused) {
    // Every expected refusal ends with this sentence, after the atom, the stated valence and the
    // derived one.
    const std::string kNotSupported = ". Explicit valences are not supported.";
    struct Case {
        std::string what;
        std::string molfile;
        std::string error;  // "" when the file reads
    };
    // " 15" in the V2000 columns and VAL=-1 in V3000 both state zero, so sodium with no bonds is
    // refused against the 1 it derives. Nitrogen stating 4 passes only with the +1 charge, because
    // uncharged it derives 3. Platinum passes because the model derives no valence to compare
    // with.
    const std::vector<Case> cases = {
        {"lone sodium with valence 15 (none), as another program writes a metal atom",
         v2000({with_valence(atom_line(0, 0, "Na"), " 15")}, 1, 0),
         "Reading from 'std::istream', line 6: Atom Na@1 states valence 0 where its bonds and "
         "implicit hydrogens give 1" +
             kNotSupported},
        {"ammonium: the charge comes from a property line after the atom block",
         v2000({with_valence(atom_line(0, 0, "N"), "  4"), "M  CHG  1   1   1"}, 1, 0), ""},
        {"the same nitrogen without its charge has three hydrogens",
         v2000({with_valence(atom_line(0, 0, "N"), "  4")}, 1, 0),
         "Reading from 'std::istream', line 6: Atom N@1 states valence 4 where its bonds and "
         "implicit hydrogens give 3" +
             kNotSupported},
        {"a methyl carbon stating its usual valence",
         v2000({with_valence(atom_line(0, 0, "C"), "  4"), atom_line(1.5, 0, "O"),
                bond_line(1, 2, 1)},
               2, 1),
         ""},
        {"a divalent carbon (carbene) is another molecule",
         v2000({with_valence(atom_line(0, 0, "C"), "  2"), atom_line(1.5, 0, "O"),
                bond_line(1, 2, 1)},
               2, 1),
         "Reading from 'std::istream', line 8: Atom C@1 states valence 2 where its bonds and "
         "implicit hydrogens give 4" +
             kNotSupported},
        {"platinum with four bonds: the model derives no valence, formulas refuse it later",
         v2000({with_valence(atom_line(0, 0, "Pt"), "  4"), atom_line(1, 0, "Cl"),
                atom_line(-1, 0, "Cl"), atom_line(0, 1, "Cl"), atom_line(0, -1, "Cl"),
                bond_line(1, 2, 1), bond_line(1, 3, 1), bond_line(1, 4, 1), bond_line(1, 5, 1)},
               5, 4),
         ""},
        {"a blank valence field states nothing",
         v2000({with_valence(atom_line(0, 0, "Na"), "   ")}, 1, 0), ""},
        {"V3000 zero valence", v3000_atom("1 Na 0 0 0 0 VAL=-1"),
         "Reading from 'std::istream', line 13: Atom Na@1 states valence 0 where its bonds and "
         "implicit hydrogens give 1" +
             kNotSupported},
        {"V3000 methane stating valence 4", v3000_atom("1 C 0 0 0 0 VAL=4"), ""},
        {"V3000 radical, refused as in V2000", v3000_atom("1 C 0 0 0 0 RAD=2"),
         "Reading from 'std::istream', line 8: Invalid atom (Radicals are not supported yet.)."},
        {"V3000 atom stating no radical", v3000_atom("1 C 0 0 0 0 RAD=0"), ""},
    };
    // SCOPED_TRACE labels any failure with the case's description. read_error gives "" when the
    // file reads, which matches the empty `error` of the accepted cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_error(c.molfile), c.error);
    }
}

}  // namespace
}  // namespace quorvane
