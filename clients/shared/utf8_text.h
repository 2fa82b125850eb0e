#pragma once
// Text goes to the core library as UTF-8, unchanged: text that is not UTF-8 is refused rather
// than altered, because a changed character is another protein.

#include <string>
#include <string_view>

namespace quorvane::client {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF) without a NUL, which would cut the text short on its way through the C interface.
bool is_clean_utf8(std::string_view text);

// Throws ClientError "Unable to convert string to UTF-8: ..." naming the argument when the
// text is not clean UTF-8.
void require_utf8(std::string_view text, std::string_view argument);

// Whether the bytes are well-formed UTF-8; a NUL counts as a character here.
bool is_utf8(std::string_view text);

// Text of Windows programs: Windows-1252 has a character for every byte, and the five bytes it
// leaves undefined keep their own code points, as Windows itself converts them. So every byte
// string converts, and converts back to the same bytes.
std::string windows_1252_to_utf8(std::string_view bytes);

// The Windows-1252 bytes of UTF-8 text. False when a character has no byte there (or the text
// is not UTF-8); `missing` then holds that character as UTF-8 and `bytes` is incomplete.
bool utf8_to_windows_1252(std::string_view text, std::string& bytes, std::string& missing);

// Text as it is when it is UTF-8, else read as Windows-1252: the way the SD reader reads each
// line, so that a file's byte means the same character whichever reader takes it.
std::string utf8_or_windows_1252(std::string_view text);

// Each line of the text (ended by CR or LF, which stay as they are) taken as
// utf8_or_windows_1252 takes a text: a file read as the SD reader reads its lines.
std::string lines_utf8_or_windows_1252(std::string_view text);

}  // namespace quorvane::client
