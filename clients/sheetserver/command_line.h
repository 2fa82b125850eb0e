#pragma once
// What VantrelComServer does with its command line:
//   VantrelComServer                      serve the protocol on standard input and output
//   VantrelComServer METHOD [ARGUMENT...]  call one method, print its result on one line
//   VantrelComServer --method-table       print the method table as JSON
// Arguments left off at the end take their defaults.

#include <iosfwd>
#include <span>
#include <string>

#include "clients/sheetserver/core_calls.h"

namespace quorvane::sheetserver {

// Exit statuses: 0 done, 1 the method failed (its error text on err), 2 a usage error.
int run_command(std::span<const std::string> arguments, CoreCalls& core, std::ostream& out,
                std::ostream& err);

// Serves the protocol on standard input and output. Standard output is kept for the replies
// alone: anything else that the process prints goes to standard error.
int serve_standard_streams(CoreCalls& core);

// The spreadsheet edition's home wins over the desktop one in this program: the binding reads
// VANTREL_DESKTOP_5_HOME first. Call before any thread starts.
void copy_spreadsheet_home_to_desktop_home();

}  // namespace quorvane::sheetserver
