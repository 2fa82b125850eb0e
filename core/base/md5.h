#pragma once
// MD5 message digest (RFC 1321), used as a checksum of protein texts, not for security.

#include <string>
#include <string_view>

namespace quorvane {

// The digest of the text's bytes as 32 lower-case hexadecimal digits.
std::string md5_hex(std::string_view text);

}  // namespace quorvane
