#pragma once
// Reads sequence render-info text (the drawing description of function code 1014) record by
// record: chains of residue letters on one shared grid, and disulfide bridges and other
// crosslinks as polylines in grid units. Records may come in any order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::rendering {

// The ":BB" record, in grid units: a cell's width and height, the gap between rows, the
// residues of a row, the rows and the residues of all chains.
struct SequenceBox {
    int cell_size = 0;
    int line_spacing = 0;
    int letters_per_line = 0;
    int num_rows = 0;
    int residue_count = 0;
};

// Marks of a residue letter.
inline constexpr std::uint8_t kModifiedResidue = 1;
inline constexpr std::uint8_t kDFormResidue = 2;

// A chain's residues, continuing on the grid after the chain before. Number 0 is a chain's
// unexpressed leading or trailing sequence, drawn without background.
struct ChainRecord {
    int number = 0;
    bool n_terminal_modified = false;
    bool c_terminal_modified = false;
    std::string letters;
    // One per letter: kModifiedResidue and kDFormResidue bits.
    std::vector<std::uint8_t> marks;
};

struct GridPoint {
    int x = 0;
    int y = 0;
};

// A disulfide bridge (":SS") or another crosslink (":XL") as a polyline of at least two
// points.
struct CrosslinkRecord {
    bool disulfide = true;
    std::vector<GridPoint> points;
};

class SequenceRecordSink {
  public:
    virtual ~SequenceRecordSink() = default;
    virtual void chain(const ChainRecord& chain) = 0;
    virtual void crosslink(const CrosslinkRecord& crosslink) = 0;
};

// Failures are EProteinRenderer; a failure of the sink inside a record is raised again as
// EProteinRenderer naming the record.
class SequenceRenderInfoReader {
  public:
    // The text must outlive the reader, which keeps a view of it.
    explicit SequenceRenderInfoReader(std::string_view text) : text_(text) {}

    // Checks the frame of the text and reads the ":BB" record. Refuses a cell size or letters
    // per line below 1, a residue count above kMaxRenderInfoCount or above the characters of
    // the records, and more rows than the residues fill.
    SequenceBox read_box();
    // Reads every record after the box (reading the box first when it was not) up to ":ED".
    void read_records(SequenceRecordSink& sink);

  private:
    std::string_view text_;
    std::size_t records_start_ = 0;
};

}  // namespace quorvane::rendering
