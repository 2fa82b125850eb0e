#pragma once
// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks).

#include <ostream>
#include <string>
#include <string_view>

namespace quorvane {

void base64_encode(std::string_view bytes, std::ostream& out);
std::string base64_encode(std::string_view bytes);

// Throws Base64DecoderError for a length that is not a multiple of 4 or a character outside
// the alphabet ('=' counts only as padding at the very end). The whole text is checked
// before anything is written, so a refused text leaves the stream untouched.
void base64_decode(std::string_view text, std::ostream& out);
std::string base64_decode(std::string_view text);

}  // namespace quorvane
