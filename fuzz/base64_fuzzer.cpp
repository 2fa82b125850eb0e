// Base64 texts carry binary molecules inside protein texts. Decoding refuses or gives bytes
// that encode and decode back to themselves; any bytes encode to a text that decodes to them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/base64.h"
#include "core/base/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (quorvane::base64_decode(quorvane::base64_encode(input)) != input) {
        __builtin_trap();
    }
    std::string bytes;
    try {
        bytes = quorvane::base64_decode(input);
    } catch (const quorvane::Base64DecoderError&) {
        return 0;
    }
    if (quorvane::base64_decode(quorvane::base64_encode(bytes)) != bytes) {
        __builtin_trap();
    }
    return 0;
}
