// Reads molecules in the binary molecule format. The bytes arrive as Base64
// inside protein texts that anyone may type or paste, so the input is hostile:
// every count and group index is checked against what the rest of the input
// can hold before anything is created from it, and every failure becomes a
// QvnMolReaderError.

#include <algorithm>
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/qvnmol/qvnmol.h"
#include "core/molecule/qvnmol/qvnmol_format.h"

namespace quorvane {
namespace {

using namespace qvnmol;

const char* const kEndInStream = "Premature end of input while reading stream.";
const char* const kEndInAtomsAndBonds = "Premature end of input while reading atoms and bonds.";
const char* const kEndInDataBlock = "Premature end of input while reading data block.";
const char* const kInvalidMagic =
    "Invalid header. A Quorvane binary molecule file must start with the four letters 'QVNM'.";
const char* const kInvalidVersion =
    "Invalid header version in Quorvane binary molecule file. This reader only supports "
    "version 1.";
const char* const kInvalidWidth =
    "Invalid integer size in Quorvane binary molecule file header. The integer size must be 1, "
    "2, or 4.";
const char* const kRecordSizeMismatch = "Data block size does not match record size.";
const char* const kDuplicateGroupData =
    "Duplicate repeating group data, or repeating group header is preceded by atom list "
    "(repeating group index ";
const char* const kMissingGroupHeader = "Missing header of repeating group (repeating group index ";

// The smallest 'N' block: tag, length, group index and repeat count.
constexpr std::uint64_t kMinGroupHeaderBlockSize = 2 + kGroupHeaderFixedSize;

// Bytes of the stream, read with the end-of-input message of the part being read.
class QvnMolInput {
  public:
    explicit QvnMolInput(std::istream& in) : in_(in), remaining_(measure_remaining(in)) {}

    void set_end_message(const char* message) { end_message_ = message; }

    void read(std::uint8_t* data, std::size_t count) {
        in_.read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(count));
        consumed(static_cast<std::uint64_t>(in_.gcount()));
        if (static_cast<std::size_t>(in_.gcount()) != count) {
            throw QvnMolReaderError(end_message_);
        }
    }

    std::uint8_t byte() {
        std::uint8_t value = 0;
        read(&value, 1);
        return value;
    }

    std::uint32_t unsigned_int(int width) {
        std::uint8_t buffer[4] = {};
        read(buffer, static_cast<std::size_t>(width));
        return load_le(buffer, width);
    }

    std::int32_t int32() { return static_cast<std::int32_t>(unsigned_int(4)); }

    // Running past the end here is reported by the next read.
    void skip(std::size_t count) {
        in_.ignore(static_cast<std::streamsize>(count));
        consumed(static_cast<std::uint64_t>(in_.gcount()));
    }

    // The bytes left, when the stream can tell (pipes and other streams that
    // cannot seek cannot).
    std::optional<std::uint64_t> remaining() const { return remaining_; }

  private:
    static std::optional<std::uint64_t> measure_remaining(std::istream& in) {
        std::streambuf* buffer = in.rdbuf();
        if (buffer == nullptr || !in.good()) {
            return std::nullopt;
        }
        const std::streampos here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
        if (here == std::streampos(-1)) {
            return std::nullopt;
        }
        const std::streampos end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
        if (buffer->pubseekpos(here, std::ios_base::in) != here || end == std::streampos(-1) ||
            end < here) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(end - here);
    }

    void consumed(std::uint64_t count) {
        if (remaining_) {
            *remaining_ -= std::min(*remaining_, count);
        }
    }

    std::istream& in_;
    std::optional<std::uint64_t> remaining_;
    const char* end_message_ = kEndInStream;
};

bool is_fresh(const RepeatingGroup& group) {
    return group.repeat_count() == RepeatingGroup::kUnsetRepeatCount && group.atoms.empty() &&
           group.cross_bonds.empty();
}

class QvnMolReader {
  public:
    QvnMolReader(std::istream& in, Molecule& molecule) : input_(in), molecule_(molecule) {}

