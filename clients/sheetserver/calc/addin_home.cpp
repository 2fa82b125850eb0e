#include "clients/sheetserver/calc/addin_home.h"

#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

namespace quorvane::sheetserver {

namespace {

std::string environment(const std::string& name) {
    const char* value = getenv(name.c_str());
    return value != nullptr ? value : "";
}

std::string expanded(const std::string& place) {
    if (place.rfind("~/", 0) != 0) {
        return place;
    }
    const std::string user_home = environment("HOME");
    return user_home.empty() ? "" : user_home + place.substr(1);
}

bool is_file(const std::string& path) {
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

}  // namespace

const HomeSearch& default_home_search() {
    static const HomeSearch search{
        {"VANTREL_FOR_SPREADSHEETS_5_HOME", "VANTREL_DESKTOP_5_HOME"},
        {"~/.local/lib/vantrel-desktop-5", "/usr/local/lib/vantrel-desktop-5"}};
    return search;
}

std::string find_home(const HomeSearch& search) {
    for (const std::string& variable : search.variables) {
        const std::string home = environment(variable);
        if (!home.empty()) {
            return home;
        }
    }
    for (const std::string& place : search.installed) {
        const std::string home = expanded(place);
        if (is_file(home + "/lib/libvantrel_desktop.so.5")) {
            return home;
        }
    }
    return "";
}

std::string server_program(const std::string& home) {
    if (home.empty()) {
        throw std::runtime_error(
            "The Vantrel programs are not installed: no home folder in "
            "VANTREL_FOR_SPREADSHEETS_5_HOME, VANTREL_DESKTOP_5_HOME, "
            "~/.local/lib/vantrel-desktop-5 or /usr/local/lib/vantrel-desktop-5.");
    }
    const std::string program = home + "/bin/VantrelComServer";
    if (access(program.c_str(), X_OK) != 0) {
        throw std::runtime_error("The Vantrel functions server \"" + program + "\" was not found.");
    }
    return program;
}

}  // namespace quorvane::sheetserver
