#pragma once
// What the targets that call the exports share: the status convention every export keeps, and
// database files written afresh for each input and switched to as a client switches files.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "core/api/vantrel_desktop.h"
#include "testlib/modification_database_files.h"

namespace quorvane::fuzz {

[[noreturn]] inline void fault(const char* target, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", target, what.c_str());
    std::abort();
}

// Checks one export's answer against the status convention and returns the latest error text:
// 0 leaves the text of the last failure as it was; -1 sets a text "class <name>: <message>".
inline std::string checked_status(const char* target, const char* call, int status,
                                  const std::string& error_before) {
    const std::string error = VntlDsk_latest_error_message();
    if (status == 0) {
        if (error != error_before) {
            fault(target,
                  std::string(call) + " succeeded but changed the latest error to '" + error + "'");
        }
        return error;
    }
    const auto colon = error.find(": ");
    if (status != -1 || error.rfind("class ", 0) != 0 || colon == std::string::npos ||
        colon + 2 == error.size()) {
        fault(target, std::string(call) + " returned " + std::to_string(status) +
                          " with the latest error '" + error + "'");
    }
    return error;
}

// The class part of a latest error text ("class std::runtime_error: x" gives
// "std::runtime_error").
inline std::string error_class(const std::string& error) {
    const auto colon = error.find(": ");
    return error.substr(6, colon == std::string::npos ? std::string::npos : colon - 6);
}

// Two database files in a temporary folder, used in turn: each input writes its bytes into the
// file not in use and switches to it, so the connection of the input before closes first.
class DatabaseFiles {
  public:
    explicit DatabaseFiles(const char* target) : target_(target) {}

    const test::TempFolder& folder() const { return folder_; }

    // Writes the bytes as the next file and makes it the database, unmonitored.
    void switch_to(std::string_view bytes) {
        turn_ ^= 1;
        const std::string file = folder_.file(turn_ == 0 ? "a.database" : "b.database");
        for (const char* leftover : {"-journal", "-wal", "-shm"}) {
            std::remove((file + leftover).c_str());
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const std::string before = VntlDsk_latest_error_message();
        const int status = VntlDsk_set_db_filename(file.c_str(), 0);
        if (status != 0) {
            fault(target_, "switching to a new database file failed: " +
                               checked_status(target_, "VntlDsk_set_db_filename", status, before));
        }
    }

  private:
    const char* target_;
    test::TempFolder folder_;
    int turn_ = 0;
};

}  // namespace quorvane::fuzz
