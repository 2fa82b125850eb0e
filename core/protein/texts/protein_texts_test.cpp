// Sequences, modification sites, the residue listing, the sequence mass and the crosslink
// labels.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "core/protein/texts/crosslink_labels.h"
#include "core/protein/texts/protein_texts.h"
#include "testlib/expect_error.h"
#include "testlib/known_modifications.h"

namespace quorvane {
namespace {

// Side chain at both ends of every cycle added by the fixture's cycle helper.
constexpr int kSide = LactamCycle::kSideChain;

class ProteinTextsTest : public ::testing::Test {
  protected:
    // Registered for each test and cleared after it, so modification names such as Acetyl, AcK and
    // Amide resolve when a text is read.
    void SetUp() override { test::register_known_modifications(); }
    void TearDown() override { test::clear_known_modifications(); }

    // Reads into the fixture's single protein, so label_at and cycle then act on the protein of
    // the most recent read.
    Protein& read(const std::string& text) {
        std::istringstream in(text);
        HvkReader reader;
        read_hvk(reader, in, protein);
        return protein;
    }
    // The label of a residue's side chain (position from 1) after the labels are assigned.
    std::string label_at(char locant, int position) {
        // Converts the 1-based position to the residue index; the codes must already have been
        // assigned.
        return crosslink_label(protein.chain_by_locant(locant)->residue(position - 1)->markup);
    }
    void cycle(char from, int from_position, char to, int to_position, int kind) {
        // Both positions are 1-based and are converted to indexes.
        protein.add_lactam_cycle(from, from_position - 1, to, to_position - 1, kSide, kSide, kind);
    }

