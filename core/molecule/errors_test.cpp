/*
 * Tests the shared error helpers on molecule error classes: type text names the dynamic class,
 * range messages quote the value and its bounds, and throw_unless throws only on false.
 */
#include "core/molecule/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvane {
namespace {

TEST(ErrorsTest, TypeTextNamesTheDynamicClass) {
    EXPECT_EQ(exception_type_text(BadConversion("x")), "class quorvane::BadConversion");
    EXPECT_EQ(exception_type_text(std::out_of_range("x")), "class std::out_of_range");
    EXPECT_EQ(exception_type_text(std::runtime_error("x")), "class std::runtime_error");
    try {
        // Caught as std::exception, so describe_exception must report the thrown derived class
        // rather than the static type.
        throw MoleculeError("lost");
    } catch (const std::exception& e) {
        EXPECT_EQ(describe_exception(e), "class quorvane::MoleculeError: lost");
    }
}

TEST(ErrorsTest, CheckRangeMessage) {
    EXPECT_NO_THROW(check_range<MoleculeError>(16, 1, 16, "R-group number/label"));
    try {
        // One past the upper bound: 17 against 1..16 must throw.
        check_range<MoleculeError>(17, 1, 16, "R-group number/label");
        FAIL();
    } catch (const MoleculeError& e) {
        EXPECT_STREQ(e.what(), "R-group number/label out of range (17). Must be 1..16.");
    }
    try {
        // Negative values and bounds keep their signs in the message: -5 against -4..5.
        check_range<ValenceError>(-5, -4, 5, "Charge");
        FAIL();
    } catch (const ValenceError& e) {
        EXPECT_STREQ(e.what(), "Charge out of range (-5). Must be -4..5.");
    }
}

TEST(ErrorsTest, ThrowUnless) {
    EXPECT_NO_THROW(throw_unless<FormulaError>(true, "no"));
    EXPECT_THROW(throw_unless<FormulaError>(false, "no"), FormulaError);
}

}  // namespace
}  // namespace quorvane
