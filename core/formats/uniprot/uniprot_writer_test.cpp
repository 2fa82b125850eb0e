// The UniProt writer: the entry layout, feature descriptions and their continuation lines,
// terminal modifications through UniProt terminal names or qualifiers, refusals, and round
// trips of generated proteins through the reader.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/formats/common/format_text.h"
#include "core/formats/uniprot/uniprot_reader.h"
#include "core/formats/uniprot/uniprot_writer.h"
#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_equality.h"
#include "testlib/protein_generator.h"
#include "testlib/protein_summary.h"
#include "testlib/sequence_file_test.h"

namespace quorvane {
namespace {

// Prefix that wrapped failure messages carry when the target is a plain `std::ostream`.
const std::string kTo = "Writing to 'std::ostream': ";

class UniprotWriterTest : public test::SequenceFileTest {
  protected:
    // Chain names from the HVK text are cleared so CHAIN lines carry no description unless a case
    // sets a name.
    void hvk(const std::string& text) {
        HvkReader reader;
        std::istringstream in(text);
        read_hvk(reader, in, protein);
        for (const auto& chain : protein.chains()) {
            chain->name.clear();
        }
    }

    std::string write() {
        std::ostringstream out;
        UniprotWriter::instance().write(protein, out);
        return out.str();
    }

    // The feature lines of the entry.
    std::string features() {
        // Writes the entry and keeps only the FT lines, continuation lines included.
        std::istringstream lines(write());
        std::string text;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("FT")) {
                text += line + "\n";
            }
        }
        return text;
    }

    // Written and read back; the summary with the terminal modifications.
    std::string read_back() {
        // The summary includes terminal modifications, so a case also checks that a terminal name
        // or qualifier reads back as the same modification.
        std::istringstream in(write());
        Protein back;
        UniprotReader::instance().read(in, back);
        return test::summary_with_terminals(back);
    }

    std::string failure() {
        std::ostringstream out;
        const std::string message = test::message_of<UniprotWriterError>(
            [&] { UniprotWriter::instance().write(protein, out); });
        // Checks the all-or-nothing promise: a refused protein leaves the stream empty.
        EXPECT_EQ(out.str(), "");
        return message;
    }
};

TEST_F(UniprotWriterTest, WritesTheEntryLayout) {
    // 50 A and 60 G make 110 residues: the first sequence line holds six full groups, the second
    // five.
    hvk("H-" + std::string(50, 'A') + std::string(60, 'G') + "-OH name=\"Main protein\" id=P_1");
    protein.chains()[0]->name = "Main";
    protein.add_comment("A comment.");
    EXPECT_EQ(write(),
              "ID   P_1  Unreviewed;  110 AA.\n"
              "DE   Main protein\n"
              "CC   A comment.\n"
              "FT   CHAIN         1    110       Main.\n"
              "SQ   SEQUENCE   110 AA;  6995 MW;\n"
              "     AAAAAAAAAA AAAAAAAAAA AAAAAAAAAA AAAAAAAAAA AAAAAAAAAA GGGGGGGGGG\n"
              "     GGGGGGGGGG GGGGGGGGGG GGGGGGGGGG GGGGGGGGGG GGGGGGGGGG\n"
              "//\n");

    hvk("H-" + std::string(60, 'A') + "-OH");
    // 24 leading residues shift the chain to positions 25–84. With neither id nor name, the entry
    // is named UNTITLED.
    protein.chains()[0]->leading_sequence = std::string(24, 'M');
    EXPECT_EQ(write(),
              "ID   UNTITLED  Unreviewed;  84 AA.\n"
              "FT   CHAIN        25     84\n"
              "SQ   SEQUENCE   84 AA;  7431 MW;\n"
              "     MMMMMMMMMM MMMMMMMMMM MMMMAAAAAA AAAAAAAAAA AAAAAAAAAA AAAAAAAAAA\n"
              "     AAAAAAAAAA AAAAAAAAAA AAAA\n"
              "//\n");
    protein.clear();
    // An empty protein still writes a complete entry with one empty sequence line.
    EXPECT_EQ(write(),
              "ID   UNTITLED  Unreviewed;  0 AA.\nSQ   SEQUENCE   0 AA;  18 MW;\n    \n//\n");
}

