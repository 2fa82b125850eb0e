#include "clients/shared/core_home.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "clients/shared/client_test_support.h"

namespace quorvane::client {
namespace {

// The administration and setup programs find their home from this name.
TEST(OwnProgramFile, NamesTheRunningProgramWithItsLinksResolved) {
    EXPECT_EQ(OwnProgramFile(), std::filesystem::canonical(program_invocation_name).string());
}

// A folder is a home when it holds the folders bin and db; the first home among the
// candidates is taken, and nothing is set when none is one.
TEST(CoreHome, TheFirstCandidateWithBinAndDbFoldersBecomesTheHome) {
    test::TempFolder folder;
    namespace fs = std::filesystem;
    for (const char* home : {"a/", "b/", "c/"}) {
        fs::create_directories(folder / home + "bin");
    }
    fs::create_directories(folder / "b/db");
    fs::create_directories(folder / "c/db");
    fs::create_directories(folder / "f/db");
    std::ofstream(folder / "f/bin") << "a file, not a folder";
    const struct {
        std::vector<std::string> candidates;
        std::optional<std::string> home;
    } cases[] = {
        {{folder / "a/", folder / "b/", folder / "c/"}, folder / "b/"},
        {{folder / "c/", folder / "b/"}, folder / "c/"},
        {{folder / "a/", folder / "f/", folder / "missing/"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        test::ScopedVariable unset("VANTREL_DESKTOP_5_HOME", std::nullopt);
        SetCoreHomeFromCandidates(c.candidates);
        const char* home = getenv("VANTREL_DESKTOP_5_HOME");
        EXPECT_EQ(home ? std::optional<std::string>(home) : std::nullopt, c.home)
            << c.candidates.size();
    }
}

// A program installed in a home's bin folder finds the home above it, unless one is named.
TEST(CoreHome, AProgramFindsTheHomeAboveItsFolderUnlessOneIsNamed) {
    test::TempFolder folder;
    std::filesystem::create_directories(folder / "home/bin");
    std::filesystem::create_directories(folder / "home/db");
    const std::string above = folder / "home/bin/../";
    const struct {
        std::optional<std::string> named;
        std::string program_folder;
        std::optional<std::string> home;
    } cases[] = {
        {std::nullopt, folder / "home/bin", above},
        {std::nullopt, folder / "home/bin/", above},
        {"", folder / "home/bin", above},
        {"/elsewhere/", folder / "home/bin", "/elsewhere/"},
        {std::nullopt, folder / "home", std::nullopt},
    };
    for (const auto& c : cases) {
        test::ScopedVariable named("VANTREL_DESKTOP_5_HOME", c.named);
        FindCoreHomeNextToProgram(c.program_folder);
        const char* home = getenv("VANTREL_DESKTOP_5_HOME");
        const std::optional<std::string> found =
            home && *home ? std::optional<std::string>(home) : std::nullopt;
        EXPECT_EQ(found, c.home) << c.program_folder;
    }
}

}  // namespace
}  // namespace quorvane::client
