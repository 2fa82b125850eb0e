// Writes molecules in the binary molecule format. Every value is checked
// against its field first, so that what is written reads back unchanged.

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/qvnmol/qvnmol.h"
#include "core/molecule/qvnmol/qvnmol_format.h"

namespace quorvane {
namespace {

using namespace qvnmol;

// Strings built once: the checks run for every atom and bond.
const std::string kCoordinateOutOfRange =
    "Atom coordinate is out of range [-13400.0000;+13400.0000].";
// Compared against `stream.fail()` only once, after all output is done.
const std::string kUnableToWrite = "Unable to write to stream.";
const std::string kRepeatCountUnset = "Repeat count of a repeating group must be > 0.";
// Completed with the kind of item and a full stop, as in "...foreign bond atom.".
const std::string kNotPartOfMolecule = "Internal bug: A list of the molecule refers to a foreign ";
const std::string kElementSubject = "Element number";
const std::string kBondOrderSubject = "Bond order";
const std::string kBondStereoSubject = "Bond stereo code";
const std::string kChargeSubject = "Charge";
const std::string kRgroupSubject = "R-group number/label";
const std::string kAttachmentPointSubject = "Attachment point number";

// The record of 'R', 'A', 'C' and 'I' blocks.
struct ValueRecord {
    // The atom's index, written in W bytes.
    std::uint32_t atom;
    // The R-group number, attachment slot number, charge as a two's-complement byte, or isotope.
    std::uint8_t value;
};

// Wraps the stream and the index width W that `write_qvnmol` picks from the counts. Each value
// goes through `byte`, `bytes`, `index` or `int32`, so the width is applied in one place.
class QvnMolOutput {
  public:
    QvnMolOutput(std::ostream& out, int width) : out_(out), width_(width) {}

    int width() const { return width_; }
    // Put errors are not checked here. A failing stream is caught only by `write_qvnmol`'s final
    // `fail()` check.
    void byte(std::uint8_t value) { out_.put(static_cast<char>(value)); }
    void bytes(const std::uint8_t* data, std::size_t count) {
        out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count));
    }
    // Indices take W bytes, while positions and repeat counts always take 4 bytes, whatever W is.
    void index(std::uint32_t value) { integer(value, width_); }
    void int32(std::int32_t value) { integer(static_cast<std::uint32_t>(value), 4); }
    // The length is cast to one byte. Callers keep it in range by limiting records per block and
    // by capping cross bonds.
    void block_start(std::uint8_t tag, std::size_t length) {
        byte(tag);
        byte(static_cast<std::uint8_t>(length));
    }

  private:
    // `store_le` fills the first `width` bytes of `buffer`. The reader tests read "E8 03 00 00" as
    // 1000, which shows the low byte comes first.
    void integer(std::uint32_t value, int width) {
        std::uint8_t buffer[4];
        store_le(value, width, buffer);
        bytes(buffer, static_cast<std::size_t>(width));
    }

    std::ostream& out_;
    int width_;
};

// The index of a part the molecule owns, refusing a pointer into another molecule.
template <class T>
std::uint32_t index_in(const OwnedList<T>& list, const T* item, const char* what) {
    // The same ownership test as `owns` in the round-trip test. It refuses null pointers, negative
    // or too-large indices, and slots that hold a different pointer.
    const bool own = item && item->index >= 0 &&
                     static_cast<std::size_t>(item->index) < list.size() &&
                     list[static_cast<std::size_t>(item->index)] == item;
    if (!own) {
        throw QvnMolWriterError(kNotPartOfMolecule + what + ".");
    }
    return static_cast<std::uint32_t>(item->index);
}

// Version 1 is written only when there are no repeating groups and no atom has an isotope.
// Anything else is written as version 2.
int version_of(const Molecule& molecule) {
    const bool has_isotope = std::any_of(molecule.atoms.begin(), molecule.atoms.end(),
                                         [](const Atom* atom) { return atom->isotope != 0; });
    return molecule.repeating_groups.empty() && !has_isotope ? 1 : 2;
}

void check_counts(const Molecule& molecule) {
    // Atom and bond counts must fit in 32 bits. Groups have a lower limit of `INT32_MAX`, because
    // each group's position is written as a signed 32-bit value.
    const long long max_count = UINT32_MAX;
    check_range<QvnMolWriterError>(static_cast<long long>(molecule.atoms.size()), 0, max_count,
                                   "Number of atoms");
    check_range<QvnMolWriterError>(static_cast<long long>(molecule.bonds.size()), 0, max_count,
                                   "Number of bonds");
    check_range<QvnMolWriterError>(static_cast<long long>(molecule.repeating_groups.size()), 0,
                                   INT32_MAX, "Number of repeating groups");
}