TEST_F(UniprotWriterTest, MakesEntryNamesOfNames) {
    // Each pair is a name and the entry name derived from it. A blank or '-' becomes '_'; the name
    // is cut at twelve characters; an empty name falls back to UNTITLED.
    const std::pair<std::string, std::string> cases[] = {
        {"ab-1", "AB_1"},
        {"Twenty characters!!", "TWENTY_CHARA"},
        {"caf\xc3\xa9 au lait", "CAF__AU_LAIT"},
        {"", "UNTITLED"},
    };
    for (const auto& [name, entry] : cases) {
        hvk("H-A-OH");
        protein.name = name;
        EXPECT_TRUE(write().starts_with("ID   " + entry + "  Unreviewed;")) << name;
    }
    // An id longer than twelve characters is used whole.
    hvk("H-A-OH id=A_VERY_LONG_ENTRY_NAME_1");
    EXPECT_TRUE(write().starts_with("ID   A_VERY_LONG_ENTRY_NAME_1  Unreviewed;"));
}

TEST_F(UniprotWriterTest, CutsDescriptionsBetweenWords) {
    hvk("H-A-OH");
    const std::string forty = "Exactly forty characters in this name xx";
    ASSERT_EQ(forty.size(), 40u);
    const std::string hundred =
        "A chain name of a hundred characters that runs on over two continuation lines of the "
        "entry, or three";
    ASSERT_EQ(hundred.size(), 100u);
    const std::string long_word = std::string(45, 'w') + " and a tail";
    // Every name must survive the round trip: leading blanks, runs of blanks at a cut, a trailing
    // period and a word over 40 characters.
    for (const std::string& name :
         {forty.substr(0, 39), hundred, long_word, std::string(" leading blank"),
          std::string("ends with a period."), std::string("x   three blanks at a cut    here"),
          std::string(39, 'x') + "  two blanks at the cut"}) {
        SCOPED_TRACE(name);
        protein.chains()[0]->name = name;
        std::istringstream in(write());
        Protein back;
        UniprotReader::instance().read(in, back);
        EXPECT_EQ(back.chains()[0]->name, name);
    }
    protein.chains()[0]->name = forty.substr(0, 39);
    // 39 characters plus the period make 40, which still fits on the feature line.
    EXPECT_EQ(features(), "FT   CHAIN         1      1       " + forty.substr(0, 39) + ".\n");
    protein.chains()[0]->name = hundred;
    // The first cut falls at the blank at index 36, so the first piece has 36 characters.
    // Continuation lines keep the blank they were cut at.
    EXPECT_EQ(features(),
              "FT   CHAIN         1      1       A chain name of a hundred characters\n"
              "FT                                that runs on over two continuation\n"
              "FT                                lines of the entry, or three.\n");
    protein.chains()[0]->name = long_word;
    // 45 'w's contain no blank within 40 characters, so the cut moves to the first blank after
    // them.
    EXPECT_EQ(features(), "FT   CHAIN         1      1       " + std::string(45, 'w') +
                              "\nFT                                and a tail.\n");
}

