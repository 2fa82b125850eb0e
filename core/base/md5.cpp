/*
 * Computes the MD5 digest of a text as 32 lowercase hexadecimal digits. md5_hex runs the four-word
 * state over every whole 64-byte block of the input in place. It then runs it over the last
 * partial block, padded to one or two blocks ending with the bit length, and reads the state out
 * as bytes. transform applies the 64 steps of the compression function to one block of sixteen
 * little-endian words and adds the result back into the state.
 */
#include "core/base/md5.h"

#include <array>
#include <bit>
#include <cstdint>

namespace quorvane {
namespace {

using Block = std::array<std::uint32_t, 16>;
using State = std::array<std::uint32_t, 4>;

// Per-step left rotations, four for each round.
constexpr std::array<int, 16> kShifts = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32), written out so the digest never depends on libm.
constexpr std::array<std::uint32_t, 64> kSines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Reads 64 bytes as sixteen little-endian words.
Block load_block(const unsigned char* bytes) {
    Block words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = std::uint32_t{bytes[4 * i]} | std::uint32_t{bytes[4 * i + 1]} << 8 |
                   std::uint32_t{bytes[4 * i + 2]} << 16 | std::uint32_t{bytes[4 * i + 3]} << 24;
    }
    return words;
}

void transform(State& state, const Block& x) {
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        // Steps 0-15, 16-31, 32-47 and 48-63 form the four rounds, and each has its own mixing
        // function and order of message words. For example, step 17 reads word (5*17+1)%16 = 6.
        const int round = i / 16;
        std::uint32_t f = 0;
        int k = 0;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                k = i;
                break;
            case 1:
                f = (b & d) | (c & ~d);
                k = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                k = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                k = (7 * i) % 16;
                break;
        }
        const std::uint32_t sum = a + f + kSines[i] + x[k];
        // The four words move one place per step: a takes d, d takes c, c takes the old b, and
        // only b receives the new bits.
        a = d;
        d = c;
        c = b;
        // Shifts repeat every four steps within a round, so step 21 (round 1) uses kShifts[4 + 1]
        // = 9.
        b = b + std::rotl(sum, kShifts[round * 4 + i % 4]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// The last partial block of the message followed by 0x80, zeros up to 56 bytes mod 64 and the
// message's bit length as a little-endian 64-bit number: one or two whole blocks.
std::string padded_tail(std::string_view tail, std::uint64_t message_size) {
    std::string message(tail);
    // Unsigned 64-bit arithmetic keeps the length modulo 2^64.
    const std::uint64_t bit_length = message_size * 8;
    message += static_cast<char>(0x80);
    // A 55-byte tail plus 0x80 is already 56 bytes and fills one block. A tail of 56 to 63 bytes
    // passes 56 and is padded to 120, so the length lands in a second block.
    while (message.size() % 64 != 56) {
        message += '\0';
    }
    for (int i = 0; i < 8; ++i) {
        message += static_cast<char>((bit_length >> (8 * i)) & 0xFF);
    }
    return message;
}

// Runs the compression function over data whose size is a multiple of 64.
void transform_blocks(State& state, std::string_view data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    for (std::size_t offset = 0; offset < data.size(); offset += 64) {
        transform(state, load_block(bytes + offset));
    }
}

std::string to_hex(const State& state) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Each word is written low byte first.
    for (std::uint32_t word : state) {
        for (int byte = 0; byte < 4; ++byte) {
            const unsigned value = (word >> (8 * byte)) & 0xFF;
            hex += kDigits[value >> 4];
            hex += kDigits[value & 0xF];
        }
    }
    return hex;
}

}  // namespace

std::string md5_hex(std::string_view text) {
    State state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // Whole blocks are hashed straight from the input, and only the tail of under 64 bytes is
    // copied. For a 100-byte text, whole = 64 and the 36-byte tail pads to one block.
    const std::size_t whole = text.size() / 64 * 64;
    transform_blocks(state, text.substr(0, whole));
    transform_blocks(state, padded_tail(text.substr(whole), text.size()));
    return to_hex(state);
}

}  // namespace quorvane
