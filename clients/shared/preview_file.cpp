#include "clients/shared/preview_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "clients/shared/regular_file.h"
#include "clients/shared/replacing_file.h"
#include "clients/shared/utf8_text.h"

namespace quorvane::client {

namespace {

constexpr std::size_t line_count = 5;

// The length of the line end at text[at] (CR LF, LF or CR), 0 when there is none.
std::size_t line_end_length(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    if (text[at] == '\r') {
        return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    }
    return text[at] == '\n' ? 1 : 0;
}

// Up to `count` lines from the start of the text. A line end at the very end of the text opens
// no further line, so "a\r\n" is one line, as an editor counts them.
std::vector<std::string_view> first_lines(std::string_view text, std::size_t count) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (lines.size() < count && start < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + line_end_length(text, end);
    }
    return lines;
}

std::string refusal(const std::string& file_name, const std::string& reason) {
    return "No rendering info in file " + file_name + " (" + reason + ").";
}

// Each line break (CR LF, LF or CR alone) becomes one blank.
std::string flattened(std::string_view text) {
    std::string flat;
    flat.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' && line_end_length(text, k) == 2) {
            continue;  // the LF that follows makes the blank
        }
        flat += text[k] == '\r' || text[k] == '\n' ? ' ' : text[k];
    }
    return flat;
}

const std::string& one_line(const std::string& render_info, const char* which) {
    if (render_info.find_first_of("\r\n") != std::string::npos) {
        throw PreviewFileError(std::string("The ") + which +
                               " render info holds a line break, which a preview file cannot.");
    }
    return render_info;
}

const char* flag_text(bool one_letter_codes) {
    return one_letter_codes ? "0" : "-1";
}

[[noreturn]] void fail(const char* what, const std::string& file_name, int error = errno) {
    throw std::system_error(error, std::generic_category(),
                            std::string(what) + " file \"" + file_name + "\"");
}

// Whether the buffer holds the end of the fifth line, scanning on from `scanned` with `ended`
// lines seen so far; both are updated. A CR at the buffer's end waits for the next byte, which may
// be its LF.
bool fifth_line_ended(const std::string& buffer, std::size_t& scanned, std::size_t& ended) {
    while (ended < line_count) {
        const std::size_t end = buffer.find_first_of("\r\n", scanned);
        if (end == std::string::npos) {
            scanned = buffer.size();
            return false;
        }
        if (buffer[end] == '\r' && end + 1 == buffer.size()) {
            scanned = end;
            return false;
        }
        scanned = end + line_end_length(buffer, end);
        ++ended;
    }
    return true;
}

// The file's bytes up to the end of its fifth line (or all of them), read in chunks so that a
// large file that is no preview file is not read whole.
std::string read_five_lines(const std::string& file_name) {
    FileDescriptor file(OpenRegularFile(file_name));
    // A preview file is its five lines: one larger than they may be is refused before it is
    // read, as a sparse file of terabytes would be read up to the limit.
    struct stat status {};
    if (::fstat(file.get(), &status) == 0 &&
        static_cast<std::uint64_t>(status.st_size) > kMaxPreviewLinesBytes) {
        throw PreviewFileError(refusal(
            file_name, "it holds more than " + std::to_string(kMaxPreviewLinesBytes) + " bytes"));
    }
    std::string buffer;
    std::size_t scanned = 0;
    std::size_t ended = 0;
    std::array<char, 65536> chunk;
    while (!fifth_line_ended(buffer, scanned, ended)) {
        if (buffer.size() > kMaxPreviewLinesBytes) {
            throw PreviewFileError(refusal(
                file_name,
                "its 5 lines hold more than " + std::to_string(kMaxPreviewLinesBytes) + " bytes"));
        }
        const ssize_t got = ::read(file.get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail("Cannot read", file_name);
        }
        if (got == 0) {
            break;
        }
        buffer.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return buffer;
}

}  // namespace

RenderInfoPreviewFile ParsePreviewFile(std::string_view text, const std::string& file_name) {
    const std::vector<std::string_view> lines = first_lines(text, line_count);
    if (lines.size() < line_count) {
        throw PreviewFileError(refusal(file_name, "expected 5 lines"));
    }
    for (std::size_t k = 0; k < line_count; ++k) {
        if (!client::is_clean_utf8(lines[k])) {
            throw PreviewFileError(
                refusal(file_name, "line " + std::to_string(k + 1) + " is not UTF-8 text"));
        }
    }
    RenderInfoPreviewFile preview;
    preview.Info = lines[0];
    preview.SequenceRenderInfo = lines[1];
    preview.SequenceOneLetterCodes = lines[2] == "0";
    preview.MoleculeRenderInfo = lines[3];
    preview.MoleculeOneLetterCodes = lines[4] == "0";
    return preview;
}

RenderInfoPreviewFile ReadPreviewFile(const std::string& file_name) {
    return ParsePreviewFile(read_five_lines(file_name), file_name);
}

std::string PreviewFileText(const RenderInfoPreviewFile& preview) {
    std::string text = flattened(preview.Info) + "\r\n";
    text += one_line(preview.SequenceRenderInfo, "sequence") + "\r\n";
    text += std::string(flag_text(preview.SequenceOneLetterCodes)) + "\r\n";
    text += one_line(preview.MoleculeRenderInfo, "molecule") + "\r\n";
    text += std::string(flag_text(preview.MoleculeOneLetterCodes)) + "\r\n";
    return text;
}

std::string MessagePreviewFileText(std::string_view message) {
    return flattened(message) + "\r\n\r\n\r\n\r\n\r\n";
}

void WritePreviewFile(const std::string& file_name, std::string_view text) {
    ReplacingFile file(file_name);
    file.Write(text);
    file.Commit();
}

}  // namespace quorvane::client