    void read_header() {
        std::array<std::uint8_t, 4> magic{};
        input_.read(magic.data(), magic.size());
        throw_unless<QvnMolReaderError>(magic == kMagic, kInvalidMagic);
        const std::uint8_t format = input_.byte();
        const int version = format >> 4;
        throw_unless<QvnMolReaderError>(version == 1 || version == 2, kInvalidVersion);
        width_ = format & 0xF;
        throw_unless<QvnMolReaderError>(is_index_width(width_), kInvalidWidth);
    }

    void read_body() {
        read_atoms_and_bonds();
        read_blocks();
        check_group_headers();
    }

  private:
    void read_atoms_and_bonds() {
        input_.set_end_message(kEndInAtomsAndBonds);
        const std::uint32_t atom_count = input_.unsigned_int(width_);
        const std::uint32_t bond_count = input_.unsigned_int(width_);
        molecule_.clear();
        const std::uint64_t bond_record_size = 2 * static_cast<std::uint64_t>(width_) + 1;
        const std::uint64_t needed =
            atom_count * std::uint64_t{kAtomRecordSize} + bond_count * bond_record_size;
        const auto remaining = input_.remaining();
        throw_unless<QvnMolReaderError>(!remaining || needed <= *remaining, kEndInAtomsAndBonds);

        for (std::uint32_t i = 0; i < atom_count; ++i) {
            read_atom();
        }
        for (std::uint32_t i = 0; i < bond_count; ++i) {
            read_bond();
        }
    }

    void read_atom() {
        AtomRecordBytes bytes;
        input_.read(bytes.data(), bytes.size());
        const AtomRecord record = decode_atom_record(bytes);
        molecule_.add_element_atom(record.element, from_fixed_point(record.x),
                                   from_fixed_point(record.y));
    }

    void read_bond() {
        const std::uint32_t first = input_.unsigned_int(width_);
        const std::uint32_t second = input_.unsigned_int(width_);
        const std::uint8_t kind = input_.byte();
        molecule_.add_bond(molecule_.atoms.at(first), molecule_.atoms.at(second),
                           decoded_bond_order(kind), decoded_bond_stereo(kind));
    }

    void read_blocks() {
        for (;;) {
            input_.set_end_message(kEndInStream);
            const std::uint8_t tag = input_.byte();
            switch (tag) {
                case kEndByte:
                    return;  // what follows belongs to someone else
                case kRgroupTag:
                case kAttachmentTag:
                case kChargeTag:
                case kIsotopeTag:
                    read_value_block(tag);
                    break;
                case kGroupHeaderTag:
                    read_group_header_block();
                    break;
                case kGroupAtomsTag:
                    read_group_atoms_block();
                    break;
                default:
                    input_.skip(input_.byte());  // a block of a later version
                    break;
            }
        }
    }

    void read_value_block(std::uint8_t tag) {
        input_.set_end_message(kEndInDataBlock);
        const int length = input_.byte();
        const int record_size = width_ + 1;
        throw_unless<QvnMolReaderError>(length % record_size == 0, [&] {
            return "'" + std::string(1, static_cast<char>(tag)) +
                   "' data block size is not a multiple of its record size (" +
                   std::to_string(length) + " <> n * " + std::to_string(record_size) + ").";
        });
        for (int i = 0; i < length / record_size; ++i) {
            const std::uint32_t index = input_.unsigned_int(width_);
            const std::uint8_t value = input_.byte();
            apply_value(tag, molecule_.atoms.at(index), value);
        }
    }

    void apply_value(std::uint8_t tag, Atom* atom, std::uint8_t value) {
        const auto signed_value = static_cast<std::int8_t>(value);
        switch (tag) {
            case kRgroupTag:
                molecule_.add_rgroup_atom(signed_value, atom, false);
                break;
            case kAttachmentTag:
                molecule_.set_attachment_point(signed_value, atom);
                break;
            case kChargeTag:
                atom->charge = signed_value;
                break;
            default:
                atom->isotope = value;
                break;
        }
    }

