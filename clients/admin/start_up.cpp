/*
 * Start-up helpers for the admin window. They set VANTREL_DESKTOP_5_HOME from a command-line
 * switch or the program's location, and accept a database file named as the first argument or
 * explain why it is refused. They also build the caption and row-count texts. The rest is plain
 * arithmetic for row heights, column widths and window placement, plus a check of the core version
 * against a built-in prefix and a list file that AddAllowedVersion extends.
 */
#include "clients/admin/start_up.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "clients/shared/file_utils.h"
#include "clients/shared/regular_file.h"

namespace quorvane::admin {
namespace {

// Far more than a list of version lines holds.
constexpr std::uint64_t kMaxAllowedVersionsBytes = 1 << 20;

bool begins_with_switch(const std::string& argument) {
    const std::string_view key = kHomeSwitch;
    if (argument.size() < key.size()) {
        return false;
    }
    // Only the argument is upper-cased before each comparison. The switch is matched as a prefix
    // in any case, and anything may follow it.
    return std::equal(key.begin(), key.end(), argument.begin(), [](char wanted, char given) {
        return wanted == std::toupper(static_cast<unsigned char>(given));
    });
}

}  // namespace

void ResolveCoreHome(const std::vector<std::string>& arguments, const std::string& program_file) {
    // Every matching argument sets the variable, so the last one wins, and it overrides a value
    // inherited from the environment.
    for (const std::string& argument : arguments) {
        if (begins_with_switch(argument)) {
            setenv("VANTREL_DESKTOP_5_HOME", argument.substr(sizeof kHomeSwitch - 1).c_str(), 1);
        }
    }
    const char* home = std::getenv("VANTREL_DESKTOP_5_HOME");
    if (home != nullptr && *home != '\0') {
        return;
    }
    // Otherwise the home is the parent of the program's folder: a program at /opt/v/bin/admin
    // gives /opt/v, passed through with_trailing_slash.
    const std::filesystem::path folder = std::filesystem::path(program_file).parent_path();
    // A bare program name has an empty folder, and a program at the root has no parent to use, so
    // nothing is set.
    if (folder.empty() || folder == folder.root_path()) {
        return;
    }
    setenv("VANTREL_DESKTOP_5_HOME",
           client::with_trailing_slash(folder.parent_path().string()).c_str(), 1);
}

std::string DatabaseArgument(const std::vector<std::string>& arguments) {
    std::error_code error;
    // Only the first argument is looked at. The error_code overload reports a failure as false
    // instead of throwing.
    if (!arguments.empty() && std::filesystem::is_regular_file(arguments.front(), error)) {
        return arguments.front();
    }
    return {};
}

std::string RefusedDatabaseArgument(const std::vector<std::string>& arguments) {
    // Nothing is refused when there are no arguments, when the first one is the home switch, or
    // when it names a regular file.
    if (arguments.empty() || begins_with_switch(arguments.front()) ||
        !DatabaseArgument(arguments).empty()) {
        return {};
    }
    const std::string& given = arguments.front();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(given, error);
    std::string why = "does not exist";
    // Reasons are tried in order: a folder, another existing kind of file, a status error other
    // than not-found, and otherwise "does not exist".
    if (std::filesystem::is_directory(status)) {
        why = "is a folder, not a database file";
    } else if (std::filesystem::exists(status)) {
        why = "is no regular file";
    } else if (error && error != std::errc::no_such_file_or_directory) {
        why = "cannot be reached: " + error.message();
    }
    return "The database file \"" + given + "\" named on the command line " + why +
           ". Locate the database file to use.";
}

QString CaptionWithDatabase(const QString& caption, const QString& file_name) {
    // A name over 60 characters keeps its last 57 after three dots, so the shown name is 60
    // characters long.
    const QString shown = file_name.size() > 60 ? "..." + file_name.right(57) : file_name;
    return caption + "  -  [using local database \"" + shown + "\"]";
}

QString SummaryText(int rows, bool filtered) {
    // For example, 1 and false give "1 item shown (all) ", while 3 and true give "3 items shown
    // (filtered) ", both with a trailing space.
    return QString("%1 item").arg(rows) + (rows == 1 ? "" : "s") + " shown" +
           (filtered ? " (filtered) " : " (all) ");
}

int IncreasedRowHeight(int height) {
    return height + 10;
}

int DecreasedRowHeight(int height) {
    // Never below 10: a height of 15 becomes 10.
    return std::max(height - 10, 10);
}

int RowHeightOfPicture(int picture_height, int two_text_lines) {
    // Picture height plus room for text, but never less than the height of two text lines.
    return std::max(picture_height + kRowTextRoom, two_text_lines);
}

int PictureHeightOfRow(int row_height) {
    return std::max(row_height - kRowTextRoom, 10);
}

int FillingColumnWidth(const std::vector<int>& widths, int column, int view_width, int least) {
    int others = 0;
    for (std::size_t index = 0; index < widths.size(); ++index) {
        // Every width except the filling column's counts. Widths {50, 100, 80}, column 1, view 300
        // and least 40 give 300 - 130 = 170.
        others += static_cast<int>(index) == column ? 0 : widths[index];
    }
    return std::max(view_width - others, least);
}

QPoint PluginWindowTopLeft(const QRect& editor_frame) {
    // QRect::right() is the last column of the editor; the window starts on the next one.
    return {editor_frame.right() + 1, editor_frame.top()};
}

QPoint CenterOver(const QRect& main_window, const QSize& dialog) {
    // Integer division truncates toward zero, as the placement has always done.
    const int top = main_window.top() + (main_window.height() - dialog.height()) / 2;
    const int left = main_window.left() + (main_window.width() - dialog.width()) / 2;
    // Clamped so the dialog never starts left of or above 0. An 800 by 600 window at 0,0 and a 424
    // by 311 dialog give left 188 and top 144.
    return {std::max(left, 0), std::max(top, 0)};
}

bool CoreVersionAccepted(const std::string& reported, const std::vector<std::string>& allowed) {
    const auto begins = [&reported](const std::string& line) {
        // An empty line would be a prefix of every version, so empty lines accept nothing.
        return !line.empty() && reported.rfind(line, 0) == 0;
    };
    return begins(kExpectedCoreVersion) || std::any_of(allowed.begin(), allowed.end(), begins);
}

std::vector<std::string> ReadAllowedVersions(const std::string& path) {
    std::string text;
    try {
        // A list of version lines; a file that is none (a device, a pipe) is no list.
        text = client::ReadRegularFile(path, kMaxAllowedVersionsBytes);
    } catch (const std::exception&) {
        // Any read that throws, including one refused by the size limit, gives an empty list.
        return {};
    }
    std::vector<std::string> lines;
    std::istringstream file(text);
    for (std::string line; std::getline(file, line);) {
        // A carriage return from Windows line ends is dropped. Empty lines are kept, but they
        // never match.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

void AddAllowedVersion(const std::string& path, const std::string& version) {
    std::string text;
    // The file is rewritten in full: its readable lines, each ending in a newline, then the new
    // version. An unreadable file is replaced by the new line alone, and a version already listed
    // is added again.
    for (const std::string& line : ReadAllowedVersions(path)) {
        text += line + "\n";
    }
    client::WriteTextFile(text + version + "\n", path);
}

}  // namespace quorvane::admin