TEST_F(UniprotWriterTest, WritesResidueFeatures) {
    struct Case {
        std::string hvk;
        std::string features;
        std::string back;
    };
    // Each case gives the HVK input, the exact FT lines and the summary read back. Every case
    // shares this CHAIN line for three residues.
    const std::string chain = "FT   CHAIN         1      3\n";
    const Case cases[] = {
        {"H-A[AcK]A-OH", chain + "FT   MOD_RES       2      2       AcK.\n", "A:A[AcK]A"},
        {"H-A{d}[AcK]A-OH", chain + "FT   MOD_RES       2      2       AcK. /D-form\n",
         "A:Ad[AcK]A"},
        {"H-A[PhosS]A-OH", chain + "FT   MOD_RES       2      2       Phosphoserine.\n",
         "A:A[PhosS]A"},
        {"H-A{d}[PhosS]A-OH", chain + "FT   MOD_RES       2      2       D-phosphoserine.\n",
         "A:Ad[PhosS]A"},
        {"H-A{d}[PhosT]A-OH",
         chain + "FT   MOD_RES       2      2       Phosphothreonine. /D-form\n", "A:Ad[PhosT]A"},
        {"H-A{d}[MeG]A-OH", chain + "FT   MOD_RES       2      2       MeG. /D-form\n",
         "A:Ad[MeG]A"},
        {"H-A{d}AA-OH", chain + "FT   MOD_RES       2      2       D-alanine.\n", "A:AdAA"},
        {"H-AUO-OH",
         chain + "FT   NON_STD       2      2       Selenocysteine.\n"
                 "FT   NON_STD       3      3       Pyrrolysine.\n",
         "A:AUO"},
        {"H-A{d}UA-OH", chain + "FT   MOD_RES       2      2       D-selenocysteine.\n", "A:AdUA"},
        // Terminal modifications: a UniProt terminal name where one is registered.
        {"[Acetyl]-MAA-OH", chain + "FT   MOD_RES       1      1       N-acetylmethionine.\n",
         "A:MAA AN=Acetyl"},
        {"[Acetyl]-{d}AAA-OH", chain + "FT   MOD_RES       1      1       N-acetyl-D-alanine.\n",
         "A:dAAA AN=Acetyl"},
        {"[Acetyl]-[PhosS]AA-OH",
         chain + "FT   MOD_RES       1      1       N-acetylphosphoserine.\n",
         "A:[PhosS]AA AN=Acetyl"},
        {"[Acetyl]-KAA-OH", chain + "FT   MOD_RES       1      1       /N-terminal=Acetyl\n",
         "A:KAA AN=Acetyl"},
        {"[Acetyl]-[AcK]AA-[Amide]",
         chain + "FT   MOD_RES       1      1       AcK. /N-terminal=Acetyl\n"
                 "FT   MOD_RES       3      3       Alanine amide.\n",
         "A:[AcK]AA AN=Acetyl AC=Amide"},
        {"[Acetyl]-{d}[AcK]AA-OH",
         chain + "FT   MOD_RES       1      1       AcK. /D-form /N-terminal=Acetyl\n",
         "A:d[AcK]AA AN=Acetyl"},
        // A one-residue chain: both ends, the residue stated once.
        {"[Acetyl]-A-[Amide]",
         "FT   CHAIN         1      1\n"
         "FT   MOD_RES       1      1       N-acetylalanine.\n"
         "FT   MOD_RES       1      1       Alanine amide.\n",
         "A:A AN=Acetyl AC=Amide"},
        {"[Acetyl]-{d}A-[Amide]",
         "FT   CHAIN         1      1\n"
         "FT   MOD_RES       1      1       N-acetyl-D-alanine.\n"
         "FT   MOD_RES       1      1       /C-terminal=Amide\n",
         "A:dA AN=Acetyl AC=Amide"},
        {"H-[AcK]-[Amide]",
         "FT   CHAIN         1      1\n"
         "FT   MOD_RES       1      1       AcK. /C-terminal=Amide\n",
         "A:[AcK] AC=Amide"},
        {"H-A-[Amide]",
         "FT   CHAIN         1      1\nFT   MOD_RES       1      1       Alanine amide.\n",
         "A:A AC=Amide"},
    };
    // Each case checks both the written text and that the reader recovers the same protein.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hvk);
        hvk(c.hvk);
        EXPECT_EQ(features(), c.features);
        EXPECT_EQ(read_back(), c.back);
    }
}

