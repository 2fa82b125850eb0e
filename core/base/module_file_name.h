#pragma once
// The full file name of the binary that holds the core library, used to find
// companion libraries installed beside it.

#include <string>

namespace quorvane {

// The absolute file name of the shared object (or program) that contains this
// code. Taken once, on first use; throws std::runtime_error when the system
// cannot tell it, and tries again on the next call.
const std::string& module_file_name();

// The folder part of a file name: everything up to and including its last '/';
// empty when the name holds no '/'.
std::string folder_of(const std::string& file_name);

}  // namespace quorvane
