// Round trips of chosen proteins through each writer and its reader, compared as HVK text:
// one-residue chains with one or both ends modified, lactams to a C-terminus, D residues, a
// chiral modification of glycine, bridges within and between chains, cyclic chains, inline
// definitions, long names and comments. Writing the protein read back gives the same bytes.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "core/formats/fasta/fasta_reader.h"
#include "core/formats/fasta/fasta_writer.h"
#include "core/formats/gpmaw/gpmaw_reader.h"
#include "core/formats/gpmaw/gpmaw_writer.h"
#include "core/formats/helm/helm_writer.h"
#include "core/formats/uniprot/uniprot_reader.h"
#include "core/formats/uniprot/uniprot_writer.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/texts/protein_texts.h"
#include "testlib/protein_consistency.h"
#include "testlib/sequence_file_modifications.h"

namespace quorvane {
namespace {

// Each protein in the table is read from HVK text and given an id, a name and a comment. It is
// then written by a format's writer and read back by its reader. The protein read back must pass
// the consistency check and print the same HVK text, and writing it again must repeat the first
// output byte for byte. Inline definitions and long names get their own tests. FASTA and HELM are
// checked more weakly: FASTA keeps only the sequence of a one-chain protein and must throw for
// more chains, and HELM output must fit on one line.
const std::string kName59 = "A name of exactly fifty-nine characters, blanks included...";

// Entries that read as several chains, joined by '.', are the ones FastaAndHelmAreStable expects
// the FASTA writer to refuse; the rest go through a FASTA round trip.
const char* const kProteins[] = {
    "[Acetyl]-A-OH",
    "H-A-[Amide]",
    "[Acetyl]-A-[Amide]",
    "[Acetyl]-{d}A-[Amide]",
    "[Acetyl]-[AcK]-[Amide]",
    "[Acetyl]-{d}[PhosS]-[Amide].[Acetyl]-M-OH",
    "H-K(lactam1)AAA-(lactam1)",
    "H-G-(lactam1).H-K(lactam1)A-OH",
    "H-S(thio1)AC(thio1)-OH.H-C(thio2)-OH.H-GGS(thio2)-OH",
    "H-{d}A{d}K{d}[PhosS]{d}C{d}[PhosT]-OH",
    "H-A{d}[MeG]G[MeG]-OH",
    "H-C(1)AC(1)C(2)U(3)-OH.H-AC(2)U(3)-OH",
    "(cyclo1)-GAVL-(cyclo1).(cyclo2)-G-(cyclo2).(cyclo3)-C(1)C(1)-(cyclo3)",
    "H-K(lactam1)C(2)-OH.(cyclo2)-D(lactam1)C(2)-(cyclo2)",
};

class RoundTripTest : public ::testing::Test {
  protected:
    void SetUp() override { test::register_sequence_file_modifications(); }
    // Registrations made by SetUp, and any names noted as unmapped, are cleared so the next test
    // starts from the same registry.
    void TearDown() override {
        test::clear_known_modifications();
        unmapped_modification_names().clear();
    }

    // A fresh reader for each call; a parse error propagates out of the test and fails it.
    static void read_hvk_text(const std::string& text, Protein& protein) {
        HvkReader reader;
        std::istringstream in(text);
        read_hvk(reader, in, protein);
    }

    // The protein written, read back and written again: the same HVK text, the same bytes.
    static void expect_round_trip(Protein& protein,
                                  const std::function<void(const Protein&, std::ostream&)>& write,
                                  const std::function<void(std::istream&, Protein&)>& read) {
        std::ostringstream out;
        write(protein, out);
        Protein back;
        std::istringstream in(out.str());
        // A read error would otherwise end the test without the text that caused it; FAIL()
        // reports both and returns from this helper, so the comparisons below are skipped.
        try {
            read(in, back);
        } catch (const std::exception& error) {
            FAIL() << error.what() << "\n" << out.str();
        }
        test::expect_consistent(back);
        // Compared as HVK text with default options, so the two proteins only have to print the
        // same way, not match object for object.
        EXPECT_EQ(hvk_string({}, back), hvk_string({}, protein)) << out.str();
        std::ostringstream again;
        write(back, again);
        // The second write, of the protein read back, must equal the first: whatever the format
        // dropped on the first trip, nothing more is lost on the second.
        EXPECT_EQ(again.str(), out.str());
    }

