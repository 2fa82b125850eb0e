#include "clients/shared/client_error.h"

#include <gtest/gtest.h>

namespace quorvane::client {
namespace {

// Only the class that leads the text counts, and only the whole of its last name.
TEST(IsCoreErrorOf, TakesTheClassFromTheHeadOfTheText) {
    const struct {
        const char* text;
        bool matches;
    } cases[] = {
        {"class quorvane::ResultTooLargeError: The result would hold 12 characters.", true},
        {"class quorvane::base::ResultTooLargeError: The result would hold 12 characters.", true},
        {"quorvane::ResultTooLargeError: without the word class", true},
        {"class quorvane::NotResultTooLargeError: a longer name", false},
        {"class ResultTooLargeError: no namespace", false},
        {"class quorvane::ParseError: names quorvane::ResultTooLargeError: later", false},
        {"The result is too large.", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCoreErrorOf(c.text, "ResultTooLargeError"), c.matches) << c.text;
    }
}

}  // namespace
}  // namespace quorvane::client
