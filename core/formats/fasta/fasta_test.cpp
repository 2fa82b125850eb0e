// The FASTA reader and writer: real UniProt downloads, the record layout both ways, the
// errors, and round trips of generated proteins.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "core/formats/fasta/fasta_reader.h"
#include "core/formats/fasta/fasta_writer.h"
#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "core/protein/texts/protein_texts.h"
#include "testlib/expect_error.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_generator.h"
#include "testlib/protein_summary.h"

namespace quorvane {
namespace {

// Reads the text with the process-wide reader and returns the test summary, chain name and
// letters, such as "A:ACDEFGHI".
std::string read_fasta_summary(const std::string& text, Protein& protein) {
    std::istringstream in(text);
    FastaReader::instance().read(in, protein);
    return test::protein_summary(protein);
}

std::string write_fasta(const Protein& protein) {
    std::ostringstream out;
    FastaWriter::instance().write(out, protein);
    return out.str();
}

// Parses an HVK text into the protein with a fresh reader; the writer tests build their input
// proteins this way.
void read_hvk_text(const std::string& text, Protein& protein) {
    HvkReader reader;
    std::istringstream in(text);
    read_hvk(reader, in, protein);
}

// Used to build sequences around 60 residues, the writer's line length.
std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

// 14-3-3 protein beta/alpha as UniProt serves it; its entry states 246 residues and a
// mass of 28082.
TEST(FastaReader, ReadsUniprotDownloadsWithEitherLineEnd) {
    // The same record with LF and with CR LF line ends; binary mode keeps the CR bytes in the
    // stream, so the reader itself must handle them.
    for (const char* path : {"testdata/fasta/P31946.fasta", "testdata/fasta/P31946_crlf.fasta"}) {
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in);
        Protein protein;
        FastaReader::instance().read(in, protein);
        EXPECT_EQ(protein.name,
                  "sp|P31946|1433B_HUMAN 14-3-3 protein beta/alpha OS=Homo sapiens OX=9606 "
                  "GN=YWHAB PE=1 SV=3");
        // FASTA has no id field, so the id stays empty.
        EXPECT_EQ(protein.id(), "");
        ASSERT_EQ(protein.chains().size(), 1u);
        EXPECT_EQ(protein.chains()[0]->name, "A");
        EXPECT_EQ(protein.chains()[0]->residues().size(), 246u);
        EXPECT_EQ(full_sequence(protein).substr(0, 12), "MTMDKSELVQKA");
        EXPECT_EQ(full_sequence(protein).substr(240), "AGEGEN");
        // Rounded to compare with the whole-number mass that the UniProt entry states.
        EXPECT_EQ(std::lround(sequence_mass(protein)), 28082);
        // -1 means no modification name went unmapped; FASTA carries only residue letters.
        EXPECT_EQ(FastaReader::instance().first_unmapped_line(), -1);
    }
}

TEST(FastaReader, ReadsTheFirstRecord) {
    struct Case {
        std::string text;
        std::string name;
        std::string summary;
    };
    // Each case gives the input, the expected name and the expected chain summary.
    const Case cases[] = {
        {">id1 a description\nACDE\nFGHI\n", "id1 a description", "A:ACDEFGHI"},
        {">   word\nAC\n", "word", "A:AC"},
        {">\nAC\n", "", "A:AC"},
        {"> \nAC\n", "", "A:AC"},
        {">x\nA C D\n  E\n", "x", "A:ACDE"},    // blanks are skipped
        {">x\nAC\n>y\nDE\n", "x", "A:AC"},      // a second record is not read
        {">x\nAC\n\nDE\n", "x", "A:AC"},        // nor what follows an empty line
        {">x\nAC", "x", "A:AC"},                // a last line without line feed
        {">x\r\nAC\r\nDE\r\n", "x", "A:ACDE"},  // CR LF
        {">x\n" + repeated("A", 60) + "\n", "x", "A:" + repeated("A", 60)},
        {">x\n" + repeated("A", 60) + "\nC\n", "x", "A:" + repeated("A", 60) + "C"},
        {">x\nUOX\n", "x", "A:UOX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Protein protein;
        EXPECT_EQ(read_fasta_summary(c.text, protein), c.summary);
        EXPECT_EQ(protein.name, c.name);
        for (const auto& chain : protein.chains()) {
            // FASTA has no way to state a cycle, so no chain read from it is cyclic.
            EXPECT_FALSE(chain->cyclic());
        }
    }
}

TEST(FastaReader, ReplacesWhatTheProteinHeld) {
    Protein protein;
    // The protein starts with two chains, a cycle, a name and an id, and then gets a comment;
    // reading FASTA must clear all of them.
    read_hvk_text("H-C(1)AC(1)-OH.H-GG-OH name=old id=OLD", protein);
    protein.add_comment("old");
    read_fasta_summary(">new\nKK\n", protein);
    EXPECT_EQ(test::protein_summary(protein), "A:KK");
    EXPECT_EQ(protein.name, "new");
    EXPECT_EQ(protein.id(), "");
    EXPECT_TRUE(protein.comments().empty());
}

TEST(FastaReader, RefusesWhatIsNotFasta) {
    const std::string prefix = "Reading from 'std::istream'";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"", prefix + ", line 1: FASTA files must start with an '>' character."},
        {"ACDE\n", prefix + ", line 1: FASTA files must start with an '>' character."},
        {"\n>x\nAC\n", prefix + ", line 1: FASTA files must start with an '>' character."},
        // A bad letter is reported at its own line.
        {">x\nacde\n",
         prefix + ", line 2, class quorvane::ResidueTableError: Unknown residue symbol 'a'."},
        {">x\nAC\nDE\nF*\nGH\nIK\n",
         prefix + ", line 4, class quorvane::ResidueTableError: Unknown residue symbol '*'."},
        {">x\nA\tC\nDE\n",
         prefix + ", line 2, class quorvane::ResidueTableError: Unknown residue symbol '\\x09'."},
        {">x\nAC-D\n\nQQ\n",
         prefix + ", line 2, class quorvane::ResidueTableError: Unknown residue symbol '-'."},
        {">x\nAC\r\nDE\r\nFG\r\nHI\r\nK1\r\nLM",
         prefix + ", line 6, class quorvane::ResidueTableError: Unknown residue symbol '1'."},
        // A record without residues, placed at its header.
        {">x\n", prefix + ", line 1: The FASTA record holds no residues."},
        {">x", prefix + ", line 1: The FASTA record holds no residues."},
        {">x\n   \n \n", prefix + ", line 1: The FASTA record holds no residues."},
        {">x\n\nAC\n", prefix + ", line 1: The FASTA record holds no residues."},
        {">x\n>y\nAC\n", prefix + ", line 1: The FASTA record holds no residues."},
    };
    for (const Case& c : cases) {
        Protein protein;
        std::istringstream in(c.text);
        EXPECT_ERROR(FastaReader::instance().read(in, protein), FastaReaderError, c.message)
            << c.text;
    }
    // A stream already in the fail state is refused before anything is parsed, with the reader's
    // not-open text.
    std::istringstream failed(">x\nAC\n");
    failed.setstate(std::ios::failbit);
    Protein protein;
    EXPECT_ERROR(FastaReader::instance().read(failed, protein), FastaReaderError,
                 prefix + ": Input fasta stream is not open.");
}