    // These wrappers adapt the singleton readers and writers to the function signatures that
    // expect_round_trip takes.
    static void gpmaw_write(const Protein& protein, std::ostream& out) {
        GpmawWriter::instance().write(protein, out);
    }
    static void gpmaw_read(std::istream& in, Protein& protein) {
        GpmawReader::instance().read(in, protein);
    }
    static void uniprot_write(const Protein& protein, std::ostream& out) {
        UniprotWriter::instance().write(protein, out);
    }
    static void uniprot_read(std::istream& in, Protein& protein) {
        UniprotReader::instance().read(in, protein);
    }
};

TEST_F(RoundTripTest, GpmawAndUniprotKeepTheChemistry) {
    for (const char* hvk : kProteins) {
        SCOPED_TRACE(hvk);
        Protein protein;
        // The ' id=P1' suffix gives every protein the same id.
        read_hvk_text(std::string(hvk) + " id=P1", protein);
        // Exactly fifty-nine bytes, the longest name GPMAW keeps whole (see LongNames), so both
        // formats must give it back unchanged.
        protein.name = kName59;
        // Long enough to wrap, with two-byte UTF-8 letters in the words near the break, so the
        // writers' wrapping and the readers' joining must keep those bytes together.
        protein.add_comment(
            "A comment long enough to be wrapped onto a second line in both "
            "formats, with caf\xc3\xa9 and na\xc3\xaf"
            "ve words around the cut.");
        expect_round_trip(protein, gpmaw_write, gpmaw_read);
        expect_round_trip(protein, uniprot_write, uniprot_read);
    }
}

TEST_F(RoundTripTest, InlineDefinitionsTravelWithTheProtein) {
    Protein protein;
    // Chain 0 reads A, K, D, G at indices 0 to 3, with a lactam between K and D; chain 1 is a
    // single K.
    read_hvk_text("H-AK(lactam1)D(lactam1)G-OH.H-K-OH id=P1", protein);
    // Definitions registered in the protein's own translator rather than the shared one have to
    // reach the file and come back through the reader for the round trip to hold.
    ModificationTranslator& own = protein.make_inline_translator();
    // The names 'a,b' and '[x](y)' hold a comma, brackets and parentheses, and must come back
    // unchanged.
    const auto lysine =
        own.register_modification("a,b", "", "", 'K', test::acetylated(12, 7), "", "");
    const auto glycine =
        own.register_modification("[x](y)", "", "", 'G', test::residue_copy(1), "", "");
    const auto formyl = own.register_terminal_modification("For", ChainTerminal::kN,
                                                           test::terminal_group({"C"}, true), "");
    const auto ethyl = own.register_terminal_modification(
        "OEt", ChainTerminal::kC, test::terminal_group({"O", "C", "C"}, false), "");
    // Registered but set on no residue, so the round trip must also carry a definition that
    // nothing uses.
    own.register_modification("unused", "", "", 'A', test::flat_alanine(), "", "");
    // Index 1 is the lysine of chain 0, which is also a lactam endpoint; index 3 is the glycine,
    // which gets a modification and the D form, making the chiral modification of glycine.
    protein.chains()[0]->residue(1)->set_modification(lysine);
    protein.chains()[0]->residue(3)->set_modification(glycine);
    protein.chains()[0]->residue(3)->set_dform(true);
    // Both ends of the one-residue chain 1 take the terminal modifications registered above.
    protein.chains()[1]->terminal(ChainTerminal::kN)->set_modification(formyl);
    protein.chains()[1]->terminal(ChainTerminal::kC)->set_modification(ethyl);
    expect_round_trip(protein, gpmaw_write, gpmaw_read);
    expect_round_trip(protein, uniprot_write, uniprot_read);
}

// UniProt keeps a name of any length on its "DE" line; GPMAW cuts one over 59 bytes, after
// which the text is settled.
TEST_F(RoundTripTest, LongNames) {
    Protein protein;
    read_hvk_text("H-ACDK-OH id=P1", protein);
    // 150 'n's followed by ' café': far over the GPMAW limit, yet UniProt must carry it whole.
    protein.name = std::string(150, 'n') + " caf\xc3\xa9";
    expect_round_trip(protein, uniprot_write, uniprot_read);

    std::ostringstream out;
    GpmawWriter::instance().write(protein, out);
    Protein back;
    std::istringstream in(out.str());
    GpmawReader::instance().read(in, back);
    // 56 'n's plus '...' make 59 bytes; the rest of the name, multibyte letters included, is cut.
    EXPECT_EQ(back.name, std::string(56, 'n') + "...");
    // The cut name is settled: a GPMAW round trip of the protein read back changes nothing more.
    expect_round_trip(back, gpmaw_write, gpmaw_read);
}

// FASTA keeps the sequence of a one-chain protein and its text settles, and refuses more
// chains; HELM stays on one line.
TEST_F(RoundTripTest, FastaAndHelmAreStable) {
    for (const char* hvk : kProteins) {
        SCOPED_TRACE(hvk);
        Protein protein;
        read_hvk_text(hvk, protein);
        // HELM output is only checked for a line break, and this is done for every protein in the
        // table.
        EXPECT_EQ(helm_string(protein).find('\n'), std::string::npos);
        std::ostringstream fasta;
        // With more than one chain the FASTA writer must throw FastaWriterError, and nothing more
        // is checked for that protein.
        if (protein.chains().size() > 1) {
            EXPECT_THROW(FastaWriter::instance().write(fasta, protein), FastaWriterError);
            continue;
        }
        FastaWriter::instance().write(fasta, protein);
        Protein back;
        std::istringstream in(fasta.str());
        FastaReader::instance().read(in, back);
        // Only the full sequence is compared here, not the HVK text as in the other round trips.
        EXPECT_EQ(full_sequence(back), full_sequence(protein));
        std::ostringstream again;
        FastaWriter::instance().write(again, back);
        EXPECT_EQ(again.str(), fasta.str());
    }
}

}  // namespace
}  // namespace quorvane
