// Hostile text: whatever the reader is given ends in a protein or an HvkReaderError, never in
// another error, a crash or a hang; a protein it accepts writes and reads back unchanged.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_equality.h"
#include "testlib/protein_generator.h"

namespace quorvane {
namespace {

// Registers the known modifications before each test and removes them after, so each read resolves
// names against the same translator contents.
class HvkHostileTest : public ::testing::Test {
  protected:
    void SetUp() override { test::register_known_modifications(); }
    void TearDown() override {
        test::clear_known_modifications();
        // The reader appends every unresolved name to this shared list, so it is emptied here;
        // otherwise the count checked in ManyUnknownNamesAndDefinitions would include names from
        // earlier tests.
        unmapped_modification_names().clear();
    }

    // Reads the text; true when it gave a protein. Any error but the reader's fails the test.
    bool read(const std::string& text, Protein& protein) {
        std::istringstream in(text);
        try {
            read_hvk(reader, in, protein);
        } catch (const HvkReaderError& error) {
            const std::string message = error.what();
            // Every refusal names a place: a character position, or the end of input when the
            // reader had run out of text.
            EXPECT_TRUE(message.starts_with("[near character ") ||
                        message.starts_with("[at end-of-input]"))
                << message;
            // Even a refused text leaves a protein whose parts hang together.
            test::expect_consistent(protein, false);
            return false;
        }
        return true;
    }

    // A protein read from hostile text writes, reads back equal and writes the same again.
    void expect_round_trip(Protein& protein, const std::string& source) {
        test::expect_consistent(protein);
        const std::string text = hvk_string({}, protein);
        Protein back;
        // Reading the writer's own text must succeed; on failure, both the hostile source and the
        // written text are printed.
        ASSERT_TRUE(read(text, back)) << "from " << source << "\nwritten " << text;
        EXPECT_EQ(test::protein_difference(protein, back), "") << source;
        // Writing the read-back protein must give the same text again, so a single write already
        // reaches a fixed point.
        EXPECT_EQ(hvk_string({}, back), text) << source;
    }

    // A text that holds every part of the notation.
    std::string rich_text() {
        test::ProteinGeneratorOptions options;
        // The limits ask for several chains with bridges, cycles and inline modifications, so cuts
        // and edits land in each kind of notation.
        options.known = &default_translator();
        options.min_chains = 3;
        options.max_residues = 8;
        options.max_bridges = 4;
        options.max_cycles = 4;
        options.max_inline_modifications = 4;
        Protein protein;
        // The fixed seed 7 makes the text, and so every failure, the same on each run.
        test::ProteinGenerator(options).generate(7, protein);
        // The quoted name reads back as a "b" with its doubled quotes undone, and "**" ends the
        // properties, so " rest" is never read.
        return hvk_string({}, protein) + " name=\"a \"\"b\"\"\" ** rest";
    }

    HvkReader reader;
};

TEST_F(HvkHostileTest, EveryTruncationOfARichText) {
    const std::string text = rich_text();
    ASSERT_GT(text.size(), 300u);
    int accepted = 0;
    // Every prefix is read, from the empty text up to the whole text.
    for (std::size_t length = 0; length <= text.size(); ++length) {
        Protein protein;
        const std::string cut = text.substr(0, length);
        if (read(cut, protein)) {
            ++accepted;
            expect_round_trip(protein, cut);
        }
        // Stops at the first failing length so that one failure does not repeat for every later
        // prefix.
        if (HasFailure()) {
            FAIL() << "after " << length << " characters: " << cut;
        }
    }
    // The last prefix is the whole text, which should read, so at least one acceptance is
    // expected.
    EXPECT_GT(accepted, 0);
}

TEST_F(HvkHostileTest, SeededByteEdits) {
    const std::string text = rich_text();
    // The alphabet holds the notation's delimiters, blanks and line breaks, a NUL, which ends the
    // reader's input, and a byte above 0x7F, which starts a multi-byte letter.
    static const char characters[] = "HO-()[]{}d.=\" \r\n\t\0,AaCKGU1lcyothi*\xff";
    // The length form keeps the embedded NUL that a C-string constructor would stop at;
    // subtracting one drops only the literal's terminator.
    const std::string alphabet(characters, sizeof characters - 1);
    // The fixed seed makes the rounds the same on each run, so a failing round can be replayed.
    test::SeededRandom random(2024);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string edited = text;
        for (int edits = random.between(1, 4); edits > 0; --edits) {
            const auto at = static_cast<std::size_t>(random.below(static_cast<int>(edited.size())));
            const char c =
                alphabet[static_cast<std::size_t>(random.below(static_cast<int>(alphabet.size())))];
            // Each edit replaces, inserts or erases one byte at a random place in a fresh copy of
            // the rich text.
            switch (random.below(3)) {
                case 0:
                    edited[at] = c;
                    break;
                case 1:
                    edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(at), c);
                    break;
                default:
                    edited.erase(at, 1);
            }
        }
        Protein protein;
        if (read(edited, protein)) {
            ++accepted;
            expect_round_trip(protein, edited);
        }
        if (HasFailure()) {
            FAIL() << "round " << round << ": " << edited;
        }
    }
    // Edits inside names, labels and properties often leave a readable text.
    EXPECT_GT(accepted, 100);
}

