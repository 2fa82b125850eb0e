// The GPMAW reader: the file layout, every tag, the cyclization pairs, the deferred failure
// for unknown names, and files that must be refused with a placed message.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/formats/gpmaw/gpmaw_reader.h"
#include "core/formats/gpmaw/gpmaw_writer.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_summary.h"
#include "testlib/sequence_file_test.h"

namespace quorvane {
namespace {

// Each test feeds GPMAW text through an istringstream to the shared reader instance and checks one
// of two things: the protein summary from read(), or the placed failure message from failure().
// Most tests are tables of cases run in a loop under SCOPED_TRACE, each case wrapped as a name
// line, its tags, its sequence and a closing '*'. One table also writes every accepted protein
// back with the GPMAW writer and reads it again. Every placed message starts with kAt and then the
// line number, so expected messages are written as kAt plus "N: text", or as "N, class ...: text"
// when another error type is wrapped.
const std::string kAt = "Reading from 'std::istream', line ";

// The fixture reuses the protein held by the base fixture; each read replaces that protein's
// content, so the checks after a read see only that read's result.
class GpmawReaderTest : public test::SequenceFileTest {
  protected:
    // The protein summary, with the terminal modifications as "AN=Acetyl" after it.
    std::string read(const std::string& text) {
        std::istringstream in(text);
        GpmawReader::instance().read(in, protein);
        // The consistency check runs before the summary is taken, so a protein with broken links
        // fails the test even when its summary text matches.
        test::expect_consistent(protein);
        return test::summary_with_terminals(protein);
    }

