/*
 * Reads sequence render-info text. read_box checks the frame, reads the five ":BB" values, bounds
 * them and remembers where the records start; read_records resumes there with a new scanner and
 * hands chains, disulfide bridges and cycles to the sink until ":ED". Each record's failure is
 * raised again as EProteinRenderer with the record's context before its message.
 */
#include "clients/rendering/render_info/sequence_render_info_reader.h"

#include <algorithm>

#include <string>

#include "clients/rendering/render_info/render_info_errors.h"
#include "clients/rendering/render_info/render_info_records.h"
#include "clients/rendering/render_info/render_info_scanner.h"

namespace quorvane::rendering {
namespace {

constexpr std::string_view kHeader = ":QVN_SEQ_RNDR_INFO_V1";

bool is_flag(char c) {
    return c == '0' || c == '1';
}

ChainRecord read_chain(RenderInfoScanner& scanner) {
    ChainRecord chain;
    chain.number = scanner.integer_field();
    // Zero is a valid chain number; only negatives are refused.
    if (chain.number < 0) {
        scanner.fail("Invalid chain number (" + std::to_string(chain.number) + ").");
    }
    const std::string_view text = scanner.rest_of_record();
    // The text must hold two flags, a comma and at least one more character, so "00," alone is an
    // empty chain.
    if (text.size() <= 3) {
        scanner.fail("Empty chain");
    }
    if (!is_flag(text[0])) {
        scanner.fail("Invalid N-terminal modification flag.");
    }
    if (!is_flag(text[1])) {
        scanner.fail("Invalid C-terminal modification flag.");
    }
    if (text[2] != ',') {
        scanner.fail("Invalid delimiter after terminal modification flags.");
    }
    chain.n_terminal_modified = text[0] == '1';
    chain.c_terminal_modified = text[1] == '1';
    // A digit 1 to 3 marks the letter after it.
    std::uint8_t mark = 0;
    for (const char c : text.substr(3)) {
        // A mark digit is not a letter; of two digits in a row the second wins, and a digit at the
        // end marks nothing.
        if (c >= '1' && c <= '3') {
            mark = static_cast<std::uint8_t>(c - '0');
            continue;
        }
        // Every other character, '0' and other digits included, becomes a letter with the mark
        // read just before it, then the mark resets.
        chain.letters += c;
        chain.marks.push_back(mark);
        mark = 0;
    }
    return chain;
}

// Checks the cycle's two terminal flags and the comma after them in place, without keeping them,
// and moves the scanner past all three.
void skip_cycle_flags(RenderInfoScanner& scanner, std::string_view text) {
    const std::size_t start = scanner.position();
    const std::string_view record = text.substr(start, text.find(':', start) - start);
    if (record.size() < 3) {
        scanner.fail("Invalid cyclization terminal flags.");
    }
    if (!is_flag(record[0]) || !is_flag(record[1])) {
        scanner.fail("Invalid cyclization terminal flag.");
    }
    if (record[2] != ',') {
        scanner.fail("Invalid cyclization terminal flag end delimiter.");
    }
    scanner.set_position(start + 3);
}

// Two numbers the drawing does not use (the residues' positions), the start point and one or
// more further points.
CrosslinkRecord read_crosslink(RenderInfoScanner& scanner, bool disulfide) {
    CrosslinkRecord crosslink;
    crosslink.disulfide = disulfide;
    scanner.integer_field();
    scanner.integer_field();
    GridPoint start;
    start.x = scanner.integer_field();
    start.y = scanner.integer_field();
    crosslink.points.push_back(start);
    // The do-while takes at least one further point; after the start, the fields must come in x,y
    // pairs until a pair ends on ':'.
    do {
        GridPoint point;
        point.x = scanner.integer_field();
        point.y = scanner.last_integer_field();
        crosslink.points.push_back(point);
    } while (!scanner.at_record_end());
    return crosslink;
}

}  // namespace

SequenceBox SequenceRenderInfoReader::read_box() {
    // Each call makes its own scanner from the start of the text, so read_box can be called again.
    auto scanner = RenderInfoScanner::of<EProteinRenderer>(text_);
    read_render_info_frame(scanner, text_, {kHeader},
                           "Rendering info must start with header \":QVN_SEQ_RNDR_INFO_V1\".");
    SequenceBox box;
    // Range failures are caught too, so every box failure reads "Error reading bounding box: " and
    // then the cause.
    try {
        box.cell_size = scanner.integer_field();
        box.line_spacing = scanner.integer_field();
        box.letters_per_line = scanner.integer_field();
        box.num_rows = scanner.integer_field();
        box.residue_count = scanner.integer_field_before_tag();
        // The cell size must be at least 1, and the residue count must stay within
        // kMaxRenderInfoCount.
        check_header_value(scanner, box.cell_size, 1, kMaxInt, "Cell size");
        // No loop runs over the letters per line, so any positive number draws.
        check_header_value(scanner, box.letters_per_line, 1, kMaxInt, "Letters per line");
        check_header_value(scanner, box.residue_count, 0, kMaxRenderInfoCount, "Residue count");
        // Ceiling division in long long, as residue_count + letters_per_line - 1 can pass the int
        // range when letters per line is near kMaxInt; e.g. 41 residues at 20 a line need 3 rows.
        const long long rows_needed =
            (static_cast<long long>(box.residue_count) + box.letters_per_line - 1) /
            box.letters_per_line;
        // Fewer rows than needed are accepted, down to 0; more are refused.
        check_header_value(scanner, box.num_rows, 0, rows_needed, "Number of rows");
        // Each residue is a letter of the records that follow, so a header that promises more
        // cannot be drawn; refusing it keeps the rows, and the work, within the text's size.
        const std::size_t record_characters =
            text_.size() - std::min(text_.size(), scanner.position() + 3);
        if (static_cast<std::size_t>(box.residue_count) > record_characters) {
            scanner.fail("Residue count (" + std::to_string(box.residue_count) +
                         ") is more than the text holds.");
        }
    } catch (const std::exception& error) {
        throw EProteinRenderer("Error reading bounding box: " + std::string(error.what()));
    }
    // Never 0 after a successful read, since the frame alone puts the position at 24; read_records
    // relies on that.
    records_start_ = scanner.position();
    return box;
}

void SequenceRenderInfoReader::read_records(SequenceRecordSink& sink) {
    // A zero start means the box was not read yet; read_box checks the frame and fails before any
    // record is read.
    if (records_start_ == 0) {
        read_box();
    }
    auto scanner = RenderInfoScanner::of<EProteinRenderer>(text_);
    scanner.set_position(records_start_);
    using E = EProteinRenderer;
    // read_record reads the next tag after each record, so the loop stops only on ":ED"; any other
    // tag, an empty one included, fails.
    for (std::string_view tag = scanner.tag(); tag != ":ED";) {
        if (tag == ":CH") {
            read_record<E>(scanner, tag,
                           "Error rendering chain: ", [&] { sink.chain(read_chain(scanner)); });
        } else if (tag == ":SS") {
            read_record<E>(scanner, tag, "Error rendering disulfide bridge: ", [&] {
                sink.crosslink(read_crosslink(scanner, true));
            });
        } else if (tag == ":XL") {
            read_record<E>(scanner, tag, "Error reading cycle: ", [&] {
                // The flags must be skipped first: read_crosslink begins with the two ignored
                // values and the start point.
                skip_cycle_flags(scanner, text_);
                sink.crosslink(read_crosslink(scanner, false));
            });
        } else {
            fail_unsupported_tag(scanner, tag);
        }
    }
}

}  // namespace quorvane::rendering