TEST(FastaWriter, WritesOneRecordOf60ResiduesALine) {
    struct Case {
        std::string hvk;
        std::string fasta;
    };
    const std::string a60 = repeated("A", 60);
    // Residues go 60 to a line: exactly 60 fit one line and 61 take two. CR and LF in a name
    // become blanks, leading blanks are dropped, and an empty result becomes "Untitled".
    const Case cases[] = {
        {"H-ACD-OH name=x", ">x\nACD\n"},
        {"H-" + a60 + "-OH name=x", ">x\n" + a60 + "\n"},
        {"H-" + a60 + "C-OH name=x", ">x\n" + a60 + "\nC\n"},
        {"H-" + a60 + a60 + "-OH name=x", ">x\n" + a60 + "\n" + a60 + "\n"},
        // Chemistry is not written.
        {"[Acetyl]-C(1)[AcK]{d}AC(1)-[Amide] name=x", ">x\nCKAC\n"},
        {"(cyclo1)-UOX-(cyclo1) name=x", ">x\nUOX\n"},
        {"H-A-OH", ">Untitled\nA\n"},
        {"H-A-OH name=\"two\r\nlines\"", ">two  lines\nA\n"},
        {"H-A-OH name=\"  lead\"", ">lead\nA\n"},
        {"H-A-OH name=\"\r\n \"", ">Untitled\nA\n"},
    };
    // Registered so the modification names in the HVK texts can be mapped; cleared at the end so
    // later tests do not see them.
    test::register_known_modifications();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hvk);
        Protein protein;
        read_hvk_text(c.hvk, protein);
        // The case without "name=" expects ">Untitled", so any name is cleared to test the
        // empty-name fallback.
        if (c.hvk.find("name=") == std::string::npos) {
            protein.name.clear();
        }
        EXPECT_EQ(write_fasta(protein), c.fasta);
    }
    test::clear_known_modifications();
}

