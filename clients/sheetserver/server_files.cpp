#include "clients/sheetserver/server_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "clients/shared/utf8_text.h"

namespace quorvane::sheetserver {

namespace {

[[noreturn]] void throw_file_error(const std::string& path) {
    throw std::system_error(errno, std::generic_category(),
                            "Cannot read the file \"" + path + "\"");
}

}  // namespace

std::string ReadImportFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw_file_error(path);
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            close(fd);
            errno = error;
            throw_file_error(path);
        }
        if (got == 0) {
            break;
        }
        if (text.size() + static_cast<std::uint64_t>(got) > kMaxImportBytes) {
            close(fd);
            throw std::runtime_error("The file \"" + path + "\" is larger than " +
                                     std::to_string(kMaxImportBytes) + " bytes.");
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    if (!client::is_clean_utf8(text)) {
        throw std::runtime_error("The file \"" + path + "\" is not UTF-8 text.");
    }
    return text;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::string JoinCrLf(std::string_view text) {
    std::string joined;
    joined.reserve(text.size() + text.size() / 16);
    for (std::string_view line : SplitLines(text)) {
        joined.append(line).append("\r\n");
    }
    return joined;
}

}  // namespace quorvane::sheetserver
