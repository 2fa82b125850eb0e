/*
 * Checks the command line for switches, matching whole arguments with letter case ignored, and
 * sets the home variable from the program's own path.
 */
#include "clients/setup/setup_switches.h"

#include <QString>
#include <cstdlib>
#include <filesystem>

namespace quorvane::setup {

bool HasSwitch(const std::vector<std::string>& arguments, const std::string& name) {
    for (const std::string& argument : arguments) {
        if (QString::fromStdString(argument).compare(QString::fromStdString(name),
                                                     Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

void SetHomeFromProgram(const std::string& program_file) {
    const std::filesystem::path folder = std::filesystem::path(program_file).parent_path();
    // For /opt/x/bin/setup the home becomes /opt/x; the last setenv argument overwrites any value
    // already set.
    if (folder.filename() == "bin") {
        setenv("VANTREL_DESKTOP_5_HOME", folder.parent_path().c_str(), 1);
    }
}

}  // namespace quorvane::setup