// `to_fixed_point` returns an empty value for a coordinate it cannot store, and that becomes the
// range error.
std::int32_t fixed_point_coordinate(double coordinate) {
    const auto value = to_fixed_point(coordinate);
    throw_unless<QvnMolWriterError>(value.has_value(), kCoordinateOutOfRange);
    return *value;
}

// Each atom becomes one fixed-size record of coordinates and element. Charge, isotope and R-group
// go into separate blocks later.
void write_atoms(const Molecule& molecule, QvnMolOutput& out) {
    for (const Atom* atom : molecule.atoms) {
        AtomRecord record;
        record.x = fixed_point_coordinate(atom->x);
        record.y = fixed_point_coordinate(atom->y);
        // The element must fit in one unsigned byte, 0 to 255.
        check_range<QvnMolWriterError>(atom->element, 0, UINT8_MAX, kElementSubject);
        record.element = static_cast<std::uint8_t>(atom->element);
        const AtomRecordBytes bytes = encode_atom_record(record);
        out.bytes(bytes.data(), bytes.size());
    }
}

// Order and stereo are checked before anything is written for the bond, because `encode_bond_byte`
// packs both into a single byte.
void write_bonds(const Molecule& molecule, QvnMolOutput& out) {
    for (const Bond* bond : molecule.bonds) {
        check_range<QvnMolWriterError>(bond->order, 0, kMaxBondOrder, kBondOrderSubject);
        check_range<QvnMolWriterError>(bond->stereo, kMinStereo, kMaxStereo, kBondStereoSubject);
        out.index(index_in(molecule.atoms, bond->atom1, "bond atom"));
        out.index(index_in(molecule.atoms, bond->atom2, "bond atom"));
        out.byte(encode_bond_byte(bond->order, bond->stereo));
    }
}

// Checks the value fits in −128 to 127, then casts. For example, −2 becomes 0xFE, the byte the
// reader test uses for charge −2.
std::uint8_t signed_byte(std::int32_t value, const std::string& subject) {
    check_range<QvnMolWriterError>(value, INT8_MIN, INT8_MAX, subject);
    return static_cast<std::uint8_t>(value);
}

// Ownership and the 1 to 16 range are checked first. An R atom with no R-group number therefore
// fails on the range check before the element check.
std::vector<ValueRecord> rgroup_records(const Molecule& molecule) {
    std::vector<ValueRecord> records;
    for (const Atom* atom : molecule.rgroup_atoms) {
        const std::uint32_t index = index_in(molecule.atoms, atom, "R-group atom");
        // The reader registers R atoms with the model's own checks.
        check_range<QvnMolWriterError>(atom->rgroup, 1, 16, kRgroupSubject);
        throw_unless<QvnMolWriterError>(
            atom->is_r_atom(), [&] { return atom->display_name() + " is not an R-group atom."; });
        records.push_back({index, static_cast<std::uint8_t>(atom->rgroup)});
    }
    return records;
}

// Each slot is written with its own number: an atom in two slots gets two
// records, and an empty slot is left out, since setting the later numbers
// recreates it on reading.
std::vector<ValueRecord> attachment_records(const Molecule& molecule) {
    std::vector<ValueRecord> records;
    for (std::size_t slot = 0; slot < molecule.attachment_points.size(); ++slot) {
        const Atom* atom = molecule.attachment_points[slot];
        if (atom == nullptr) {
            continue;
        }
        // Slot numbers are 1-based and are stored as signed bytes, so only slots 1 to 127 can be
        // written. For example, `[1,-,2]` gives the records (1, 1) and (2, 3).
        const auto number = static_cast<long long>(slot + 1);
        check_range<QvnMolWriterError>(number, 1, INT8_MAX, kAttachmentPointSubject);
        records.push_back({index_in(molecule.atoms, atom, "attachment-point atom"),
                           static_cast<std::uint8_t>(number)});
    }
    return records;
}

// Only atoms with a charge other than zero get a record. The index comes straight from the atom,
// because the loop is over the molecule's own list.
std::vector<ValueRecord> charge_records(const Molecule& molecule) {
    std::vector<ValueRecord> records;
    for (const Atom* atom : molecule.atoms) {
        if (atom->charge != 0) {
            records.push_back({static_cast<std::uint32_t>(atom->index),
                               signed_byte(atom->charge, kChargeSubject)});
        }
    }
    return records;
}

// Isotope 0 means none and gets no record. Other values must be 1 to 255, and the message is built
// only when the check fails.
std::vector<ValueRecord> isotope_records(const Molecule& molecule) {
    std::vector<ValueRecord> records;
    for (const Atom* atom : molecule.atoms) {
        if (atom->isotope == 0) {
            continue;
        }
        throw_unless<QvnMolWriterError>(atom->isotope > 0 && atom->isotope <= UINT8_MAX, [&] {
            return "Isotope number out of range (" + std::to_string(atom->isotope) + ", max. " +
                   std::to_string(UINT8_MAX) + ").";
        });
        records.push_back(
            {static_cast<std::uint32_t>(atom->index), static_cast<std::uint8_t>(atom->isotope)});
    }
    return records;
}

