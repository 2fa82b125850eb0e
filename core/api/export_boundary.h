#pragma once
// The frame every exported function runs its body in: no exception leaves the library; a
// failure becomes the latest error text and the status -1.

#include <cxxabi.h>

#include <stdexcept>
#include <string>

#include "core/api/library_state.h"

namespace quorvane {

inline constexpr int kExportSuccess = 0;
inline constexpr int kExportFailure = -1;

// The latest error text of a failure that the exception being handled describes: "class " +
// its class name + ": " + its message. Exceptions of any type are described, also those not
// derived from std::exception. Call it only while an exception is being handled.
std::string current_failure_text();

// Stores current_failure_text() as the latest error text; never throws.
void record_current_failure() noexcept;

// Builds the library state on first use and runs body(state). kExportSuccess when the body
// returns, kExportFailure (with the latest error text set) when it throws.
template <class Body>
int run_export(Body&& body) {
    try {
        body(library_state());
        return kExportSuccess;
    } catch (abi::__forced_unwind&) {
        // A cancelled thread unwinds through here; swallowing the unwind would abort the
        // process.
        throw;
    } catch (...) {
        record_current_failure();
        return kExportFailure;
    }
}

// Hands a text of the library state to the caller: its address and its byte count.
// std::runtime_error for a text longer than an int can count.
void give_text(const std::string& text, const char** pointer, int* length);

// The pointer, when it is not null; std::invalid_argument naming the argument and the
// export when it is.
template <class T>
T* required(T* pointer, const char* argument, const char* export_name) {
    if (pointer == nullptr) {
        throw std::invalid_argument(std::string("The ") + argument + " given to " + export_name +
                                    " is a null pointer.");
    }
    return pointer;
}

}  // namespace quorvane
