/*
 * Tests find_home and server_program against homes built in a temporary folder. The fixture holds
 * both search variables unset and points HOME below that folder, so "~/.local/home" lands inside
 * it. make_home lays out a home; folder_of and refusal_of reduce results to strings the checks
 * compare.
 */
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
    // The core library file is what makes an install place count as a home; its content is never
    // read.
    write_file(home + "/lib/libvantrel_desktop.so.5", "x");
    if (with_server) {
        write_file(home + "/bin/VantrelComServer", "#!/bin/sh\n");
        // The server is made executable by its owner, as an installed program would be.
        fs::permissions(home + "/bin/VantrelComServer", fs::perms::owner_all);
    }
}

class AddinHome : public ::testing::Test {
  protected:
    // Searched in this order: variable A, variable B, the user's install under HOME, then the
    // shared install.
    HomeSearch search() const {
        return {{"VANTREL_TEST_HOME_A", "VANTREL_TEST_HOME_B"},
                {"~/.local/home", folder_ / "shared"}};
    }

    TempFolder folder_;
    ScopedVariable first_{"VANTREL_TEST_HOME_A", std::nullopt};
    ScopedVariable second_{"VANTREL_TEST_HOME_B", std::nullopt};
    // HOME is folder_/user, so "~/.local/home" resolves to folder_/user/.local/home.
    ScopedVariable user_{"HOME", folder_ / "user"};
};

std::string folder_of(const Home& home) {
    return home.folder;
}

// Gives the runtime_error's text, or "(none)" when server_program returns without throwing.
std::string refusal_of(const Home& home) {
    try {
        server_program(home);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(none)";
}

TEST_F(AddinHome, TheEnvironmentComesBeforeTheInstallsInItsOrder) {
    make_home(folder_ / "user/.local/home", true);
    make_home(folder_ / "shared", true);
    // With no variable set and both installs complete, the "~/" place wins because it is listed
    // first; an install place names no variable.
    EXPECT_EQ(folder_of(find_home(search())), folder_ / "user/.local/home");
    EXPECT_EQ(find_home(search()).variable, "");

    // A set variable wins over the installs even though "/b" does not exist: find_home does not
    // check a named folder.
    ScopedVariable second("VANTREL_TEST_HOME_B", "/b");
    EXPECT_EQ(folder_of(find_home(search())), "/b");
    EXPECT_EQ(find_home(search()).variable, "VANTREL_TEST_HOME_B");
    {
        // A outranks B; inside this block only, after which B is the one set again.
        ScopedVariable first("VANTREL_TEST_HOME_A", "/a//");
        EXPECT_EQ(folder_of(find_home(search())), "/a") << "without its trailing slashes";
        EXPECT_EQ(find_home(search()).variable, "VANTREL_TEST_HOME_A");
    }
    // An empty A falls back to B, the next variable.
    ScopedVariable empty("VANTREL_TEST_HOME_A", "");  // empty counts as unset
    EXPECT_EQ(folder_of(find_home(search())), "/b");
}

// The server works in its home and learns it from the add-in: a relative home must reach it
// as the folder it named where the office runs.
TEST_F(AddinHome, ARelativeHomeIsTheFolderBelowTheOfficesWorkingFolder) {
    ScopedVariable relative("VANTREL_TEST_HOME_A", "install/home/");
    // "install/home/" becomes current_path()/install/home, with its trailing slash dropped.
    EXPECT_EQ(folder_of(find_home(search())), (fs::current_path() / "install/home").string());
}

TEST_F(AddinHome, AnInstallPlaceWithoutTheLibraryIsNoHome) {
    // A lib folder without the library file does not count, so the shared place wins even though
    // it holds no server; with it removed no home is left.
    fs::create_directories(folder_ / "user/.local/home/lib");
    make_home(folder_ / "shared", false);
    EXPECT_EQ(folder_of(find_home(search())), folder_ / "shared");
    fs::remove_all(folder_ / "shared");
    EXPECT_EQ(folder_of(find_home(search())), "");
}

TEST_F(AddinHome, TheServerIsTheHomesOwn) {
    make_home(folder_ / "shared", true);
    // The server is always bin/VantrelComServer inside the home; a home without it is refused with
    // that path quoted, and an empty Home is refused as not installed.
    EXPECT_EQ(server_program({folder_ / "shared", ""}), folder_ / "shared/bin/VantrelComServer");
    make_home(folder_ / "bare", false);
    EXPECT_EQ(refusal_of({folder_ / "bare", ""}), "The Vantrel functions server \"" +
                                                      (folder_ / "bare/bin/VantrelComServer") +
                                                      "\" was not found.");
    EXPECT_NE(refusal_of({}).find("not installed"), std::string::npos);
}

// A variable left behind by an earlier install breaks every formula: the refusal names it,
// and the folder it names, with the program's path written as the system writes it.
TEST_F(AddinHome, AHomeThatAVariableNamesWronglyIsBlamedOnTheVariable) {
    make_home(folder_ / "bare", false);
    const struct {
        std::string value;
        std::string told;
    } cases[] = {
        {folder_ / "gone/",
         "The Vantrel functions server \"" + (folder_ / "gone/bin/VantrelComServer") +
             "\" was not found: the folder \"" + (folder_ / "gone") +
             "\" that the environment variable VANTREL_TEST_HOME_A names does not exist."},
        {folder_ / "bare",
         "The Vantrel functions server \"" + (folder_ / "bare/bin/VantrelComServer") +
             "\" was not found: the folder \"" + (folder_ / "bare") +
             "\" that the environment variable VANTREL_TEST_HOME_A names holds no such "
             "program."},
    };
    for (const auto& c : cases) {
        // The first case's trailing slash is dropped from both the quoted path and the folder; the
        // second names an existing folder lacking the program.
        ScopedVariable stale("VANTREL_TEST_HOME_A", c.value);
        EXPECT_EQ(refusal_of(find_home(search())), c.told) << c.value;
    }
}

}  // namespace
}  // namespace quorvane::sheetserver
