#include "clients/editor/utf16_offsets.h"

#include <algorithm>

namespace quorvane::editor {
namespace {

// UTF-16 units of the character that the lead byte starts: four-byte sequences lie outside
// the basic plane and need a surrogate pair.
std::size_t utf16_units(char lead) {
    return static_cast<unsigned char>(lead) >= 0xF0 ? 2 : 1;
}

}  // namespace

std::size_t Utf16OffsetOfUtf8(std::string_view utf8_text, std::size_t byte_offset) {
    const std::size_t end = std::min(byte_offset, utf8_text.size());
    std::size_t units = 0;
    for (std::size_t p = 0; p < end; ++p) {
        if (!IsUtf8ContinuationByte(utf8_text[p])) {
            units += utf16_units(utf8_text[p]);
        }
    }
    return units;
}

std::size_t Utf8OffsetOfUtf16(std::string_view utf8_text, std::size_t utf16_offset) {
    std::size_t p = 0;
    std::size_t units = 0;
    while (p < utf8_text.size() && units < utf16_offset) {
        units += utf16_units(utf8_text[p]);
        ++p;
        while (p < utf8_text.size() && IsUtf8ContinuationByte(utf8_text[p])) {
            ++p;
        }
    }
    return p;
}

}  // namespace quorvane::editor
