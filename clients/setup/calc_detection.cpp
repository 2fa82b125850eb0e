/*
 * Finds the office's soffice launcher and reports what can be learned about it. DetectCalc takes
 * the first soffice on PATH, else in the fixed folders and then the /opt ones, resolved through
 * links. It then asks that program for --version, reads the ELF class of soffice.bin beside it,
 * and looks for a window plug-in in the same folder. Anything it cannot learn stays empty or 0.
 * Most filesystem calls take an error_code, so a missing or unreadable path reads as "not found".
 * FindUnopkg looks beside a given soffice before the search path.
 */
#include "clients/setup/calc_detection.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "clients/setup/program_output.h"

namespace quorvane::setup {

namespace fs = std::filesystem;

namespace {

// Passed to RunForOutput for --version. A run that does not finish within 60 seconds leaves the
// version empty.
constexpr std::chrono::seconds kVersionTimeLimit{60};

// True only for a regular file, links followed, that this process may execute. A missing path or a
// stat error gives false.
bool is_program(const fs::path& file) {
    std::error_code error;
    return fs::is_regular_file(file, error) && access(file.c_str(), X_OK) == 0;
}

// canonical follows links, so a PATH entry such as a bin/soffice link yields the program folder.
// DetectCalc needs that folder to find soffice.bin and the plug-ins. On error the path comes back
// unchanged.
std::string resolved(const fs::path& file) {
    std::error_code error;
    const fs::path path = fs::canonical(file, error);
    return error ? file.string() : path.string();
}

// Entries are tried in PATH order and the first executable match wins. An unset PATH gives no
// entries and an empty result.
std::string on_search_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty entry means the current folder, which no setup should take a program from.
        if (!folder.empty() && fs::path(folder).is_absolute() &&
            is_program(fs::path(folder) / name)) {
            return resolved(fs::path(folder) / name);
        }
    }
    return {};
}

}  // namespace

std::vector<std::string> UsualCalcProgramFolders() {
    std::vector<std::string> folders = {"/usr/lib/libreoffice/program",
                                        "/usr/local/lib/libreoffice/program"};
    // Packages of the office's own make install into /opt/libreoffice<version>; newest first.
    std::vector<std::string> optional;
    std::error_code error;
    // With the error_code overload, a missing or unreadable /opt just gives no entries.
    for (const fs::directory_entry& entry : fs::directory_iterator("/opt", error)) {
        // rfind at position 0 is a prefix test on the folder name.
        if (entry.path().filename().string().rfind("libreoffice", 0) == 0) {
            optional.push_back((entry.path() / "program").string());
        }
    }
    // Sorting in reverse order puts the names in descending text order, so libreoffice24.8 comes
    // before libreoffice24.2. All of them follow the two fixed folders.
    std::sort(optional.rbegin(), optional.rend());
    folders.insert(folders.end(), optional.begin(), optional.end());
    return folders;
}

std::string FindSoffice() {
    std::string program = on_search_path("soffice");
    if (!program.empty()) {
        return program;
    }
    for (const std::string& folder : UsualCalcProgramFolders()) {
        if (is_program(fs::path(folder) / "soffice")) {
            return resolved(fs::path(folder) / "soffice");
        }
    }
    return {};
}

std::string VersionFromBanner(const std::string& banner) {
    // The first word of the first line made of digits and dots, holding at least one dot.
    std::istringstream words(banner.substr(0, banner.find('\n')));
    std::string word;
    while (words >> word) {
        // Words from >> are never empty, so front and back are safe. Requiring digits at both ends
        // and no ".." rejects "7.", ".4" and "7..4". "25.2.0.0.alpha1" fails on its letters.
        const bool number = std::isdigit(static_cast<unsigned char>(word.front())) &&
                            std::isdigit(static_cast<unsigned char>(word.back())) &&
                            word.find('.') != std::string::npos &&
                            word.find("..") == std::string::npos &&
                            word.find_first_not_of("0123456789.") == std::string::npos;
        if (number) {
            return word;
        }
    }
    return {};
}

std::string CalcVersionOf(const std::string& soffice) {
    const ProgramOutput answer = RunForOutput(soffice, {"--version"}, kVersionTimeLimit);
    // A timed-out run or a nonzero exit gives an empty version even if the output held one.
    return answer.finished && answer.exit_code == 0 ? VersionFromBanner(answer.output)
                                                    : std::string();
}

// Byte 4 is the ELF class: 1 gives 32, 2 gives 64, anything else 0. A missing file, fewer than
// five bytes (such as "\x7fEL"), or a wrong magic also gives 0.
int ElfWidth(const std::string& file) {
    std::ifstream stream(file, std::ios::binary);
    char header[5] = {};
    if (!stream.read(header, sizeof header) || std::string(header, 4) !=
                                                   "\x7f"
                                                   "ELF") {
        return 0;
    }
    return header[4] == 1 ? 32 : header[4] == 2 ? 64 : 0;
}

// Any entry whose name starts with libvclplug_ counts. A missing folder gives false.
bool HasWindowPlugin(const std::string& program_folder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(program_folder, error)) {
        if (entry.path().filename().string().rfind("libvclplug_", 0) == 0) {
            return true;
        }
    }
    return false;
}

CalcDetection DetectCalc() {
    CalcDetection detection;
    detection.program = FindSoffice();
    if (detection.program.empty()) {
        return detection;
    }
    detection.version = CalcVersionOf(detection.program);
    // soffice is usually a script that starts soffice.bin beside it.
    const fs::path real = fs::path(detection.program).parent_path() / "soffice.bin";
    // The width comes from soffice.bin when it exists beside the resolved program, else from
    // soffice itself, which may be a script and then gives 0.
    detection.width = ElfWidth(fs::exists(real) ? real.string() : detection.program);
    detection.windowed = HasWindowPlugin(fs::path(detection.program).parent_path().string());
    return detection;
}

int VersionChoiceIndex(const std::string& version) {
    const int major = std::atoi(version.c_str());
    if (major == 7) {
        return 0;
    }
    return major >= 24 ? 1 : -1;
}

std::string FindUnopkg(const std::string& soffice) {
    if (!soffice.empty()) {
        // Here the path beside soffice is returned as is, not canonicalized, unlike a match on the
        // search path.
        const fs::path beside = fs::path(soffice).parent_path() / "unopkg";
        if (is_program(beside)) {
            return beside.string();
        }
    }
    return on_search_path("unopkg");
}

}  // namespace quorvane::setup
