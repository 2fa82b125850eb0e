#pragma once
// The setup program's command line: "--uninstall" (uninstall mode, as the installed copy is
// started), "--start" (uninstall at once, without waiting for the user), "--step" (every
// progress text also in a box to confirm) and "--self-test" (load the installed core library
// and check one answer, without a window). A switch is present when an argument equals it,
// letter case ignored.

#include <string>
#include <vector>

namespace quorvane::setup {

bool HasSwitch(const std::vector<std::string>& arguments, const std::string& name);

// Sets VANTREL_DESKTOP_5_HOME for this process to the home that holds the program file
// (<home>/bin/<program>); nothing when the file is not in a bin/ folder.
void SetHomeFromProgram(const std::string& program_file);

}  // namespace quorvane::setup
