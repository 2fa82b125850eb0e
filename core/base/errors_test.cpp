#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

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

// Whether a check takes its message as a value of type M.
template <class M>
concept TakenAsMessage = requires(M message) {
    throw_unless<SampleError>(true, std::forward<M>(message));
};

TEST(ErrorsTest, ThrowUnless) {
    EXPECT_NO_THROW(throw_unless<SampleError>(true, "no"));
    EXPECT_THROW(throw_unless<SampleError>(false, "no"), SampleError);
    const std::string held = "held";
    EXPECT_ERROR(throw_unless<SampleError>(false, held), SampleError, "held");
}

// A message put together for the call costs its allocations on every check that passes: a
// writer checking each field it writes paid them for every field. Such a message does not
// compile; the function that makes it runs only when the check fails.
TEST(ErrorsTest, ThrowUnlessMakesItsMessageOnlyOnFailure) {
    EXPECT_TRUE(TakenAsMessage<const char*>);
    EXPECT_TRUE(TakenAsMessage<const std::string&>);
    EXPECT_FALSE(TakenAsMessage<std::string>);
    int made = 0;
    const auto message = [&] {
        ++made;
        return std::string("made ") + std::to_string(made);
    };
    EXPECT_NO_THROW(throw_unless<SampleError>(true, message));
    EXPECT_EQ(made, 0);
    EXPECT_ERROR(throw_unless<SampleError>(false, message), SampleError, "made 1");
}

}  // namespace
}  // namespace quorvane