TEST_F(UniprotWriterTest, WritesBridgesAndCrosslinks) {
    struct Case {
        std::string hvk;
        std::string features;
        std::string back;
    };
    const Case cases[] = {
        {"H-C(1)AC(1)-OH.H-GG-OH",
         "FT   CHAIN         1      3\nFT   CHAIN         4      5\n"
         "FT   DISULFID      1      3\n",
         "A:CAC B:GG | SS A1-A3"},
        {"(cyclo1)-GGG-(cyclo1)",
         "FT   CHAIN         1      3\n"
         "FT   CROSSLNK      1      3       Cyclization. /EndpointOne=Terminal\n"
         "FT                                /EndpointTwo=Terminal\n",
         "A:GGG | cyclo A"},
        {"(cyclo1)-G-(cyclo1)",
         "FT   CHAIN         1      1\n"
         "FT   CROSSLNK      1      1       Cyclization. /EndpointOne=N-terminal\n"
         "FT                                /EndpointTwo=C-terminal\n",
         "A:G | cyclo A"},
        {"H-K(lactam1)AD(lactam1)-OH",
         "FT   CHAIN         1      3\nFT   CROSSLNK      1      3       Cyclization.\n",
         "A:KAD | XL A1-A3"},
        {"H-C(thio1)A-(thio1)",
         "FT   CHAIN         1      2\n"
         "FT   CROSSLNK      1      2       Thioether. /EndpointTwo=Terminal\n",
         "A:CA | TE A1-A2C"},
        {"H-G-(thio1).H-C(thio1)-OH",
         "FT   CHAIN         1      1\nFT   CHAIN         2      2\n"
         "FT   CROSSLNK      1      2       Thioether. /EndpointOne=C-terminal\n",
         "A:G B:C | TE A1C-B1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hvk);
        hvk(c.hvk);
        EXPECT_EQ(features(), c.features);
        EXPECT_EQ(read_back(), c.back);
    }
    hvk("H-C(1)C(1)-OH");
    // The writer adds a period unconditionally, so a name ending with one gets two.
    protein.disulfide_bridges()[0]->name = "Redox-active.";
    EXPECT_EQ(features(),
              "FT   CHAIN         1      2\nFT   DISULFID      1      2       Redox-active..\n");
}

TEST_F(UniprotWriterTest, RefusesWhatItCannotWriteBack) {
    hvk("H-A-OH");
    // A chain with no residues is refused by `check_writable`.
    protein.add_chain("B", 0);
    EXPECT_EQ(failure(),
              kTo + "Chain B has no residues; a CHAIN feature cannot state an empty chain.");

    hvk("H-AA-OH");
    // 999999 leading residues push the first chain residue to position 1000000, one past the six
    // columns.
    protein.chains()[0]->leading_sequence = std::string(999999, 'G');
    EXPECT_EQ(failure(), kTo + "Position 1000000 does not fit the six columns of a feature line.");
    // An unknown letter in a leading sequence fails in the residue table. Its message keeps that
    // error's class name after the prefix.
    protein.chains()[0]->leading_sequence = "Gx";
    EXPECT_EQ(failure(),
              "Writing to 'std::ostream', class quorvane::ResidueTableError: Unknown "
              "residue symbol 'x'.");

    for (const char* marker : {"** Vantrel inline-mod begin **", "** Vantrel inline-mod end **"}) {
        hvk("H-A-OH");
        // The leading blank is trimmed when checked, so the comment line would equal the marker.
        protein.add_comment(std::string(" ") + marker);
        EXPECT_EQ(failure(), kTo + "The comment line ' " + marker +
                                 "' would read back as a marker of the inline modification "
                                 "data.");
    }
    std::ostringstream failed;
    // A stream in a failed state is refused before any entry text is built.
    failed.setstate(std::ios::failbit);
    EXPECT_ERROR(UniprotWriter::instance().write(protein, failed), UniprotWriterError,
                 kTo + "Output uniprot stream is not open.");
}

// Round trips: what the writer writes reads back into a protein whose HVK text is the
// original's, and writes the same bytes again.
TEST(UniprotRoundTrip, GeneratedProteinsReadBackEqual) {
    test::register_sequence_file_modifications();
    test::ProteinGeneratorOptions options;
    options.known = &default_translator();
    options.comments = true;
    options.chain_names = true;
    options.unexpressed_sequences = true;
    const test::ProteinGenerator generator(options);
    // Labels cover empty, periods inside, a 50-character word and a name long enough to need
    // continuation lines.
    const std::vector<std::string> labels = {
        "", "Interchain", "a label. with periods.", std::string(50, 'w'),
        "a label long enough to run over onto a continuation line of its feature"};
    int one_residue_chains = 0;
    int terminal_modifications = 0;
    // 400 seeds; every written entry must read back, compare equal and rewrite to the same bytes.
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        Protein original;
        generator.generate(seed, original);
        test::SeededRandom random(seed);
        // The DE line holds the name on one line, so the original is normalised the same way
        // before comparing.
        original.name = one_line(original.name);
        for (const auto& bridge : original.disulfide_bridges()) {
            bridge->name = random.pick(labels);
        }
        for (const auto& chain : original.chains()) {
            if (random.percent(20)) {
                chain->name = random.pick(labels);
            }
            // Counted so the final checks confirm the generator actually produced one-residue
            // chains and terminal modifications.
            one_residue_chains += chain->residues().size() == 1;
            for (const int t : {ChainTerminal::kN, ChainTerminal::kC}) {
                terminal_modifications += chain->terminal(t)->modification() != nullptr;
            }
        }
        std::ostringstream out;
        UniprotWriter::instance().write(original, out);
        const std::string text = out.str();
        Protein back;
        std::istringstream in(text);
        try {
            UniprotReader::instance().read(in, back);
        } catch (const std::exception& error) {
            ADD_FAILURE() << seed << ": " << error.what() << "\n" << text;
            continue;
        }
        test::expect_consistent(back);
        // An entry always has a name, which is read as the id.
        if (original.id().empty()) {
            // The writer derives an entry name when there is no id, and the reader takes it as the
            // id. The original is given that id so it is not counted as a difference.
            original.set_id(back.id());
        }
        test::ProteinComparison comparison;
        // Comments and unexpressed sequences are left out of this comparison.
        comparison.comments = false;
        comparison.unexpressed_sequences = false;
        EXPECT_EQ(test::protein_difference(original, back, comparison), "") << seed << "\n" << text;
        // Equal HVK text is a second, independent check that the read-back protein matches the
        // original.
        EXPECT_EQ(hvk_string({}, back), hvk_string({}, original)) << seed;
        std::ostringstream again;
        UniprotWriter::instance().write(back, again);
        // Writing the read-back protein must give exactly the same bytes, so the output is stable
        // over repeated round trips.
        EXPECT_EQ(again.str(), text) << seed;
    }
    EXPECT_GT(one_residue_chains, 50);
    EXPECT_GT(terminal_modifications, 100);
    // Undoes `register_sequence_file_modifications` so other tests see the registry without them.
    test::clear_known_modifications();
}

}  // namespace
}  // namespace quorvane
