// Hostile input: whatever the bytes, a read ends in a molecule or an
// MdlReaderError, never a crash, a hang or an allocation sized by the input.

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testlib/file_text.h"
#include "testlib/mdl_text.h"

namespace quorvane {
namespace {

using mdl_test::kHeader;
using mdl_test::lines;

// Reads the text; false when any error but MdlReaderError escaped (the test then fails).
bool reads_or_refuses(const std::string& text) {
    // The parsed result is thrown away; only the way the read ends matters. An MdlReaderError
    // counts as a proper refusal. An exception not derived from std::exception is not caught here
    // and goes up to gtest.
    try {
        mdl_test::read_text(text);
    } catch (const MdlReaderError&) {
    } catch (const std::exception& error) {
        // ADD_FAILURE does not stop the test, so the false return lets the caller stop. The input
        // is printed so the case can be reproduced.
        ADD_FAILURE() << describe_exception(error) << "\nfor input:\n" << text;
        return false;
    }
    return true;
}

std::string file_text(const std::string& name) {
    // The name is prefixed with testdata/, so callers give a bare file name.
    return test::file_text("testdata/" + name);
}

// Sources to cut up: every S-group and property kind the reader knows.
std::vector<std::string> seeds() {
    return {
        mdl_test::ethanol_with(
            {"M  CHG  2   1   1   3  -1", "M  ISO  1   2  13", "M  STY  3   1 SRU   2 DAT   3 SUP",
             "M  SLB  1   3   5", "M  SPL  1   2   1", "M  SAL   1  1   2", "M  SBL   1  2   1   2",
             "M  SDT   2 REPEATS", "M  SED   2 3", "M  SAL   3  1   3", "M  SBL   3  1   2",
             "M  SMT   3 OH", "M  SCL   3 LGRP", "M  SBV   3   2    1.0000    0.0000",
             "M  SAP   3  1   3   2 Al", "A    1", "alias", "M  APO  1   3   3"}),
        mdl_test::kV3000CarbonMonoxide,
        file_text("rdkit_alanine_13c_zwitterion_v3000.mol"),
        file_text("rdkit_peg_repeating_unit_v2000.mol"),
        file_text("rdkit_peg_repeating_unit_v3000.mol"),
    };
}

// Each seed is cut to every proper prefix, from the empty string up to one byte short of the whole
// text, so a 100-byte seed gives 100 reads. The loop returns at the first failure, so one bad
// prefix is reported once instead of once per longer cut.
TEST(MdlReaderHostile, EveryTruncation) {
    for (const std::string& seed : seeds()) {
        for (std::size_t length = 0; length < seed.size(); ++length) {
            if (!reads_or_refuses(seed.substr(0, length))) {
                return;
            }
        }
    }
}

// Random edits of the seeds with a fixed generator: the same cases on every run.
TEST(MdlReaderHostile, RandomEdits) {
    // The engine's sequence is fixed by the standard. The mapping done by uniform_int_distribution
    // is not, so other standard libraries may produce other cases.
    std::mt19937 random(20240305);
    const std::vector<std::string> sources = seeds();
    // Characters that fill molfile columns and keywords, together with line breaks, a tab, DEL and
    // bytes above 0x7f.
    const std::string alphabet = " 0123456789-+.MVACGRSTDUPLBEND\n\r\t\x7f\x80\xff";
    // This returns a value in [0, n - 1]. n must not be zero, or n - 1 wraps. Each call site
    // passes a size that is nonzero there: the edit loop checks for an empty text first, and in
    // the line-repeat case the text is non-empty.
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int round = 0; round < 4000; ++round) {
        std::string text = sources[pick(sources.size())];
        // Each round makes one to three edits. The loop stops early if erasing has emptied the
        // text.
        const int edits = 1 + static_cast<int>(pick(3));
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = pick(text.size());
            switch (pick(4)) {
                case 0:
                    text[at] = alphabet[pick(alphabet.size())];
                    break;
                case 1:
                    // erase clamps the count at the end of the string, so deleting near the end
                    // cannot overrun.
                    text.erase(at, 1 + pick(8));
                    break;
                case 2:
                    text.insert(at, 1, alphabet[pick(alphabet.size())]);
                    break;
                default: {
                    // Repeat a whole line somewhere else.
                    const std::size_t start = text.rfind('\n', at) + 1;
                    // When no newline follows, end is npos. substr then clamps to the rest of the
                    // text.
                    const std::size_t end = text.find('\n', at);
                    // The position is drawn from the size before the insert, so the copy never
                    // goes after the last byte.
                    text.insert(pick(text.size()), text.substr(start, end - start) + "\n");
                }
            }
        }
        // The run stops at the first escaped exception, for the same reason as in EveryTruncation.
        if (!reads_or_refuses(text)) {
            return;
        }
    }
}

TEST(MdlReaderHostile, HugeCountsAndGarbage) {
    // This prefix is shared by the V3000 inputs below: a counts line marked V3000 followed by the
    // start of the connection table.
    const std::string v3000_counts =
        kHeader + "  0  0  0     0  0            999 V3000\n" + "M  V30 BEGIN CTAB\n";
    // The inputs are oversized, negative and out-of-int-range counts, an overflowing coordinate,
    // an oversized S-group list, a short attachment line, a one-MiB line, NUL bytes and blank
    // lines.
    const std::vector<std::string> inputs = {
        kHeader + "999999  0  0  0  0  0  0  0  0999 V2000\n",
        kHeader + lines({mdl_test::counts_line(-99, -99), "M  END"}),
        v3000_counts + "M  V30 COUNTS 2147483647 2147483647 0 0 0\nM  V30 BEGIN ATOM\n",
        v3000_counts + "M  V30 COUNTS 99999999999 1 0 0 0\n",
        v3000_counts +
            "M  V30 COUNTS -5 -5 0 0 0\nM  V30 BEGIN ATOM\nM  V30 END ATOM\n"
            "M  V30 BEGIN BOND\nM  V30 END BOND\nM  V30 END CTAB\nM  END\n",
        v3000_counts + "M  V30 COUNTS 1 0\nM  V30 BEGIN ATOM\nM  V30 1 C 1e999 0 0 0\n",
        mdl_test::ethanol_with({"M  STY  1 999 SUP", "M  SAL 999 15" + std::string(60, '9')}),
        mdl_test::ethanol_with({"M  SAP   1  6"}),
        mdl_test::ethanol_with({std::string(1 << 20, 'M')}),
        std::string("\0\0\0\n\0\n\0\n", 8) + std::string(39, '\0'),
        std::string(200, '\n'),
    };
    for (const std::string& input : inputs) {
        EXPECT_TRUE(reads_or_refuses(input));
        // A non-empty error is required, so each of these inputs must be refused, not read. Only
        // the first 200 bytes are printed, because one input is a megabyte long.
        EXPECT_NE(mdl_test::read_error(input), "") << input.substr(0, 200);
    }
}

}  // namespace
}  // namespace quorvane
