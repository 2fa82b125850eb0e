// VantrelComServer: the spreadsheet functions server (see command_line.h).
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "clients/shared/core_home.h"
#include "clients/shared/core_library.h"
#include "clients/shared/file_utils.h"
#include "clients/sheetserver/command_line.h"
#include "clients/sheetserver/core_calls.h"
#include "clients/sheetserver/server_memory.h"

int main(int argc, char** argv) {
    using namespace quorvane::sheetserver;
    keep_working_memory();
    copy_spreadsheet_home_to_desktop_home();
    // Installed, the server lives in the home's bin/ folder; started by hand or from Calc
    // without a home named, it finds the library there.
    quorvane::client::FindCoreHomeNextToProgram(
        std::filesystem::path(quorvane::client::OwnProgramFile()).parent_path().string());
    // What a save of this user's programs, killed while it wrote a teammate's file in place, left.
    quorvane::client::MendNotedRewritesAtStart();
    BoundCoreCalls core(quorvane::client::core());
    if (argc == 1) {
        return serve_standard_streams(core);
    }
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return run_command(arguments, core, std::cout, std::cerr);
}
