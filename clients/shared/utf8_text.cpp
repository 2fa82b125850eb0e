#include "clients/shared/utf8_text.h"

#include <cstddef>
#include <string>

#include "clients/shared/client_error.h"

namespace quorvane::client {

namespace {

// The length of the sequence that starts with the lead byte, 0 for a byte that cannot lead.
int sequence_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// The allowed range of the second byte after the lead, which rules out overlong forms,
// surrogates and code points above U+10FFFF.
bool second_byte_fits(unsigned char lead, unsigned char second) {
    switch (lead) {
        case 0xE0:
            return second >= 0xA0 && second <= 0xBF;
        case 0xED:
            return second >= 0x80 && second <= 0x9F;
        case 0xF0:
            return second >= 0x90 && second <= 0xBF;
        case 0xF4:
            return second >= 0x80 && second <= 0x8F;
        default:
            return second >= 0x80 && second <= 0xBF;
    }
}

// The offset of the first byte that breaks the text, or npos when it is clean.
std::size_t first_bad_byte(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = sequence_length(lead);
        if (length == 0 || lead == 0 || i + length > text.size()) {
            return i;
        }
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            const bool fits = k == 1 ? second_byte_fits(lead, next) : (next & 0xC0) == 0x80;
            if (!fits) {
                return i;
            }
        }
        i += length;
    }
    return std::string_view::npos;
}

}  // namespace

bool is_clean_utf8(std::string_view text) {
    return first_bad_byte(text) == std::string_view::npos;
}

void require_utf8(std::string_view text, std::string_view argument) {
    const std::size_t bad = first_bad_byte(text);
    if (bad == std::string_view::npos) {
        return;
    }
    const char* what = text[bad] == '\0' ? "holds a NUL character" : "is not valid UTF-8";
    throw ClientError("Unable to convert string to UTF-8: the " + std::string(argument) + " " +
                      what + " (byte " + std::to_string(bad) + ").");
}

}  // namespace quorvane::client
