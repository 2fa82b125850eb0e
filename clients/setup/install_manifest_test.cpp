/*
 * Tests the install manifest by installing into a temporary prefix through InstallManifest and
 * InstallFile, then checking that RemoveInstalledItems, reading the same manifest file, brings the
 * prefix back to the tree recorded before the install. The fixture builds a fresh source folder
 * and prefix for each test, and the prefix already holds bin, lib and a file of the user's. The
 * cases cover files changed after the install, an install that failed part of the way, a retried
 * copy, items that existed before, and paths or manifest lines that reach outside the root.
 */
#include "clients/setup/install_manifest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clients/setup/file_checksum.h"
#include "clients/setup/install_utils.h"
#include "clients/setup/setup_test_support.h"
#include "clients/shared/client_test_support.h"

namespace quorvane::setup {
namespace {

using client::test::client_error_of;
using client::test::file_text;
using client::test::TempFolder;
using client::test::write_file;
using test::tree_of;

// The manifest lies inside kHome, a folder the install makes; after a full removal neither the
// manifest nor its uninstall folder is left.
const char* const kManifest = "lib/vantrel-desktop-5/uninstall/manifest.tsv";
const char* const kHome = "lib/vantrel-desktop-5";

// An install set and a prefix that already holds things of the user's.
class InstallIntoPrefix : public ::testing::Test {
  protected:
    // The prefix's bin, lib and bin/users-own-tool exist before any install, so they have no
    // manifest entries and must outlast every removal.
    void SetUp() override {
        std::filesystem::create_directories(source.path() + "/bin");
        std::filesystem::create_directories(source.path() + "/db");
        write_file(source / "bin/VantrelAdmin", "#!/bin/sh\necho admin\n");
        chmod((source / "bin/VantrelAdmin").c_str(), 0755);
        write_file(source / "db/vantrel_desktop_mod_db.database", "shipped database");
        write_file(source / "LICENSE.TXT", "licence");
        std::filesystem::create_directories(prefix.path() + "/bin");
        std::filesystem::create_directories(prefix.path() + "/lib");
        write_file(prefix / "bin/users-own-tool", "mine");
    }

    // The steps of an install; a missing source file makes the copy step fail.
    void install(const std::string& database_name = "vantrel_desktop_mod_db.database") {
        // The database is copied last, so a database_name with no source file throws only after
        // the folders, program, licence and link are already recorded.
        InstallManifest manifest(prefix.path(), kManifest);
        manifest.CreateFolder(std::string(kHome) + "/bin");
        manifest.CreateFolder(std::string(kHome) + "/db");
        manifest.CreateFolder("share/applications");
        InstallFile("bin/VantrelAdmin", source.path(), kHome, manifest);
        InstallFile("LICENSE.TXT", source.path(), kHome, manifest);
        // The target is relative to the link's folder: from prefix/bin, ../lib/... reaches the
        // installed program.
        manifest.CreateLink("bin/vantrel-admin", "../lib/vantrel-desktop-5/bin/VantrelAdmin");
        InstallFile("db/" + database_name, source.path(), kHome, manifest);
    }

