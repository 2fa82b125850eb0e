#pragma once
// Time stamps, file checks and operating-system error texts. Failures throw
// std::runtime_error.

#include <ctime>
#include <string>

namespace quorvane {

// strftime of the broken-down time; the result holds at most 198 characters.
std::string format_time(const std::string& format, const std::tm& time);

// Whether the file system holds a file or folder of that UTF-8 name. Throws when the name is
// not valid UTF-8 or is longer than 1039 UTF-16 units.
bool file_exists(const std::string& utf8_name);

// The system's text for an errno code, ending with a line break, or
// "Unknown OS error (<code>)." when the system has none.
std::string os_error_message(int code);

// The system's untranslated text for the calling thread's errno, ending with a line break.
// Leaves errno as it found it.
std::string last_os_error_text();

}  // namespace quorvane