    // A block shorter than its fixed part is refused: reading on would take
    // the next block's bytes.
    std::size_t read_group_block_length(std::size_t fixed_size) {
        input_.set_end_message(kEndInDataBlock);
        const std::size_t length = input_.byte();
        throw_unless<QvnMolReaderError>(length >= fixed_size, kRecordSizeMismatch);
        return length;
    }

    // The number of indexes after the fixed part, checked once that part is read.
    std::size_t group_block_index_count(std::size_t length, std::size_t fixed_size) const {
        const auto width = static_cast<std::size_t>(width_);
        throw_unless<QvnMolReaderError>(length % width == 0, kRecordSizeMismatch);
        return (length - fixed_size) / width;
    }

    void read_group_header_block() {
        const std::size_t length = read_group_block_length(kGroupHeaderFixedSize);
        RepeatingGroup& group = fetch_group(input_.int32(), true);
        group.set_repeat_count(input_.int32());
        const std::size_t cross_bond_count = group_block_index_count(length, kGroupHeaderFixedSize);
        for (std::size_t i = 0; i < cross_bond_count; ++i) {
            group.cross_bonds.push_back(molecule_.bonds.at(input_.unsigned_int(width_)));
        }
    }

    void read_group_atoms_block() {
        const std::size_t length = read_group_block_length(kGroupAtomsFixedSize);
        RepeatingGroup& group = fetch_group(input_.int32(), false);
        const std::size_t atom_count = group_block_index_count(length, kGroupAtomsFixedSize);
        for (std::size_t i = 0; i < atom_count; ++i) {
            group.atoms.push_back(molecule_.atoms.at(input_.unsigned_int(width_)));
        }
    }

    // Group `position`, creating it and every group before it that does not
    // exist yet. A header block may only start a group that is still fresh.
    RepeatingGroup& fetch_group(std::int32_t position, bool require_fresh) {
        if (position < 0) {
            throw std::out_of_range("Repeating group index " + std::to_string(position) +
                                    " is negative.");
        }
        const auto wanted = static_cast<std::size_t>(position);
        if (wanted >= molecule_.repeating_groups.size()) {
            check_room_for_groups(wanted);
            while (molecule_.repeating_groups.size() <= wanted) {
                molecule_.add_repeating_group(std::make_unique<RepeatingGroup>(molecule_));
            }
        }
        RepeatingGroup& group = *molecule_.repeating_groups[wanted];
        throw_unless<QvnMolReaderError>(!require_fresh || is_fresh(group), [&] {
            return kDuplicateGroupData + std::to_string(position) + ").";
        });
        return group;
    }

    // Every group created ahead of the wanted one needs a header block of its
    // own further on, so the rest of the input bounds how many there may be.
    // Input of unknown length allows none ahead.
    void check_room_for_groups(std::size_t wanted) const {
        const std::uint64_t ahead = wanted - molecule_.repeating_groups.size();
        const std::uint64_t room = input_.remaining().value_or(0) / kMinGroupHeaderBlockSize;
        throw_unless<QvnMolReaderError>(ahead <= room, [&] {
            return "Repeating group index " + std::to_string(wanted) +
                   " is out of range for the size of the input.";
        });
    }

    // A group without a repeat count is not a molecule anyone can use.
    void check_group_headers() const {
        for (std::size_t g = 0; g < molecule_.repeating_groups.size(); ++g) {
            throw_unless<QvnMolReaderError>(
                molecule_.repeating_groups[g]->repeat_count() != RepeatingGroup::kUnsetRepeatCount,
                [&] { return kMissingGroupHeader + std::to_string(g) + ")."; });
        }
    }

    QvnMolInput input_;
    Molecule& molecule_;
    int width_ = 1;
};

}  // namespace

void read_qvnmol(std::istream& in, Molecule& molecule) {
    // Whatever fails, even the stream or an allocation, reaches the caller as
    // our own error.
    try {
        QvnMolReader reader(in, molecule);
        reader.read_header();
        reader.read_body();
    } catch (const QvnMolReaderError&) {
        throw;
    } catch (const std::exception& error) {
        throw QvnMolReaderError(describe_exception(error));
    }
}

}  // namespace quorvane
