#pragma once
// A test fixture that points the process-wide modification database at a new version-5 file
// in a temporary folder, and closes it again after the test.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/database/modification_database.h"
#include "testlib/modification_database_files.h"
#include "testlib/patience.h"

namespace quorvane::test {

// Waits until the flag is raised, for a generous while; tells whether it was.
inline bool wait_for(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!flag.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class ModificationDatabaseFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        make_modification_database(database_file());
        use_database(database_file(), false);
    }
    void TearDown() override {
        close_modification_database();
        modification_database().monitor.reset();
    }

    std::string database_file() const { return folder_.file("mods.database"); }

    // Closes whatever is open and points the database state at the file, with the flags low.
    static void use_database(const std::string& file, bool monitored) {
        close_modification_database();
        ModificationDatabase& database = modification_database();
        database.monitor.reset();
        database.file_name = file;
        database.monitored = monitored;
        database.changed = false;
        database.monitor_crashed = false;
    }

    TempFolder folder_;
};

}  // namespace quorvane::test
