#pragma once
// Installing and removing without a window, for scripts and administrators:
//   Setup_VantrelForSpreadsheets --unattended --accept-licence [--everyone] [--prefix FOLDER]
//   <home>/bin/Setup_VantrelForSpreadsheets --uninstall --unattended
// Progress goes to standard output, warnings and errors to standard error. Nobody is there to
// close LibreOffice: a running one is noted and the add-in takes effect at its next start.
// The licence (LICENSE.TXT of the install set) is agreed to by "--accept-licence"; without it
// nothing is installed.

#include <iosfwd>
#include <string>
#include <vector>

#include "clients/setup/calc_extension.h"

namespace quorvane::setup {

// The argument after the switch (letter case of the switch ignored); empty when there is none.
std::string SwitchValue(const std::vector<std::string>& arguments, const std::string& name);

struct UnattendedContext {
    std::vector<std::string> arguments;
    std::string program_file;  // the running program, resolved
    std::string database_sha256;
    Unopkg unopkg;  // without a program: the unopkg beside the detected soffice
};

// The exit code: 0 when done without warnings, kExitDoneWithWarnings (2) when done with
// warnings, 1 when it failed or did nothing.
int RunUnattended(const UnattendedContext& context, std::ostream& out, std::ostream& errors);

}  // namespace quorvane::setup
