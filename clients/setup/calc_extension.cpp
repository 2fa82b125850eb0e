/*
 * Registers, checks and removes the add-in's extension by running unopkg. Every call builds its
 * arguments as the command, an optional --shared, the Unopkg's own options, then the operands, and
 * runs with a three-minute limit. A registration counts as done only when "add" succeeds and a
 * following "list" shows the extension's file. A listed but failed registration is removed again
 * before the error is thrown. Removal reports its problems as warnings instead of throwing.
 */
#include "clients/setup/calc_extension.h"

#include "clients/setup/install_utils.h"
#include "clients/setup/program_output.h"
#include "clients/shared/client_error.h"

namespace quorvane::setup {

namespace {

// A first start of unopkg seeds a fresh office profile, which takes several seconds.
constexpr std::chrono::minutes kUnopkgTimeLimit{3};

// For example: add --shared <options> --suppress-license <extension>.
ProgramOutput run_unopkg(const Unopkg& unopkg, const std::string& command, bool shared,
                         const std::vector<std::string>& operands) {
    std::vector<std::string> arguments = {command};
    if (shared) {
        arguments.push_back("--shared");
    }
    arguments.insert(arguments.end(), unopkg.options.begin(), unopkg.options.end());
    arguments.insert(arguments.end(), operands.begin(), operands.end());
    return RunForOutput(unopkg.program, arguments, kUnopkgTimeLimit);
}

// Three cases give three messages. Trailing line ends are stripped so the output joins the
// sentence, as in "unopkg ended with exit code 1: <text>".
std::string failure_text(const ProgramOutput& answer) {
    if (!answer.started) {
        return "unopkg could not be started";
    }
    if (!answer.finished) {
        return "unopkg did not end in time";
    }
    std::string text = answer.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return "unopkg ended with exit code " + std::to_string(answer.exit_code) +
           (text.empty() ? std::string() : ": " + text);
}

// A run that could not start or was cut off by the limit fails whatever its exit code.
bool succeeded(const ProgramOutput& answer) {
    return answer.finished && answer.exit_code == 0;
}

}  // namespace

// A match needs the file name right after a "/" and at a line end, LF or CR, so another file whose
// name only ends the same way does not count. A failed list reads as not listed.
bool IsCalcExtensionListed(const Unopkg& unopkg, bool shared) {
    const ProgramOutput answer = run_unopkg(unopkg, "list", shared, {});
    // Each extension's URL line ends in its file name.
    return succeeded(answer) &&
           (answer.output.find(std::string("/") + kCalcExtensionFile + "\n") != std::string::npos ||
            answer.output.find(std::string("/") + kCalcExtensionFile + "\r") != std::string::npos);
}

void RegisterCalcExtension(const Unopkg& unopkg, const std::string& extension, bool shared) {
    if (unopkg.program.empty()) {
        throw client::ClientError(
            "Unable to register the Vantrel Calc add-in: the LibreOffice program unopkg was not "
            "found.");
    }
    const ProgramOutput added =
        run_unopkg(unopkg, "add", shared, {"--suppress-license", extension});
    // The list is checked even after a successful add, since success here needs both the exit code
    // and the listing.
    const bool listed = IsCalcExtensionListed(unopkg, shared);
    if (succeeded(added) && listed) {
        return;
    }
    // A half-done registration is undone. Its warnings are dropped because the thrown error
    // already gives the cause.
    if (listed) {
        std::vector<std::string> ignored;
        RemoveCalcExtension(unopkg, shared, ignored);
    }
    throw client::ClientError("Unable to register the Vantrel Calc add-in: " +
                              EndSentence(succeeded(added)
                                              ? std::string("it is not listed by unopkg afterwards")
                                              : failure_text(added)));
}

void RemoveCalcExtension(const Unopkg& unopkg, bool shared, std::vector<std::string>& warnings) {
    // Without unopkg, or with nothing listed, nothing is run and no warning is added.
    if (unopkg.program.empty() || !IsCalcExtensionListed(unopkg, shared)) {
        return;
    }
    const ProgramOutput removed = run_unopkg(unopkg, "remove", shared, {kCalcExtensionFile});
    // A remove that exits with 0 but leaves the file listed still yields a warning.
    if (!succeeded(removed) || IsCalcExtensionListed(unopkg, shared)) {
        warnings.push_back("Unable to unregister the Vantrel Calc add-in: " +
                           EndSentence(succeeded(removed)
                                           ? std::string("it is still listed by unopkg")
                                           : failure_text(removed)));
    }
}

}  // namespace quorvane::setup
