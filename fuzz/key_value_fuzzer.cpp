// Option strings come from spreadsheet cells and client programs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/errors.h"
#include "core/base/key_value_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        // The reader takes a C string, so the text ends at its first NUL byte.
        quorvane::KeyValueReader reader(text.c_str());
        while (reader.next()) {
            // Every pair yielded must have a key; malformed text may instead throw
            // KeyValueReaderError, which is not a finding.
            if (reader.key().empty()) {
                __builtin_trap();
            }
        }
    } catch (const quorvane::KeyValueReaderError&) {
    }
    return 0;
}
