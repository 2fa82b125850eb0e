/*
 * Checks text against the well-formed UTF-8 rules and converts between Windows-1252 and UTF-8.
 * first_bad_byte is the one scanner behind is_clean_utf8, require_utf8 and is_utf8, and
 * utf8_to_windows_1252 also uses it on each sequence. Windows-1252 bytes map through the 32-entry
 * table for 0x80 to 0x9F and unchanged elsewhere, and windows_1252_byte searches the same table
 * backwards, so both directions agree. The mixed readers decide per whole text, or per line,
 * whether to keep the bytes or convert them.
 */
#include "clients/shared/utf8_text.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "clients/shared/client_error.h"

namespace quorvane::client {

namespace {

// The length of the sequence that starts with the lead byte, 0 for a byte that cannot lead.
int sequence_length(unsigned char lead) {
    // Bytes 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong
    // forms. Leads from 0xF5 up would give code points above U+10FFFF, so all of these return 0.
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
    // Only these four leads narrow the second byte. For example, E0 80 AF fails because 0x80 is
    // below 0xA0.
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
std::size_t first_bad_byte(std::string_view text, bool nul_allowed = false) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = sequence_length(lead);
        // A NUL has length 1 but is refused unless allowed. The size test catches a truncated
        // sequence: for "\xC3", i + 2 > 1 gives 0.
        if (length == 0 || (lead == 0 && !nul_allowed) || i + length > text.size()) {
            return i;
        }
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // Bytes after the second only need the continuation form 10xxxxxx.
            const bool fits = k == 1 ? second_byte_fits(lead, next) : (next & 0xC0) == 0x80;
            if (!fits) {
                // The offset returned is the sequence's lead byte, not the continuation byte that
                // failed.
                return i;
            }
        }
        i += length;
    }
    return std::string_view::npos;
}

// The characters of Windows-1252 at 0x80 to 0x9F; the rest are the Latin-1 code points.
constexpr char16_t kWindows1252From80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// char16_t input means at most three bytes are written, which is enough for every value
// windows_1252_character returns. For example, 0xFC gives 0xC3 0xBC.
void append_utf8(std::string& text, char16_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

char16_t windows_1252_character(unsigned char byte) {
    // Bytes outside 0x80 to 0x9F are their own code points, so every byte maps to some character.
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252From80[byte - 0x80] : byte;
}

// The Windows-1252 byte of a code point; false when there is none.
bool windows_1252_byte(char32_t code, char& byte) {
    // A code point from 0x80 to 0x9F gets a byte only if the table holds it.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        byte = static_cast<char>(code);
        return true;
    }
    for (unsigned k = 0; k < 32; ++k) {
        if (kWindows1252From80[k] == code) {
            byte = static_cast<char>(0x80 + k);
            return true;
        }
    }
    return false;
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
    // bad indexes a byte inside text, so NUL can be told apart from other malformed input.
    const char* what = text[bad] == '\0' ? "holds a NUL character" : "is not valid UTF-8";
    throw ClientError("Unable to convert string to UTF-8: the " + std::string(argument) + " " +
                      what + " (byte " + std::to_string(bad) + ").");
}

bool is_utf8(std::string_view text) {
    return first_bad_byte(text, true) == std::string_view::npos;
}

std::string windows_1252_to_utf8(std::string_view bytes) {
    std::string text;
    // ASCII stays one byte, but table characters take three, so the string may still grow past
    // this reservation.
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        append_utf8(text, windows_1252_character(static_cast<unsigned char>(c)));
    }
    return text;
}

bool utf8_to_windows_1252(std::string_view text, std::string& bytes, std::string& missing) {
    bytes.clear();
    bytes.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = sequence_length(lead);
        // NUL is allowed here, so it converts to byte 0. On malformed input, missing holds only
        // the lead byte.
        if (length == 0 || i + length > text.size() ||
            first_bad_byte(text.substr(i, length), true) != std::string_view::npos) {
            missing = text.substr(i, 1);
            return false;
        }
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
        // example, C3 BC gives (0x03 << 6) | 0x3C = 0xFC.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        char byte;
        if (!windows_1252_byte(code, byte)) {
            missing = text.substr(i, length);
            return false;
        }
        bytes += byte;
        i += length;
    }
    return true;
}

std::string utf8_or_windows_1252(std::string_view text) {
    // One bad byte makes the whole text Windows-1252. For example, "\xC3\xA9\xE9" becomes three
    // characters, not é followed by one more.
    return is_utf8(text) ? std::string(text) : windows_1252_to_utf8(text);
}

std::string lines_utf8_or_windows_1252(std::string_view text) {
    std::string lines;
    lines.reserve(text.size());
    while (!text.empty()) {
        // The line runs to the first CR or LF, or to the end of the text when there is none.
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        lines += utf8_or_windows_1252(text.substr(0, end));
        // The whole run of CR and LF bytes is copied unchanged, blank lines included. For
        // "a\r\n\xE9", "a" and "\r\n" are kept and only "\xE9" is converted.
        const std::size_t next = text.find_first_not_of("\r\n", end);
        lines += text.substr(end, std::min(next, text.size()) - end);
        text.remove_prefix(std::min(next, text.size()));
    }
    return lines;
}

}  // namespace quorvane::client
