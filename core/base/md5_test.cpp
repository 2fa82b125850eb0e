/*
 * Checks md5_hex against known digests: the RFC 1321 test texts, then generated binary inputs
 * whose lengths sit on each side of MD5's padding limits, and a short text that holds a NUL and a
 * 0xff byte.
 */
#include "core/base/md5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

struct Md5Case {
    std::string text;
    std::string digest;
};

TEST(Md5Test, Rfc1321TestSuite) {
    const std::vector<Md5Case> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        // The streamed text names the failing case, quoted so that an empty text or one with
        // trailing spaces still shows.
        EXPECT_EQ(md5_hex(c.text), c.digest) << '"' << c.text << '"';
    }
}

// Bytes (i * 7 + 3) mod 256 at the lengths where the padding spills into a second block or
// the message fills whole blocks; digests from an independent MD5 implementation.
TEST(Md5Test, PaddingBoundariesAndBinaryBytes) {
    // MD5 adds at least 9 bytes (0x80 and an 8-byte length) and fills 64-byte blocks, so 55 bytes
    // is the longest one-block message (55 + 9 = 64) and 56 needs two; 119 and 120 are the same
    // limit for two blocks, and 64 fills one block exactly.
    const std::vector<std::pair<std::size_t, std::string>> cases = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {63, "a62f6d59e837867693f042f5b8f5a236"},  {64, "7160b8fb5e9e4023d549c3971fbaeead"},
        {65, "70bd662e7aefbda85a0f7244167b7897"},  {119, "e84905d4214f4d1ca56c2cdcc152b143"},
        {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"}, {1000, "10046f077f2082ac19676b8079f1cb1a"},
    };
    for (const auto& [length, digest] : cases) {
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) {
            // The byte at i = 0 is 3, at i = 1 is 10, and at i = 36 is 255; lengths of 256 or more
            // give every byte value.
            bytes += static_cast<char>((i * 7 + 3) % 256);
        }
        EXPECT_EQ(md5_hex(bytes), digest) << length << " bytes";
    }
    // The explicit length keeps the embedded NUL; built from the bare literal, the text would stop
    // at it and be one byte long.
    EXPECT_EQ(md5_hex(std::string("a\0b\xff", 4)), "0dd4df5b5be53b9566c53387ec9a7bac");
}

}  // namespace
}  // namespace quorvane
