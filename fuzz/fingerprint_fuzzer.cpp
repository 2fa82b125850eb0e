// Fingerprint texts arrive from spreadsheet cells. A text reads or is refused with the message
// of its first bad character, naming its position; what reads writes a 529-character text that
// reads back to the same bits, and its similarity with itself is 1 (or 0 when empty).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/protein/errors.h"
#include "core/protein/fingerprint/protein_fingerprint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    quorvane::ProteinFingerprint fingerprint;
    try {
        fingerprint = quorvane::ProteinFingerprint::from_text(input);
    } catch (const quorvane::FingerprintError& error) {
        const std::size_t bad = input.find_first_not_of("01");
        const std::string where = "' at position " + std::to_string(bad + 1) + ": ";
        if (bad >= 529 || std::string(error.what()).find(where) == std::string::npos) {
            __builtin_trap();
        }
        return 0;
    }
    const std::string text = fingerprint.text();
    if (text.size() != 529 || !(quorvane::ProteinFingerprint::from_text(text) == fingerprint)) {
        __builtin_trap();
    }
    const double self = quorvane::fingerprint_similarity(fingerprint, fingerprint);
    if (self != (fingerprint.count() > 0 ? 1.0 : 0.0)) {
        __builtin_trap();
    }
    return 0;
}
