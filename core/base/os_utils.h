#pragma once
// Time stamps, file checks and operating-system error texts. Failures throw
// std::runtime_error.

#include <cstddef>
#include <ctime>
#include <istream>
#include <memory>
#include <string>

namespace quorvane {

// strftime of the broken-down time; the result holds at most 198 characters.
std::string format_time(const std::string& format, const std::tm& time);

// The most UTF-16 units (characters, but two for one beyond U+FFFF) a file name may have.
inline constexpr std::size_t kMaxFileNameLength = 1039;

// Whether the file system holds a file or folder of that UTF-8 name. Throws when the name is
// not valid UTF-8 or is longer than kMaxFileNameLength UTF-16 units.
bool file_exists(const std::string& utf8_name);
// Whether the valid UTF-8 name is longer than a file name may be (false for invalid UTF-8).
bool file_name_too_long(const std::string& utf8_name);

// A file that a user named, opened for reading when it is a regular file: a device or a pipe
// could give text without end, or none ever. Null when the file cannot be opened or is a
// folder; std::runtime_error "Cannot open \"<name>\": it is not a regular file." for any other
// kind of file. Never waits for the writer of a pipe; a link counts as what it leads to.
std::unique_ptr<std::istream> open_regular_file(const std::string& name);

// The system's text for an errno code, ending with a line break, or
// "Unknown OS error (<code>)." when the system has none.
std::string os_error_message(int code);

// The system's untranslated text for the calling thread's errno, ending with a line break.
// Leaves errno as it found it.
std::string last_os_error_text();

}  // namespace quorvane
