#pragma once
// The sequence render-info text: the drawing description of a protein's sequence picture, a
// grid of residue boxes with markers for modified, D-form and terminally modified chains and
// polylines for disulfide bridges, lactam and thioether bonds and head-to-tail cyclisations.
// One line of records, each starting with ':'. Residues sit at their UniProt positions, so
// unexpressed leading and trailing parts take places in the grid too; a column is 10 units
// wide and a row 15 high, y growing downwards.

#include <ostream>
#include <string>

#include "core/base/errors.h"

namespace quorvane {

class Protein;

QUORVANE_ERROR_CLASS(ProteinRendererError);

class SequenceRenderInfoWriter {
  public:
    // Residues per grid row; at least 2 when writing.
    int residues_per_line = 20;
};

// The text for the protein. ProteinRendererError for fewer than 2 residues per line.
std::string protein_render_info(const SequenceRenderInfoWriter& writer, const Protein& protein);
void write_protein_render_info(const SequenceRenderInfoWriter& writer, const Protein& protein,
                               std::ostream& out);

// Writes from + 1, ",", to + 1 and the points of the polyline of crosslink number `ordinal`
// between grid positions `from` and `to` (0-based), each end at a side chain or at the N- (0)
// or C-terminal (1) of its residue, on a grid of `per_line` residues per row.
void write_crosslink_path(int ordinal, int from, int to, bool from_terminal, int from_index,
                          bool to_terminal, int to_index, int per_line, std::ostream& out);

}  // namespace quorvane
