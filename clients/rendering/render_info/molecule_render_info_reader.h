#pragma once
// Reads molecule render-info text (the drawing description of function code 1015) record by
// record and hands each record, checked, to a drawing. Records come in a fixed order of
// groups: bonds, atoms, repeating-group brackets, labels, highlighted bonds and atoms.

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::rendering {

// The ":BB" record: render units per coordinate unit and the drawing's size in render units.
struct MoleculeBox {
    int coord_scaling = 0;
    int x_max = 0;
    int y_max = 0;
};

// A bond from (x1, y1) to (x2, y2). order: '1', '2', '3', or 'a' for an attachment-point bond
// whose second point is the attachment point; style: '.', 'u', 'd' for single bonds, 's', 'l',
// 'r' for double bonds, anything for triple bonds, '1' or '2' (the point's number) for 'a'.
struct BondRecord {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    char order = '1';
    char style = '.';
};

// What is drawn beside an atom's symbol.
struct AtomItem {
    enum Kind { kCharge, kIsotope, kHydrogens };
    Kind kind = kCharge;
    // The charge as drawn ("+", "2+", "3-"), the isotope's mass, or the hydrogen count
    // (empty for one hydrogen).
    std::string text;
    // Hydrogens: 'a' above, 'b' below, 'l' left, 'r' right of the symbol.
    char alignment = 0;
};

struct AtomRecord {
    int x = 0, y = 0;
    std::string_view symbol;
    // The residue of a residue pseudo-atom (a three-letter code), else kNoResidue.
    int residue = -1;
    // Picks the residue circle's fill: the number after a three-letter symbol, less one.
    int colour_index = 0;
    std::vector<AtomItem> items;
};

// The brackets of a repeating group across the centres (x1, y1) and (x2, y2) of its two
// crossing bonds, `length` long, labelled above ('a') or below (anything else).
struct BracketRecord {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int length = 0;
    char alignment = 'b';
    std::string label;
};

// A free text at (x, y): 'l' left edge, 'c' centre, 'r' right edge there.
struct LabelRecord {
    int x = 0, y = 0;
    char alignment = 'l';
    std::string label;
};

// The drawing side of the reader. A group's begin and end are called only when the text has
// records of it; a failure leaves the end uncalled.
class MoleculeRecordSink {
  public:
    enum Group { kBrackets, kLabels };
    virtual ~MoleculeRecordSink() = default;
    virtual void begin_group(Group) {}
    virtual void end_group(Group) {}
    virtual void bond(const BondRecord& bond, bool highlighted) = 0;
    virtual void atom(const AtomRecord& atom, bool highlighted) = 0;
    // Whether an atom at (x, y) is drawn at all: the label of one that is not is read past
    // without being parsed, so that its faults cannot fail the drawing.
    virtual bool wants_atom(int /*x*/, int /*y*/) const { return true; }
    virtual void bracket(const BracketRecord& bracket) = 0;
    virtual void label(const LabelRecord& label) = 0;
};

// Failures are EMoleculeRenderer, but for an unknown hydrogen alignment, which is a plain
// RenderInfoError wrapped into the atom's EMoleculeRenderer.
class MoleculeRenderInfoReader {
  public:
    // The text must outlive the reader, which keeps a view of it.
    explicit MoleculeRenderInfoReader(std::string_view text) : text_(text) {}

    // Checks the frame of the text and reads the ":BB" record.
    MoleculeBox read_box();
    // Reads every record after the box (reading the box first when it was not), in the order
    // of the groups, up to ":ED".
    void read_records(MoleculeRecordSink& sink);

  private:
    std::string_view text_;
    std::size_t records_start_ = 0;
};

}  // namespace quorvane::rendering
