/*
 * Runs the setup without a window. RunUnattended picks uninstall when "--uninstall" is among the
 * arguments and install otherwise, and turns any exception into exit code 1 with its message on
 * the error stream. install checks the licence switch, the scope against root rights and the
 * detected LibreOffice version before handing an install set, choices, an unopkg and printing
 * callbacks to RunInstall. uninstall reads the record beside the running program to learn where
 * and how it was installed, then drives Uninstall. Both end through report_warnings, which maps
 * the warnings onto the exit code.
 */
#include "clients/setup/unattended.h"

#include <unistd.h>
#include <QString>
#include <filesystem>
#include <ostream>

#include "clients/setup/calc_detection.h"
#include "clients/setup/core_distribution.h"
#include "clients/setup/install_sequence.h"
#include "clients/setup/setup_switches.h"
#include "clients/setup/uninstall.h"

namespace quorvane::setup {

namespace fs = std::filesystem;

namespace {

// The context's unopkg wins; only when it has no program is one looked up from soffice, and an
// empty soffice path makes it search for soffice first.
Unopkg unopkg_of(const UnattendedContext& context, const std::string& soffice) {
    Unopkg unopkg = context.unopkg;
    if (unopkg.program.empty()) {
        unopkg.program = FindUnopkg(soffice.empty() ? FindSoffice() : soffice);
    }
    return unopkg;
}

// No one can answer a prompt here, so a running LibreOffice is only noted and ignore is returned,
// which makes WaitForSpreadsheetClosed return instead of aborting; out is captured by reference
// and must outlive the callback.
RunningPrompt note_running_calc(std::ostream& out) {
    return [&out](const std::string&) {
        out << "LibreOffice is running: the add-in takes effect when it is next started.\n";
        return RunningChoice::ignore;
    };
}

// Every warning goes to errors, one per line: no warnings give 0, while one or more give
// kExitDoneWithWarnings.
int report_warnings(const std::vector<std::string>& warnings, std::ostream& errors) {
    for (const std::string& warning : warnings) {
        errors << warning << "\n";
    }
    return warnings.empty() ? 0 : kExitDoneWithWarnings;
}

int install(const UnattendedContext& context, std::ostream& out, std::ostream& errors) {
    // The install set is the folder holding the running program, paired with the expected database
    // checksum.
    const InstallSet set{fs::path(context.program_file).parent_path().string(),
                         context.database_sha256};
    // Checked first, so without agreement not even LibreOffice detection runs.
    if (!HasSwitch(context.arguments, "--accept-licence")) {
        errors << "Nothing installed: agree to the licence in " << set.licence_file()
               << " with --accept-licence.\n";
        return 1;
    }
    InstallChoices choices;
    choices.unattended = true;
    choices.scope =
        HasSwitch(context.arguments, "--everyone") ? InstallScope::everyone : InstallScope::just_me;
    // unopkg refuses an extension for root alone; refuse before anything is copied.
    if (choices.scope == InstallScope::just_me && geteuid() == 0) {
        errors << "Nothing installed: as root, LibreOffice adds the Calc add-in only for every "
                  "user; run the setup program again with --everyone.\n";
        return 1;
    }
    const CalcDetection calc = DetectCalc();
    const std::string prefix = SwitchValue(context.arguments, "--prefix");
    if (!prefix.empty()) {
        // A relative prefix is made absolute against the current directory and normalised, e.g.
        // "opt/../vantrel" run from /home/u becomes /home/u/vantrel.
        choices.prefix = fs::absolute(prefix).lexically_normal().string();
    }
    choices.version_index = VersionChoiceIndex(calc.version);
    // A negative index means the detected version has no choice; an empty calc.program tells "not
    // found" apart from "not supported".
    if (choices.version_index < 0) {
        errors << (calc.program.empty() ? std::string("LibreOffice was not found.")
                                        : "LibreOffice " + calc.version + " is not supported.")
               << "\n";
        return 1;
    }
    // Only a notice; the install still goes ahead.
    if (!calc.windowed) {
        out << "This LibreOffice has no window (only the headless Calc is installed). To work "
               "with Vantrel in Calc, install the package \"libreoffice-calc\".\n";
    }
    InstallCallbacks callbacks;
    callbacks.progress = [&out](const std::string& text) { out << text << "\n" << std::flush; };
    // Returning true agrees to remove the previously installed version without asking.
    callbacks.remove_previous = [&out](const std::string& name) {
        out << "Removing the installed " << name << " first.\n";
        return true;
    };
    callbacks.database_issue = [&errors](const std::string& text) { errors << text << "\n"; };
    callbacks.spreadsheet_running = note_running_calc(out);
    InstallOutcome outcome;
    try {
        // Exceptions thrown inside RunInstall get advice about the incomplete install in the
        // chosen prefix; those from earlier steps reach RunUnattended's catch instead.
        outcome = RunInstall(set, choices, unopkg_of(context, calc.program), callbacks);
    } catch (const std::exception& error) {
        errors << error.what() << "\n" << IncompleteInstallAdvice(choices.chosen_prefix()) << "\n";
        return 1;
    }
    if (!outcome.refusal.empty()) {
        errors << outcome.refusal << "\n";
        return 1;
    }
    out << "Installed into " << outcome.home << "\n";
    return report_warnings(outcome.warnings, errors);
}

int uninstall(const UnattendedContext& context, std::ostream& out, std::ostream& errors) {
    const std::string prefix = PrefixOfProgram(context.program_file);
    const UninstallerData data = ReadUninstallerData(prefix + "/" + kUninstallEntryFile);
    UninstallOptions options;
    // A failed install wrote no record; its manifest still tells what to remove.
    options.prefix = data.install_dir.empty() ? prefix : data.install_dir;
    options.shared = data.shared;
    // With the leave-running switch, a running LibreOffice is ignored silently; without it, it is
    // noted on out.
    options.spreadsheet_running = HasSwitch(context.arguments, kLeaveOfficeRunningSwitch)
                                      ? [](const std::string&) { return RunningChoice::ignore; }
                                      : note_running_calc(out);
    // An empty soffice path makes unopkg_of search for soffice when the context gives no unopkg.
    const Unopkg calc = unopkg_of(context, {});
    // calc and shared are captured by value, so the callback does not depend on options or this
    // frame.
    const bool shared = options.shared;
    options.remove_addin = [calc, shared](std::vector<std::string>& warnings) {
        RemoveCalcExtension(calc, shared, warnings);
    };
    options.progress = [&out](const std::string& step) { out << step << "...\n" << std::flush; };
    return report_warnings(Uninstall(options).warnings, errors);
}

}  // namespace

// Stops before the last argument, since a switch in last place has no value; the first match wins,
// e.g. {"--prefix", "/opt", "--prefix", "/srv"} gives "/opt".
std::string SwitchValue(const std::vector<std::string>& arguments, const std::string& name) {
    for (std::size_t index = 0; index + 1 < arguments.size(); ++index) {
        if (HasSwitch({arguments[index]}, name)) {
            return arguments[index + 1];
        }
    }
    return {};
}

int RunUnattended(const UnattendedContext& context, std::ostream& out, std::ostream& errors) {
    try {
        return HasSwitch(context.arguments, "--uninstall") ? uninstall(context, out, errors)
                                                           : install(context, out, errors);
    } catch (const std::exception& error) {
        errors << error.what() << "\n";
        return 1;
    }
}

}  // namespace quorvane::setup
