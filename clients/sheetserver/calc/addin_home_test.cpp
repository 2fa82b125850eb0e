#include "clients/sheetserver/calc/addin_home.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "clients/shared/client_test_support.h"

namespace quorvane::sheetserver {
namespace {

namespace fs = std::filesystem;
using client::test::ScopedVariable;
using client::test::TempFolder;
using client::test::write_file;

// A home as the setup program lays it out: the core library in lib/, the server in bin/.
void make_home(const std::string& home, bool with_server) {
    fs::create_directories(home + "/lib");
    fs::create_directories(home + "/bin");
    write_file(home + "/lib/libvantrel_desktop.so.5", "x");
    if (with_server) {
        write_file(home + "/bin/VantrelComServer", "#!/bin/sh\n");
        fs::permissions(home + "/bin/VantrelComServer", fs::perms::owner_all);
    }
}

class AddinHome : public ::testing::Test {
  protected:
    HomeSearch search() const {
        return {{"VANTREL_TEST_HOME_A", "VANTREL_TEST_HOME_B"},
                {"~/.local/home", folder_ / "shared"}};
    }

    TempFolder folder_;
    ScopedVariable first_{"VANTREL_TEST_HOME_A", std::nullopt};
    ScopedVariable second_{"VANTREL_TEST_HOME_B", std::nullopt};
    ScopedVariable user_{"HOME", folder_ / "user"};
};

TEST_F(AddinHome, TheEnvironmentComesBeforeTheInstallsInItsOrder) {
    make_home(folder_ / "user/.local/home", true);
    make_home(folder_ / "shared", true);
    EXPECT_EQ(find_home(search()), folder_ / "user/.local/home");

    ScopedVariable second("VANTREL_TEST_HOME_B", "/b");
    EXPECT_EQ(find_home(search()), "/b");
    {
        ScopedVariable first("VANTREL_TEST_HOME_A", "/a");
        EXPECT_EQ(find_home(search()), "/a");
    }
    ScopedVariable empty("VANTREL_TEST_HOME_A", "");  // empty counts as unset
    EXPECT_EQ(find_home(search()), "/b");
}

TEST_F(AddinHome, AnInstallPlaceWithoutTheLibraryIsNoHome) {
    fs::create_directories(folder_ / "user/.local/home/lib");
    make_home(folder_ / "shared", false);
    EXPECT_EQ(find_home(search()), folder_ / "shared");
    fs::remove_all(folder_ / "shared");
    EXPECT_EQ(find_home(search()), "");
}

TEST_F(AddinHome, TheServerIsTheHomesOwn) {
    make_home(folder_ / "shared", true);
    EXPECT_EQ(server_program(folder_ / "shared"), folder_ / "shared/bin/VantrelComServer");
    make_home(folder_ / "bare", false);
    EXPECT_THROW(server_program(folder_ / "bare"), std::runtime_error);
    try {
        server_program("");
        FAIL() << "no home";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("not installed"), std::string::npos);
    }
}

}  // namespace
}  // namespace quorvane::sheetserver
