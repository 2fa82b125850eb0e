#pragma once
// Runs a program with an argument vector (never a command string) and collects what it wrote
// to its standard output and error, for the spreadsheet tools whose answers the setup reads.

#include <chrono>
#include <string>
#include <vector>

namespace quorvane::setup {

struct ProgramOutput {
    bool started = false;
    bool finished = false;  // ended within the time limit
    int exit_code = -1;
    std::string output;  // standard output followed by standard error
};

ProgramOutput RunForOutput(const std::string& program, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds time_limit);

}  // namespace quorvane::setup