// What the reader would take back as another molecule, or not at all, is refused before
// anything is written.
TEST(FastaWriter, RefusesWhatItsReaderCannotReadBack) {
    const std::string prefix = "Writing to 'std::ostream': ";
    const std::string chains = "FASTA cannot state a protein of more than one chain: this one has ";
    const std::string no_residues = "FASTA cannot state a protein without residues.";
    struct Case {
        std::string hvk;
        std::string message;
    };
    const Case cases[] = {
        {"H-ACDE-OH.H-CD-OH", chains + "2 chains."},
        {"H-C(1)AC(1)-OH.H-G-OH.H-K-OH", chains + "3 chains."},
        {"H-C(1)-OH.H-C(1)-OH", chains + "2 chains."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hvk);
        Protein protein;
        read_hvk_text(c.hvk, protein);
        std::ostringstream out;
        EXPECT_ERROR(FastaWriter::instance().write(out, protein), FastaWriterError,
                     prefix + c.message);
        // Nothing written shows the refusal comes before any output.
        EXPECT_EQ(out.str(), "");
    }
    Protein empty;
    empty.name = "none";
    std::ostringstream out;
    // A protein without chains and one with a single empty chain are both refused as having no
    // residues.
    EXPECT_ERROR(FastaWriter::instance().write(out, empty), FastaWriterError, prefix + no_residues);
    empty.add_chain("A", 0);
    EXPECT_ERROR(FastaWriter::instance().write(out, empty), FastaWriterError, prefix + no_residues);
    empty.add_chain("B", 0);
    // With two empty chains the chain count is reported, so that check comes before the residue
    // check.
    EXPECT_ERROR(FastaWriter::instance().write(out, empty), FastaWriterError,
                 prefix + chains + "2 chains.");
    EXPECT_EQ(out.str(), "");
}

TEST(FastaWriter, RefusesAFailedStream) {
    Protein protein;
    std::ostringstream out;
    // The stream check comes before any check of the protein, which here is empty.
    out.setstate(std::ios::badbit);
    EXPECT_ERROR(FastaWriter::instance().write(out, protein), FastaWriterError,
                 "Writing to 'std::ostream': Output fasta stream is not open.");
}

// FASTA keeps the name and the residue letters, nothing else: the text read back writes the
// same bytes.
TEST(FastaRoundTrip, KeepsNameAndSequence) {
    test::ProteinGeneratorOptions options;
    // One chain of up to 70 residues, so some records span two lines, and no inline modifications,
    // which FASTA cannot state.
    options.max_chains = 1;
    options.max_residues = 70;
    options.max_inline_modifications = 0;
    const test::ProteinGenerator generator(options);
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        Protein original;
        generator.generate(seed, original);
        const std::string text = write_fasta(original);
        // Writing the same protein twice must give the same bytes.
        EXPECT_EQ(write_fasta(original), text) << seed;
        Protein back;
        std::istringstream in(text);
        FastaReader::instance().read(in, back);
        std::string sequence;
        for (const auto& chain : original.chains()) {
            for (const auto& residue : chain->residues()) {
                sequence += residue->letter();
            }
        }
        EXPECT_EQ(full_sequence(back), sequence) << seed;
        // The expected name mirrors the writer: CR and LF become blanks and leading blanks go, so
        // "\r\n " becomes "   ", then "", then "Untitled".
        std::string name = original.name;
        for (char& c : name) {
            if (c == '\r' || c == '\n') {
                c = ' ';
            }
        }
        name.erase(0, name.find_first_not_of(' '));
        if (name.empty()) {
            name = "Untitled";
        }
        EXPECT_EQ(back.name, name) << seed;
        // The protein read back writes the original text again, since name and letters are all
        // FASTA keeps.
        EXPECT_EQ(write_fasta(back), text) << seed;
    }
}

}  // namespace
}  // namespace quorvane
