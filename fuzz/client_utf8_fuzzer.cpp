// The client binding's UTF-8 check against a decoder written the other way round: decode each
// code point, then refuse it when a shorter form would do, when it is a surrogate or above
// U+10FFFF, or when it is NUL. Both must agree on every input, and the check's message must
// name the first bad byte that the decoder finds. Windows-1252 text converts to UTF-8 and back
// to the same bytes, and text taken as UTF-8 or else Windows-1252, whole or line by line, is
// always UTF-8.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clients/shared/client_error.h"
#include "clients/shared/utf8_text.h"

namespace {

// The offset of the first byte that starts an invalid sequence, or npos.
std::size_t reference_first_bad(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return i;
        }
        if (i + length > text.size()) {
            return i;
        }
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return i;
            }
            code = (code << 6) | (next & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code == 0 || code < smallest[length] || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t bad = reference_first_bad(text);
    if (quorvane::client::is_clean_utf8(text) != (bad == std::string_view::npos)) {
        __builtin_trap();
    }
    try {
        quorvane::client::require_utf8(text, "text");
    } catch (const quorvane::client::ClientError& error) {
        const std::string where = "(byte " + std::to_string(bad) + ").";
        if (!std::string_view(error.what()).ends_with(where)) {
            __builtin_trap();
        }
    }
    const std::string converted = quorvane::client::windows_1252_to_utf8(text);
    std::string bytes;
    std::string missing;
    if (!quorvane::client::is_utf8(converted) ||
        !quorvane::client::utf8_to_windows_1252(converted, bytes, missing) || bytes != text) {
        __builtin_trap();
    }
    const std::string read = quorvane::client::utf8_or_windows_1252(text);
    if (!quorvane::client::is_utf8(read) ||
        (quorvane::client::is_utf8(text) ? read != text : read != converted)) {
        __builtin_trap();
    }
    // Line by line, the line ends stay as they were.
    const std::string lines = quorvane::client::lines_utf8_or_windows_1252(text);
    const auto count = [](std::string_view s, char c) { return std::count(s.begin(), s.end(), c); };
    if (!quorvane::client::is_utf8(lines) || count(lines, '\n') != count(text, '\n') ||
        count(lines, '\r') != count(text, '\r') ||
        (quorvane::client::is_utf8(text) && lines != text)) {
        __builtin_trap();
    }
    return 0;
}
