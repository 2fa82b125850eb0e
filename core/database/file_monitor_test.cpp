/*
 * Tests the folder monitor on real temporary folders. Writes and files moved in raise the changed
 * flag, stop ends the thread with no flag raised, a removed folder ends it with a crash text, and
 * a path that cannot be watched fails in the constructor. The fixture owns both flags; each
 * monitor only points to them.
 */
#include "core/database/file_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/database/errors.h"
#include "testlib/expect_error.h"
#include "testlib/modification_database_files.h"
#include "testlib/modification_database_fixture.h"

namespace quorvane {
namespace {

using test::wait_for;

class FileMonitorTest : public ::testing::Test {
  protected:
    // The trailing slash stays in the watched path and so appears in the crash text.
    std::string directory() const { return folder_.path().string() + "/"; }

    test::TempFolder folder_;
    std::atomic<bool> changed_{false};
    std::atomic<bool> crashed_{false};
};

TEST_F(FileMonitorTest, WriteToAnyFileOfTheFolderRaisesTheFlag) {
    std::ofstream(folder_.file("mods.database")) << "first\n";
    FileMonitor monitor(directory(), "mods.database", &changed_, &crashed_);
    monitor.start();
    // A file other than the named one still raises the flag: every file of the folder counts.
    std::ofstream(folder_.file("unrelated.txt")) << "a line\n";
    EXPECT_TRUE(wait_for(changed_));
    // Lowered by hand so the second wait proves that the append raised it again.
    changed_ = false;
    std::ofstream(folder_.file("mods.database"), std::ios::app) << "second\n";
    EXPECT_TRUE(wait_for(changed_));
    EXPECT_FALSE(crashed_.load());
    monitor.stop();
    monitor.join();
    EXPECT_EQ(monitor.error_text(), "");
}

TEST_F(FileMonitorTest, WritesBeforeTheThreadStartsAreSeen) {
    FileMonitor monitor(directory(), "mods.database", &changed_, &crashed_);
    // This write falls between construction and start(); it is seen because the watch already
    // exists and queues the event.
    std::ofstream(folder_.file("mods.database")) << "written early\n";
    monitor.start();
    EXPECT_TRUE(wait_for(changed_));
}

TEST_F(FileMonitorTest, FileMovedIntoTheFolderCounts) {
    test::TempFolder elsewhere;
    std::ofstream(elsewhere.file("restored.database")) << "backup\n";
    FileMonitor monitor(directory(), "mods.database", &changed_, &crashed_);
    monitor.start();
    // The rename reaches the folder as a moved-in file, not as a write.
    std::filesystem::rename(elsewhere.file("restored.database"), folder_.file("mods.database"));
    EXPECT_TRUE(wait_for(changed_));
}

TEST_F(FileMonitorTest, StopEndsTheThreadQuietly) {
    FileMonitor monitor(directory(), "mods.database", &changed_, &crashed_);
    monitor.start();
    // Stop comes straight after start; the loop ends at its first poll without raising either
    // flag.
    monitor.stop();
    monitor.join();
    EXPECT_FALSE(changed_.load());
    EXPECT_FALSE(crashed_.load());
    // A monitor that was never started is destroyed without waiting.
    FileMonitor idle(directory(), "mods.database", &changed_, &crashed_);
}

TEST_F(FileMonitorTest, RemovedFolderEndsTheMonitorWithACrashText) {
    const std::string watched = folder_.file("db");
    std::filesystem::create_directory(watched);
    FileMonitor monitor(watched + "/", "mods.database", &changed_, &crashed_);
    monitor.start();
    std::filesystem::remove(watched);
    // ASSERT, so error_text() is read only after the crash flag was seen true, as the header
    // requires.
    ASSERT_TRUE(wait_for(crashed_));
    EXPECT_EQ(monitor.error_text(), "The watched folder '" + watched + "/' was removed");
    // Lowered so the check after join shows that the ended thread raises nothing more.
    crashed_ = false;
    monitor.join();  // returns: the thread has ended by itself, without a stop
    EXPECT_FALSE(crashed_.load());
}

TEST_F(FileMonitorTest, FolderThatCannotBeWatched) {
    // The missing folder fails in inotify_add_watch with ENOENT; the plain file fails with ENOTDIR
    // because of IN_ONLYDIR.
    EXPECT_ERROR(FileMonitor(folder_.file("missing") + "/", "mods.database", &changed_, &crashed_),
                 std::runtime_error, "No such file or directory\n");
    std::ofstream(folder_.file("plain")) << "not a folder\n";
    EXPECT_ERROR(FileMonitor(folder_.file("plain"), "mods.database", &changed_, &crashed_),
                 std::runtime_error, "Not a directory\n");
}

TEST_F(FileMonitorTest, ThreadStartsOnce) {
    FileMonitor monitor(directory(), "mods.database", &changed_, &crashed_);
    monitor.start();
    // The second start is refused with ThreadError.
    EXPECT_ERROR(monitor.start(), ThreadError, "The thread has been started before.");
}

}  // namespace
}  // namespace quorvane
