/*
 * Reads molecule render info and passes its records to a sink. read_box checks the header frame,
 * reads the coordinate scaling and the two maximum coordinates, and remembers where the records
 * begin. read_records starts from that point, calling read_box first if it has not run yet. It
 * reads the sections in a fixed order: bonds, atoms, optional brackets, optional labels, highlight
 * bonds and highlight atoms, and then it expects the end tag. The helpers in the anonymous
 * namespace check each record's fields and report problems through the scanner's fail, or through
 * RenderInfoError for hydrogen items.
 */
#include "clients/rendering/render_info/molecule_render_info_reader.h"

#include <algorithm>
#include <optional>
#include <string>

#include "clients/rendering/render_info/render_info_errors.h"
#include "clients/rendering/render_info/render_info_records.h"
#include "clients/rendering/render_info/render_info_scanner.h"
#include "clients/rendering/render_info/residue_codes.h"

namespace quorvane::rendering {
namespace {

constexpr std::string_view kHeaderWithoutGroups = ":QVN_MOL_RNDR_INFO_V2";
constexpr std::string_view kHeaderWithGroups = ":QVN_MOL_RNDR_INFO_V3";
const char* const kWrongHeader =
    "Rendering info must start with header \":QVN_MOL_RNDR_INFO_V2\" or "
    "\":QVN_MOL_RNDR_INFO_V3\".";

// Formats the byte as an unsigned number so that a high byte appears as, for example, "233" rather
// than as a negative value.
std::string code_text(char c) {
    return std::to_string(static_cast<unsigned char>(c));
}

// The first character is the bond order ('1', '2', '3' or 'a') and the second is its style. For
// example, "1u" passes and "2x" fails the double-bond check. Order '3' accepts any second
// character.
void check_bond_code(const RenderInfoScanner& scanner, std::string_view code) {
    if (code.size() != 2) {
        scanner.fail("Invalid bond info \"" + std::string(code) + "\". Expected two characters.");
    }
    const char style = code[1];
    switch (code[0]) {
        case '1':
            if (style != '.' && style != 'u' && style != 'd') {
                scanner.fail("Invalid bond stereo configuration (" + code_text(style) + ").");
            }
            break;
        case '2':
            if (style != 's' && style != 'l' && style != 'r') {
                scanner.fail("Invalid double-bond extra info (" + code_text(style) + ").");
            }
            break;
        case '3':
            break;
        case 'a':
            if (style != '1' && style != '2') {
                scanner.fail("Invalid APO number (" + code_text(style) + ").");
            }
            break;
        default:
            scanner.fail("Bond cardinality out of range (" + code_text(code[0]) + ").");
    }
}

BondRecord read_bond(RenderInfoScanner& scanner) {
    BondRecord bond;
    bond.x1 = scanner.integer_field();
    bond.y1 = scanner.integer_field();
    bond.x2 = scanner.integer_field();
    bond.y2 = scanner.integer_field();
    const std::string_view code = scanner.text_field();
    check_bond_code(scanner, code);
    bond.order = code[0];
    bond.style = code[1];
    return bond;
}

// "+2" is drawn "2+"; a charge of one and a bare sign as the sign alone.
AtomItem charge_item(std::string_view item) {
    // digits counts the sign plus the digits that follow it. For "+2", digits is 2, size is "2"
    // and the text is "2+". For "-" or "+1", size is empty or "1", so the text is the sign alone.
    // Any characters after the digits are dropped.
    std::size_t digits = 1;
    while (digits < item.size() && item[digits] >= '0' && item[digits] <= '9') {
        ++digits;
    }
    const std::string_view size = item.substr(1, digits - 1);
    AtomItem charge;
    charge.text =
        size.empty() || size == "1" ? std::string(1, item[0]) : std::string(size) + item[0];
    return charge;
}

AtomItem hydrogen_item(std::string_view item) {
    // The last character is the alignment and everything between 'H' and that character is the
    // count. For "H3l", the text is "3" with alignment 'l'. "H1a" gives an empty text, and a bare
    // "H" has no alignment, so it throws.
    const std::string_view rest = item.substr(1);
    const std::string_view alignment = rest.empty() ? rest : rest.substr(rest.size() - 1);
    if (alignment != "a" && alignment != "b" && alignment != "l" && alignment != "r") {
        throw RenderInfoError("Invalid hydrogen alignment \"" + std::string(alignment) +
                              "\". Expected \"a\", \"b\", \"l\", or \"r\".");
    }
    AtomItem hydrogens{AtomItem::kHydrogens, std::string(rest.substr(0, rest.size() - 1)),
                       alignment[0]};
    if (hydrogens.text == "1") {
        hydrogens.text.clear();
    }
    return hydrogens;
}

// Items are separated by ',' or blanks; items of other kinds (such as a residue's colour
// number) are not drawn.
std::vector<AtomItem> atom_items(std::string_view extras) {
    std::vector<AtomItem> items;
    std::size_t start = 0;
    // The condition uses <= so that the item after the last separator is read. find returns npos
    // there, min clamps it to the size, and start becomes size + 1, which ends the loop. Doubled
    // separators produce empty items, and these are skipped. For example, "+2,H3l" yields a charge
    // and a hydrogen item.
    while (start <= extras.size()) {
        const std::size_t end = std::min(extras.find_first_of(", ", start), extras.size());
        const std::string_view item = extras.substr(start, end - start);
        if (!item.empty()) {
            switch (item[0]) {
                case '+':
                case '-':
                    items.push_back(charge_item(item));
                    break;
                case 'I':
                    items.push_back({AtomItem::kIsotope, std::string(item.substr(1)), 0});
                    break;
                case 'H':
                    items.push_back(hydrogen_item(item));
                    break;
                default:
                    break;
            }
        }
        start = end + 1;
    }
    return items;
}

// Nothing for an atom that the sink does not draw.
std::optional<AtomRecord> read_atom(RenderInfoScanner& scanner, const MoleculeRecordSink& sink) {
    AtomRecord atom;
    atom.x = scanner.integer_field();
    atom.y = scanner.integer_field();
    const std::string_view label = scanner.text_field();
    // The sink is asked about the position before the label is taken apart, so the extras of a
    // skipped atom are never checked.
    if (!sink.wants_atom(atom.x, atom.y)) {
        return std::nullopt;
    }
    const std::size_t comma = label.find(',');
    atom.symbol = label.substr(0, comma);
    const std::string_view extras =
        comma == std::string_view::npos ? std::string_view() : label.substr(comma + 1);
    // A three-character symbol is taken as a residue code. Its number becomes a zero-based colour
    // index floored at 0, so "5" gives 4 and "0" gives 0.
    if (atom.symbol.size() == 3) {
        atom.residue = residue_of_code(atom.symbol);
        if (!extras.empty()) {
            const long long number = scanner.integer_of(extras);
            atom.colour_index = static_cast<int>(std::max(0LL, number - 1));
        }
    }
    // Runs for every atom. A residue's bare number starts with a digit, so atom_items drops it as
    // an item of another kind.
    atom.items = atom_items(extras);
    return atom;
}

// An alignment character, a comma and the escaped text.
void read_aligned_text(RenderInfoScanner& scanner, const char* what, char& alignment,
                       std::string& text) {
    // A field such as "l,Text" gives alignment 'l' and the unescaped text "Text". The `what`
    // prefix is completed by "lignment", so "A" produces "Alignment".
    const std::string_view field = scanner.text_field();
    if (field.size() < 2) {
        scanner.fail(std::string(what) + "lignment + label must be more than 2 characters: \"" +
                     std::string(field) + "\".");
    }
    if (field[1] != ',') {
        scanner.fail(std::string(what) +
                     "lignment and label are not separated by the expected comma-delimiter: \"" +
                     std::string(field) + "\".");
    }
    alignment = field[0];
    text = unescape_render_info_text(field.substr(2));
}

BracketRecord read_bracket(RenderInfoScanner& scanner) {
    BracketRecord bracket;
    bracket.x1 = scanner.integer_field();
    bracket.y1 = scanner.integer_field();
    bracket.x2 = scanner.integer_field();
    bracket.y2 = scanner.integer_field();
    bracket.length = scanner.integer_field();
    read_aligned_text(scanner, "Bracket label a", bracket.alignment, bracket.label);
    return bracket;
}

LabelRecord read_label(RenderInfoScanner& scanner) {
    LabelRecord label;
    label.x = scanner.integer_field();
    label.y = scanner.integer_field();
    read_aligned_text(scanner, "A", label.alignment, label.label);
    // Only labels restrict the alignment to 'l', 'c' or 'r'. Bracket alignments are taken as they
    // are.
    if (label.alignment != 'l' && label.alignment != 'c' && label.alignment != 'r') {
        scanner.fail("Invalid label alignment \"" + std::string(1, label.alignment) + "\".");
    }
    return label;
}

}  // namespace

MoleculeBox MoleculeRenderInfoReader::read_box() {
    // The scaling must lie between 1 and kMaxInt. Any exception raised by the three fields or the
    // range check is thrown again as EMoleculeRenderer with a bounding-box prefix.
    auto scanner = RenderInfoScanner::of<EMoleculeRenderer>(text_);
    read_render_info_frame(scanner, text_, {kHeaderWithoutGroups, kHeaderWithGroups}, kWrongHeader);
    MoleculeBox box;
    try {
        box.coord_scaling = scanner.integer_field();
        box.x_max = scanner.integer_field();
        box.y_max = scanner.last_integer_field();
        check_header_value(scanner, box.coord_scaling, 1, kMaxInt, "Coordinate scaling");
    } catch (const std::exception& error) {
        throw EMoleculeRenderer("Error reading bounding box: " + std::string(error.what()));
    }
    // read_records resumes from this position instead of scanning the header again.
    records_start_ = scanner.position();
    return box;
}

void MoleculeRenderInfoReader::read_records(MoleculeRecordSink& sink) {
    // A start of zero means read_box has not run, since read_box sets the position just after the
    // header and its three fields.
    if (records_start_ == 0) {
        read_box();
    }
    auto scanner = RenderInfoScanner::of<EMoleculeRenderer>(text_);
    scanner.set_position(records_start_);
    // tag holds the tag being looked at. The checks below compare it after each section, so each
    // read_records_of call must leave it at the first tag past its own records.
    std::string_view tag = scanner.tag();
    using E = EMoleculeRenderer;
    read_records_of<E>(scanner, tag, ":BD",
                       "Error rendering bond: ", [&] { sink.bond(read_bond(scanner), false); });
    const auto draw_atom = [&](bool highlighted) {
        if (const std::optional<AtomRecord> atom = read_atom(scanner, sink)) {
            sink.atom(*atom, highlighted);
        }
    };
    read_records_of<E>(scanner, tag, ":AT", "Error rendering atom: ", [&] { draw_atom(false); });
    // The group calls happen only when at least one bracket record is present, so the sink never
    // sees an empty bracket group.
    if (tag == ":BR") {
        sink.begin_group(MoleculeRecordSink::kBrackets);
        read_records_of<E>(scanner, tag, ":BR", "Error rendering bracket: ", [&] {
            sink.bracket(read_bracket(scanner));
        });
        sink.end_group(MoleculeRecordSink::kBrackets);
    }
    if (tag == ":LB") {
        sink.begin_group(MoleculeRecordSink::kLabels);
        read_records_of<E>(scanner, tag, ":LB",
                           "Error rendering label: ", [&] { sink.label(read_label(scanner)); });
        sink.end_group(MoleculeRecordSink::kLabels);
    }
    read_records_of<E>(scanner, tag, ":HB", "Error rendering highlight bond: ", [&] {
        sink.bond(read_bond(scanner), true);
    });
    read_records_of<E>(scanner, tag, ":HA",
                       "Error rendering highlight atom: ", [&] { draw_atom(true); });
    // Any tag other than the end tag at this point, including a known section out of its order, is
    // reported as unsupported.
    if (tag != ":ED") {
        fail_unsupported_tag(scanner, tag);
    }
}

}  // namespace quorvane::rendering
