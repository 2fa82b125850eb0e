// The GPMAW writer: the file layout, the limits and refusals, and round trips of generated
// proteins through the reader.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/formats/common/format_text.h"
#include "core/formats/gpmaw/gpmaw_reader.h"
#include "core/formats/gpmaw/gpmaw_writer.h"
#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_equality.h"
#include "testlib/protein_generator.h"
#include "testlib/sequence_file_test.h"

namespace quorvane {
namespace {

// Prefix of every writer error message when the target is a std::ostream; each expected failure
// message below is this prefix plus the specific text.
const std::string kTo = "Writing to 'std::ostream': ";

// Each helper works on the fixture's protein from SequenceFileTest: hvk() fills it, and write()
// and failure() pass it to the process-wide writer.
class GpmawWriterTest : public test::SequenceFileTest {
  protected:
    // Parses the HVK text into the fixture's protein with a fresh HvkReader; the cases below call
    // it again and again and expect each result to show only the latest text.
    void hvk(const std::string& text) {
        HvkReader reader;
        std::istringstream in(text);
        read_hvk(reader, in, protein);
    }

    // Writes into a fresh stream and returns the text; a GpmawWriterError is not caught here, so
    // an unexpected refusal fails the test.
    std::string write() {
        std::ostringstream out;
        GpmawWriter::instance().write(protein, out);
        return out.str();
    }

