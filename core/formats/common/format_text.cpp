#include "core/formats/common/format_text.h"

namespace quorvane {
namespace {

bool is_continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string one_line(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return line;
}

std::size_t utf8_prefix_length(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) {
        return text.size();
    }
    std::size_t length = max_bytes;
    // Back to the lead byte of the character that would be split; at most three steps in
    // UTF-8, and a run of stray continuation bytes is cut where it stands.
    for (int steps = 0; length > 0 && steps < 3 && is_continuation_byte(text[length]); ++steps) {
        --length;
    }
    if (is_continuation_byte(text[length])) {
        return max_bytes;
    }
    if (length == 0) {
        // The first character alone is longer than allowed: it goes whole.
        length = 1;
        while (length < text.size() && length < 4 && is_continuation_byte(text[length])) {
            ++length;
        }
    }
    return length;
}

void write_wrapped_utf8(std::string_view text, std::ostream& out, std::string_view prefix,
                        std::size_t width) {
    while (!text.empty()) {
        const std::size_t length = utf8_prefix_length(text, width + 1);
        out << prefix << text.substr(0, length) << '\n';
        text.remove_prefix(length);
    }
}

}  // namespace quorvane
