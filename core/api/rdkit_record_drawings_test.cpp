// Records drawn by another program keep its bond length (RDKit's 1.5; the residues and the
// shipped records are drawn at 0.825) and its turns, whichever way they were stored. A peptide
// using them is drawn at one scale all the same: its bonds of one length (a chain's residue
// spacing apart), in the all-atom molfile and in the render info, and no atom or label on a
// bond it is not part of. The records are RDKit's own output
// (tools/make_rdkit_scale_fixtures.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/api/drawing_overlaps_test_support.h"
#include "core/api/library_test_support.h"
#include "core/api/vantrel_desktop.h"
#include "core/molecule/model/molecule.h"
#include "testlib/atoms_on_bonds.h"
#include "testlib/file_text.h"
#include "testlib/mdl_text.h"
#include "testlib/modification_database_files.h"

namespace quorvane {
namespace {

std::string rdkit_record(const std::string& name) {
    return test::file_text("testdata/rdkit_records/" + name + ".mol");
}

// The records the peptides below use that are not shipped, stored with sqlite3 as a hand at
// the database or another program would store them.
std::string rdkit_records_sql() {
    return test::modification_insert_sql("0000000000000000000000000000F101", "NMeAla", 'A',
                                         rdkit_record("n_methyl_alanine")) +
           test::modification_insert_sql("0000000000000000000000000000F102", "Troc", ' ',
                                         rdkit_record("troc"), 'N') +
           test::modification_insert_sql("0000000000000000000000000000F103", "OPfp", ' ',
                                         rdkit_record("opfp"), 'C');
}

// Longest over shortest: a chain's bonds are 0.825 long and its residues 1.0 apart, so a
// drawing at one scale stays below 1.3 (RDKit's 1.5 against 0.825 gives 1.8).
template <typename Lengths>
double length_spread(const Lengths& lengths) {
    const auto [shortest, longest] = std::minmax_element(lengths.begin(), lengths.end());
    return *longest / *shortest;
}

std::vector<double> molfile_bond_lengths(const Molecule& molecule) {
    std::vector<double> lengths;
    for (const Bond* bond : molecule.bonds) {
        lengths.push_back(
            std::hypot(bond->atom2->x - bond->atom1->x, bond->atom2->y - bond->atom1->y));
    }
    return lengths;
}

std::vector<double> drawn_bond_lengths(const test::Drawing& drawing) {
    std::vector<double> lengths;
    for (const test::Line& line : drawing.bonds) {
        lengths.push_back(std::hypot(static_cast<double>(line.x2 - line.x1),
                                     static_cast<double>(line.y2 - line.y1)));
    }
    return lengths;
}

class RdkitRecordDrawingsTest : public test::LibraryFixture {
  protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        close_modification_database();
        std::filesystem::copy_file(VANTREL_DEFAULT_DATABASE, database_file(),
                                   std::filesystem::copy_options::overwrite_existing);
        use_database(database_file(), false);
        test::run_sql(database_file(), rdkit_records_sql());
    }
};

const char* const kPeptides[] = {"[Troc]-[Lys(Ac)][NMeAla][Tyr(PO3H2)]G-[OPfp]",
                                 "H-AG[NMeAla]GA-OH", "H-AG[Ser(PO3H2)]-[OPfp]", "[Troc]-AG-OH"};
const char* const kModes[] = {"expansion-mode=minimal", "expansion-mode=condensed",
                              "expansion-mode=all"};

TEST_F(RdkitRecordDrawingsTest, PeptidesWithRdkitRecordsAreDrawnAtOneScale) {
    for (const char* peptide : kPeptides) {
        for (const char* mode : kModes) {
            SCOPED_TRACE(std::string(peptide) + " " + mode);
            const auto molecule = mdl_test::read_text(result_of(peptide, VNTLDSK_AS_MOLFILE, mode));
            ASSERT_GE(molecule->bonds.size(), 5u);
            EXPECT_LT(length_spread(molfile_bond_lengths(*molecule)), 1.3);
            const test::Drawing drawing =
                test::read_drawing(result_of(peptide, VNTLDSK_MOLECULE_RENDER_INFO, mode));
            ASSERT_GE(drawing.bonds.size(), 5u);
            EXPECT_LT(length_spread(drawn_bond_lengths(drawing)), 1.3);
        }
    }
}

TEST_F(RdkitRecordDrawingsTest, PeptidesWithRdkitRecordsHaveNoAtomOrLabelOnABond) {
    for (const char* peptide : kPeptides) {
        for (const char* mode : kModes) {
            SCOPED_TRACE(std::string(peptide) + " " + mode);
            const auto molecule = mdl_test::read_text(result_of(peptide, VNTLDSK_AS_MOLFILE, mode));
            EXPECT_EQ(test::atoms_on_bonds(*molecule, false), std::vector<std::string>{});
            const test::Drawing drawing =
                test::read_drawing(result_of(peptide, VNTLDSK_MOLECULE_RENDER_INFO, mode));
            EXPECT_EQ(test::overdrawn(drawing), std::vector<std::string>{});
        }
    }
}

// Whether the atom is a carbonyl carbon.
bool has_double_bonded_oxygen(const Atom& atom) {
    return std::any_of(atom.bonds.begin(), atom.bonds.end(), [&](const Bond* bond) {
        return bond->order == 2 && bond->other_atom(&atom)->symbol() == "O";
    });
}

// The direction from `from` to `to` in degrees, -180..180.
double degrees(const Atom& from, const Atom& to) {
    return std::atan2(to.y - from.y, to.x - from.x) * 180 / 3.141592653589793;
}

// A terminal group runs level away from the chain, as the shipped ones do: Troc's carbamate
// carbon straight left of the N-terminal nitrogen (RDKit's turn hangs it 40 degrees below), the
// OPfp ring carbon straight right of the ester oxygen's chain carbon.
TEST_F(RdkitRecordDrawingsTest, TerminalRecordsRunLevelAwayFromTheChain) {
    const auto molecule = mdl_test::read_text(
        result_of("[Troc]-AG-[OPfp]", VNTLDSK_AS_MOLFILE, "expansion-mode=all"));
    int ends = 0;
    for (const Atom* atom : molecule->atoms) {
        for (const Bond* bond : atom->bonds) {
            const Atom* other = bond->other_atom(atom);
            // N-C(=O)-O of the carbamate, seen from the nitrogen.
            if (atom->symbol() == "N" && has_double_bonded_oxygen(*other) &&
                std::count_if(other->bonds.begin(), other->bonds.end(), [&](const Bond* b) {
                    return b->other_atom(other)->symbol() == "O";
                }) == 2) {
                ++ends;
                EXPECT_NEAR(std::abs(degrees(*atom, *other)), 180, 5);
            }
            // C(=O)-O-C(ring), seen from the chain's carbonyl carbon.
            if (atom->symbol() == "O" && atom->bonds.size() == 2 &&
                has_double_bonded_oxygen(*other)) {
                const Atom* ring = atom->bonds[0]->other_atom(atom) == other
                                       ? atom->bonds[1]->other_atom(atom)
                                       : atom->bonds[0]->other_atom(atom);
                if (ring->symbol() != "C" || has_double_bonded_oxygen(*ring) ||
                    ring->bonds.size() != 3) {
                    continue;  // Troc's ester oxygen, or the chain's own
                }
                ++ends;
                EXPECT_NEAR(degrees(*other, *ring), 0, 5);
            }
        }
    }
    EXPECT_EQ(ends, 2);
}

// No two atoms drawn on each other's labels: a fluorine of OPfp as RDKit turns it came 0.39
// bond lengths from the phosphate's P=O oxygen.
TEST_F(RdkitRecordDrawingsTest, NoTwoAtomsOfAPeptideWithRdkitRecordsLieOnEachOther) {
    for (const char* peptide : kPeptides) {
        for (const char* mode : kModes) {
            SCOPED_TRACE(std::string(peptide) + " " + mode);
            const auto molecule = mdl_test::read_text(result_of(peptide, VNTLDSK_AS_MOLFILE, mode));
            double nearest = 1e9;
            for (std::size_t i = 0; i < molecule->atoms.size(); ++i) {
                for (std::size_t j = i + 1; j < molecule->atoms.size(); ++j) {
                    const Atom& a = *molecule->atoms[i];
                    const Atom& b = *molecule->atoms[j];
                    nearest = std::min(nearest, std::hypot(a.x - b.x, a.y - b.y));
                }
            }
            EXPECT_GT(nearest, 0.5 * 0.825);
        }
    }
}

// The picture of a stored record (the editor's Modify list, the clipboard import's grid) is the
// copy a chain places: turned with point 1 on the left, at the chain's bond length, and a
// record no chain can be built through refused with the reason.
TEST_F(RdkitRecordDrawingsTest, ThePlacedCopyOfAStoredRecordIsTurnedAndScaled) {
    const auto placed = [](const std::string& molfile, const char* parameter) {
        const char* result = nullptr;
        int length = 0;
        EXPECT_EQ(VntlDsk_transform_modification_structure(molfile.c_str(), parameter, "PLC",
                                                           &result, &length),
                  0)
            << VntlDsk_latest_error_message();
        return mdl_test::read_text(std::string(result, static_cast<std::size_t>(length)));
    };
    const auto residue = placed(rdkit_record("n_methyl_alanine"), "");
    const Atom* first = residue->attachment_points.at(0);
    const Atom* second = residue->attachment_points.at(1);
    EXPECT_LT(first->x, second->x);
    EXPECT_NEAR(first->y, second->y, 1e-3);
    for (const double length : molfile_bond_lengths(*residue)) {
        EXPECT_NEAR(length, 0.825, 0.01);
    }
    const auto troc = placed(rdkit_record("troc"), "N");
    for (const double length : molfile_bond_lengths(*troc)) {
        EXPECT_NEAR(length, 0.825, 0.01);
    }
    const char* result = nullptr;
    int length = 0;
    EXPECT_NE(VntlDsk_transform_modification_structure(
                  rdkit_record("n_methyl_alanine_reversed").c_str(), "", "PLC", &result, &length),
              0);
    EXPECT_NE(std::string(VntlDsk_latest_error_message()).find("wrong way round"),
              std::string::npos)
        << VntlDsk_latest_error_message();
}

}  // namespace
}  // namespace quorvane
