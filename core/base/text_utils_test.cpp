/*
 * Tests the text and number helpers of text_utils, mostly with tables of inputs and expected
 * outputs run in a loop that tags each failure with the case. The number tests go two ways. Fixed
 * tables pin str2int, str2double and parse_int to given values and BadConversion messages.
 * NumbersReadAsStreamExtractionReadsThem compares str2int and str2double, through converted, with
 * classic-locale stream extraction, through extracted, over one list of awkward texts. parse_int
 * is also checked for how far it moves its cursor and for leaving the cursor unmoved when it
 * refuses.
 */
#include "core/base/text_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/errors.h"
#include "testlib/expect_error.h"

namespace quorvane {
namespace {

// Input and expected output for string helpers, and input and expected error message for parse_int
// refusals.
struct TextCase {
    std::string input;
    std::string expected;
};

TEST(TextUtilsTest, TrimRemovesBlanksOnly) {
    // Only spaces are blanks for trim: a tab or a line end at either end stays, and an all-space
    // text trims to empty.
    const std::vector<TextCase> cases = {
        {"  a b  ", "a b"}, {"\tx ", "\tx"}, {"x\r\n", "x\r\n"}, {"   ", ""}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim(c.input), c.expected) << '"' << c.input << '"';
    }
}

TEST(TextUtilsTest, ToUpperMapsAsciiLettersOnly) {
    // Bytes outside a-z pass through unchanged, including a lone high byte and the two bytes of a
    // UTF-8 character.
    EXPECT_EQ(to_upper("n-Acetyl-z09_\xe9\xc3\xa9"), "N-ACETYL-Z09_\xe9\xc3\xa9");
}

TEST(TextUtilsTest, CharForMessageEscapesNonPrintableBytes) {
    EXPECT_EQ(char_for_message('='), "=");
    // Space (0x20) and '~' (0x7E) are the ends of the range shown as themselves.
    EXPECT_EQ(char_for_message(' '), " ");
    EXPECT_EQ(char_for_message('~'), "~");
    // NUL, DEL and any byte from 0x80 up become \x followed by two upper-case hex digits.
    EXPECT_EQ(char_for_message('\0'), "\\x00");
    EXPECT_EQ(char_for_message('\x7f'), "\\x7F");
    EXPECT_EQ(char_for_message('\xe9'), "\\xE9");
}

// A character is whole only as strict UTF-8; any other byte stands alone and is shown as a byte.
TEST(TextUtilsTest, CharactersForMessagesAreWholeOnlyAsStrictUtf8) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t length;
        std::string shown;
    };
    // Rejected sequences report length 1 and show their lead byte escaped. U+0085 is well formed
    // with length 2, yet it is shown as \xC2 because U+0080 to U+009F are control characters.
    const std::vector<Case> cases = {
        {"ASCII", "a\xc3\xa4", 1, "a"},
        {"a control character", std::string(1, '\0'), 1, "\\x00"},
        {"two bytes", "\xc3\xa4x", 2, "\xc3\xa4"},
        {"U+00A0, the first shown as itself", "\xc2\xa0", 2, "\xc2\xa0"},
        {"U+0085, a control character of two bytes", "\xc2\x85", 2, "\\xC2"},
        {"three bytes", "\xe2\x82\xac", 3, "\xe2\x82\xac"},
        {"four bytes", "\xf0\x9f\x98\x80", 4, "\xf0\x9f\x98\x80"},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", 4, "\xf4\x8f\xbf\xbf"},
        {"a lone continuation byte", "\x80", 1, "\\x80"},
        {"a byte that starts nothing", "\xff", 1, "\\xFF"},
        {"cut short", "\xe2\x82", 1, "\\xE2"},
        {"a bad continuation", "\xc3\x28", 1, "\\xC3"},
        {"an overlong '/'", "\xc0\xaf", 1, "\\xC0"},
        {"an overlong form of three bytes", "\xe0\x80\xaf", 1, "\\xE0"},
        {"an overlong form of four bytes", "\xf0\x80\x80\xaf", 1, "\\xF0"},
        {"a surrogate", "\xed\xa0\x80", 1, "\\xED"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", 1, "\\xF4"},
        {"a lead byte past U+10FFFF", "\xf5\x80\x80\x80", 1, "\\xF5"},
        {"a bad last byte", "\xf0\x9f\x98\x28", 1, "\\xF0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_char_length(c.text, 0), c.length) << c.what;
        EXPECT_EQ(text_char_for_message(c.text, 0), c.shown) << c.what;
    }
    // Read from inside a text, not only at its start.
    EXPECT_EQ(utf8_char_length("ab\xc3\xa4", 2), 2u);
    // At offset 2 the sequence is cut short by the end of the text, so the length is 1.
    EXPECT_EQ(utf8_char_length("ab\xc3", 2), 1u);
}

TEST(TextUtilsTest, DashPrefix) {
    // Only the first dash counts: "a-b-c" gives "a-", and a lone "-" keeps itself.
    const std::vector<TextCase> cases = {
        {"N-acetyl", "N-"}, {"Acetyl", ""}, {"-", "-"}, {"a-b-c", "a-"}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dash_prefix(c.input), c.expected) << c.input;
    }
}