TEST_F(HvkHostileTest, DeepNestingAndLongInputs) {
    const std::size_t n = 200000;
    // Each input repeats one construct 200000 times; the reader must answer with the expected
    // result and without running out of stack or time.
    const struct {
        std::string what;
        std::string text;
        std::string message;  // the beginning of the message; empty when read
    } cases[] = {
        {"open brackets", "H-A" + std::string(n, '['),
         "[near character 5] Parenthesis '[' was never closed."},
        {"open parentheses", "H-A" + std::string(n, '('),
         "[near character 5] Parenthesis '(' was never closed."},
        {"closed brackets", "H-A[" + std::string(n, '[') + std::string(n, ']') + "]-OH",
         "[near character 5] class quorvane::ModificationTranslatorError: The name '[[[[[["},
        {"D marks", "H-" + std::string(n, '{') + "-OH",
         "[near character 5] Only D-form transformations '{d}' are supported."},
        {"hyphens", "H-A" + std::string(n, '-'),
         "[near character 6] A hyphen '-' may not be followed directy by another hyphen '-'."},
        {"residues", "H-" + std::string(n, 'A') + "-OH", ""},
        {"three-letter residues",
         "H-" +
             [&] {
                 // Builds n/4 residues, each "Gly-"; the final hyphen meets "OH" and ends the
                 // chain.
                 std::string t;
                 for (std::size_t i = 0; i < n / 4; ++i)
                     t += "Gly-";
                 return t;
             }() +
             "OH",
         ""},
        {"line breaks", "H-A" + std::string(n, '\n') + "-OH", ""},
        {"property value", "H-A-OH name=" + std::string(n, 'x'), ""},
        {"white space", "H-A-OH" + std::string(n, ' '), ""},
        {"labels",
         "H-C" +
             [&] {
                 // Labels (0), (1), ... each occur once on residue C, so the first in sorted
                 // order, (0), is reported as unmatched.
                 std::string t;
                 for (std::size_t i = 0; i < n / 8; ++i)
                     t += "(" + std::to_string(i) + ")";
                 return t;
             }() +
             "-OH",
         "[near character 5] Unmatched crosslink '(0)' going from residue A1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Protein protein;
        std::istringstream in(c.text);
        std::string message;
        try {
            read_hvk(reader, in, protein);
        } catch (const HvkReaderError& error) {
            message = error.what();
        }
        // When no message is expected, the prefix check passes trivially, so the emptiness check
        // is what demands a successful read.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message);
        EXPECT_EQ(message.empty(), c.message.empty());
    }
}

TEST_F(HvkHostileTest, ManyUnknownNamesAndDefinitions) {
    std::string text = "H-";
    // Twenty thousand distinct unknown residue names must all reach the unmapped list before the
    // first one is reported.
    for (int i = 0; i < 20000; ++i) {
        text += "[n" + std::to_string(i) + "]";
    }
    text += "-OH";
    Protein protein;
    EXPECT_FALSE(read(text, protein));
    EXPECT_EQ(unmapped_modification_names().size(), 20000u);
    EXPECT_EQ(unmapped_modification_names().back(), "n19999");

    // Many definitions of one name: the last one counts.
    Protein source;
    // Clearing the name keeps the written text to the chain and its inline definition.
    source.name.clear();
    source.add_chain("A", 1)->add_residue_letter('A');
    source.make_inline_translator().register_modification("Ac", "", "", 'K', test::acetyl_lysine(),
                                                          "", "");
    // Dropping the first six characters, the chain "H-A-OH", leaves the property text that defines
    // "Ac".
    const std::string definition = hvk_string({}, source).substr(6);
    std::string many = "H-[Ac]-OH";
    for (int i = 0; i < 500; ++i) {
        many += definition;
    }
    ASSERT_TRUE(read(many, protein));
    // Five hundred definitions of "Ac" leave a single residue modification in the protein's inline
    // translator.
    EXPECT_EQ(protein.inline_translator()->residue_modifications().size(), 1u);
    expect_round_trip(protein, "many definitions");
}

}  // namespace
}  // namespace quorvane
