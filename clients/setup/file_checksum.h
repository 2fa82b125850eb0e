#pragma once
// Checksums of installed files. The rotating checksum is the one older installs logged; it
// cannot tell some edits apart (bytes swapped 64 positions apart give the same value), so
// every decision whether a file is still the one we shipped compares SHA-256 instead.

#include <string>

namespace quorvane::setup {

// The rotating checksum: 16 upper-case hexadecimal digits. Throws client::ClientError when the file
// cannot be read.
std::string GetFileChecksum(const std::string& path);

// The SHA-256 of the file's bytes as 64 lower-case hexadecimal digits. A link is not followed:
// hashing it throws, since what it points at is not the file we made. Throws client::ClientError.
std::string GetFileSha256(const std::string& path);

// The SHA-256 of a text, in the same form.
std::string GetTextSha256(const std::string& text);

}  // namespace quorvane::setup
