#include "core/api/export_boundary.h"

#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <typeinfo>

#include "core/base/errors.h"

namespace quorvane {
namespace {

// The text that out-of-memory failures have always carried.
const char* const kOutOfMemoryText = "class std::bad_alloc: bad allocation";

std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

std::string foreign_failure_text() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return "class " + (type != nullptr ? demangled(type->name()) : std::string("<unknown>")) +
           ": The call failed with an exception not derived from std::exception.";
}

}  // namespace

std::string current_failure_text() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryText;
    } catch (const std::exception& error) {
        return describe_exception(error);
    } catch (...) {
        return foreign_failure_text();
    }
}

void give_text(const std::string& text, const char** pointer, int* length) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        throw std::runtime_error("The result of " + std::to_string(text.size()) +
                                 " bytes is too long to be handed out.");
    }
    *pointer = text.c_str();
    *length = static_cast<int>(text.size());
}

void record_current_failure() noexcept {
    try {
        LibraryState& state = library_state();
        try {
            // Copied, not moved in: the text keeps its buffer and so never shrinks below the
            // room reserved for the fallback below.
            const std::string text = current_failure_text();
            state.latest_error.assign(text);
        } catch (...) {
            // Memory ran out while the text was made; the room the state keeps holds this one.
            state.latest_error.assign(kOutOfMemoryText);
        }
    } catch (...) {
        // The state itself could not be built: there is nowhere to keep a text.
    }
}

}  // namespace quorvane
