/*
 * Checks the encoder and decoder against the RFC 4648 vectors in both directions, against high-bit
 * bytes and every byte value, and against random inputs of every length from 0 to 199. The random
 * inputs use a fixed seed, so a failure repeats. Refused inputs must each throw with their exact
 * message and leave the output stream empty.
 */
#include "core/base/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/errors.h"
#include "testlib/expect_error.h"

namespace quorvane {
namespace {

struct Vector {
    std::string bytes;
    std::string text;
};

// RFC 4648, section 10.
const std::vector<Vector> kRfc4648 = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, Rfc4648VectorsBothWays) {
    for (const auto& v : kRfc4648) {
        std::ostringstream encoded;
        base64_encode(v.bytes, encoded);
        EXPECT_EQ(encoded.str(), v.text);
        std::ostringstream decoded;
        base64_decode(v.text, decoded);
        EXPECT_EQ(decoded.str(), v.bytes);
    }
}

TEST(Base64Test, EveryByteValueAndHighBitsEncode) {
    // 0xFFFE00 splits into 63, 63, 56 and 0, giving "//4A". This covers the last two alphabet
    // entries and a zero byte inside the input.
    EXPECT_EQ(base64_encode(std::string("\xff\xfe\x00", 3)), "//4A");
    // 0xFBFF00 splits into 62, 63 and 60, giving '+', '/' and '8', followed by one '=' for the
    // missing byte.
    EXPECT_EQ(base64_encode(std::string("\xfb\xff", 2)), "+/8=");
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
    }
    EXPECT_EQ(base64_decode(base64_encode(all)), all);
}

TEST(Base64Test, RandomRoundTrips) {
    std::mt19937 random(20240521);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t length = 0; length < 200; ++length) {
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) {
            bytes += static_cast<char>(byte(random));
        }
        const std::string text = base64_encode(bytes);
        // Four characters per started group of three bytes: 4 bytes give (4+2)/3*4 = 8.
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(base64_decode(text), bytes) << length;
    }
}

struct BadInput {
    std::string text;
    std::string message;
};

// Each text is refused by either the length check or sextet(). The empty stream afterwards shows
// that the decoder writes only after the whole text was read.
TEST(Base64Test, RefusedInputWritesNothing) {
    const std::string length = "Base64 input must have a multiple of 4 characters.";
    const std::vector<BadInput> cases = {
        {"abc", length},
        {"Zg=", length},
        {"Zm9vY", length},
        {"Zm9v\n", length},
        {"Zm 9", "Invalid character ' ' in base64 input."},
        {"Zm9v-A==", "Invalid character '-' in base64 input."},
        // Bytes that would cut or garble the message are shown as hexadecimal escapes.
        {"Zm9vYg\n=", "Invalid character '\\x0A' in base64 input."},
        {std::string("Zm\0v", 4), "Invalid character '\\x00' in base64 input."},
        {"Zm\xc3\xa9", "Invalid character '\\xC3' in base64 input."},
        // '=' is padding only in the last two places of the last group.
        {"Zg==Zm9v", "Invalid character '=' in base64 input."},
        {"QQ==QUJD", "Invalid character '=' in base64 input."},
        {"QQ=A", "Invalid character '=' in base64 input."},
        {"Q===", "Invalid character '=' in base64 input."},
        {"====", "Invalid character '=' in base64 input."},
        {"Zm9vZ===", "Invalid character '=' in base64 input."},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        EXPECT_ERROR(base64_decode(c.text, out), Base64DecoderError, c.message) << c.text;
        EXPECT_EQ(out.str(), "") << c.text;
    }
}

}  // namespace
}  // namespace quorvane
