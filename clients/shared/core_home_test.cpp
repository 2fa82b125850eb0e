#include "clients/shared/core_home.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace quorvane::client {
namespace {

// The administration and setup programs find their home from this name.
TEST(OwnProgramFile, NamesTheRunningProgramWithItsLinksResolved) {
    EXPECT_EQ(OwnProgramFile(), std::filesystem::canonical(program_invocation_name).string());
}

}  // namespace
}  // namespace quorvane::client
