#pragma once
// Opening documents with the desktop's programs and starting programs. A program is always
// started with an argument list, never through a command string, so no text from data can
// change what runs. Failures throw ClientError.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::client {

// Opens a document with the program the desktop associates with it. Paths often come from
// data, so only what a user expects to open is opened: a regular file that is not executable,
// or an http or https address.
void ShellOpen(const std::string& document);

// Starts the program with the arguments. With wait: waits up to time_limit for its end and
// returns its exit code; a program still running then is ended and reported. Without wait:
// returns the new process's id at once.
std::int64_t RunCommandLine(const std::string& program, const std::vector<std::string>& arguments,
                            bool wait, std::chrono::milliseconds time_limit);

// The full path of the program that the desktop opens the existing document with.
std::string FindExecutableFor(const std::string& document);

// The command of the desktop's default program for the MIME type: the Exec line of its
// desktop entry as an argument list, field codes (%f, %U, ...) dropped, the program's full
// path first. Empty when no default program is set.
std::vector<std::string> DefaultCommandFor(const std::string& mime_type);

// The user's Desktop folder with a trailing '/'.
std::string GetDesktopDir();

}  // namespace quorvane::client
