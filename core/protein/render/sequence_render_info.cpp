/*
 * Turns a protein into one line of render-info records: a grid header, then a record per chain
 * with its residue letters and marks, then a polyline record per disulfide bridge, lactam cycle
 * and cyclic chain, closed by ":ED". UniprotIndexMap supplies residue positions, and
 * write_crosslink_path turns two positions into grid coordinates. One ordinal counts across all
 * three crosslink kinds, so neighbouring paths get different offsets. The whole text is built in a
 * buffer and written to the stream once.
 */
#include "core/protein/render/sequence_render_info.h"

#include <sstream>
#include <string>

#include "core/protein/index_maps/residue_index_map.h"
#include "core/protein/model/protein.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

const std::string kTooFewPerLine = "Can't render less than 2 residues per line.";
const char* const kHeader = ":QVN_SEQ_RNDR_INFO_V1";

constexpr long long kColumnWidth = 10;
constexpr long long kRowHeight = 15;
// A residue's mark is the sum written before its letter: 1 for modified, 2 for D-form, 3 for both.
// Plain residues get no digit.
constexpr int kModifiedMark = 1;
constexpr int kDFormMark = 2;

void write_point(std::ostream& out, long long x, long long y) {
    out << ',' << x << ',' << y;
}

}  // namespace

// Example: ordinal 1, from 3, to 25, no terminals and 20 per line give x1 35, y1 0, x2 55, y2 15.
// The rows are adjacent, so the output is 4,26,35,10,35,12,55,12,55,13,55,15.
void write_crosslink_path(int ordinal, int from, int to, bool from_terminal, int from_index,
                          bool to_terminal, int to_index, int per_line, std::ostream& out) {
    out << static_cast<long long>(from) + 1 << ',' << static_cast<long long>(to) + 1;
    // Wide arithmetic: a huge row length must not overflow the coordinates.
    const long long p = per_line;
    const long long k = ordinal;
    const long long y1 = kRowHeight * (from / p);
    const long long column1 = from % p;
    long long x1 = kColumnWidth * column1 + 5;
    // A terminal end sits at the box edge instead of its middle, and tf or tt starts or ends the
    // path 5 units lower.
    if (from_terminal) {
        x1 = kColumnWidth * column1 + (from_index == 0 ? -1 : 9);
    }
    const long long tf = from_terminal ? 5 : 0;
    const long long y2 = kRowHeight * (to / p);
    const long long column2 = to % p;
    long long x2 = kColumnWidth * column2 + 5;
    if (to_terminal) {
        x2 = kColumnWidth * column2 + (to_index == 0 ? 1 : 11);
    }
    const long long tt = to_terminal ? 5 : 0;
    // m2 (0 or 1) shifts horizontal runs by one unit and m3 (0 to 2) shifts the channel, so
    // consecutive crosslinks do not overlap. With 20 per line, k 1 puts the channel at x 206.
    const long long m2 = k % 2;
    const long long m3 = k % 3;
    // Long paths run down a channel left of the grid (even k) or right of it (odd k).
    const long long channel = m2 == 0 ? -5 + m3 : kColumnWidth * p + 5 + m3;

    // A terminal start begins with a 2-unit stub at half box height.
    if (from_terminal) {
        write_point(out, from_index == 0 ? x1 + 2 : x1 - 2, y1 + 5);
    }
    // On the same row, the path rises to 2 or 1 units above the row top and runs across.
    if (y1 == y2) {
        // Above the row.
        write_point(out, x1, y1 + tf);
        write_point(out, x1, y1 + m2 - 2);
        write_point(out, x2, y2 + m2 - 2);
        write_point(out, x2, y2 + tt);
    } else if (y2 == y1 + kRowHeight) {
        // Through the gap between the two rows.
        if (from_terminal) {
            write_point(out, x1, y1 + tf);
        }
        write_point(out, x1, y1 + 10);
        write_point(out, x1, y1 + 11 + m2);
        write_point(out, x2, y1 + 11 + m2);
        write_point(out, x2, y2 - 3 + m2);
        write_point(out, x2, y2 + tt);
    } else {
        if (from_terminal) {
            write_point(out, x1, y1 + tf);
        }
        write_point(out, x1, y1 + 10);
        write_point(out, x1, y1 + 11 + m2);
        write_point(out, channel, y1 + 11 + m2);
        write_point(out, channel, y2 - 3 + m2);
        write_point(out, x2, y2 - 3 + m2);
        write_point(out, x2, y2 + tt);
    }
    if (to_terminal) {
        write_point(out, to_index == 1 ? x2 - 2 : x2 + 2, y2 + 5);
    }
}

