/*
 * Pins the byte layout with exact expected bytes and limits: a worked atom record, round trips
 * through the 28-bit coordinate range, rounding and overflow of fixed point, the choice of index
 * width, block capacities, and the bond and little-endian encodings.
 */
#include "core/molecule/qvnmol/qvnmol_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace quorvane::qvnmol {
namespace {

TEST(QvnMolFormatTest, AtomRecordOfCarbonAtOnePointFiveMinusTwoPointTwoFive) {
    const AtomRecord carbon{*to_fixed_point(1.5), *to_fixed_point(-2.25), 6};
    // 1.5 and -2.25 become 15000 and -22500. The first four bytes are x<<4 with y's top nibble F.
    // Then come y's middle bytes A8 FF, its low byte 1C and carbon's 6.
    const AtomRecordBytes expected{0x8F, 0xA9, 0x03, 0x00, 0xA8, 0xFF, 0x1C, 0x06};
    EXPECT_EQ(encode_atom_record(carbon), expected);

    const AtomRecord back = decode_atom_record(expected);
    EXPECT_EQ(back.x, 15000);
    EXPECT_EQ(back.y, -22500);
    EXPECT_EQ(back.element, 6);
}

TEST(QvnMolFormatTest, AtomRecordKeepsEveryCornerOfThe28BitRange) {
    // These are values on either side of each byte boundary and at both 28-bit limits. They
    // exercise the split of y across the nibble, the two middle bytes and the low byte, and sign
    // extension on decoding.
    const std::vector<std::int32_t> values{0,
                                           1,
                                           -1,
                                           255,
                                           256,
                                           -256,
                                           65535,
                                           65536,
                                           -65536,
                                           kMinFixedPoint,
                                           kMaxFixedPoint,
                                           (1 << 24) - 1,
                                           1 << 24,
                                           -(1 << 24)};
    for (std::int32_t x : values) {
        for (std::int32_t y : values) {
            // Element 193 lies above 127, so it checks that the element byte is kept unsigned.
            const AtomRecord back = decode_atom_record(encode_atom_record({x, y, 193}));
            EXPECT_EQ(back.x, x) << x << ", " << y;
            EXPECT_EQ(back.y, y) << x << ", " << y;
            EXPECT_EQ(back.element, 193);
        }
    }
}

TEST(QvnMolFormatTest, FixedPointRoundsHalvesAwayFromZeroWithin28Bits) {
    struct Case {
        double coordinate;
        std::optional<std::int32_t> expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {0.0, 0},
        {0.00005, 1},
        {-0.00005, -1},
        {0.000049, 0},
        {1.23456, 12346},
        {-1.23455, -12346},
        {13421.7727, kMaxFixedPoint},
        {13421.7728, std::nullopt},
        {-13421.7728, kMinFixedPoint},
        {-13421.7729, std::nullopt},
        {1e12, std::nullopt},  // beyond 32 bits as well
        {-1e300, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_fixed_point(c.coordinate), c.expected) << c.coordinate;
    }
    EXPECT_DOUBLE_EQ(from_fixed_point(1), 0.0001);
    EXPECT_DOUBLE_EQ(from_fixed_point(kMaxFixedPoint), 13421.7727);
}

TEST(QvnMolFormatTest, IndexWidthIsTheSmallestThatHoldsBothCounts) {
    EXPECT_EQ(index_width(0, 0), 1);
    EXPECT_EQ(index_width(255, 255), 1);
    EXPECT_EQ(index_width(256, 0), 2);
    EXPECT_EQ(index_width(0, 256), 2);
    // 65535 still fits two bytes, and a single count of 65536 forces width 4.
    EXPECT_EQ(index_width(65535, 65535), 2);
    EXPECT_EQ(index_width(100, 65536), 4);
    EXPECT_EQ(format_byte(1, 1), 0x11);
    EXPECT_EQ(format_byte(2, 4), 0x24);
}

TEST(QvnMolFormatTest, BlockCapacitiesFillAtMost255Bytes) {
    struct Case {
        int width;
        std::size_t records, atoms, cross_bonds;
    };
    for (const Case& c :
         std::vector<Case>{{1, 127, 251, 247}, {2, 85, 125, 123}, {4, 51, 62, 61}}) {
        EXPECT_EQ(value_records_per_block(c.width), c.records) << c.width;
        EXPECT_EQ(group_atoms_per_block(c.width), c.atoms) << c.width;
        EXPECT_EQ(max_cross_bonds(c.width), c.cross_bonds) << c.width;
    }
}

TEST(QvnMolFormatTest, BondByteAndLittleEndianIntegers) {
    EXPECT_EQ(encode_bond_byte(1, 0), 0x18);
    EXPECT_EQ(encode_bond_byte(2, 1), 0x29);
    EXPECT_EQ(encode_bond_byte(15, -8), 0xF0);
    EXPECT_EQ(decoded_bond_order(0xF7), 15);
    // The low nibble 7 less the offset 8 gives stereo -1.
    EXPECT_EQ(decoded_bond_stereo(0xF7), -1);

    std::uint8_t bytes[4] = {};
    store_le(0x12345678, 4, bytes);
    EXPECT_EQ(bytes[0], 0x78);
    EXPECT_EQ(bytes[3], 0x12);
    EXPECT_EQ(load_le(bytes, 4), 0x12345678u);
    // A narrower load reads only the low bytes, which come first in little-endian order.
    EXPECT_EQ(load_le(bytes, 2), 0x5678u);
    EXPECT_EQ(load_le(bytes, 1), 0x78u);
}

}  // namespace
}  // namespace quorvane::qvnmol