    // Returns the message of the GpmawReaderError that the read throws; a read that throws nothing
    // yields "(no exception)", as the last case of FailsWithPlacedMessages expects.
    std::string failure(const std::string& text) {
        return test::message_of<GpmawReaderError>([&] {
            std::istringstream in(text);
            GpmawReader::instance().read(in, protein);
        });
    }
};

// The name is the first line up to its '$'; without a \ID line the id stays empty; chains are
// named A, B, ... in sequence order.
TEST_F(GpmawReaderTest, ReadsNameIdCommentsAndChains) {
    EXPECT_EQ(read("Two words$\nACDE*\n"), "A:ACDE");
    EXPECT_EQ(protein.name, "Two words");
    EXPECT_EQ(protein.id(), "");
    EXPECT_TRUE(protein.comments().empty());
    EXPECT_EQ(protein.chains()[0]->name, "A");

    EXPECT_EQ(read("x$\n\\ID P_12\n\\AN\n\\ note\n\\  indented\n\\ \n\\END\nAC-DE*\n"),
              "A:AC B:DE");
    EXPECT_EQ(protein.id(), "P_12");
    EXPECT_EQ(protein.comments(), (std::vector<std::string>{"note", " indented", ""}));
    EXPECT_EQ(protein.chains()[1]->name, "B");

    // A sequence made of '*' alone gives a protein with no chains, and an empty name line gives an
    // empty name.
    EXPECT_EQ(read("$\n*\n"), "");
    EXPECT_EQ(protein.name, "");
    // Sequence lines are joined until the '*', so the three lines form one chain of eight
    // residues.
    EXPECT_EQ(read("multi$\nACD\nEFG\nHI*\n"), "A:ACDEFGHI");
    // CRLF line ends are accepted: the '\r' reaches neither the positions of the \SS tag nor the
    // sequence.
    EXPECT_EQ(read("crlf$\r\n\\SS 1 3\r\nCAC*\r\n"), "A:CAC | SS A1-A3");
}

TEST_F(GpmawReaderTest, ReadsResidueTags) {
    struct Case {
        std::string tags;
        std::string sequence;
        std::string summary;
    };
    // Each case reads one or two tags against a short sequence. A {d} suffix and a D-form name
    // each flip the residue to its D form, so both together give the L form again; on glycine a
    // bare {d} has no effect.
    const Case cases[] = {
        {"\\MR 2 {d}\n", "AAK", "A:AdAK"},
        {"\\MR 2 {d} \n", "AAK", "A:AdAK"},
        {"\\MR 3 C2H2O1 AcK\n", "AAK", "A:AA[AcK]"},
        {"\\MR 3 O1C2H2 AcK\n", "AAK", "A:AA[AcK]"},  // formulas compare by their counts
        {"\\MR 3 C2H2O1 AcK{d}\n", "AAK", "A:AAd[AcK]"},
        {"\\MR 3 C2H2O1 dAcK\n", "AAK", "A:AAd[AcK]"},    // a name of the D form
        {"\\MR 3 C2H2O1 dAcK{d}\n", "AAK", "A:AA[AcK]"},  // both cancel out
        {"\\MR 3 C2H2O1 Ac\n", "AAK", "A:AA[AcK]"},       // a GPMAW name
        {"\\MR 3 H2C1 MeG{d}\n", "AAG", "A:AAd[MeG]"},    // chiral although on glycine
        {"\\MR 3 {d}\n", "AAG", "A:AAG"},                 // glycine has no D form
        {"\\MR 1 H1 Hydrogen\n", "CAC", "A:CAC"},
        {"\\MR 1 H1 H\n", "CAC", "A:CAC"},
        {"\\MR 1 H1 Hydrogen{d}\n", "CAC", "A:dCAC"},
        {"\\SS 2 9\n", "ACAAAAAAC", "A:ACAAAAAAC | SS A2-A9"},
        {"\\SS 2 5\n", "AC-AC", "A:AC B:AC | SS A2-B2"},
        {"\\NT 1 C2H3O1 Acetyl\n\\CT 4 H2N1 Amide\n", "AAAA", "A:AAAA AN=Acetyl AC=Amide"},
        {"\\NT 1 C2H3O1 Ac\n", "AAAA", "A:AAAA AN=Acetyl"},
        // One-residue chains: the line's kind names the end.
        {"\\NT 1 C2H3O1 Acetyl\n\\CT 1 H2N1 Amide\n", "A", "A:A AN=Acetyl AC=Amide"},
        {"\\CT 4 H2N1 Amide\n", "AA-G", "A:AA B:G BC=Amide"},
    };
    // The trace shows which tags failed, since the sequences of several cases are the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        EXPECT_EQ(read("x$\n" + c.tags + c.sequence + "*\n"), c.summary);
    }
}

TEST_F(GpmawReaderTest, ReadsCyclizations) {
    struct Case {
        std::string tags;
        std::string sequence;
        std::string summary;
    };
    // In the summaries, XL is a lactam cycle, TE a thioether and "cyclo A" a head-to-tail cycle of
    // chain A; an N or C after a position marks a terminal end of the cycle. Terminal ends carry
    // the formula H0.
    const Case cases[] = {
        {"\\SS 1 4\n\\MR 1 -H1 {cyclo1}\n\\MR 4 -H1O1 {cyclo1}\n", "KAAD", "A:KAAD | XL A1-A4"},
        // The pair in either order and with its '\SS' line anywhere.
        {"\\MR 4 -H1O1 {cyclo7}\n\\MR 1 -H1 {cyclo7}\n\\SS 1 4\n", "KAAD", "A:KAAD | XL A1-A4"},
        {"\\SS 1 4\n\\MR 1 -H1 {thio2}\n\\MR 4 -H1O1 {thio2}\n", "CAAS", "A:CAAS | TE A1-A4"},
        {"\\SS 1 4\n\\NT 1 H0 {cyclo1}\n\\CT 4 H0 {cyclo1}\n", "AAAA", "A:AAAA | cyclo A"},
        {"\\SS 1 1\n\\NT 1 H0 {cyclo1}\n\\CT 1 H0 {cyclo1}\n", "G", "A:G | cyclo A"},
        {"\\SS 1 4\n\\NT 1 H0 {cyclo1}\n\\MR 4 -H1O1 {cyclo1}\n", "AAAE", "A:AAAE | XL A1N-A4"},
        {"\\SS 2 4\n\\MR 2 -H1 {cyclo1}\n\\CT 4 H0 {cyclo1}\n", "AKAA", "A:AKAA | XL A2-A4C"},
        {"\\SS 1 3\n\\MR 1 -H1 {thio1}\n\\CT 3 H0 {thio1}\n", "CAA", "A:CAA | TE A1-A3C"},
        // A cycle on a modified residue: the modification's formula comes first.
        {"\\SS 1 2\n\\MR 1 C2H1O1 AcK{cyclo1}{d}\n\\MR 2 -H1O1 {cyclo1}\n", "KD",
         "A:d[AcK]D | XL A1-A2"},
        // A bridge and a cycle between the same positions.
        {"\\SS 1 2\n\\SS 1 2\n\\MR 1 -H1 {thio1}\n\\CT 2 H0 {thio1}\n", "CC",
         "A:CC | SS A1-A2 | TE A1-A2C"},
    };
    // Every case needs its \SS line; the two tagged ends and the \SS line can appear in any order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        EXPECT_EQ(read("x$\n" + c.tags + c.sequence + "*\n"), c.summary);
    }
}