TEST(TextUtilsTest, ToStringIsSignedDecimal) {
    EXPECT_EQ(to_string(-4), "-4");
    // INT_MIN and a size_t above INT_MAX show that each type keeps its own range and sign.
    EXPECT_EQ(to_string(INT_MIN), "-2147483648");
    EXPECT_EQ(to_string(std::size_t{4000000000}), "4000000000");
}

TEST(TextUtilsTest, WriteWrappedCutsPiecesOfWidthPlusOne) {
    std::ostringstream out;
    // Width 78 means pieces of 79 characters, so 160 characters split as 79 + 79 + 2.
    write_wrapped(std::string(160, 'x'), out, "\\ ", 78);
    EXPECT_EQ(out.str(),
              "\\ " + std::string(79, 'x') + "\n\\ " + std::string(79, 'x') + "\n\\ xx\n");

    std::ostringstream exact;
    // Six characters at width 2 give exactly two pieces of 3, with no empty line after them.
    write_wrapped("abcdef", exact, "CC   ", 2);
    EXPECT_EQ(exact.str(), "CC   abc\nCC   def\n");

    std::ostringstream empty;
    write_wrapped("", empty, "CC   ", 75);
    EXPECT_EQ(empty.str(), "");

    std::ostringstream unlimited;
    // SIZE_MAX checks that width + 1 cannot wrap round to a zero-length piece and loop forever.
    write_wrapped("abc", unlimited, "", SIZE_MAX);
    EXPECT_EQ(unlimited.str(), "abc\n");
}

TEST(TextUtilsTest, GetlineStripsOneCarriageReturnAtEachEnd) {
    // Trace: "a\r" gives "a", "\rb" gives "b", "\r\rc\r\r" loses one carriage return at each end,
    // "\r" gives "", and "last" ends without a line feed.
    std::istringstream in("a\r\n\rb\n\r\rc\r\r\n\r\nlast");
    const std::vector<std::string> expected = {"a", "b", "\rc\r", "", "last"};
    std::string line;
    for (const auto& want : expected) {
        ASSERT_TRUE(getline_strip_cr(in, line));
        EXPECT_EQ(line, want);
    }
    // Past the end getline fails and line is cleared, not left holding "last".
    EXPECT_FALSE(getline_strip_cr(in, line));
    EXPECT_EQ(line, "");
}

