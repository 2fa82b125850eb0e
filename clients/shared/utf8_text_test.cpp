#include "clients/shared/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::client {
namespace {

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

}  // namespace
}  // namespace quorvane::client