// A cycle end must be a site that the residue's structure has, the one the writer would tag:
// what reads here is written back and reads again the same.
TEST_F(GpmawReaderTest, TakesACycleEndOnlyAtASiteTheResidueHas) {
    // Aspartate with an amino group on its side chain: both an amino and an acid site.
    auto amino_aspartate = test::residue_copy(4);
    // The nitrogen is bonded to atom 4 of the copied residue; this gives the modification an amino
    // site besides its acid site, so a cycle end on it is ambiguous.
    Atom* beta = amino_aspartate->atoms.at(4);
    amino_aspartate->add_bond(beta, amino_aspartate->add_atom("N", beta->x - 0.71, beta->y), 1);
    // Registered with 'D' as its residue letter, so MR tags naming AmD match a D in the sequence.
    default_translator().register_modification("AmD", "", "", 'D', amino_aspartate, "", "");
    // And a second amino group on its alpha carbon: two amino sites alike.
    auto diamino_aspartate = test::residue_copy(4);
    for (const int at : {1, 4}) {
        Atom* carbon = diamino_aspartate->atoms.at(at);
        diamino_aspartate->add_bond(
            carbon, diamino_aspartate->add_atom("N", carbon->x - 0.71, carbon->y), 1);
    }
    default_translator().register_modification("DiAmD", "", "", 'D', diamino_aspartate, "", "");
    struct Case {
        std::string tags;
        std::string sequence;
        std::string expected;  // the summary, or the message after the line number
    };
    // The common ending of the ambiguity message; each case adds its own site names in front.
    const std::string both = " site, so its end of the cycle is ambiguous.";
    // Successful cases have summaries that start with "A:"; refused cases hold the line number and
    // message that follow kAt. The line number is that of the tag whose residue lacks the site,
    // even when the \SS line comes later.
    const Case cases[] = {
        // Sites that react.
        {"\\SS 1 3\n\\MR 1 -H1 {cyclo1}\n\\MR 3 -H1O1 {cyclo1}\n", "KGE", "A:KGE | XL A1-A3"},
        {"\\SS 1 3\n\\MR 1 -H1O1 {cyclo1}\n\\MR 3 -H1 {cyclo1}\n", "DGK", "A:DGK | XL A1-A3"},
        {"\\SS 1 3\n\\MR 1 -H1 {thio1}\n\\MR 3 -H1O1 {thio1}\n", "CGD", "A:CGD | TE A1-A3"},
        {"\\SS 1 3\n\\MR 1 -H1O1 {thio1}\n\\MR 3 -H1 {thio1}\n", "TGC", "A:TGC | TE A1-A3"},
        {"\\SS 1 3\n\\MR 1 -H1 {thio1}\n\\MR 3 -H1O1 {thio1}\n", "CGY", "A:CGY | TE A1-A3"},
        {"\\SS 1 2\n\\MR 1 C2H1O1 AcK{cyclo1}\n\\MR 2 -H1O1 {cyclo1}\n", "KE",
         "A:[AcK]E | XL A1-A2"},
        // The site is that of the modification the residue ends up with.
        {"\\SS 1 2\n\\MR 1 -H1 {cyclo1}\n\\MR 1 C2H2O1 AcK\n\\MR 2 -H1O1 {cyclo1}\n", "KD",
         "A:[AcK]D | XL A1-A2"},
        {"\\SS 1 2\n\\MR 1 -H1O1 {thio1}\n\\MR 1 H1O3P1 PhosS\n\\MR 2 -H1 {thio1}\n", "SC",
         "3: Cyclization 'thio1': the residue at position 1 (PhosS) has no OH site."},
        // Sites that the residue lacks.
        {"\\MR 1 -HO {thio1}\n\\MR 3 -H {thio1}\n\\SS 1 3\n", "CGC",
         "2: Cyclization 'thio1': the residue at position 1 (C) has no OH site."},
        {"\\SS 1 2\n\\MR 1 -H1 {cyclo1}\n\\MR 2 -H1O1 {cyclo1}\n", "KK",
         "4: Cyclization 'cyclo1': the residue at position 2 (K) has no acid site."},
        {"\\SS 1 2\n\\MR 1 -H1 {cyclo1}\n\\MR 2 -H1O1 {cyclo1}\n", "DD",
         "3: Cyclization 'cyclo1': the residue at position 1 (D) has no amino site."},
        {"\\SS 1 2\n\\MR 1 -H1O1 {cyclo1}\n\\MR 2 -H1 {cyclo1}\n", "KD",
         "3: Cyclization 'cyclo1': the residue at position 1 (K) has no acid site."},
        {"\\SS 1 2\n\\MR 1 -H1 {cyclo1}\n\\MR 2 -H1O1 {cyclo1}\n", "AD",
         "3: Cyclization 'cyclo1': the residue at position 1 (A) has no amino site."},
        {"\\SS 1 2\n\\MR 1 -H1 {thio1}\n\\MR 2 -H1O1 {thio1}\n", "SS",
         "3: Cyclization 'thio1': the residue at position 1 (S) has no sulfur site."},
        {"\\SS 1 2\n\\MR 1 C2H1 AcK{cyclo1}\n\\MR 2 -H1 {cyclo1}\n", "KK",
         "3: Cyclization 'cyclo1': the residue at position 1 (AcK) has no acid site."},
        {"\\SS 1 2\n\\MR 1 -H1 {cyclo1}\n\\MR 2 -O1+N1 AmD{cyclo1}\n", "KD",
         "4: Cyclization 'cyclo1': the residue at position 2 (AmD) has both an amino and an "
         "acid" +
             both},
        {"\\SS 1 2\n\\MR 1 N2H1 DiAmD{cyclo1}\n\\MR 2 -H1O1 {cyclo1}\n", "DD",
         "3: Invalid cyclization attempt on residue 1: Too many equally reactive candidate "
         "amino sites."},
    };
    // Each accepted case is written with the GPMAW writer and read once more; the second summary
    // must equal the first, so the writer must tag the same site the reader accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence + "\n" + c.tags);
        const std::string text = "x$\n" + c.tags + c.sequence + "*\n";
        // Summaries always start with chain A's name, while messages start with a line number,
        // which is how the two kinds of case are told apart.
        if (c.expected.starts_with("A:")) {
            EXPECT_EQ(read(text), c.expected);
            std::ostringstream written;
            GpmawWriter::instance().write(protein, written);
            // On a mismatch the written text is printed, which shows what the writer tagged.
            EXPECT_EQ(read(written.str()), c.expected) << written.str();
        } else {
            EXPECT_EQ(failure(text), kAt + c.expected);
        }
    }
}

