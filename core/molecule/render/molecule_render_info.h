#pragma once
// The molecule render-info text: a one-line drawing description of a 2D structure
// that the client renderers draw. Records begin with ':' and a tag; their fields
// are separated by ','. Render units are 1/100 of a coordinate unit, measured from
// the left and the top of the box, y counted downward.

#include <string>
#include <string_view>

#include "core/molecule/model/bounds.h"

namespace quorvane {

class Molecule;

class MoleculeRenderInfoWriter {
  public:
    // Which atoms get an implicit-hydrogen label: 0 none, 1 every atom other than
    // hydrogen and carbon, 2 those and also hydrogen and carbon atoms with at most
    // one bond, 3 every atom. MoleculeRendererError at writing for another value.
    int hydrogen_label_mode = 0;

    // The box (molecule coordinates) of the last text written; the name label is
    // placed in it.
    Bounds bounds;

    // Writes the molecule in a box fitted around it (atoms, attachment stubs and a
    // margin). MoleculeRendererError for a repeating group without exactly two
    // cross bonds; ValenceError for an atom whose hydrogen count is asked and whose
    // valence is undefined or exceeded. On failure the writer stays unchanged.
    std::string render_info(const Molecule& molecule);

    // Writes the molecule in a box the caller laid out.
    std::string render_info_in_bounds(const Molecule& molecule, const Bounds& box);
};

// Inserts a label with the name near the lower left corner of the writer's box,
// before the end record of a text that writer wrote. An empty name changes nothing.
// MoleculeRendererError "add_molecule_name_label: Invalid molecule render info."
// when the text is no render-info text.
void add_molecule_name_label(const MoleculeRenderInfoWriter& writer, const std::string& name,
                             std::string& text);

// Appends the text with '%', ',' and ':' written as %25, %2C and %3A, so that a
// name cannot break the record structure.
void escape_render_info_text(std::string_view text, std::string& out);

}  // namespace quorvane