void write_protein_render_info(const SequenceRenderInfoWriter& writer, const Protein& protein,
                               std::ostream& out) {
    const int per_line = writer.residues_per_line;
    throw_unless<ProteinRendererError>(per_line >= 2, kTooFewPerLine);
    const UniprotIndexMap map(protein);
    // lines is the ceiling of total / per_line: 45 residues at 20 per line gives 2, then 40 < 45
    // raises it to 3.
    const long long total = map.full_length();
    long long lines = total / per_line;
    if (per_line * lines < total) {
        ++lines;
    }
    // Written into a buffer first, so that a failure leaves nothing on the stream.
    std::ostringstream text;
    text << kHeader << ":BB" << kColumnWidth << ",5," << per_line << ',' << lines << ',' << total;
    for (const auto& chain : protein.chains()) {
        // Leading and trailing parts get their own CH0 records with flags 00 around the chain's
        // record.
        if (!chain->leading_sequence.empty()) {
            text << ":CH0,00," << chain->leading_sequence;
        }
        // Chain numbers are 1-based; the two digits flag a modified N- and C-terminal.
        text << ":CH" << chain->index() + 1 << ','
             << (chain->terminal(ChainTerminal::kN)->modification() ? '1' : '0')
             << (chain->terminal(ChainTerminal::kC)->modification() ? '1' : '0') << ',';
        for (const auto& residue : chain->residues()) {
            const int mark =
                (residue->modification() ? kModifiedMark : 0) + (residue->dform() ? kDFormMark : 0);
            if (mark != 0) {
                text << mark;
            }
            text << residue_letter(residue->residue_number());
        }
        if (!chain->trailing_sequence.empty()) {
            text << ":CH0,00," << chain->trailing_sequence;
        }
    }
    int ordinal = 0;
    for (const auto& bridge : protein.disulfide_bridges()) {
        text << ":SS";
        write_crosslink_path(ordinal++, map.position_of(*bridge->from()),
                             map.position_of(*bridge->to()), false, 0, false, 0, per_line, text);
    }
    for (const auto& cycle : protein.lactam_cycles()) {
        // Each endpoint is either kSideChain or a terminal index, which is passed on as from_index
        // or to_index.
        const int t0 = cycle->endpoint_terminal_index(0);
        const int t1 = cycle->endpoint_terminal_index(1);
        const bool terminal0 = t0 != LactamCycle::kSideChain;
        const bool terminal1 = t1 != LactamCycle::kSideChain;
        text << ":XL" << (terminal0 ? '1' : '0') << (terminal1 ? '1' : '0') << ',';
        write_crosslink_path(ordinal++, map.position_of(*cycle->endpoint_residue(0)),
                             map.position_of(*cycle->endpoint_residue(1)), terminal0, t0, terminal1,
                             t1, per_line, text);
    }
    for (const auto& chain : protein.chains()) {
        // Empty chains are skipped because front() and back() need a residue. The link joins the
        // first residue's N-terminal to the last one's C-terminal.
        if (!chain->cyclic() || chain->residues().empty()) {
            continue;
        }
        text << ":XL11,";
        write_crosslink_path(ordinal++, map.position_of(*chain->residues().front()),
                             map.position_of(*chain->residues().back()), true, ChainTerminal::kN,
                             true, ChainTerminal::kC, per_line, text);
    }
    text << ":ED";
    out << text.str();
}

std::string protein_render_info(const SequenceRenderInfoWriter& writer, const Protein& protein) {
    std::ostringstream out;
    write_protein_render_info(writer, protein, out);
    return out.str();
}

}  // namespace quorvane
