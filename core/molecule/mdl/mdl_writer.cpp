#include "core/molecule/mdl/mdl_writer.h"

#include <stdexcept>

#include "core/base/os_utils.h"
#include "core/molecule/mdl/mdl_keywords.h"
#include "core/molecule/mdl/mdl_write_fields.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

// The base class reports this when the stream is already in a failed state; the tests see it with
// "." appended.
const std::string kStreamNotOpen = "Output mol stream is not open";
// Time stamp fields for format_time: month, day, two-digit year, hour, minute. 5 March 2024 14:07
// gives "  QUORVANE03052414072D", 22 characters.
const std::string kProgramLineFormat = "  QUORVANE%m%d%y%H%M2D";
constexpr std::size_t kLongestName = 80;
constexpr std::size_t kNameCut = 76;
constexpr std::size_t kV30Width = 72;
constexpr std::size_t kV30ShortestCut = 64;

// Uses localtime_r, the reentrant POSIX form. Both a failed time() and a failed conversion throw
// std::runtime_error, which keeps its class through write_molfile.
std::tm system_local_time() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
        throw std::runtime_error("Invalid argument to localtime_s.");
    }
    return local;
}

// The tests show the switch at 1000: 999 atoms and 999 bonds still give V2000, and a 1000th atom
// gives V3000.
bool needs_v3000(const Molecule& molecule) {
    return molecule.atoms.size() >= mdl::kFirstV3000Count ||
           molecule.bonds.size() >= mdl::kFirstV3000Count || !molecule.highlighted_atoms.empty();
}

}  // namespace

MdlWriter::MdlWriter() : StreamWriter<MdlWriterError>(kStreamNotOpen) {}

// Initialized once on first use. Because its clock_ outlives any single write, tests that set a
// clock must clear it afterwards.
MdlWriter& MdlWriter::instance() {
    static MdlWriter writer;
    return writer;
}

void MdlWriter::set_clock(Clock clock) {
    clock_ = std::move(clock);
}

void MdlWriter::write(const Molecule& molecule, std::ostream& out) {
    begin_write(out);
    write_molfile(molecule, out);
}

void MdlWriter::write_molfile(const Molecule& molecule, std::ostream& out) {
    run_guarded([&] {
        if (needs_v3000(molecule)) {
            write_v3000(molecule, out);
        } else {
            write_v2000(molecule, out);
        }
    });
}

// Lines 1 to 3: name, program line with the time stamp, comment.
void MdlWriter::write_header(const Molecule& molecule, std::ostream& out) const {
    write_header_line(molecule, out);
    // An empty clock_ (the default, or after set_clock({})) falls back to the system's local time
    // on every call.
    const std::tm now = clock_ ? clock_() : system_local_time();
    out << format_time(kProgramLineFormat, now) << '\n';
    out << molecule.comment() << '\n';
}

// Each atom for which is_r_atom holds must also be in rgroup_atoms, or the counts differ. An R#
// atom given an rgroup number without add_rgroup_atom is refused here.
void MdlWriter::check_rgroup_count(const Molecule& molecule) const {
    std::size_t ratoms = 0;
    for (const Atom* atom : molecule.atoms) {
        ratoms += atom->is_r_atom() ? 1 : 0;
    }
    if (ratoms != molecule.rgroup_atoms.size()) {
        throw_write_error(
            "Internal bug: Count of r-group atom list doesn't match actual number of r-group "
            "atoms in molecule");
    }
}

void write_item_lines(std::ostream& out, std::string_view prefix, std::size_t per_line,
                      std::size_t width, std::string_view items) {
    // Any characters past the last whole item are dropped. For "   1   2   3" with width 4 and
    // per_line 2, count is 3, giving "  2   1   2" and then "  1   3".
    const std::size_t count = items.size() / width;
    for (std::size_t first = 0; first < count; first += per_line) {
        const std::size_t on_line = std::min(per_line, count - first);
        out << prefix << mdl::right(static_cast<long long>(on_line), 3)
            << items.substr(first * width, on_line * width) << '\n';
    }
}

void write_header_line(const Molecule& molecule, std::ostream& out) {
    const std::string& name = molecule.name();
    // A name over 80 characters becomes its first 76 plus "...", 79 characters in all.
    if (name.size() <= kLongestName) {
        out << name << '\n';
    } else {
        out << name.substr(0, kNameCut) << "...\n";
    }
}

// While more than 72 characters remain, a piece is cut and written with "-" after it. The cut
// falls just after the last blank among the first 72 characters when that blank is at index 63 or
// later, so the piece is 64 to 72 characters with the blank kept before the "-". Otherwise the cut
// falls at 64 in mid-word. A blank at index 70 gives a 71-character piece; 150 characters with no
// blank give 64, 64 and 22.
void write_v30_line(std::ostream& out, std::string_view text) {
    while (text.size() > kV30Width) {
        // Cut after a blank when one lies late enough, else in mid-word.
        std::size_t length = kV30ShortestCut;
        const std::size_t blank = text.substr(0, kV30Width).rfind(' ');
        if (blank != std::string_view::npos && blank + 1 >= kV30ShortestCut) {
            length = blank + 1;
        }
        out << mdl::kV30 << text.substr(0, length) << "-\n";
        text.remove_prefix(length);
    }
    out << mdl::kV30 << text << '\n';
}

}  // namespace quorvane