    Protein protein;
};

// The expected labels follow crosslink_label's arithmetic. INT_MIN is written as -2147483647 - 1
// because the literal 2147483648 does not fit in an int.
TEST(CrosslinkLabelTest, LabelOfEachCode) {
    const int limit = kCrosslinkLabelLimit;
    const struct {
        int code;
        std::string label;
    } cases[] = {
        {1, "1"},
        {42, "42"},
        {-2, "cyclo1"},
        {-3, "thio1"},
        {-4, "cyclo2"},
        {-5, "thio2"},
        {-limit, "cyclo536870911"},
        {-limit - 2, "lactam1"},
        {-limit - 3, "thio1"},
        {-limit - 4, "lactam2"},
        {-2147483647 - 1, "lactam536870913"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crosslink_label(c.code), c.label) << c.code;
    }
}

TEST_F(ProteinTextsTest, BridgesAndCyclesWithinAChain) {
    // Bridges 1 and 2 follow text order; K at 3 and E at 6 close cyclo1, code -2.
    read("H-C(1)C(2)K(cyclo1)C(1)C(2)E(cyclo1)-OH");
    assign_crosslink_labels(protein);
    EXPECT_EQ(label_at('A', 1), "1");
    EXPECT_EQ(label_at('A', 2), "2");
    EXPECT_EQ(label_at('A', 3), "cyclo1");
    EXPECT_EQ(label_at('A', 4), "1");
    EXPECT_EQ(label_at('A', 6), "cyclo1");
    // Checks the raw code, not only the label text.
    EXPECT_EQ(protein.chains()[0]->residue(1)->markup, 2);
}

TEST_F(ProteinTextsTest, CyclesBetweenChainsCountApart) {
    read("H-KKE-OH.H-E-OH");
    // The cycle between chains is added first and gets lactam1, the cycle within a chain still
    // gets cyclo1: the two counters are independent.
    cycle('A', 1, 'B', 1, LactamCycle::kLactam);
    cycle('A', 2, 'A', 3, LactamCycle::kLactam);
    assign_crosslink_labels(protein);
    EXPECT_EQ(label_at('A', 1), "lactam1");
    EXPECT_EQ(label_at('B', 1), "lactam1");
    EXPECT_EQ(label_at('A', 2), "cyclo1");
}

TEST_F(ProteinTextsTest, ThioetherCyclesNeverShareALabel) {
    // Within a chain thioether and lactam cycles count together.
    read("H-CKCEK-OH");
    // The thioether cycle gets -3 ("thio1"); the lactam cycle then takes the next code of the same
    // counter, -4 ("cyclo2").
    cycle('A', 1, 'A', 3, LactamCycle::kThioether);
    cycle('A', 2, 'A', 4, LactamCycle::kLactam);
    assign_crosslink_labels(protein);
    EXPECT_EQ(label_at('A', 1), "thio1");
    EXPECT_EQ(label_at('A', 2), "cyclo2");

    // A thioether cycle between chains takes the next number of the same count.
    read("H-CKC-OH.H-C-OH");
    cycle('A', 1, 'B', 1, LactamCycle::kThioether);
    cycle('A', 2, 'A', 3, LactamCycle::kThioether);
    assign_crosslink_labels(protein);
    EXPECT_EQ(label_at('A', 1), "thio1");
    EXPECT_EQ(label_at('B', 1), "thio1");
    EXPECT_EQ(label_at('A', 2), "thio2");
    EXPECT_EQ(label_at('A', 3), "thio2");
}

TEST_F(ProteinTextsTest, ChainEndsAndSideChainsInTwoCrosslinks) {
    // The cycle links the N-terminal to K's side chain; the third residue ends both bridge 1 and
    // thio2, and thio2 closes at the C-terminal.
    read("(cyclo1)-AK(cyclo1)C(1)(thio2)C(1)-(thio2)");
    const CrosslinkLabels labels(protein);
    const Chain& chain = *protein.chains()[0];
    EXPECT_EQ(crosslink_label(chain.terminal(ChainTerminal::kN)->markup), "cyclo1");
    EXPECT_EQ(crosslink_label(chain.terminal(ChainTerminal::kC)->markup), "thio2");
    const Residue& both = *chain.residue(2);
    EXPECT_EQ(labels.bridge_number(both), 1);
    EXPECT_EQ(crosslink_label(CrosslinkLabels::cycle_code(both)), "thio2");
    // The fourth residue is only in the bridge, so its markup stays positive and it has no cycle
    // code.
    EXPECT_EQ(labels.bridge_number(*chain.residue(3)), 1);
    EXPECT_EQ(CrosslinkLabels::cycle_code(*chain.residue(3)), 0);
    // The first residue has no crosslink at all, so its markup is 0.
    EXPECT_EQ(labels.bridge_number(*chain.residue(0)), 0);
}

TEST_F(ProteinTextsTest, Sequences) {
    read("H-AC-OH.H-DE-OH");
    EXPECT_EQ(full_sequence(protein), "ACDE");
    EXPECT_EQ(sequence_string(protein), "AC.DE");
    // Cyclicity shows only in sequence_string; D forms show in neither output; leading and
    // trailing sequences show only in full_sequence.
    read("(cyclo)-AC-(cyclo).H-D{d}E-OH");
    protein.chains()[1]->leading_sequence = "MK";
    protein.chains()[1]->trailing_sequence = "G";
    EXPECT_EQ(full_sequence(protein), "ACMKDEG");
    EXPECT_EQ(sequence_string(protein), "(AC).DE");
    read("H-[AcK]-OH");
    // A modified residue contributes the letter of its base residue.
    EXPECT_EQ(full_sequence(protein), "K");
}

// Masses computed independently (tools/make_sequence_masses.py); the residue masses of the
// two tables differ by up to 0.005.
TEST_F(ProteinTextsTest, SequenceMassAgainstIndependentValues) {
    // A relative path, so the test must run from a directory that contains testdata.
    std::ifstream fixture("testdata/sequence_masses.tsv");
    ASSERT_TRUE(fixture) << "testdata/sequence_masses.tsv";
    std::string line;
    int checked = 0;
    while (std::getline(fixture, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string sequence = line.substr(0, line.find('\t'));
        const double expected = std::stod(line.substr(line.find('\t') + 1));
        // The tolerance grows with length, since the two tables differ per residue: 10 residues
        // give 0.051.
        const double tolerance = 0.005 * static_cast<double>(sequence.size()) + 0.001;
        SCOPED_TRACE(sequence);
        read("H-" + sequence + "-OH");
        EXPECT_NEAR(sequence_mass(protein), expected, tolerance);
        // Split into chains and modified, cyclised and D forms: the same mass.
        if (sequence.size() >= 2) {
            // For "AC" this reads "(cyclo)-{d}A-(cyclo).[Acetyl]-C-[Amide]"; the mass is unchanged
            // because the second chain adds no second water and modifications and D forms count
            // for nothing.
            read("(cyclo)-{d}" + sequence.substr(0, 1) + "-(cyclo).[Acetyl]-" + sequence.substr(1) +
                 "-[Amide]");
            EXPECT_NEAR(sequence_mass(protein), expected, tolerance);
        }
        ++checked;
    }
    // Blank lines and lines starting with '#' are skipped, so the fixture must hold exactly 10
    // data lines.
    EXPECT_EQ(checked, 10);
}

TEST_F(ProteinTextsTest, SequenceMassCountsUnexpressedParts) {
    read("H-G-OH");
    const double glycine = sequence_mass(protein);
    protein.chains()[0]->leading_sequence = "GG";
    protein.chains()[0]->trailing_sequence = "G";
    // The difference is three glycines: two in the leading sequence and one in the trailing
    // sequence.
    EXPECT_NEAR(sequence_mass(protein) - glycine, 3 * 57.0519, 1e-9);
    protein.chains()[0]->trailing_sequence = "g";
    // Letter look-ups are case-sensitive, so lower-case 'g' is not a code.
    EXPECT_ERROR(sequence_mass(protein), ResidueTableError, "Unknown residue symbol 'g'.");
    // The modification of a residue does not count, its base residue does.
    read("H-[AcK]-OH");
    // The lysine base mass plus one water; the acetyl group adds nothing.
    EXPECT_NEAR(sequence_mass(protein), 128.1741 + 18.01524, 1e-9);
}

TEST_F(ProteinTextsTest, ModificationSites) {
    read("[Acetyl]-A{d}A[AcK]{d}[AcK]G-[Amide].H-{d}C-OH");
    std::ostringstream out;
    modification_sites(protein, out);
    // A D form without a modification gives a bare "{d}". Positions are 1-based, and B1 belongs to
    // the second chain.
    EXPECT_EQ(out.str(),
              "AN\tAcetyl\n"
              "A2\t{d}\n"
              "A3\tAcK\n"
              "A4\t{d}AcK\n"
              "AC\tAmide\n"
              "B1\t{d}\n");
}

TEST_F(ProteinTextsTest, ResidueListing) {
    read("(cyclo)-C(1)-(cyclo).[Acetyl]-{d}C(1)(thio1)[AcK]C(thio1)-OH");
    // Chain A is cyclic, so both of its terminal rows show "cyclo". B1 is a D form in bridge 1 and
    // thio1, so it shows "d" and "1,thio1".
    EXPECT_EQ(residue_listing(protein),
              "ChainLocant\tPosition\tTransform\tResidueCode\tModificationName\tCrosslink\n"
              "A\tN\t\t\t\tcyclo\n"
              "A\t1\t\tCys\t\t1\n"
              "A\tC\t\t\t\tcyclo\n"
              "B\tN\t\t\tAcetyl\t\n"
              "B\t1\td\tCys\t\t1,thio1\n"
              "B\t2\t\tLys\tAcK\t\n"
              "B\t3\t\tCys\t\tthio1\n"
              "B\tC\t\t\t\t\n");
}

}  // namespace
}  // namespace quorvane
