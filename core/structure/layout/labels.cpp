/*
 * Places text labels on a laid-out protein and sizes the drawing box that holds them. bounding_box
 * merges the chains' bounds, the extents of terminal modification names found by
 * terminal_label_position, vertical margins and padding. A molecule render-info text is then
 * written in that box. add_name_labels and add_number_labels check that the builder is built and
 * the text is render-info, cut off its end record, append one label record per label with
 * coordinates relative to that box, and restore the end record.
 */
#include "core/structure/layout/labels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/base/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/render/molecule_render_info.h"
#include "core/protein/index_maps/residue_index_map.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"

namespace quorvane {
namespace {

const std::string kNotBuilt = "Molecule not built yet.";
const std::string kNameLabelsInvalid = "add_name_labels: Invalid molecule render info.";
const std::string kNumberLabelsInvalid = "add_number_labels: Invalid molecule render info.";
const std::string kForeignIndexMap =
    "add_number_labels: The residue index map belongs to another protein.";
// Argument name used in the range error for every_n.
const std::string kEveryN = "number_every_n";
// Prefix for a D-form residue's name.
const std::string kDForm = "{d}-";

constexpr std::string_view kHeader = ":QVN_MOL_RNDR_INFO_V";
// The full header record: the word above and the version digit.
constexpr std::size_t kHeaderLength = 21;
// End record; stripped before labels are appended and restored after.
constexpr std::string_view kEnd = ":ED";

// Render-info units per drawing unit: a point 1.234 units right of the box edge is written as 123.
constexpr double kScale = 100.0;
// A third of a bond: label offsets from atoms.
constexpr double kThirdBond = 1.4 / 3;
// Terminal label points sit one bond length beyond the chain's end atom.
constexpr double kTerminalLabelDistance = 1.4;
// Horizontal slack within which a group atom counts as reaching the label's side.
constexpr double kTerminalLabelReach = 0.175;
// Half a label's height, taken above and below the label point when sizing the box.
constexpr double kTerminalLabelHalfHeight = 0.2;
// Characters of a name per drawing unit.
constexpr double kCharactersPerUnit = 7.0;
constexpr double kResidueLabelOffset = 0.35;
constexpr double kCondensedLabelOffset = 0.7;
// Vertical margin above the first chain and below the last; the larger one leaves room for number
// labels.
constexpr double kMargin = 0.5;
constexpr double kNumberingMargin = 0.9;
// Padding added on every side after the margins.
constexpr double kBoxPadding = 0.7;

// Half away from zero, saturating at the int32 range.
std::int32_t round_to_units(double value) {
    // A NaN stays NaN after rounding and is written as 0. Infinite or huge values clamp to the
    // int32 limits. For example, -0.5 gives -1.
    const double rounded = std::round(value);
    if (std::isnan(rounded)) {
        return 0;
    }
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(rounded, kLowest, kHighest));
}

// A molecule render-info text has its header record first and its end record last.
bool is_render_info(const std::string& text) {
    // The text must be longer than the header word plus one version digit and must end with the
    // end record. The digit itself is not checked.
    return text.size() > kHeaderLength && text.starts_with(kHeader) && text.ends_with(kEnd);
}

void check_text(const MoleculeBuilder& builder, const std::string& text,
                const std::string& invalid) {
    // Checks the builder first, then the text; both throw before the text is touched.
    throw_unless<MoleculeBuilderError>(builder.built(), kNotBuilt);
    throw_unless<MoleculeBuilderError>(is_render_info(text), invalid);
}

void append_label(std::string& text, const Bounds& bounds, const Point& point, char placement,
                  const std::string& label, bool escape) {
    // Each record is ":LB" then x,y,placement,label, with y counted down from the box top. For
    // example, with min_x -1.7 and max_y 1.2, a point (1, 0.5) gives 270,70.
    text += ":LB";
    text += std::to_string(round_to_units((point.x - bounds.min_x) * kScale));
    text += ',';
    text += std::to_string(round_to_units((bounds.max_y - point.y) * kScale));
    text += ',';
    text += placement;
    text += ',';
    // Names are escaped because they may hold separators such as ',' or ':'; numbers are appended
    // as they are.
    if (escape) {
        escape_render_info_text(label, text);
    } else {
        text += label;
    }
}

// The pointer is empty when that end carries no modification.
const TerminalModificationPtr& terminal_modification(const ChainLayout& layout, int index) {
    return layout.chain->terminal(index)->modification();
}

}  // namespace