    // Runs a write that must fail and returns its message, and also checks that the stream
    // received nothing, which holds the writer to its promise of writing nothing on failure.
    std::string failure() {
        std::ostringstream out;
        const std::string message = test::message_of<GpmawWriterError>(
            [&] { GpmawWriter::instance().write(protein, out); });
        EXPECT_EQ(out.str(), "");
        return message;
    }
};

TEST_F(GpmawWriterTest, WritesTheLayout) {
    struct Case {
        std::string hvk;
        std::string gpmaw;
    };
    // Sequence positions count the '-' between chains: in "[Acetyl]-A-[Amide].[Acetyl]-G-OH" the
    // second chain's A is at 3 (A=1, '-'=2), and in the cyclic-chain case "KDKE-GG" the G residues
    // are 6 and 7.
    const Case cases[] = {
        {"H-ADE-OH name=plain", "plain$\nADE*\n"},
        {"H-ADE-OH.H-GK-OH name=x id=P1", "x$\n\\ID P1\nADE-GK*\n"},
        {"H-CAC(1)KC(1)-OH name=x", "x$\n\\SS 3 5\n\\MR 1 H1 Hydrogen\nCACKC*\n"},
        {"H-{d}CAU-OH name=x", "x$\n\\MR 1 H1 Hydrogen{d}\nCAU*\n"},
        {"H-A{d}A[AcK]{d}[AcK]-OH name=x",
         "x$\n\\MR 2 {d}\n\\MR 3 C2H2O1 AcK\n\\MR 4 C2H2O1 AcK{d}\nAAKK*\n"},
        {"H-K(lactam1)AAD(lactam1)-OH name=x",
         "x$\n\\MR 1 -H1 {cyclo1}\n\\MR 4 -H1O1 {cyclo1}\n\\SS 1 4\nKAAD*\n"},
        {"H-C(thio1)AS(thio1)-OH name=x",
         "x$\n\\MR 1 -H1 {thio1}\n\\MR 3 -H1O1 {thio1}\n\\SS 1 3\nCAS*\n"},
        {"H-K(lactam1)AA-(lactam1) name=x",
         "x$\n\\MR 1 -H1 {cyclo1}\n\\SS 1 3\n\\CT 3 H0 {cyclo1}\nKAA*\n"},
        // Residue lines, then cyclic chains, numbered after the protein's cycles, then cycles.
        {"H-K(lactam1)D(lactam1)K(lactam2)E(lactam2)-OH.(cyclo3)-GG-(cyclo3) name=x",
         "x$\n\\MR 1 -H1 {cyclo1}\n\\MR 2 -H1O1 {cyclo1}\n\\MR 3 -H1 {cyclo2}\n"
         "\\MR 4 -H1O1 {cyclo2}\n\\SS 6 7\n\\NT 6 H0 {cyclo4}\n\\CT 7 H0 {cyclo4}\n"
         "\\SS 1 2\n\\SS 3 4\nKDKE-GG*\n"},
        {"[Acetyl]-A-[Amide].[Acetyl]-G-OH name=x",
         "x$\n\\NT 1 C2H3O1 Acetyl\n\\CT 1 H2N1 Amide\n\\NT 3 C2H3O1 Acetyl\n"
         "\\AN\n\\ WARNING: Multiple N-terminal modifications present.\n\\END\nA-G*\n"},
        // A modification identical to its residue has an empty difference formula.
        {"H-A[Same]-OH name=x", "x$\n\\MR 2 H0 Same\nAG*\n"},
        {"H-[MeG]{d}[MeG]-OH name=x", "x$\n\\MR 1 C1H2 MeG\n\\MR 2 C1H2 MeG{d}\nGG*\n"},
    };
    // "Same" is registered on letter 'G' with a structure copied from a residue record, so its
    // difference formula is empty and is written as "H0", and the residue prints as 'G'; it is
    // registered before the loop so that the HVK text can name it.
    default_translator().register_modification("Same", "", "", 'G', test::residue_copy(8), "", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hvk);
        hvk(c.hvk);
        EXPECT_EQ(write(), c.gpmaw);
    }
    // With no chains at all the writer still writes an empty name line and a lone '*', whereas an
    // empty chain is refused (see RefusesWhatItCannotWriteBack).
    protein.clear();
    EXPECT_EQ(write(), "$\n*\n");
}

TEST_F(GpmawWriterTest, CutsLongNamesAndWrapsComments) {
    hvk("H-A-OH");
    protein.name = std::string(59, 'n');
    EXPECT_EQ(write(), protein.name + "$\nA*\n");
    // At 60 bytes the name exceeds kMaxNameLength (59), so it becomes 56 bytes plus "...", 59 in
    // all.
    protein.name = std::string(60, 'n');
    EXPECT_EQ(write(), std::string(56, 'n') + "...$\nA*\n");
    // Cut before a character, not inside one.
    protein.name = std::string(55, 'n') + "\xc3\xa9" + std::string(10, 'n');
    EXPECT_EQ(write(), std::string(55, 'n') + "...$\nA*\n");
    // CR and LF each become a blank, so "\r\n" yields two blanks.
    protein.name = "two\r\nlines";
    EXPECT_EQ(write(), "two  lines$\nA*\n");

    protein.name = "x";
    protein.add_comment(std::string(100, 'c'));
    protein.add_comment("");
    protein.add_comment("multi\nline");
    EXPECT_EQ(write(), "x$\n\\AN\n\\ " + std::string(79, 'c') + "\n\\ " + std::string(21, 'c') +
                           "\n\\ \n\\ multi line\n\\END\nA*\n");
}

TEST_F(GpmawWriterTest, WritesSequenceLinesOf60) {
    // 59 residues and the '*' fit on one line; at 60 residues the line is full and the '*' moves
    // to the next.
    hvk("H-" + std::string(59, 'A') + "-OH name=x");
    EXPECT_EQ(write(), "x$\n" + std::string(59, 'A') + "*\n");
    hvk("H-" + std::string(60, 'A') + "-OH name=x");
    EXPECT_EQ(write(), "x$\n" + std::string(60, 'A') + "\n*\n");
    // The chain separator counts toward the 60: 30 + 1 + 29 fill the line, and the last G and the
    // '*' wrap.
    hvk("H-" + std::string(30, 'A') + "-OH.H-" + std::string(30, 'G') + "-OH name=x");
    EXPECT_EQ(write(), "x$\n" + std::string(30, 'A') + "-" + std::string(29, 'G') + "\nG*\n");
}

TEST_F(GpmawWriterTest, RefusesWhatItCannotWriteBack) {
    hvk("H-A-OH");
    // An empty chain is appended to a readable protein, so only that chain triggers the refusal.
    protein.add_chain("B", 0);
    EXPECT_EQ(failure(), kTo + "Chain B has no residues; a GPMAW file cannot hold an empty chain.");

    hvk("H-C(thio1)AA-OH.H-S-(thio1)");
    protein.clear();
    {
        // Built by hand: a thioether cycle ending at chain A's N-terminal, the one thioether case
        // the writer refuses.
        Chain* a = protein.add_chain("A", 2);
        a->add_residue(16);
        a->add_residue(5);
        protein.add_lactam_cycle(a->residue(0), a->residue(1), ChainTerminal::kN,
                                 LactamCycle::kSideChain, LactamCycle::kThioether);
    }
    EXPECT_EQ(failure(),
              kTo +
                  "A thioether bond at the N-terminal of chain A cannot be written: GPMAW has "
                  "no tag for it.");

    // Both this case and the next one fail because a cycle end has no reactive site; the message
    // numbers the residues from 1.
    hvk("H-A(lactam1)AK(lactam1)-OH");
    EXPECT_EQ(failure(), kTo +
                             "Invalid cyclization - residue has no reactive sites: Cycle from "
                             "residue 1 to residue 3.");
    hvk("H-G(thio1)AC(thio1)-OH");
    EXPECT_EQ(failure(), kTo +
                             "Invalid cyclization - residue has no reactive sites: Cycle from "
                             "residue 1 to residue 3.");

    // A 20-character name is exactly kMaxFieldLength and writes; adding the D form appends "{d}",
    // giving 23 characters, which is refused, so the limit applies to the name as written.
    default_translator().register_modification(std::string(20, 'L'), "", "", 'K',
                                               test::acetyl_lysine(), "", "");
    hvk("H-A[" + std::string(20, 'L') + "]-OH");
    EXPECT_NE(write().find("\\MR 2 C2H2O1 " + std::string(20, 'L') + "\n"), std::string::npos);
    hvk("H-A{d}[" + std::string(20, 'L') + "]-OH");
    EXPECT_EQ(failure(), kTo + "The resulting modification name '" + std::string(20, 'L') +
                             "{d}' is too long (max. 20 characters).");

    // A blank would end the name field: the reader would take the first word alone.
    hvk("H-AK-OH");
    // The modification is attached directly to residue 2 rather than through HVK text.
    protein.chains()[0]->residue(1)->set_modification(default_translator().register_modification(
        "Ac K", "", "", 'K', test::acetyl_lysine(), "", ""));
    EXPECT_EQ(failure(), kTo +
                             "The modification name 'Ac K' holds a blank, which would end its "
                             "field in a GPMAW file.");
    // Removing the residue modification leaves the N-terminal one as the only cause, which shows
    // the blank rule covers terminal modifications too.
    protein.chains()[0]->residue(1)->set_modification(nullptr);
    protein.chains()[0]
        ->terminal(ChainTerminal::kN)
        ->set_modification(default_translator().register_terminal_modification(
            "N Ac", ChainTerminal::kN, test::acetyl_terminal(), ""));
    EXPECT_EQ(failure(), kTo +
                             "The modification name 'N Ac' holds a blank, which would end its "
                             "field in a GPMAW file.");

    // Alanine with halogens, phosphorus, silicon and selenium on its methyl group.
    auto heavy = test::residue_copy(1);
    Atom* methyl = heavy->atoms.at(4);
    Atom* phosphorus = heavy->add_atom("P", methyl->x + 0.8, methyl->y);
    Atom* silicon = heavy->add_atom("Si", methyl->x - 0.8, methyl->y);
    heavy->add_bond(methyl, phosphorus, 1);
    heavy->add_bond(methyl, silicon, 1);
    heavy->add_bond(phosphorus, heavy->add_atom("Cl", phosphorus->x + 0.8, phosphorus->y), 1);
    heavy->add_bond(phosphorus, heavy->add_atom("Br", phosphorus->x, phosphorus->y + 0.8), 1);
    heavy->add_bond(silicon, heavy->add_atom("F", silicon->x - 0.8, silicon->y), 1);
    heavy->add_bond(silicon, heavy->add_atom("I", silicon->x, silicon->y + 0.8), 1);
    heavy->add_bond(silicon, heavy->add_atom("Se", silicon->x, silicon->y - 0.8), 1);
    // The registry derives gpmaw_formula from the structure; the assertion makes sure this case
    // really exceeds 20 characters instead of passing without being tested.
    const std::string formula = default_translator()
                                    .register_modification("Heavy", "", "", 'A', heavy, "", "")
                                    ->gpmaw_formula;
    ASSERT_GT(formula.size(), 20u) << formula;
    hvk("H-[Heavy]-OH");
    EXPECT_EQ(failure(), kTo + "The formula '" + formula + "' is too long (max. 20 characters).");

    hvk("H-A-OH");
    // The leading blanks are part of the comment as given, and the check sees them.
    protein.add_comment("  ** Vantrel inline-mod begin **");
    EXPECT_EQ(failure(), kTo +
                             "The comment line '  ** Vantrel inline-mod begin **' would read "
                             "back as the start of the inline modification data.");

    // A stream already in a failed state gets its own refusal message.
    std::ostringstream failed;
    failed.setstate(std::ios::failbit);
    EXPECT_ERROR(GpmawWriter::instance().write(protein, failed), GpmawWriterError,
                 kTo + "Output Gpmaw stream is not open.");
}

// The structure examined at a cycle end is the residue's own record, so an inline
// modification that the default registry does not hold writes too.
TEST_F(GpmawWriterTest, ExaminesTheResiduesOwnModification) {
    hvk("H-K(lactam1)AD(lactam1)-OH");
    // The modification goes into the protein's own inline translator, not the default registry, so
    // the writer has to use the residue's record to examine the cycle end.
    ModificationTranslator& own = protein.make_inline_translator();
    ResidueModificationPtr methyl_lysine =
        own.register_modification("AcK", "", "", 'K', test::acetylated(12, 7), "", "");
    protein.chains()[0]->residue(0)->set_modification(methyl_lysine);
    const std::string text = write();
    // The cycle tag is joined to the modification's name on the same \MR line as its difference
    // formula.
    EXPECT_NE(text.find("\\MR 1 C2H1O1 AcK{cyclo1}\n"), std::string::npos) << text;
}

// Round trips: what the writer writes reads back into a protein whose HVK text is the
// original's, and writes the same bytes again.
TEST(GpmawRoundTrip, GeneratedProteinsReadBackEqual) {
    test::register_sequence_file_modifications();
    test::ProteinGeneratorOptions options;
    options.known = &default_translator();
    options.max_cycles = 0;  // reactive ones only, added below
    options.comments = true;
    const test::ProteinGenerator generator(options);
    int written = 0;
    int cycles = 0;
    int inline_mods = 0;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        Protein original;
        generator.generate(seed, original);
        test::SeededRandom random(seed);
        // The same seed drives the cycles, so any failing seed can be reproduced on its own.
        test::add_reactive_cycles(original, random, 3);
        // The writer turns line breaks in names into blanks, so the original is flattened first;
        // otherwise the comparison would report a name difference.
        original.name = one_line(original.name);
        std::ostringstream out;
        try {
            GpmawWriter::instance().write(original, out);
        } catch (const GpmawWriterError& error) {
            // Inline structures are drawn at random; only the field limit may refuse them.
            EXPECT_NE(std::string(error.what()).find("too long (max. 20 characters)"),
                      std::string::npos)
                << seed << ": " << error.what();
            continue;
        }
        // These counts are checked at the end, so a generator that stopped producing cycles or
        // inline modifications, or whose proteins were mostly refused, fails the test instead of
        // passing with little coverage.
        ++written;
        cycles += static_cast<int>(original.lactam_cycles().size());
        inline_mods += original.inline_translator() != nullptr;
        const std::string text = out.str();
        Protein back;
        std::istringstream in(text);
        try {
            GpmawReader::instance().read(in, back);
        } catch (const std::exception& error) {
            ADD_FAILURE() << seed << ": " << error.what() << "\n" << text;
            continue;
        }
        test::expect_consistent(back);
        test::ProteinComparison comparison;
        // Comments are wrapped and flattened when written, so they need not read back identical,
        // and the written layout has no place for chain names.
        comparison.comments = false;
        comparison.chain_names = false;
        comparison.unexpressed_sequences = false;
        EXPECT_EQ(test::protein_difference(original, back, comparison), "") << seed << "\n" << text;
        // The HVK texts are compared as a second, text-level check on top of the structural
        // comparison.
        EXPECT_EQ(hvk_string({}, back), hvk_string({}, original)) << seed;
        std::ostringstream again;
        // Writing the read-back protein must give the same bytes again, so the writer is stable on
        // its own output.
        GpmawWriter::instance().write(back, again);
        EXPECT_EQ(again.str(), text) << seed;
    }
    EXPECT_GT(written, 250);
    EXPECT_GT(cycles, 100);
    EXPECT_GT(inline_mods, 50);
    // Removes the modifications registered at the start, so later tests see the registry without
    // them.
    test::clear_known_modifications();
}

}  // namespace
}  // namespace quorvane
