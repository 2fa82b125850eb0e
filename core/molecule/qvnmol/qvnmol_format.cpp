/*
 * Stateless helpers for each field of the format: the index width and format byte, fixed-point
 * coordinates, the 8-byte atom record, the bond byte, block capacities and little-endian integers.
 */
#include "core/molecule/qvnmol/qvnmol_format.h"

#include <cmath>
#include <cstdint>

namespace quorvane::qvnmol {

// Example: 256 atoms and no bonds exceed one byte, giving width 2.
int index_width(std::size_t atom_count, std::size_t bond_count) {
    const std::size_t largest = atom_count > bond_count ? atom_count : bond_count;
    if (largest <= UINT8_MAX) {
        return 1;
    }
    return largest <= UINT16_MAX ? 2 : 4;
}

bool is_index_width(int width) {
    return width == 1 || width == 2 || width == 4;
}

// The version sits in the high nibble and the width in the low one, so version 1 with width 1
// gives 0x11.
std::uint8_t format_byte(int version, int width) {
    return static_cast<std::uint8_t>((version << 4) | width);
}

std::optional<std::int32_t> to_fixed_point(double coordinate) {
    const double scaled = coordinate * 10000.0;
    // For example, 0.00005 scales to 0.5 and floor(1.0) gives 1, while -0.00005 gives ceil(-1.0),
    // which is -1.
    const double rounded = scaled < 0 ? std::ceil(scaled - 0.5) : std::floor(scaled + 0.5);
    // Written so that NaN fails the test too.
    if (!(rounded >= kMinFixedPoint && rounded <= kMaxFixedPoint)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

double from_fixed_point(std::int32_t value) {
    return value / 10000.0;
}

// Traced for x=15000 and y=-22500: x<<4 is 0x3A980, and the top nibble of y's 28 bits (0xF) fills
// its low nibble, giving bytes 8F A9 03 00. Y's middle 16 bits come next (A8 FF), then its low
// byte (1C), then the element.
AtomRecordBytes encode_atom_record(const AtomRecord& record) {
    const auto x = static_cast<std::uint32_t>(record.x);
    const auto y = static_cast<std::uint32_t>(record.y);
    AtomRecordBytes bytes{};
    store_le((x << 4) | ((y >> 24) & 0xF), 4, &bytes[0]);
    store_le((y >> 8) & 0xFFFF, 2, &bytes[4]);
    bytes[6] = static_cast<std::uint8_t>(y & 0xFF);
    bytes[7] = record.element;
    return bytes;
}

AtomRecord decode_atom_record(const AtomRecordBytes& bytes) {
    const std::uint32_t p = load_le(&bytes[0], 4);
    std::uint32_t y = ((p & 0xF) << 24) | (load_le(&bytes[4], 2) << 8) | bytes[6];
    if (y & 0x08000000) {
        y |= 0xF0000000;  // sign of the 28-bit number
    }
    AtomRecord record;
    // Shifting the signed value right brings x's sign down with it.
    record.x = static_cast<std::int32_t>(p) >> 4;
    record.y = static_cast<std::int32_t>(y);
    record.element = bytes[7];
    return record;
}

// Adding 8 maps stereo -8..7 onto 0..15. The order and stereo must stay within the header's
// limits, or they would spill into the other nibble.
std::uint8_t encode_bond_byte(int order, int stereo) {
    return static_cast<std::uint8_t>((order << 4) | (stereo + 8));
}

int decoded_bond_order(std::uint8_t byte) {
    return byte >> 4;
}

int decoded_bond_stereo(std::uint8_t byte) {
    return (byte & 0xF) - 8;
}

// Each record is the index plus one value byte, so width 1 gives 255/2, which is 127.
std::size_t value_records_per_block(int width) {
    return kMaxBlockLength / (width + 1);
}

// The four bytes of group index come first, so width 1 gives (255-4)/1, which is 251.
std::size_t group_atoms_per_block(int width) {
    return (kMaxBlockLength - kGroupAtomsFixedSize) / width;
}

// The eight fixed bytes come first, so width 4 gives (255-8)/4, which is 61.
std::size_t max_cross_bonds(int width) {
    return (kMaxBlockLength - kGroupHeaderFixedSize) / width;
}

void store_le(std::uint32_t value, int width, std::uint8_t* out) {
    for (int i = 0; i < width; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t load_le(const std::uint8_t* in, int width) {
    std::uint32_t value = 0;
    // Starting from the most significant byte, each step shifts earlier bytes up, so only the low
    // `width` bytes are read.
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | in[i];
    }
    return value;
}

}  // namespace quorvane::qvnmol
