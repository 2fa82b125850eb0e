/*
 * Checks GetErrorCharPosition on good and malformed marker texts and ErrorCharRange on an ASCII
 * text and a text with a two-byte character.
 */
#include "clients/editor/error_position.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvane::editor {
namespace {

TEST(ErrorPositionTest, ReadsTheNumberAfterTheMarker) {
    // The first case has two blanks and text before the marker and after the bracket, and still
    // reads 17. Only one integer may stand between marker and bracket.
    const std::vector<std::pair<std::string, int>> cases = {
        {"class quorvane::HvkReaderError: [near character  17 ] Unknown residue", 17},
        {"[near character 12]", 12},
        {"[near character\t3\r\n]", 3},
        {"[near character +5]", 5},
        {"[near character -5]", -5},
        {"[near character +-5]", -1},
        {"[near character ab]", -1},
        {"[near character 1 2]", -1},
        {"[near character ]", -1},
        {"[near character 12", -1},
        {"[near character 99999999999]", -1},
        {"[at end-of-input] Premature end", -1},
        {"", -1},
    };
    for (const auto& [text, position] : cases) {
        EXPECT_EQ(GetErrorCharPosition(text), position) << text;
    }
}

// The reader's position N names the character at the zero-based offset N - 2.
TEST(ErrorPositionTest, SelectsTheCharacterInsideTheText) {
    const std::vector<std::pair<int, TextRange>> cases = {
        {4, {2, 1}}, {2, {0, 1}}, {1, {0, 1}}, {0, {0, 1}}, {7, {5, 0}}, {12, {5, 0}},
    };
    for (const auto& [position, range] : cases) {
        EXPECT_EQ(ErrorCharRange("H-ACD", position), range) << position;
    }
    // 'é' takes two bytes; the range covers both, whichever byte the position names
    EXPECT_EQ(ErrorCharRange("H-\xC3\xA9-X", 4), (TextRange{2, 2}));
    // Position 5 is offset 3, a continuation byte, so the range steps back to offset 2.
    EXPECT_EQ(ErrorCharRange("H-\xC3\xA9-X", 5), (TextRange{2, 2}));
    EXPECT_EQ(ErrorCharRange("H-\xC3\xA9-X", 6), (TextRange{4, 1}));
}

}  // namespace
}  // namespace quorvane::editor
