#include "clients/setup/desktop_entries.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "clients/setup/core_distribution.h"
#include "clients/setup/file_checksum.h"
#include "clients/setup/install_manifest.h"
#include "clients/shared/client_error.h"
#include "clients/shared/file_utils.h"

namespace quorvane::setup {

namespace fs = std::filesystem;

namespace {

std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        throw client::ClientError("Unable to install the file " + path + ".");
    }
    return text.str();
}

// A plain string value: only the backslash is escaped.
std::string plain_value(const std::string& path) {
    std::string text;
    for (const char c : path) {
        text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return text;
}

// What the menu adds to a program's command: the administration program opens the install's
// database, where it would otherwise ask the user to locate one.
std::string installed_arguments(const std::string& program, const std::string& prefix) {
    if (program != "vantrel-admin") {
        return "";
    }
    return " " + DesktopEntryProgram(InstallHome(prefix) + "/" + kDatabaseFile);
}

// The first word of an Exec (quoted) or TryExec (plain) value, when it names one of our links.
std::string with_program(const std::string& line, std::size_t value_start, bool exec,
                         const std::string& prefix) {
    const std::size_t end = line.find(' ', value_start);
    const std::string program = line.substr(value_start, end - value_start);
    const auto names = ProgramLinkNames();
    if (std::find(names.begin(), names.end(), program) == names.end()) {
        return line;
    }
    const std::string path = prefix + "/bin/" + program;
    if (!exec) {
        return line.substr(0, value_start) + plain_value(path) +
               (end == std::string::npos ? std::string() : line.substr(end));
    }
    return line.substr(0, value_start) + DesktopEntryProgram(path) +
           installed_arguments(program, prefix) +
           (end == std::string::npos ? std::string() : line.substr(end));
}

}  // namespace

std::string DesktopEntryProgram(const std::string& path) {
    // Inside double quotes the characters " ` $ \ get a backslash and % is written twice (it
    // starts field codes); the file format then doubles every backslash once more.
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
        } else if (c == '\\') {
            quoted += "\\\\\\";
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string EntryForPrefix(const std::string& entry, const std::string& prefix) {
    std::istringstream lines(entry);
    std::string result;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Exec=", 0) == 0) {
            line = with_program(line, 5, true, prefix);
        } else if (line.rfind("TryExec=", 0) == 0) {
            line = with_program(line, 8, false, prefix);
        }
        result += line + "\n";
    }
    return result;
}

void InstallDesktopFiles(const std::string& share_source, const std::string& prefix,
                         const InstallPlace& place, InstallManifest& manifest) {
    if (!fs::is_directory(share_source)) {
        return;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(share_source)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const fs::path relative = fs::path("share") / file.lexically_relative(share_source);
        std::string text = file_bytes(file.string());
        if (file.extension() == ".desktop") {
            text = EntryForPrefix(text, prefix);
        }
        manifest.CreateFolder(place.in_root(relative.parent_path().string()));
        const std::string path = place.in_root(relative.string());
        manifest.RecordFile(path, GetTextSha256(text));
        client::WriteTextFile(text, manifest.full_path(path));
    }
}

}  // namespace quorvane::setup
