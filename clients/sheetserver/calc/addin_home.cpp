/*
 * Finds the program's home folder and its server executable. find_home takes the first non-empty
 * environment variable, made absolute against the working folder. Failing that, it takes the first
 * installed place whose library is readable, with a leading "~/" resolved through HOME.
 * server_program builds the server's path below that home and throws an error whose text says
 * which variable named a missing folder or one without the program.
 */
#include "clients/sheetserver/calc/addin_home.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace quorvane::sheetserver {

namespace {

std::string environment(const std::string& name) {
    const char* value = getenv(name.c_str());
    return value != nullptr ? value : "";
}

std::string expanded(const std::string& place) {
    // Only a leading "~/" is expanded, so "~user" or a bare "~" stays as named.
    if (place.rfind("~/", 0) != 0) {
        return place;
    }
    const std::string user_home = environment("HOME");
    // With HOME unset or empty the place gives an empty home, which find_home skips. With HOME
    // "/home/a", "~/.local/x" becomes "/home/a/.local/x".
    return user_home.empty() ? "" : user_home + place.substr(1);
}

bool is_file(const std::string& path) {
    // Readability is tested, not mere existence, so an unreadable library makes its place count as
    // no installation.
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

bool is_folder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// "/opt/home/" and "/opt/home" are one home; paths below it get one '/'.
std::string without_trailing_slashes(std::string folder) {
    // The check size() > 1 keeps a lone root: "/opt/home//" becomes "/opt/home", and "/" stays
    // "/".
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string below(const std::string& folder, const std::string& path) {
    // Below the root this gives "/lib/..." rather than "//lib/...".
    return (folder == "/" ? "" : folder) + "/" + path;
}

// A relative home names a folder below the office's working folder. The server works in its
// home and is told the home by the same variable, so it must be told where that is.
std::string absolute(const std::string& folder) {
    if (folder.empty() || folder.front() == '/') {
        return folder;
    }
    // A null buffer with size 0 makes getcwd allocate one of the needed length, freed below. When
    // the working folder cannot be read, the relative name is returned unchanged.
    char* working = getcwd(nullptr, 0);
    if (working == nullptr) {
        return folder;
    }
    const std::string result = below(working, folder);
    free(working);
    return result;
}

}  // namespace

const HomeSearch& default_home_search() {
    static const HomeSearch search{
        {"VANTREL_FOR_SPREADSHEETS_5_HOME", "VANTREL_DESKTOP_5_HOME"},
        {"~/.local/lib/vantrel-desktop-5", "/usr/local/lib/vantrel-desktop-5"}};
    return search;
}

Home find_home(const HomeSearch& search) {
    for (const std::string& variable : search.variables) {
        const std::string home = environment(variable);
        // A set variable decides the home even if its folder does not exist. server_program
        // reports that later and names the variable.
        if (!home.empty()) {
            return {without_trailing_slashes(absolute(home)), variable};
        }
    }
    for (const std::string& place : search.installed) {
        const std::string home = without_trailing_slashes(expanded(place));
        if (!home.empty() && is_file(below(home, "lib/libvantrel_desktop.so.5"))) {
            // An installed home carries an empty variable name, which gives server_program's error
            // its short form.
            return {home, ""};
        }
    }
    // An empty folder here makes server_program throw the not-installed error.
    return {};
}

std::string server_program(const Home& home) {
    if (home.folder.empty()) {
        throw std::runtime_error(
            "The Vantrel programs are not installed: no home folder in "
            "VANTREL_FOR_SPREADSHEETS_5_HOME, VANTREL_DESKTOP_5_HOME, "
            "~/.local/lib/vantrel-desktop-5 or /usr/local/lib/vantrel-desktop-5.");
    }
    const std::string program = below(home.folder, "bin/VantrelComServer");
    // The program must be executable by this process, not merely present.
    if (access(program.c_str(), X_OK) == 0) {
        return program;
    }
    const std::string not_found = "The Vantrel functions server \"" + program + "\" was not found";
    if (home.variable.empty()) {
        throw std::runtime_error(not_found + ".");
    }
    const std::string named = "the folder \"" + home.folder + "\" that the environment variable " +
                              home.variable + " names";
    // is_folder picks the ending. A variable naming a missing "/opt/v" ends the message with "does
    // not exist."
    throw std::runtime_error(
        not_found + ": " + named +
        (is_folder(home.folder) ? " holds no such program." : " does not exist."));
}

}  // namespace quorvane::sheetserver
