/*
 * Encodes bytes into standard Base64 text and decodes it back, each with a stream form and a
 * string form that runs the stream form through an ostringstream. Encoding splits each three-byte
 * group into four 6-bit indices into the alphabet. Decoding maps characters back through a table
 * built at compile time and shifts their bits into an accumulator until whole bytes come out. Both
 * build the whole result in a string and write it to the stream only at the end.
 */
#include "core/base/base64.h"

#include <array>
#include <cstdint>
#include <sstream>

#include "core/base/errors.h"
#include "core/base/text_utils.h"

namespace quorvane {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Marks every byte outside the alphabet, '=' included. No real value can collide with it, since
// alphabet values run 0..63.
constexpr std::uint8_t kNotInAlphabet = 255;

constexpr std::array<std::uint8_t, 256> make_reverse_table() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kReverseTable = make_reverse_table();

[[noreturn]] void throw_invalid_character(char c) {
    throw Base64DecoderError("Invalid character '" + char_for_message(c) + "' in base64 input.");
}

// The unsigned char cast makes bytes from 0x80 up index entries 128..255 rather than a negative
// position.
std::uint32_t sextet(char c) {
    const std::uint8_t value = kReverseTable[static_cast<unsigned char>(c)];
    if (value == kNotInAlphabet) {
        throw_invalid_character(c);
    }
    return value;
}

// Number of '=' that close the text: 0, 1 or 2. Any other '=' is left for sextet() to refuse.
std::size_t padding_length(std::string_view text) {
    if (text.ends_with("==")) {
        return 2;
    }
    return text.ends_with('=') ? 1 : 0;
}

}  // namespace

void base64_encode(std::string_view bytes, std::ostream& out) {
    std::string line;
    line.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16 |
                                    static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                    static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) {
            line += kAlphabet[(group >> shift) & 0x3F];
        }
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        line += kAlphabet[(group >> 18) & 0x3F];
        line += kAlphabet[(group >> 12) & 0x3F];
        // One leftover byte gives two characters and "==". For example, 'f' (0x66) makes group
        // 0x660000, with indices 25 and 32, which is "Zg==". Two leftover bytes give three
        // characters and one '='.
        line += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        line += '=';
    }
    out << line;
}

std::string base64_encode(std::string_view bytes) {
    std::ostringstream out;
    base64_encode(bytes, out);
    return out.str();
}

void base64_decode(std::string_view text, std::ostream& out) {
    if (text.size() % 4 != 0) {
        throw Base64DecoderError("Base64 input must have a multiple of 4 characters.");
    }
    const std::size_t padding = padding_length(text);
    const std::string_view data = text.substr(0, text.size() - padding);
    std::string bytes;
    bytes.reserve(data.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (char c : data) {
        // The mask keeps 24 bits, and bit_count never exceeds 12 here. For "Zg": 25, then 25<<6|32
        // = 1632 with 12 bits, so 1632>>4 = 0x66 'f' is emitted and the 4 low bits are left
        // unused.
        bits = (bits << 6 | sextet(c)) & 0xFFFFFF;
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            bytes += static_cast<char>((bits >> bit_count) & 0xFF);
        }
    }
    // Reached only when every character passed sextet(), so a refused text writes nothing to out.
    out << bytes;
}

std::string base64_decode(std::string_view text) {
    std::ostringstream out;
    base64_decode(text, out);
    return out.str();
}

}  // namespace quorvane