bool terminal_label_position(const Molecule& molecule, const ChainLayout& layout,
                             int terminal_index, Point& point, char& placement) {
    const auto i = static_cast<std::size_t>(terminal_index);
    // Refuses an index other than 0 or 1 before any lookup, then an end without a modification,
    // then an end whose group placed no atoms.
    if (terminal_index < 0 || terminal_index > 1 ||
        !terminal_modification(layout, terminal_index) ||
        layout.terminal_first_atom[i] == nullptr) {
        return false;
    }
    const bool n_terminal = terminal_index == ChainLayout::kN;
    // The N-terminal label sits left of the first amino atom with placement 'r', so its text runs
    // leftwards. The C-terminal label sits right of the last acid atom with placement 'l'.
    const Atom* anchor = n_terminal ? layout.first_residue_layout->amino_atom
                                    : layout.last_residue_layout->acid_atom;
    point = {anchor->x + (n_terminal ? -kTerminalLabelDistance : kTerminalLabelDistance),
             anchor->y};
    placement = n_terminal ? 'r' : 'l';
    double below = 0;
    double above = 0;
    // Walks the group's atom index range first..last. For the atoms on the label's side of the
    // point, it records how far they reach below (below <= 0) and above (above >= 0).
    for (int k = layout.terminal_first_atom[i]->index; k <= layout.terminal_last_atom[i]->index;
         ++k) {
        const Atom* atom = molecule.atoms[static_cast<std::size_t>(k)];
        const bool reaches = n_terminal ? atom->x - kTerminalLabelReach <= point.x
                                        : point.x <= atom->x + kTerminalLabelReach;
        if (!reaches) {
            continue;
        }
        const double dy = atom->y - point.y;
        if (atom->y <= point.y) {
            below = std::min(below, dy);
        } else {
            above = std::max(above, dy);
        }
    }
    // When no reaching atom lies off the point's height, the label keeps its place.
    if (below == 0 && above == 0) {
        return true;
    }
    // The label moves past the smaller extent by a third of a bond; ties go below. For example, a
    // group rising 0.5 gives below 0 and above 0.5, so y drops to -1.4/3; a group falling 0.5
    // lifts y to +1.4/3.
    if (-below <= above) {
        point.y += below - kThirdBond;
    } else {
        point.y += above + kThirdBond;
    }
    return true;
}

void MoleculeBuilder::bounding_box(Bounds& box, bool with_terminal_labels,
                                   bool with_numbering) const {
    // A builder without chains leaves the box as reset.
    box = Bounds{};
    if (chain_layouts_.empty()) {
        return;
    }
    for (const auto& chain : chain_layouts_) {
        // Chains whose bounds are empty (min_x above max_x) add nothing.
        if (chain->bounds.min_x <= chain->bounds.max_x) {
            extend_bounds(box, chain->bounds.min_x, chain->bounds.min_y);
            extend_bounds(box, chain->bounds.max_x, chain->bounds.max_y);
        }
    }
    if (with_terminal_labels) {
        for (const auto& chain : chain_layouts_) {
            for (int i = ChainLayout::kN; i <= ChainLayout::kC; ++i) {
                Point point;
                char placement = 0;
                if (!terminal_label_position(molecule_, *chain, i, point, placement)) {
                    continue;
                }
                // Width is estimated from name length, so "Ac" is 2/7 wide. The width extends away
                // from the chain: leftwards for 'r', rightwards for 'l'.
                const double width =
                    static_cast<double>(terminal_modification(*chain, i)->name.size()) /
                    kCharactersPerUnit;
                const double x = placement == 'r' ? point.x - width : point.x + width;
                extend_bounds(box, x, point.y + kTerminalLabelHalfHeight);
                extend_bounds(box, x, point.y - kTerminalLabelHalfHeight);
            }
        }
    }
    const double margin = with_numbering ? kNumberingMargin : kMargin;
    const ChainLayout& first = *chain_layouts_.front();
    // The top margin is measured from the first chain's first amino atom. For a chain at y 0 it
    // gives 1.2 after padding (1.6 with numbering), unless the chain bounds already reach higher.
    box.max_y = std::max(box.max_y, first.first_residue_layout->amino_atom->y + margin);
    const ChainLayout& last = *chain_layouts_.back();
    const std::vector<ResidueLayout>& layouts = last.residue_layouts;
    double reference = layouts.front().amino_atom->y;
    // For a cyclic last chain, the bottom reference is the lower of its last two residues' amino
    // atoms. Both rules read residue layouts, so chains must have residues.
    if (last.chain->cyclic()) {
        reference = layouts.back().amino_atom->y;
        if (layouts.size() >= 2) {
            reference = std::min(reference, layouts[layouts.size() - 2].amino_atom->y);
        }
    }
    box.min_y = std::min(box.min_y, reference - margin);
    box.min_x -= kBoxPadding;
    box.max_x += kBoxPadding;
    box.min_y -= kBoxPadding;
    box.max_y += kBoxPadding;
}

