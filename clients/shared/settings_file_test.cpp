/*
 * Tests that SettingsFile refuses every name that holds no regular file of a settings file's size
 * and never writes over it, that a regular INI file is read, and that three built programs each
 * reach their first painted window whatever stands under their settings name. The fixture gives
 * each test a fresh temporary home; the child programs are pointed at its config and run folders
 * through XDG variables and start in a folder of their own, where the painted window is looked
 * for.
 */
#include "clients/shared/settings_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "clients/shared/client_error.h"
#include "clients/shared/file_utils.h"

namespace quorvane::client {
namespace {

namespace fs = std::filesystem;

// A home of its own: configuration, runtime folder and the folder a program starts in.
class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array, not a
        // string literal.
        char pattern[] = "/tmp/settings_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        // The folder that settings() puts each program's .ini file in.
        fs::create_directories(home_ / "config/Quorvane/config");
        // The run folder is made with home_'s attributes and then limited to its owner, as the XDG
        // base directory rules ask of a runtime folder.
        fs::create_directory(home_ / "run", home_);
        fs::permissions(home_ / "run", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(home_); }

    fs::path settings(const std::string& program) const {
        return home_ / "config/Quorvane/config" / (program + ".ini");
    }

    fs::path home_;
};

// What may stand under a settings file's name besides a regular file: each is refused at once.
std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> not_settings() {
    return {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"a link to a device without end",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a sparse file of 100 GB",
         [](const fs::path& p) {
             // resize_file makes the file sparse: st_size reads 100 << 30 = 107374182400 bytes,
             // far above kMostSettingsBytes (1 << 20), so the size check refuses it without
             // reading.
             std::ofstream(p).close();
             fs::resize_file(p, 100ull << 30);
         }},
    };
}

TEST_F(SettingsFileTest, OnlyARegularFileOfASettingsFilesSizeIsOpened) {
    const fs::path file = settings("Program");
    // The same name is reused for each kind, so each case must be removed before the next one is
    // made.
    for (const auto& [what, make] : not_settings()) {
        SCOPED_TRACE(what);
        make(file);
        const std::unique_ptr<SettingsFile> refused =
            OpenSettingsFile(QString::fromStdString(file));
        // rfind with position 0 matches only at the start, so this checks the prefix and the full
        // path in quotes.
        EXPECT_EQ(refused->Refusal().rfind("The settings file \"" + file.string() + "\" is ", 0),
                  0u)
            << refused->Refusal();
        EXPECT_TRUE(refused->Refusal().ends_with(
            " The program uses its default settings and leaves the file as it is."))
            << refused->Refusal();
        // A refused file yields no values, whatever stands under the name.
        EXPECT_TRUE(refused->allKeys().isEmpty());
        // Never written over.
        refused->setValue("Window/Left", 5);
        // Must return silently for a refused file; Save below must instead throw the very text of
        // Refusal().
        refused->SaveUnlessRefused();
        try {
            refused->Save();
            ADD_FAILURE() << "saved";
        } catch (const ClientError& error) {
            EXPECT_EQ(error.what(), refused->Refusal());
        }
        // fs::remove deletes a FIFO, a link, an empty folder or a file alike, freeing the name for
        // the next kind.
        fs::remove(file);
    }
    // The success path after the loop: a regular INI file is read and no refusal is given.
    std::ofstream(file) << "[Window]\nLeft=12\n";
    const std::unique_ptr<SettingsFile> read = OpenSettingsFile(QString::fromStdString(file));
    EXPECT_EQ(read->value("Window/Left").toInt(), 12);
    EXPECT_EQ(read->Refusal(), "");
}

// Whether the program, started with the settings file in place, paints a window: the minimal
// platform saves each painted window as outputNNNN.png in the folder the program started in.
bool paints_a_window(const std::string& program, const fs::path& home, const fs::path& folder) {
    // The child sets its environment and replaces itself with the program; the parent only watches
    // for the first painted window.
    const pid_t child = fork();
    if (child == 0) {
        // Distinct exit codes 126 and 127 tell a failed chdir from a failed execl; neither writes
        // a picture.
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
        setenv("VANTREL_DESKTOP_5_HOME", VANTREL_CLIENT_TEST_HOME, 1);
        // The minimal platform needs no display, and with QT_DEBUG_BACKINGSTORE it saves each
        // painted window as a file in the current folder.
        setenv("QT_QPA_PLATFORM", "minimal", 1);
        setenv("QT_DEBUG_BACKINGSTORE", "1", 1);
        // execl's argument list must end with a null pointer cast to char*.
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    bool painted = false;
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 50 ms for at most 60 s, and stops early when the picture appears or when waitpid
    // reports that the child has ended or cannot be waited for.
    while (!painted && std::chrono::steady_clock::now() < give_up &&
           waitpid(child, &status, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        painted = fs::exists(folder / "output0000.png");
    }
    // The child is killed in every case and then reaped, so a program that would run on never
    // outlives the test and no zombie stays behind.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return painted;
}

// A settings file that is no regular file never keeps a program from its window.
TEST_F(SettingsFileTest, EveryProgramStartsWhateverStandsUnderItsSettingsName) {
    // The three macros hold the paths of the programs started.
    for (const auto& [program, path] : {std::pair{"HvkEditor", HVK_EDITOR},
                                        {"GlimpseTool", GLIMPSE_TOOL},
                                        {"VantrelAdmin", VANTREL_ADMIN}}) {
        for (const auto& [what, make] : not_settings()) {
            SCOPED_TRACE(std::string(program) + ", settings file " + what);
            // Each program and kind gets its own start folder, so an output0000.png from an
            // earlier case cannot count.
            const fs::path folder = home_ / (std::string(program) + " " + what);
            fs::create_directory(folder);
            make(settings(program));
            EXPECT_TRUE(paints_a_window(path, home_, folder));
            fs::remove(settings(program));
        }
    }
}

}  // namespace
}  // namespace quorvane::client
