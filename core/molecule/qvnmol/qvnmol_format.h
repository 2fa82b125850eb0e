#pragma once
// Byte layout of the binary molecule format ("QVNM"), shared by its writer and
// its reader so that both sides agree on every field by construction.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorvane::qvnmol {

inline constexpr std::array<std::uint8_t, 4> kMagic{'Q', 'V', 'N', 'M'};
inline constexpr std::uint8_t kEndByte = 0x1A;

// Block tags.
inline constexpr std::uint8_t kRgroupTag = 'R';
inline constexpr std::uint8_t kAttachmentTag = 'A';
inline constexpr std::uint8_t kChargeTag = 'C';
inline constexpr std::uint8_t kIsotopeTag = 'I';
inline constexpr std::uint8_t kGroupHeaderTag = 'N';
inline constexpr std::uint8_t kGroupAtomsTag = 'n';

inline constexpr std::size_t kAtomRecordSize = 8;
inline constexpr std::size_t kMaxBlockLength = 255;
// Group index and repeat count of an 'N' block; group index of an 'n' block.
inline constexpr std::size_t kGroupHeaderFixedSize = 8;
inline constexpr std::size_t kGroupAtomsFixedSize = 4;

// Coordinates are stored as 28-bit two's complement numbers of 1/10000 units.
inline constexpr std::int32_t kMinFixedPoint = -(1 << 27);
inline constexpr std::int32_t kMaxFixedPoint = (1 << 27) - 1;

// The index width W: 1, 2 or 4 bytes, the smallest that holds both counts.
int index_width(std::size_t atom_count, std::size_t bond_count);
bool is_index_width(int width);
std::uint8_t format_byte(int version, int width);

// The coordinate times 10000, rounded half away from zero; nothing when the
// result does not fit in 28 signed bits (NaN and infinities included).
std::optional<std::int32_t> to_fixed_point(double coordinate);
double from_fixed_point(std::int32_t value);

using AtomRecordBytes = std::array<std::uint8_t, kAtomRecordSize>;

struct AtomRecord {
    std::int32_t x = 0;  // fixed point, within kMinFixedPoint..kMaxFixedPoint
    std::int32_t y = 0;
    std::uint8_t element = 0;
};

AtomRecordBytes encode_atom_record(const AtomRecord& record);
AtomRecord decode_atom_record(const AtomRecordBytes& bytes);

// Bond order in the high nibble, stereo code + 8 in the low nibble.
inline constexpr int kMaxBondOrder = 15;
inline constexpr int kMinStereo = -8;
inline constexpr int kMaxStereo = 7;
std::uint8_t encode_bond_byte(int order, int stereo);
int decoded_bond_order(std::uint8_t byte);
int decoded_bond_stereo(std::uint8_t byte);

// Block capacities: whole records of (index, 8-bit value); atom indexes of an
// 'n' block; cross-bond indexes of the single 'N' block of a group.
std::size_t value_records_per_block(int width);
std::size_t group_atoms_per_block(int width);
std::size_t max_cross_bonds(int width);

// Little-endian unsigned integers of 1, 2 or 4 bytes.
void store_le(std::uint32_t value, int width, std::uint8_t* out);
std::uint32_t load_le(const std::uint8_t* in, int width);

}  // namespace quorvane::qvnmol