// The two definitions are made by the inline writer itself, so the test does not depend on their
// exact text, only on how the reader joins and splits them.
TEST_F(GpmawReaderTest, ReadsInlineDefinitionsAcrossLines) {
    // Two definitions as the inline writer makes them.
    Protein source;
    ModificationTranslator& own = source.make_inline_translator();
    own.register_terminal_modification("Ac1", ChainTerminal::kN, test::acetyl_terminal(), "");
    own.register_terminal_modification("Am1", ChainTerminal::kC, test::amide_terminal(), "");
    std::ostringstream written;
    // The written text begins with a separator, which substr(1) drops; the next '|' divides the
    // two definitions.
    write_inline_mods(source, written, '|');
    const std::string both = written.str().substr(1);
    const std::size_t bar = both.find('|');
    ASSERT_NE(bar, std::string::npos);
    const std::string first = both.substr(0, bar);
    const std::string second = both.substr(bar + 1);

    const std::string begin = "\\AN\n\\ ** Vantrel inline-mod begin **\n";
    const std::string end = "\\ ** Vantrel inline-mod end **\n\\END\n";
    const std::string tags = "\\NT 1 C2H3O1 Ac1\n\\CT 1 H2N1 Am1\n";
    // Besides the summary, the N-terminal modification must come from the protein's inline
    // translator and not from the default registry, which proves the definitions were read.
    auto expect_both = [&](const std::string& lines) {
        SCOPED_TRACE(lines);
        EXPECT_EQ(read("x$\n" + tags + begin + lines + end + "A*\n"), "A:A AN=Ac1 AC=Am1");
        ASSERT_NE(protein.inline_translator(), nullptr);
        EXPECT_FALSE(protein.chains()[0]->terminal(0)->modification()->is_default_translator());
    };
    // One line each; both on one line; cut anywhere over several lines.
    expect_both("\\ " + first + "|\n\\ " + second + "\n");
    expect_both("\\ " + first + "|" + second + "\n");
    // The cuts fall inside the definitions, and the pieces carry extra leading and trailing blanks
    // that the reader must drop when it joins the lines.
    expect_both("\\ " + first.substr(0, 10) + "\n\\   " + first.substr(10) + "|" +
                second.substr(0, 7) + "  \n\\ " + second.substr(7) + "\n");
    // A second block starts afresh.
    expect_both("\\ " + first + "\n" + end.substr(0, end.find("\\END")) +
                "\\ ** Vantrel inline-mod begin **\n\\ " + second + "\n");

    // A definition that does not parse reaches the inline reader's message.
    const std::string broken =
        failure("x$\n" + begin + "\\ inline-mod=K-res\n\\ idue,[Foo],C\n" + end + "K*\n");
    EXPECT_NE(broken.find("line 6, class std::runtime_error: Unable to read inline modification "
                          "'inline-mod=K-residue"),
              std::string::npos)
        << broken;
    EXPECT_EQ(failure("x$\n" + begin + "no end\n"),
              kAt + "4: Inline modification data block not closed with an 'end' tag.");
    EXPECT_EQ(failure("x$\n\\AN\n\\ note\nK*\n"),
              kAt +
                  "4: GPMAW annotations are expected to be followed by a line signalling "
                  "annotation end: '\\END'.");
}

