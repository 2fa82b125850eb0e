/*
 * Reads files for import with a size cap, and splits or rejoins text by lines: SplitLines accepts
 * CR LF, LF or a lone CR as a line end, and JoinCrLf uses it to end every line with CR LF, so
 * empty text gives empty text.
 */
#include "clients/sheetserver/server_files.h"

#include "clients/shared/regular_file.h"

namespace quorvane::sheetserver {

std::string ReadImportFile(const std::string& path) {
    return client::ReadRegularFile(path, kMaxImportBytes);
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
        // CR followed by LF counts as one two-byte end. For "a\r\nb\rc\n" the ends fall at 1, 4
        // and 6, giving a, b and c, with no empty line at the end.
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
