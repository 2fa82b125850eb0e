#pragma once
// Where a client program finds the core library when VANTREL_DESKTOP_5_HOME is not set: the folder
// above its own, when that folder is laid out as a home (bin/ and db/ beside each other).

#include <string>
#include <vector>

namespace quorvane::client {

// A candidate ends with '/'; it is a home when candidate + "bin" and candidate + "db" are
// folders.
bool IsCoreHomeDir(const std::string& candidate);
// Sets VANTREL_DESKTOP_5_HOME to the first candidate that is a home; nothing when none is.
void SetCoreHomeFromCandidates(const std::vector<std::string>& candidates);
// When VANTREL_DESKTOP_5_HOME is unset or empty: the folder above the program's, as a
// candidate.
void FindCoreHomeNextToProgram(const std::string& program_folder);
// The program file as the system resolved it (/proc/self/exe); empty when it cannot be read.
std::string OwnProgramFile();

}  // namespace quorvane::client
