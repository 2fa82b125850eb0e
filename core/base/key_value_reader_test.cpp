/*
 * Checks the option reader by collecting every pair of a text and comparing them with the expected
 * pairs. Malformed texts are compared with the exact error message instead. A last test checks
 * that a failed step leaves the previous pair in place.
 */
#include "core/base/key_value_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/errors.h"
#include "testlib/expect_error.h"

namespace quorvane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs read_all(const char* text) {
    KeyValueReader reader(text);
    Pairs pairs;
    while (reader.next()) {
        pairs.emplace_back(reader.key(), reader.value());
    }
    return pairs;
}

TEST(KeyValueReaderTest, ReadsPairsSeparatedByWhiteSpace) {
    EXPECT_EQ(read_all("a=1  b = 2"), (Pairs{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(read_all("\t expansion-mode=all\nformat=v3000\r\n"),
              (Pairs{{"expansion-mode", "all"}, {"format", "v3000"}}));
    // In "k==v" the key stops at the first '=' and the value begins right after it, so the second
    // '=' belongs to the value.
    EXPECT_EQ(read_all("k==v x=a=b"), (Pairs{{"k", "=v"}, {"x", "a=b"}}));
    EXPECT_EQ(read_all(""), Pairs{});
    EXPECT_EQ(read_all("   "), Pairs{});
    // A null text reads as an empty one.
    EXPECT_EQ(read_all(nullptr), Pairs{});
}

TEST(KeyValueReaderTest, RefusesAKeyWithoutEqualSignAndValue) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a", "Expected an equal sign and a value after key 'a'."},
        {"a=1 mode  ", "Expected an equal sign and a value after key 'mode'."},
        {"mode all", "Expected an equal sign but found 'a' after key 'mode'."},
        {"mode\t;=1", "Expected an equal sign but found ';' after key 'mode'."},
        {"mode \xc3\xa9=1", "Expected an equal sign but found '\\xC3' after key 'mode'."},
        {"mode=", "Expected a value after key 'mode'."},
        {"a=1 mode = \n", "Expected a value after key 'mode'."},
        {"=x", "Expected a key but found '='."},
        {"a=1  = 2", "Expected a key but found '='."},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_ERROR(read_all(text.c_str()), KeyValueReaderError, message) << text;
    }
}

TEST(KeyValueReaderTest, FailedStepKeepsThePreviousPair) {
    KeyValueReader reader("a=1 b");
    ASSERT_TRUE(reader.next());
    // The blank after "1" ends the value, and "b" is then found as a key without '='.
    EXPECT_THROW(reader.next(), KeyValueReaderError);
    EXPECT_EQ(reader.key(), "a");
    EXPECT_EQ(reader.value(), "1");
    // The failed step left value_end_ where it was, so stepping again reaches the same "b" and
    // throws once more.
    EXPECT_THROW(reader.next(), KeyValueReaderError);
}

}  // namespace
}  // namespace quorvane