TEST_F(GpmawReaderTest, FailsWithPlacedMessages) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string table = ", class quorvane::ResidueTableError: ";
    const std::string protein_error = ", class quorvane::ProteinError: ";
    // Among these cases, "\SS 3 4" on AC-CA fails because position 3 is the '-' separator, as
    // positions count the separators. Twenty-seven chains exceed A..Z. A doubled blank yields an
    // empty field, because fields are separated by single blanks. A \ID line with no value throws
    // nothing.
    const Case cases[] = {
        {"", kAt + "1: The first line of a GPMAW file specifies the protein name. It must end "
                   "with a '$'."},
        {"name\nA*\n", kAt + "1: The first line of a GPMAW file specifies the protein name. It "
                             "must end with a '$'."},
        {"x$\n", kAt + "2: Blank line."},
        {"x$\nAC\n", kAt + "3: Blank line."},
        {"x$\nAC\n\nD*\n", kAt + "3: Blank line."},
        {"x$\n\\XY 1\nA*\n", kAt + "2: Unknown tag at beginning of line: '\\XY'."},
        {"x$\n\\ID p1\nA*\n", kAt + "2" + protein_error +
                                  "Invalid character 'p' in ID value 'p1'. Only uppercase "
                                  "alphanumerics and underscore allowed."},
        {"x$\n-A*\n", kAt + "2: Empty chain."},
        {"x$\nA-*\n", kAt + "2: Empty chain."},
        {"x$\nA--C*\n", kAt + "2: Empty chain."},
        {"x$\nA C*\n", kAt + "2" + table + "Unknown residue symbol ' '."},
        {"x$\nac*\n", kAt + "2" + table + "Unknown residue symbol 'a'."},
        {"x$\nA-A-A-A-A-A-A-A-A-A-A-A-A-A-A-A-A-A-A-A-A-A-A-A-A-A-A*\n",
         kAt + "2: Too many chains - currently only chains 'A'..'Z' are supported."},
        {"x$\n\\SS 1 9\nACAAAAAAC*\n", kAt + "2" + protein_error +
                                           "Creating disulfide bridge: 'from' residue must be a "
                                           "Cys or a Sec."},
        {"x$\n\\SS 9 2\nACAAAAAAC*\n",
         kAt + "2: SS crosslink 'from' position cannot be greater than 'to' position."},
        {"x$\n\\SS 1 10\nACAAAAAAC*\n",
         kAt + "2: SS crosslink 'to' position out of range (10). Must be 1..9."},
        {"x$\n\\SS 3 4\nAC-CA*\n", kAt + "2" + protein_error +
                                       "GPMAW residue number (3) is not within an expressed "
                                       "chain."},
        {"x$\n\\MR 2 {d}\nA*\n", kAt + "2: MR position out of range (2). Must be 1..1."},
        {"x$\n\\MR 1 H1 Hydrogen\nA*\n",
         kAt + "2: The 'H1 Hydrogen' explicit hydrogen markup may only be applied to cysteines."},
        {"x$\n\\MR 1 C2H2O1 AcK\nA*\n",
         kAt + "2: MR tag with name 'AcK' maps to a 'K' residue, while the sequence indicates "
               "a 'A'."},
        {"x$\n\\MR 1 C2H3O1 AcK\nK*\n",
         kAt + "2: MR tag with difference formula 'C2H3O1' tries to map to a 'AcK' modification "
               "with a difference formula of 'C2H2O1'."},
        {"x$\n\\NT 1 C2H3O1 Acetyl\n\\NT 1 C2H3O1 Acetyl\nA*\n",
         kAt + "3: N-terminal residue position (1) references a terminal that is already "
               "modified."},
        {"x$\n\\NT 2 C2H3O1 Acetyl\nAAA*\n",
         kAt + "2: N-terminal residue position (2) does not match the endpoint of any chain."},
        {"x$\n\\NT 3 C2H3O1 Acetyl\nAAA*\n",
         kAt + "2: N-terminal residue position (3) is the other end of its chain."},
        {"x$\n\\CT 1 N1H1 Amide\nAAA*\n",
         kAt + "2: C-terminal residue position (1) is the other end of its chain."},
        {"x$\n\\NT 1 C2H2O1 Acetyl\nA*\n",
         kAt + "2: Sum formula mismatch for 'Acetyl' modification: Input contains C2H2O1 while "
               "C2H3O1 was expected."},
        {"x$\n\\NT 1 H0 {thio1}\nA*\n",
         kAt + "2: Internal bug: Trying to register a cyclo-/thio-tag that is neither amino, "
               "acid, sulfur, nor OH- site."},
        {"x$\n\\MR 1 -H1 {cyclo1}\nKAD*\n",
         kAt + "2: Cyclization 'cyclo/thio1' is incompletely defined (only one endpoint "
               "defined)."},
        {"x$\n\\MR 1 -H1 {cyclo1}\n\\MR 3 -H1O1 {cyclo1}\nKAD*\n",
         kAt + "2: Cyclization 'cyclo1' does not have a corresponding crosslink ('\\SS' tag)."},
        {"x$\n\\MR 1 -H1 {cyclo1}\n\\MR 2 -H1 {cyclo1}\nKK*\n",
         kAt + "3: Cyclization not allowed between two amino sites."},
        {"x$\n\\MR 1 -H1 {cyclo1}\n\\MR 2 -H1O1 {thio1}\nKD*\n",
         kAt + "3: Crosslink ID 1 is referenced by mixed 'cyclo' and 'thio' tags."},
        {"x$\n\\MR 1 -H1 {cyclo1}\n\\MR 2 -H1O1 {cyclo1}\n\\MR 3 -H1O1 {cyclo1}\nKDD*\n",
         kAt + "4: More than two references to 'cyclo/thio1' tag."},
        {"x$\n\\MR 1 -H2 {cyclo1}\nK*\n",
         kAt + "2: Residual cyclization formula difference '-H2' does not match any supported "
               "cyclization/thioether reaction."},
        // Short lines, missing fields and numbers that do not fit.
        {"x$\n\\MR\nA*\n", kAt + "2: The '\\MR' tag must be followed by a blank and its fields."},
        {"x$\n\\MR \nA*\n", kAt + "2: MR position is missing."},
        {"x$\n\\MR 1\nA*\n", kAt + "2: MR tag at position 1 has no difference formula."},
        {"x$\n\\MR 1 C2\nA*\n", kAt + "2: MR tag at position 1 has no modification name."},
        {"x$\n\\NT 1 C2H3O1\nA*\n", kAt + "2: N-terminal tag at position 1 has no modification "
                                          "name."},
        {"x$\n\\SS 1\nA*\n", kAt + "2: SS crosslink 'to' position is missing."},
        {"x$\n\\SS\nA*\n", kAt + "2: The '\\SS' tag must be followed by a blank and its fields."},
        {"x$\n\\SS 1 99999999999\nA*\n",
         kAt + "2, class quorvane::BadConversion: str2int(\"99999999999\")."},
        {"x$\n\\SS  1 2\nCC*\n", kAt + "2: SS crosslink 'from' position is missing."},
        {"x$\n\\SS x 2\nCC*\n", kAt + "2, class quorvane::BadConversion: str2int(\"x\")."},
        {"x$\n\\ID\nA*\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An empty message in the table stands for a read that must succeed.
        if (c.message.empty()) {
            EXPECT_EQ(failure(c.text), "(no exception)");
        } else {
            EXPECT_EQ(failure(c.text), c.message);
        }
    }
    std::istringstream failed("x$\nA*\n");
    // A stream in a failed state is refused before any line is read, so its message has no line
    // number.
    failed.setstate(std::ios::badbit);
    EXPECT_ERROR(GpmawReader::instance().read(failed, protein), GpmawReaderError,
                 "Reading from 'std::istream': Input GPMAW stream is not open.");
}

