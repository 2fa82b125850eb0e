#include "clients/shared/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::client {
namespace {

using namespace std::string_literals;

TEST(Utf8Text, AcceptsWellFormedTextAndRefusesEveryMalformedKind) {
    struct Case {
        std::string text;
        bool clean;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"H-ACDEFGH-OH", true},
        {"\xC3\xA9", true},               // é
        {"\xE2\x82\xAC", true},           // €
        {"\xF0\x9F\xA7\xAA", true},       // a four-byte sign
        {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
        {"\xE9", false},                  // Latin-1 é
        {"\xC3", false},                  // cut short
        {"\xC0\xAF", false},              // overlong '/'
        {"\xE0\x80\xAF", false},          // overlong '/'
        {"\xED\xA0\x80", false},          // a surrogate
        {"\xF4\x90\x80\x80", false},      // above U+10FFFF
        {"\xE2\x82", false},              // cut short
        {"\x80", false},                  // a lone continuation byte
        {std::string("a\0b", 3), false},  // would cut the text short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_clean_utf8(c.text), c.clean) << testing::PrintToString(c.text);
    }
}

// The characters of the Windows-1252 table as the code page chart gives them, the five bytes
// it leaves undefined keeping their own code points.
TEST(Utf8Text, Windows1252BytesAreTheirCharactersBothWays) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"M\xFCller", "M\u00FCller"},
        {"\x80", "\u20AC"},
        {"\x8A\x9A\x9F", "\u0160\u0161\u0178"},
        {"\x93quoted\x94 \x96 \x85", "\u201Cquoted\u201D \u2013 \u2026"},
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        {"\xA0\xFF", "\u00A0\u00FF"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windows_1252_to_utf8(c.bytes), c.text) << testing::PrintToString(c.bytes);
        std::string bytes;
        std::string missing;
        EXPECT_TRUE(utf8_to_windows_1252(c.text, bytes, missing));
        EXPECT_EQ(bytes, c.bytes);
    }
    for (const std::string& foreign : {"\u03A9"s, "\u0085"s, "\U0001F9EA"s}) {
        std::string bytes;
        std::string missing;
        EXPECT_FALSE(utf8_to_windows_1252("ab" + foreign + "c", bytes, missing));
        EXPECT_EQ(missing, foreign);
    }
}

TEST(Utf8Text, TextIsUtf8WhenItCanBeElseWindows1252) {
    EXPECT_EQ(utf8_or_windows_1252("na\xC3\xAFve"), "na\u00EFve");
    EXPECT_EQ(utf8_or_windows_1252("na\xEFve"), "na\u00EFve");
    EXPECT_EQ(utf8_or_windows_1252("\xC3\xA9\xE9"), "\u00C3\u00A9\u00E9") << "the whole text";
    EXPECT_TRUE(is_utf8(std::string("a\0b", 3)));
    EXPECT_FALSE(is_clean_utf8(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace quorvane::client
