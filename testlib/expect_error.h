#pragma once
// Checking that a call fails with one error class and one message.

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "core/base/errors.h"

namespace quorvane::test {

// The message of the E that the call throws, "(no exception)" when it returns;
// errors of any other class escape and fail the test.
template <class E, class F>
std::string message_of(F&& call) {
    try {
        call();
    } catch (const E& error) {
        return error.what();
    }
    return "(no exception)";
}

// How the exported interface reports what the call throws: "class " + the error's
// namespace-qualified class name + ": " + its message; "(no exception)" when it returns.
template <class F>
std::string failure_of(F&& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return describe_exception(error);
    }
    return "(no exception)";
}

}  // namespace quorvane::test

// Expects the statement to throw exactly the class E (or a class derived from it) with
// the given message.
#define EXPECT_ERROR(statement, E, message) \
    EXPECT_EQ(::quorvane::test::message_of<E>([&] { statement; }), (message))