TEST_F(GpmawReaderTest, ReportsUnknownNamesAfterReadingOn) {
    const std::string text = "x$\n\\MR 1 C1 Foo\n\\MR 2 C2 Bar\n\\NT 1 C3 Baz\nKK*\n";
    EXPECT_EQ(failure(text),
              kAt +
                  "2, class quorvane::ModificationTranslatorError: Unable to map 'Foo' to a "
                  "residue modification.");
    EXPECT_EQ(unmapped_modification_names(), (std::vector<std::string>{"Foo", "Bar", "Baz"}));
    EXPECT_EQ(GpmawReader::instance().first_unmapped_line(), 2);
    EXPECT_EQ(GpmawReader::instance().first_unmapped_name(), "Foo");
}

// A cycle end on a residue whose modification is still unknown: the first read must fail
// with the registry's error, so that the caller loads the name and reads again.
TEST_F(GpmawReaderTest, UnknownNameAtACycleEndFailsAsUnknownThenReads) {
    const std::string text =
        "x$\n\\SS 1 2\n\\MR 1 C2H1O1 Later{cyclo1}\n\\MR 2 -H1O1 {cyclo1}\nKD*\n";
    EXPECT_EQ(failure(text),
              kAt +
                  "3, class quorvane::ModificationTranslatorError: Unable to map 'Later' to a "
                  "residue modification.");
    default_translator().register_modification("Later", "", "", 'K', test::acetyl_lysine(), "", "");
    EXPECT_EQ(read(text), "A:[Later]D | XL A1-A2");
}

TEST_F(GpmawReaderTest, DropsOnlyTheWarningsTheWriterPutFirst) {
    // Two N-terminal entries are what make the writer put this warning first in the annotation
    // block.
    const std::string tags = "\\NT 1 C2H3O1 Acetyl\n\\NT 4 C2H3O1 Acetyl\n";
    const std::string warning = "\\ WARNING: Multiple N-terminal modifications present.\n";
    // Of the two warning lines, only the first is dropped; the second and the note stay as
    // comments.
    read("x$\n" + tags + "\\AN\n" + warning + warning + "\\ note\n\\END\nAA-AA*\n");
    EXPECT_EQ(
        protein.comments(),
        (std::vector<std::string>{"WARNING: Multiple N-terminal modifications present.", "note"}));
    // Without two N-terminal entries the line is a comment like any other.
    read("x$\n\\NT 1 C2H3O1 Acetyl\n\\AN\n" + warning + "\\END\nAA-AA*\n");
    EXPECT_EQ(protein.comments().size(), 1u);
}

}  // namespace
}  // namespace quorvane
