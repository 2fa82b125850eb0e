#pragma once
// Whole-file reading and line handling for the server methods that import or write files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::sheetserver {

inline constexpr std::uint64_t kMaxImportBytes = 64ull * 1024 * 1024;

// The bytes of a regular file (client::ReadRegularFile, with its messages), at most
// kMaxImportBytes of them.
std::string ReadImportFile(const std::string& path);

// The lines of a text; a line ends at CR LF, LF or CR, and a text ending in one has no empty
// line after it.
std::vector<std::string_view> SplitLines(std::string_view text);

// The lines joined, each followed by CR LF (the last one too).
std::string JoinCrLf(std::string_view text);

}  // namespace quorvane::sheetserver
