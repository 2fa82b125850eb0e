#pragma once
// Maps offsets between UTF-8 text, as the core library and the caret analysis count it (bytes),
// and the same text in UTF-16, as the editor's text widget counts it (code units). Both take
// the UTF-8 form of the text; characters outside the basic plane are two UTF-16 units.

#include <cstddef>
#include <string_view>

namespace quorvane::editor {

// A byte that continues a UTF-8 character rather than starting one.
inline bool IsUtf8ContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// UTF-16 units of the characters that begin before the byte offset; a character that the
// offset cuts counts whole. Offsets past the end count the whole text.
std::size_t Utf16OffsetOfUtf8(std::string_view utf8_text, std::size_t byte_offset);

// The byte offset of the character that begins at the UTF-16 offset; an offset inside a
// surrogate pair gives the end of that character, one past the end the text's length.
std::size_t Utf8OffsetOfUtf16(std::string_view utf8_text, std::size_t utf16_offset);

}  // namespace quorvane::editor