void add_name_labels(const MoleculeBuilder& builder, std::string& text, const Bounds& bounds) {
    check_text(builder, text, kNameLabelsInvalid);
    // Labels go before the end record, which is appended again afterwards.
    text.resize(text.size() - kEnd.size());
    for (const auto& chain : builder.chain_layouts()) {
        for (const ResidueLayout& layout : chain->residue_layouts) {
            if (!layout.expanded) {
                continue;  // its pseudo-atom shows the code already
            }
            const Residue& residue = *layout.residue;
            std::string label = residue.dform() ? kDForm : "";
            label +=
                residue.modification()
                    ? residue.modification()->name
                    : std::string(residue_definition(residue.residue_number()).three_letter_code);
            Point point{(layout.amino_atom->x + layout.acid_atom->x) * 0.5,
                        (layout.amino_atom->y + layout.acid_atom->y) * 0.5};
            // A corner residue uses its corner mark as placement at the backbone midpoint. Other
            // residues are centred 0.35 below it, or 0.35 above when flipped.
            char placement = layout.corner_mark;
            if (placement != 'r' && placement != 'l') {
                placement = 'c';
                point.y += layout.flipped ? kResidueLabelOffset : -kResidueLabelOffset;
            }
            append_label(text, bounds, point, placement, label, true);
        }
        for (int i = ChainLayout::kN; i <= ChainLayout::kC; ++i) {
            Point point;
            char placement = 0;
            if (terminal_label_position(builder.molecule(), *chain, i, point, placement)) {
                append_label(text, bounds, point, placement, terminal_modification(*chain, i)->name,
                             true);
            }
        }
    }
    text += kEnd;
}

void add_number_labels(const MoleculeBuilder& builder, bool absolute, int every_n,
                       std::string& text, const Bounds& bounds, const UniprotIndexMap& index_map) {
    check_text(builder, text, kNumberLabelsInvalid);
    // The checks run in this order: the text, then every_n within 1..1000, then that the map
    // belongs to this very protein, compared by address.
    check_range<MoleculeBuilderError>(every_n, 1, 1000, kEveryN);
    throw_unless<MoleculeBuilderError>(&index_map.protein() == &builder.protein(),
                                       kForeignIndexMap);
    text.resize(text.size() - kEnd.size());
    const auto& chains = builder.chain_layouts();
    for (std::size_t c = 0; c < chains.size(); ++c) {
        const ChainLayout& chain = *chains[c];
        const std::vector<ResidueLayout>& layouts = chain.residue_layouts;
        const long long count = static_cast<long long>(layouts.size());
        // In absolute mode, h starts at the chain's UniProt start plus its first residue's index;
        // at() throws for a chain beyond the map. Relative mode starts at 0. Each step labels
        // layouts[h - first].
        const long long first = absolute
                                    ? static_cast<long long>(index_map.first_positions().at(c)) +
                                          layouts.front().residue->index()
                                    : 0;
        bool first_label = true;
        for (long long h = first; h <= first + count - 1;) {
            const ResidueLayout& layout = layouts[static_cast<std::size_t>(h - first)];
            Point point{layout.amino_atom->x, layout.amino_atom->y};
            // Expanded residues shift 0.35 sideways at a corner, otherwise a third of a bond above
            // the amino atom (below when flipped). Condensed residues go 0.7 above for a single
            // pseudo-atom or a flipped residue, and 0.7 below otherwise.
            if (layout.expanded) {
                if (layout.corner_mark == 'r') {
                    point.x += kResidueLabelOffset;
                } else if (layout.corner_mark == 'l') {
                    point.x -= kResidueLabelOffset;
                } else {
                    point.y += layout.flipped ? -kThirdBond : kThirdBond;
                }
            } else {
                const bool single_atom = layout.first_atom == layout.last_atom;
                point.y +=
                    single_atom || layout.flipped ? kCondensedLabelOffset : -kCondensedLabelOffset;
            }
            const std::string label =
                absolute ? std::to_string(h + 1)
                         : std::string(1, chain.chain->locant()) + std::to_string(h + 1);
            append_label(text, bounds, point, 'c', label, false);
            // After the first label, absolute mode jumps to the next multiple of n and relative
            // mode to position n; every n-th follows. For example, absolute from 7 with n 5: h 7
            // gives "8", 5*(8/5+1)-1 = 9 gives "10", then 14 gives "15". Relative mode gives A1,
            // A5, A10.
            if (first_label && every_n > 1) {
                h = absolute ? every_n * ((h + 1) / every_n + 1) - 1 : h + every_n - 1;
            } else {
                h += every_n;
            }
            first_label = false;
        }
    }
    text += kEnd;
}

}  // namespace quorvane