// A long list continues in further blocks with the same tag.
void write_value_blocks(std::uint8_t tag, const std::vector<ValueRecord>& records,
                        QvnMolOutput& out) {
    // An empty list writes no block at all. Otherwise the records are split into blocks of at most
    // `per_block` records, each block `count * (W + 1)` bytes long; with W 1, three records make a
    // 6-byte block.
    const std::size_t per_block = value_records_per_block(out.width());
    for (std::size_t first = 0; first < records.size(); first += per_block) {
        const std::size_t count = std::min(per_block, records.size() - first);
        out.block_start(tag, count * static_cast<std::size_t>(out.width() + 1));
        for (std::size_t i = first; i < first + count; ++i) {
            out.index(records[i].atom);
            out.byte(records[i].value);
        }
    }
}

void write_group_header(const Molecule& molecule, std::int32_t position,
                        const RepeatingGroup& group, QvnMolOutput& out) {
    // A repeat count of zero or less is refused here. The reader would refuse it anyway, with
    // "Repeat count ... must be > 0".
    throw_unless<QvnMolWriterError>(group.repeat_count() > 0, kRepeatCountUnset);
    // All cross bonds go into the one header block the reader accepts per group.
    const auto cross_bond_count = static_cast<long long>(group.cross_bonds.size());
    // The cap keeps the header's length within its one length byte.
    check_range<QvnMolWriterError>(cross_bond_count, 0,
                                   static_cast<long long>(max_cross_bonds(out.width())),
                                   "Number of cross bonds of a repeating group");
    const auto width = static_cast<std::size_t>(out.width());
    // The length is the fixed part plus W bytes per cross bond. The reader test's 9-byte header
    // with one cross bond at W 1 follows this pattern.
    out.block_start(kGroupHeaderTag, kGroupHeaderFixedSize + width * group.cross_bonds.size());
    out.int32(position);
    out.int32(group.repeat_count());
    for (const Bond* bond : group.cross_bonds) {
        out.index(index_in(molecule.bonds, bond, "cross bond"));
    }
}

// Each block repeats the group's position, so the reader can join several atom blocks to one
// group.
void write_group_atoms(const Molecule& molecule, std::int32_t position, const RepeatingGroup& group,
                       QvnMolOutput& out) {
    const auto width = static_cast<std::size_t>(out.width());
    const std::size_t per_block = group_atoms_per_block(out.width());
    for (std::size_t first = 0; first < group.atoms.size(); first += per_block) {
        const std::size_t count = std::min(per_block, group.atoms.size() - first);
        out.block_start(kGroupAtomsTag, kGroupAtomsFixedSize + width * count);
        out.int32(position);
        for (std::size_t i = first; i < first + count; ++i) {
            out.index(index_in(molecule.atoms, group.atoms[i], "repeating-group atom"));
        }
    }
}

// Each group's header is written before its atom blocks, because the reader refuses atom blocks
// that come before their header. A group's position is its index in `repeating_groups`.
void write_repeating_groups(const Molecule& molecule, QvnMolOutput& out) {
    for (std::size_t g = 0; g < molecule.repeating_groups.size(); ++g) {
        const RepeatingGroup& group = *molecule.repeating_groups[g];
        write_group_header(molecule, static_cast<std::int32_t>(g), group, out);
        write_group_atoms(molecule, static_cast<std::int32_t>(g), group, out);
    }
}

}  // namespace

// Checks the counts first, then picks W from them, because W shapes every index written after
// that. A value out of range throws partway through, which can leave partial output on `stream`.
// Write failures are reported only by the final check after the end byte.
void write_qvnmol(const Molecule& molecule, std::ostream& stream) {
    check_counts(molecule);
    const int width = index_width(molecule.atoms.size(), molecule.bonds.size());
    QvnMolOutput out(stream, width);
    out.bytes(kMagic.data(), kMagic.size());
    out.byte(format_byte(version_of(molecule), width));
    out.index(static_cast<std::uint32_t>(molecule.atoms.size()));
    out.index(static_cast<std::uint32_t>(molecule.bonds.size()));
    write_atoms(molecule, out);
    write_bonds(molecule, out);
    write_value_blocks(kRgroupTag, rgroup_records(molecule), out);
    write_value_blocks(kAttachmentTag, attachment_records(molecule), out);
    write_value_blocks(kChargeTag, charge_records(molecule), out);
    write_value_blocks(kIsotopeTag, isotope_records(molecule), out);
    write_repeating_groups(molecule, out);
    out.byte(kEndByte);
    throw_unless<QvnMolWriterError>(!stream.fail(), kUnableToWrite);
}

}  // namespace quorvane
