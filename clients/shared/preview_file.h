#pragma once
// The preview file: five lines of UTF-8 text that the spreadsheet functions server writes and the
// preview window shows. Line 1 is the information line, line 2 the sequence render info, line 3
// the sequence flag, line 4 the molecule render info, line 5 the molecule flag. A flag of exactly
// "0" asks for one-letter residue codes, anything else for three-letter codes. Lines end with
// CR LF, LF or CR alone; lines after the fifth are ignored.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane::client {

// A file that is not a preview file, or content that cannot be written as one.
class PreviewFileError : public std::runtime_error {
  public:
    explicit PreviewFileError(const std::string& message) : std::runtime_error(message) {}
};

struct RenderInfoPreviewFile {
    std::string Info;
    std::string SequenceRenderInfo;
    bool SequenceOneLetterCodes = false;
    std::string MoleculeRenderInfo;
    bool MoleculeOneLetterCodes = false;

    // False for a file that carries only a message (an empty protein, a failed conversion): the
    // window then shows the information line in red.
    bool HasPictures() const { return !SequenceRenderInfo.empty() || !MoleculeRenderInfo.empty(); }
    bool operator==(const RenderInfoPreviewFile&) const = default;
};

// Reads the first five lines of a preview file's text; file_name names it in messages. Throws
// PreviewFileError "No rendering info in file <name> (expected 5 lines)." for fewer lines, and
// "No rendering info in file <name> (line <n> is not UTF-8 text)." when one of the five holds a
// byte that UTF-8 text cannot (a NUL included).
RenderInfoPreviewFile ParsePreviewFile(std::string_view text, const std::string& file_name);

// The most that the five lines of a preview file may hold: far more than the render info of
// any protein a cell can hold, and a bound on what a file that is no preview file costs.
inline constexpr std::size_t kMaxPreviewLinesBytes = 64 * 1024 * 1024;

// Reads the file up to the end of its fifth line and parses it. A file that cannot be opened or
// read throws std::system_error naming the file and the system's reason, one that is no regular
// file (a folder, a device, a pipe) std::runtime_error "Cannot open \"<name>\": it is not a
// regular file." (client::OpenRegularFile), a file over kMaxPreviewLinesBytes, before it is
// read, PreviewFileError "No rendering info in file <name> (it holds more than <n> bytes).", and
// five lines over that "No rendering info in file <name> (its 5 lines hold more than <n> bytes)."
RenderInfoPreviewFile ReadPreviewFile(const std::string& file_name);

// The file's text: five lines, each ended by CR LF, the flags written as -1 (three-letter codes)
// and 0 (one-letter codes). Every line break in Info (CR LF, LF or CR) becomes one blank, so the
// information stays on its line. Render info with a line break throws PreviewFileError.
std::string PreviewFileText(const RenderInfoPreviewFile& preview);

// The text of a file that carries only a message: the message flattened as Info is, and four
// empty lines.
std::string MessagePreviewFileText(std::string_view message);

// Writes the text under file_name as a ReplacingFile: a reader sees the old file or the new one,
// never a part, and a failure (ReplacingFileError naming the file) leaves the old one.
void WritePreviewFile(const std::string& file_name, std::string_view text);

}  // namespace quorvane::client
