// Hostile expressions: whatever the reader is given ends in a protein whose parts hang
// together or in a KivrelReaderError, never in another error, a crash or a hang.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/formats/kivrel/kivrel_errors.h"
#include "core/formats/kivrel/kivrel_reader.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_generator.h"

namespace quorvane {
namespace {

// Three chains for the expressions to act on: a linear chain with acetyl and amide terminals, a
// crosslink between its two cysteines and an AcK residue; a ring; and a linear chain with a lactam
// cycle.
const std::string kReference =
    "[Acetyl]-AC(1)K[AcK]C(1)E-[Amide].(cyclo)-GGK{d}AW-(cyclo).H-K(lactam1)AE(lactam1)-OH "
    "name=Ref";

// Every section, both D-form spellings, a rename and a quoted name.
const std::string kRich =
    "[Acetyl]-W-(A),H-(C) endo-[AcK]{d}A(A2)G(B3) des-[AcK]C(A4-5)(C2) {d}R[dAcK](B1-2) "
    "\"Ref\" -GG-OH(A),-[Amide](C) "
    "inline-mod=C-terminal,[Amide],H2N1,UVZOTRECAQAAAAAAAAAAgAACAAAAAAcAARhSAgABGg==";

class KivrelHostileTest : public ::testing::Test {
  protected:
    // The known modifications are registered for each test, so names such as Acetyl, AcK and Amide
    // in the reference and the expressions resolve.
    void SetUp() override { test::register_known_modifications(); }
    // Both the registry and unmapped_modification_names are emptied, so nothing one test leaves
    // behind reaches the next.
    void TearDown() override {
        test::clear_known_modifications();
        unmapped_modification_names().clear();
    }

    // True when the expression applied; any error but the reader's fails the test.
    static bool apply(const std::string& expression) {
        // A fresh reference for every call, so a protein that an earlier expression changed part
        // way is never reused.
        Protein protein;
        HvkReader hvk;
        std::istringstream source(kReference);
        read_hvk(hvk, source, protein);
        std::istringstream in(expression);
        try {
            KivrelReader().read(in, protein);
        } catch (const KivrelReaderError&) {
            return false;
        } catch (const std::exception& error) {
            ADD_FAILURE() << describe_exception(error) << "\n" << expression;
            return false;
        }
        // Only an expression that applied leaves a protein to check; its parts must still hang
        // together.
        test::expect_consistent(protein);
        return true;
    }
};

TEST_F(KivrelHostileTest, TheRichExpressionApplies) {
    EXPECT_TRUE(apply(kRich));
}

TEST_F(KivrelHostileTest, EveryTruncationAndEveryDroppedCharacter) {
    // Lengths from 0 (the empty expression) to the whole text; the results are ignored, since only
    // a crash, a hang or a foreign error fails.
    for (std::size_t length = 0; length <= kRich.size(); ++length) {
        apply(kRich.substr(0, length));
    }
    // Then the text with each single character removed: for a text of n characters, n + 1
    // truncations and n deletions in all.
    for (std::size_t at = 0; at < kRich.size(); ++at) {
        apply(kRich.substr(0, at) + kRich.substr(at + 1));
    }
}

TEST_F(KivrelHostileTest, RandomMutations) {
    // Syntax characters, residue letters, locant digits, parts of the des- and endo- prefixes,
    // line breaks and tabs, and one control byte and one high byte.
    const std::string alphabet = "()[]{}-,\"d AKCGH0129ODdes-endo-\r\n\t*\x01\xff";
    // A fixed seed, so every run sees the same mutations.
    test::SeededRandom random(41);
    int applied = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = kRich;
        for (int edits = random.between(1, 4); edits > 0; --edits) {
            // at can equal the text's length, which only an insertion can use; a replacement or
            // erasure there is skipped.
            const int at = random.below(static_cast<int>(text.size()) + 1);
            const char c =
                alphabet[static_cast<std::size_t>(random.below(static_cast<int>(alphabet.size())))];
            switch (random.below(3)) {
                case 0:
                    text.insert(static_cast<std::size_t>(at), 1, c);
                    break;
                case 1:
                    if (at < static_cast<int>(text.size())) {
                        text[static_cast<std::size_t>(at)] = c;
                    }
                    break;
                default:
                    if (at < static_cast<int>(text.size())) {
                        text.erase(static_cast<std::size_t>(at), 1);
                    }
                    break;
            }
        }
        // The bool counts as 0 or 1.
        applied += apply(text);
        // Cleared each round, so names recorded by one mutation do not carry into the next.
        unmapped_modification_names().clear();
    }
    // Some mutations leave a valid expression.
    EXPECT_GT(applied, 100);
}

// 2147483647 is the largest std::int32_t; each locant lies far past the reference's chains and
// must be refused, including ranges that end at that value.
TEST_F(KivrelHostileTest, HugeLocantsFailAtOnce) {
    EXPECT_FALSE(apply("des-(A1-2147483647) Ref"));
    EXPECT_FALSE(apply("des-(A2147483647-2147483647) Ref"));
    EXPECT_FALSE(apply("R(A2147483647) Ref"));
    EXPECT_FALSE(apply("endo-G(A2147483647) Ref"));
    EXPECT_FALSE(apply("des-AAAA(A2147483645-2147483647) Ref"));
}

}  // namespace
}  // namespace quorvane
