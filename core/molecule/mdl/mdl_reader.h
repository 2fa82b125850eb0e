#pragma once
// Reads one MDL molfile (V2000 or V3000) into a Molecule: atoms with 2D
// coordinates, charges and isotopes, single to triple bonds with wedges,
// attachment points, R-group atoms and, in V2000, superatom, data and
// repeating-unit S-groups. What it cannot represent it refuses; it stops right
// after "M  END" so SD readers can go on with the record's data items.

#include <cstdint>
#include <exception>
#include <istream>
#include <string>

#include "core/base/stream_frame.h"
#include "core/molecule/errors.h"

namespace quorvane {

class Molecule;
class V2000Properties;

class MdlReader : public StreamReader<MdlReaderError> {
  public:
    // The process-wide reader; one read at a time.
    static MdlReader& instance();

    // Names the source, refuses a failed stream, then read_molfile.
    void read(std::istream& in, Molecule& molecule);
    // The same for a molfile taken from a file after `lines_before` lines of it: messages name
    // the file and its lines.
    void read(std::istream& in, Molecule& molecule, const std::string& file_name,
              std::uint32_t lines_before);

    // The guarded parse: header block and connection table. Every failure leaves
    // as MdlReaderError placed at the line read last. On success the current
    // line is "M  END" and the stream stands at the line after it. Callers that
    // make the entry steps themselves (begin_read) may call it directly.
    void read_molfile(std::istream& in, Molecule& molecule);

    // Line 3 of the molfile read last.
    const std::string& header_comment() const { return header_comment_; }

  private:
    MdlReader();

    // Header block, then the connection table of the version it names.
    void parse_molfile(std::istream& in, Molecule& molecule);
    void start_molecule(Molecule& molecule) const;

    void read_v2000_ctab(std::istream& in, Molecule& molecule, int atom_count, int bond_count);
    void read_v2000_properties(std::istream& in, V2000Properties& properties);

    void read_v3000_ctab(std::istream& in, Molecule& molecule);
    void expect_v30_line(std::istream& in, const std::string& content, const std::string& what);
    void skip_v30_blocks(std::istream& in);

    void expect_end_line() const;

    // Runs the read of one atom or bond record and turns any failure into
    // "Invalid atom (...)" or "Invalid bond (...)".
    template <class Read>
    static void read_record(const std::string& kind, Read&& read) {
        try {
            read();
        } catch (const std::exception& error) {
            throw MdlReaderError("Invalid " + kind + " (" + error.what() + ")");
        }
    }

    std::string header_name_;
    std::string header_comment_;
};

}  // namespace quorvane