    client::test::TempFolder source;
    client::test::TempFolder prefix;
};

TEST_F(InstallIntoPrefix, UninstallLeavesTheTreeAsBefore) {
    const auto before = tree_of(prefix.path());
    install();
    EXPECT_EQ(file_text(prefix / "lib/vantrel-desktop-5/bin/VantrelAdmin"),
              file_text(source / "bin/VantrelAdmin"));
    struct stat info {};
    // stat follows the link, so this reads the mode of the installed program that was set to 0755
    // in SetUp.
    ASSERT_EQ(stat((prefix / "bin/vantrel-admin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    const RemovalReport report = RemoveInstalledItems(prefix.path(), kManifest);
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_TRUE(report.kept_changed.empty());
    EXPECT_EQ(tree_of(prefix.path()), before);
}

// The database gets new content and the link a different target; both count as changed, so removal
// keeps them and reports two.
TEST_F(InstallIntoPrefix, FilesTheUserChangedStayWithTheirFolders) {
    install();
    const std::string database =
        prefix / "lib/vantrel-desktop-5/db/vantrel_desktop_mod_db.database";
    write_file(database, "the user's modifications");
    std::filesystem::remove(prefix / "bin/vantrel-admin");
    ASSERT_EQ(symlink("/elsewhere", (prefix / "bin/vantrel-admin").c_str()), 0);
    const auto changed = tree_of(prefix.path());

    const RemovalReport report = RemoveInstalledItems(prefix.path(), kManifest);
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_EQ(report.kept_changed.size(), 2u);
    const auto after = tree_of(prefix.path());
    // The kept database holds db and the home in place; everything else in the home, the manifest
    // included, goes.
    for (const std::string kept :
         {"lib/vantrel-desktop-5/db/vantrel_desktop_mod_db.database", "lib/vantrel-desktop-5/db",
          "lib/vantrel-desktop-5", "bin/vantrel-admin", "bin/users-own-tool"}) {
        EXPECT_EQ(after.at(kept), changed.at(kept)) << kept;
    }
    EXPECT_EQ(after.size(), 7u);  // the five above, bin and lib
}

TEST_F(InstallIntoPrefix, AFailedInstallIsRemovedCompletely) {
    const auto before = tree_of(prefix.path());
    // The copy of the missing database fails last; removal must still undo every folder, file and
    // link made before it.
    EXPECT_EQ(client::test::client_error_of([&] { install("missing.database"); }),
              "Unable to install the file db/missing.database.\n\nCannot read the file \"" +
                  source.path() + "/db/missing.database\": No such file or directory.");
    RemoveInstalledItems(prefix.path(), kManifest);
    EXPECT_EQ(tree_of(prefix.path()), before);
}

// The second attempt's prompt creates the source file and answers retry, so the copy runs once
// more and succeeds; removal then undoes what both attempts recorded.
TEST_F(InstallIntoPrefix, RetryCopiesAgainAndAnInstallCanBeResumed) {
    const auto before = tree_of(prefix.path());
    EXPECT_ANY_THROW(install("late.database"));
    // The second attempt appends to the same manifest; the prompt supplies the file.
    InstallManifest manifest(prefix.path(), kManifest);
    int prompts = 0;
    InstallFile("db/late.database", source.path(), kHome, manifest, [&](const std::string&) {
        ++prompts;
        write_file(source / "db/late.database", "late");
        return CopyFailureChoice::retry;
    });
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(file_text(prefix / "lib/vantrel-desktop-5/db/late.database"), "late");
    EXPECT_TRUE(RemoveInstalledItems(prefix.path(), kManifest).warnings.empty());
    EXPECT_EQ(tree_of(prefix.path()), before);
}

TEST_F(InstallIntoPrefix, WhatExistedBeforeIsNeverRemoved) {
    InstallManifest manifest(prefix.path(), kManifest);
    // The destination "bin" is relative to the prefix; bin/LICENSE.TXT did not exist before, so
    // removal deletes it.
    InstallFile("LICENSE.TXT", source.path(), "bin", manifest);
    // This file exists before the next InstallFile, so although the copy replaces its content,
    // removal leaves it.
    write_file(prefix / "bin/VantrelAdmin", "the user's own");
    InstallFile("bin/VantrelAdmin", source.path(), "", manifest);  // overwrites it
    RemoveInstalledItems(prefix.path(), kManifest);
    EXPECT_FALSE(std::filesystem::exists(prefix / "bin/LICENSE.TXT"));
    EXPECT_TRUE(std::filesystem::exists(prefix / "bin/VantrelAdmin"));
    EXPECT_TRUE(std::filesystem::exists(prefix / "bin/users-own-tool"));
}

// Each path is absolute, climbs out with .., has an empty or dot component, holds a tab or newline
// that would split a manifest line, or is empty.
TEST(InstallManifestFile, PathsThatWouldLeaveTheRootAreRefused) {
    client::test::TempFolder prefix;
    InstallManifest manifest(prefix.path(), "uninstall/manifest.tsv");
    for (const std::string path :
         {"/etc", "../outside", "a/../../b", "a//b", "./a", "a\tb", "a\nfile\tx\t-\tN", ""}) {
        EXPECT_EQ(client::test::client_error_of([&] { manifest.CreateFolder(path); }),
                  "Invalid install path \"" + path + "\".");
    }
    // A manifest edited by someone else is refused whole: nothing is removed.
    write_file(prefix / "victim", "abc");
    // The first line names the existing victim with its real hash; each second line breaks one
    // rule: an escaping or absolute path, a flag other than Y or N, a folder entry with a hash, an
    // unknown kind, or a non-hash value.
    const std::string hash = GetTextSha256("abc");
    for (const std::string& line : std::vector<std::string>{
             "file\t../victim\t" + hash + "\tN",
             "file\t" + prefix.path() + "/victim\t" + hash + "\tN",
             "file\tvictim\t" + hash + "\tmaybe", "folder\tvictim\t" + hash + "\tN",
             "device\tvictim\t" + hash + "\tN", std::string("file\tvictim\tabc\tN")}) {
        // victim must still read abc, so the valid first line is not acted on when a later line is
        // damaged.
        write_file(prefix / "uninstall/manifest.tsv", "file\tvictim\t" + hash + "\tY\n" + line);
        EXPECT_NE(client::test::client_error_of([&] {
                      RemoveInstalledItems(prefix.path(), "uninstall/manifest.tsv");
                  }).find("is damaged at line 2"),
                  std::string::npos)
            << line;
    }
    EXPECT_EQ(file_text(prefix / "victim"), "abc");
}

}  // namespace
}  // namespace quorvane::setup
