#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "testlib/expect_error.h"

namespace quorvane {

QUORVANE_ERROR_CLASS(SampleError);
QUORVANE_ERROR_CLASS(OtherSampleError);

namespace {

TEST(ErrorsTest, TypeTextNamesTheDynamicClass) {
    EXPECT_EQ(exception_type_text(BadConversion("x")), "class quorvane::BadConversion");
    EXPECT_EQ(exception_type_text(std::out_of_range("x")), "class std::out_of_range");
    EXPECT_EQ(exception_type_text(std::runtime_error("x")), "class std::runtime_error");
    try {
        throw SampleError("lost");
    } catch (const std::exception& e) {
        EXPECT_EQ(describe_exception(e), "class quorvane::SampleError: lost");
    }
}

TEST(ErrorsTest, CheckRangeMessage) {
    EXPECT_NO_THROW(check_range<SampleError>(16, 1, 16, "R-group number/label"));
    EXPECT_ERROR(check_range<SampleError>(17, 1, 16, "R-group number/label"), SampleError,
                 "R-group number/label out of range (17). Must be 1..16.");
    EXPECT_ERROR(check_range<OtherSampleError>(-5, -4, 5, "Charge"), OtherSampleError,
                 "Charge out of range (-5). Must be -4..5.");
}

TEST(ErrorsTest, ThrowUnless) {
    EXPECT_NO_THROW(throw_unless<SampleError>(true, "no"));
    EXPECT_THROW(throw_unless<SampleError>(false, "no"), SampleError);
}

}  // namespace
}  // namespace quorvane
