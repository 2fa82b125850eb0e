#include "clients/editor/utf16_offsets.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvane::editor {
namespace {

// "A", "é" (2 bytes), "€" (3 bytes), a clef outside the basic plane (4 bytes, a surrogate pair
// in UTF-16) and "B": bytes at 0, 1, 3, 6, 10; UTF-16 units at 0, 1, 2, 3, 5.
const std::string text =
    "A\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"
    "B";

TEST(Utf16OffsetsTest, CountsUtf16UnitsOfAUtf8Prefix) {
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {
        {0, 0},  {1, 1},  {3, 2}, {6, 3},
        {10, 5}, {11, 6}, {2, 2},  // inside "é": the cut character counts whole
        {8, 5},                    // inside the clef
        {99, 6},                   // past the end
    };
    for (const auto& [bytes, units] : cases) {
        EXPECT_EQ(Utf16OffsetOfUtf8(text, bytes), units) << bytes;
    }
}

TEST(Utf16OffsetsTest, FindsTheByteOffsetOfAUtf16Offset) {
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {
        {0, 0},   {1, 1},  {2, 3},  {3, 6},
        {5, 10},  {6, 11}, {4, 10},  // between the two halves of the surrogate pair
        {99, 11},                    // past the end
    };
    for (const auto& [units, bytes] : cases) {
        EXPECT_EQ(Utf8OffsetOfUtf16(text, units), bytes) << units;
    }
}

TEST(Utf16OffsetsTest, AsciiOffsetsAreTheSame) {
    const std::string ascii = "H-ACDEF-OH\n";
    for (std::size_t p = 0; p <= ascii.size(); ++p) {
        EXPECT_EQ(Utf16OffsetOfUtf8(ascii, p), p);
        EXPECT_EQ(Utf8OffsetOfUtf16(ascii, p), p);
    }
}

}  // namespace
}  // namespace quorvane::editor
