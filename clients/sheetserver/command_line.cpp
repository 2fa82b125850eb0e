/*
 * Turns the program's command line into one action: usage text, the method table as JSON, or a
 * single method call through VantrelFunctions on the given CoreCalls. With no arguments, the
 * process instead serves the protocol on its standard streams through ProtocolServer. In that
 * mode, file descriptor 1 is pointed at standard error once a private copy of it has been taken
 * for the replies.
 */
#include "clients/sheetserver/command_line.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <ostream>
#include <vector>

#include "clients/shared/pending_staging_folders.h"
#include "clients/sheetserver/cell_renderer_object.h"
#include "clients/sheetserver/method_table.h"
#include "clients/sheetserver/method_table_json.h"
#include "clients/sheetserver/protocol_server.h"
#include "clients/sheetserver/value_text.h"
#include "clients/sheetserver/vantrel_functions.h"

namespace quorvane::sheetserver {

namespace {

const char* const kUsage =
    "Usage: VantrelComServer                      serve requests on standard input\n"
    "       VantrelComServer METHOD [ARGUMENT...]  call one method and print its result\n"
    "       VantrelComServer --method-table       print the method table as JSON\n";

}  // namespace

int run_command(std::span<const std::string> arguments, CoreCalls& core, std::ostream& out,
                std::ostream& err) {
    // With no arguments the usage goes to err with status 2, while "--help" puts it on out with
    // status 0.
    if (arguments.empty() || arguments[0] == "--help") {
        (arguments.empty() ? err : out) << kUsage;
        return arguments.empty() ? 2 : 0;
    }
    if (arguments[0] == "--method-table") {
        out << method_table_json();
        return 0;
    }
    const MethodSpec* method = find_method(arguments[0]);
    if (method == nullptr) {
        err << "Unknown method \"" << arguments[0] << "\".\n" << kUsage;
        return 2;
    }
    // Every command-line argument reaches invoke as a text Value, whatever type the method's
    // parameter has.
    const std::vector<Value> values(arguments.begin() + 1, arguments.end());
    try {
        VantrelFunctions object(core);
        const Value result = object.invoke(*method, values);
        // A method with output parameters prints only those outputs, so its return value is never
        // printed.
        if (method->output_count() == 0) {
            out << value_text(result) << '\n';
        }
        // A method with output parameters prints each on a line of its own.
        for (const Value& output : object.outputs()) {
            out << value_text(output) << '\n';
        }
        return 0;
    } catch (const MethodFailure& failure) {
        err << failure.what() << '\n';
        return 1;
    }
}

int serve_standard_streams(CoreCalls& core) {
    // A client that goes away must end the server through a failed write, not a signal.
    signal(SIGPIPE, SIG_IGN);
    // An SD export that a signal cuts short leaves no temporary file beside the user's file.
    client::RemovePendingStagingFoldersOnTermination();
    // The copy of the original standard output carries the replies; then descriptor 1 is made a
    // copy of standard error. If either step fails, nothing is served and the status is 1.
    const int replies = dup(STDOUT_FILENO);
    if (replies < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        return 1;
    }
    ProtocolServer server(core, MethodSet::All, make_cell_renderer);
    // serve reports whether the client stayed to the end, which decides between status 0 and 1.
    const bool client_stayed = server.serve(STDIN_FILENO, replies);
    close(replies);
    return client_stayed ? 0 : 1;
}

// Only a non-empty value is copied, and it replaces any value the desktop variable already had.
void copy_spreadsheet_home_to_desktop_home() {
    const char* home = getenv("VANTREL_FOR_SPREADSHEETS_5_HOME");
    if (home != nullptr && *home != '\0') {
        setenv("VANTREL_DESKTOP_5_HOME", home, 1);
    }
}

}  // namespace quorvane::sheetserver