TEST(TextUtilsTest, Str2IntTakesOnlyAWholeNumber) {
    // Leading white space and '+' are allowed, and both int limits fit.
    const std::vector<std::pair<std::string, int>> good = {
        {"42", 42},
        {" 42", 42},
        {"\t+7", 7},
        {"-0", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const auto& [text, value] : good) {
        EXPECT_EQ(str2int(text), value) << text;
    }
    // Trailing space, hex, a fraction, a lone sign and values one past each limit are refused, and
    // the message quotes the text as given.
    const std::vector<std::string> bad = {
        "42 ",
        "42a",
        "",
        " ",
        "4 2",
        "0x10",
        "1.5",
        "+",
        "2147483648",
        "-2147483649",
        "99999999999999999999",
    };
    for (const auto& text : bad) {
        EXPECT_ERROR(str2int(text), BadConversion, "str2int(\"" + text + "\")");
    }
}

TEST(TextUtilsTest, Str2DoubleTakesOnlyAWholeNumber) {
    EXPECT_EQ(str2double("1e3"), 1000.0);
    EXPECT_EQ(str2double(" -2.5"), -2.5);
    EXPECT_EQ(str2double(".5"), 0.5);
    // 1e400 overflows double and is refused; a comma is not taken as a decimal point.
    for (const std::string text : {"1.5x", "1.5 ", "", "1e400", "-1e400", "nan", "1,5"}) {
        EXPECT_ERROR(str2double(text), BadConversion, "str2double(\"" + text + "\")");
    }
}

// The numbers of molfile fields are read with std::from_chars for speed; what it accepts
// must stay what stream extraction in the classic locale accepts, value for value.
template <class T>
std::optional<T> extracted(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value{};
    in >> value;
    // in.get() reaching eof proves extraction consumed the whole text; anything left over means
    // nullopt.
    if (in.fail() || in.get() != std::istringstream::traits_type::eof()) {
        return std::nullopt;
    }
    return value;
}

template <class T>
std::optional<T> converted(T (*convert)(std::string_view), const std::string& text) {
    // Only BadConversion becomes nullopt; any other exception fails the test.
    try {
        return convert(text);
    } catch (const BadConversion&) {
        return std::nullopt;
    }
}

TEST(TextUtilsTest, NumbersReadAsStreamExtractionReadsThem) {
    // Covers signs, white space, exponents, hex, inf and nan, the edges of int and double range,
    // underflows, non-ASCII bytes and an embedded NUL.
    const std::vector<std::string> texts = {
        "0",
        "-0",
        "+0",
        "007",
        "42",
        " 42",
        "\t\v\f\r\n42",
        "+42",
        "-42",
        "+-42",
        "-+42",
        "--42",
        "++42",
        "+ 42",
        "- 42",
        "42 ",
        "4 2",
        "",
        " ",
        "+",
        "-",
        ".",
        "+.",
        "-.",
        ".5",
        "-.5",
        "+.5",
        "5.",
        "-5.",
        "1.5",
        "1,5",
        "1e3",
        "1E3",
        "1e+3",
        "1e-3",
        "1e",
        "1e+",
        "1e3.5",
        "1.5.5",
        "0x10",
        "0x1p3",
        "0X1P3",
        "inf",
        "-inf",
        "+inf",
        "INF",
        "infinity",
        "nan",
        "-nan",
        "NAN",
        "nan(1)",
        "1e400",
        "-1e400",
        "1e-400",
        "-1e-400",
        "4.9e-324",
        "1e-310",
        "1.7976931348623157e308",
        "1.8e308",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "99999999999999999999",
        "00000000000000000000000000001",
        "1234.5678",
        "  -12.3456",
        "12.3456x",
        "1_000",
        "\xd9\xa1",
        std::string("1\0", 2),
    };
    for (const std::string& text : texts) {
        // Compared as optionals, so both sides refusing counts as agreement.
        EXPECT_EQ(converted<int>(str2int, text), extracted<int>(text)) << '"' << text << '"';
        const auto expected = extracted<double>(text);
        const auto actual = converted<double>(str2double, text);
        // ASSERT, because the lines below dereference actual whenever expected holds a value.
        ASSERT_EQ(actual.has_value(), expected.has_value()) << '"' << text << '"';
        if (expected) {
            // Checked apart from the value because -0.0 == 0.0, so "-0" must also keep its sign.
            EXPECT_EQ(std::signbit(*actual), std::signbit(*expected)) << '"' << text << '"';
            EXPECT_EQ(*actual, *expected) << '"' << text << '"';
        }
    }
}

TEST(TextUtilsTest, Substr2Int) {
    // Position 3 with length 5 takes "  -23", which str2int reads past its leading blanks.
    EXPECT_EQ(substr2int("  1  -23 ", 3, 5), -23);
    // A length past the end is cut to the text's end, giving "12".
    EXPECT_EQ(substr2int("abc12", 3, 10), 12);
    // "  1 " has a trailing blank, so the whole-text rule refuses it.
    EXPECT_THROW(substr2int("  1  -23 ", 0, 4), BadConversion);
    // Position 4 is past the end of a 3-character text, so substr throws before any conversion.
    EXPECT_THROW(substr2int("abc", 4, 1), std::out_of_range);
}

TEST(TextUtilsTest, ParseIntReadsAndAdvances) {
    struct Case {
        std::string text;
        int value;
        std::size_t consumed;
    };
    // consumed counts the leading white space and the sign, and stops at the first non-digit: "
    // -17abc" consumes 5.
    const std::vector<Case> cases = {
        {"  -17abc", -17, 5},        {"+3", 3, 2},
        {"\t\n9 8", 9, 3},           {"007,", 7, 3},
        {"2147483647", INT_MAX, 10}, {"-2147483648", INT_MIN, 11},
    };
    for (const auto& c : cases) {
        const char* cursor = c.text.c_str();
        EXPECT_EQ(parse_int(cursor), c.value) << c.text;
        EXPECT_EQ(cursor - c.text.c_str(), static_cast<std::ptrdiff_t>(c.consumed)) << c.text;

        // The bounded form, ending at the text's size, must match the NUL-terminated form in both
        // value and cursor.
        const char* bounded = c.text.c_str();
        EXPECT_EQ(parse_int(bounded, c.text.c_str() + c.text.size()), c.value) << c.text;
        EXPECT_EQ(bounded, cursor) << c.text;
    }
}

TEST(TextUtilsTest, ParseIntBoundedFormStopsAtEnd) {
    const std::string text = "12345 6";
    const char* cursor = text.c_str();
    // The end at 3 stops inside "12345"; the next call resumes at "45", the third skips the blank
    // to reach 6, and the fourth finds only the end.
    EXPECT_EQ(parse_int(cursor, text.c_str() + 3), 123);
    EXPECT_EQ(cursor, text.c_str() + 3);
    EXPECT_EQ(parse_int(cursor, text.c_str() + text.size()), 45);
    EXPECT_EQ(parse_int(cursor, text.c_str() + text.size()), 6);
    EXPECT_THROW(parse_int(cursor, text.c_str() + text.size()), BadConversion);
}

TEST(TextUtilsTest, ParseIntRefusalsLeaveTheCursor) {
    // Refusal messages are fixed texts and never name the input.
    const std::string invalid = "Invalid integer. Non-digit or end-of-string reached.";
    const std::vector<TextCase> cases = {
        {"abc", invalid},
        {"", invalid},
        {"   ", invalid},
        {"-", invalid},
        {"+x", invalid},
        {"- 5", invalid},
        {"2147483648", "Invalid integer. Value out of int range."},
        {"-2147483649", "Invalid integer. Value out of int range."},
        {"99999999999999999999999", "Invalid integer. Value out of int range."},
    };
    for (const auto& c : cases) {
        const char* cursor = c.input.c_str();
        EXPECT_ERROR(parse_int(cursor), BadConversion, c.expected) << c.input;
        // The cursor is unchanged even when digits were read before the overflow.
        EXPECT_EQ(cursor, c.input.c_str()) << c.input;
    }
}

}  // namespace
}  // namespace quorvane
