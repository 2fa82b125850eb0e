#pragma once
// Writes a Molecule as one MDL molfile: V2000 with its property and S-group
// lines, or V3000 (plain atoms and bonds only) for molecules too large for
// V2000 or carrying highlighted atoms. The text ends with "M  END" and a line
// end, so SD writers add their data items themselves.

#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/base/stream_frame.h"
#include "core/molecule/errors.h"

namespace quorvane {

class Molecule;
class RepeatingGroup;

class MdlWriter : public StreamWriter<MdlWriterError> {
  public:
    // Gives the local time of the header's time stamp.
    using Clock = std::function<std::tm()>;

    // The process-wide writer; one write at a time.
    static MdlWriter& instance();

    // Names the destination, refuses a failed stream, then write_molfile.
    void write(const Molecule& molecule, std::ostream& out);

    // The guarded writing: V3000 for 1000 or more atoms or bonds or for
    // highlighted atoms, V2000 otherwise. Every failure leaves as MdlWriterError,
    // except the local-time error (std::runtime_error) and the R-group number
    // check of Atom::symbol (MoleculeError), which keep their class.
    void write_molfile(const Molecule& molecule, std::ostream& out);

    // Replaces the clock; an empty one restores the system's local time.
    void set_clock(Clock clock);

  private:
    MdlWriter();

    void write_v2000(const Molecule& molecule, std::ostream& out) const;
    void write_v3000(const Molecule& molecule, std::ostream& out) const;
    void write_attachment_points(const Molecule& molecule, std::ostream& out) const;
    void write_sgroups(const Molecule& molecule, std::ostream& out) const;
    void write_repeating_group(const RepeatingGroup& group, int unit, std::ostream& out) const;
    void write_header(const Molecule& molecule, std::ostream& out) const;
    void check_rgroup_count(const Molecule& molecule) const;
    void check_v3000_content(const Molecule& molecule) const;

    Clock clock_;
};

// Writes items of `width` characters each, `per_line` to a line: each line is
// the prefix, the line's item count in 3 columns and its items. No line for an
// empty text.
void write_item_lines(std::ostream& out, std::string_view prefix, std::size_t per_line,
                      std::size_t width, std::string_view items);

// The molecule's name as header line 1, cut to 76 characters and "..." when
// longer than 80.
void write_header_line(const Molecule& molecule, std::ostream& out);

// One V3000 content text as "M  V30 " lines of at most 72 content characters,
// continued lines ending in "-".
void write_v30_line(std::ostream& out, std::string_view text);

}  // namespace quorvane
