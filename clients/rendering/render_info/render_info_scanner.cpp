/*
 * Implements the forward-only field scanner over a view of the text, the unescaping of bracket and
 * label texts, and the frame check both readers start with. Every field reader finds the next
 * separator from the current position, converts the text before it, and leaves the position either
 * past a ',' or on a ':' so that tag() reads the next record's tag. All failures go through fail,
 * which raises the reader's error class picked in RenderInfoScanner::of.
 */
#include "clients/rendering/render_info/render_info_scanner.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>

namespace quorvane::rendering {
namespace {

constexpr std::string_view kBoxTag = ":BB";
constexpr std::string_view kEndTag = ":ED";
// Both headers, ":QVN_MOL_RNDR_INFO_V3" and ":QVN_SEQ_RNDR_INFO_V1", are 21 characters.
constexpr std::size_t kHeaderLength = 21;

// Builds a new string, replacing left to right without rescanning what was written, so a replaced
// character never joins the text after it to form another match.
void replace_all(std::string& text, std::string_view from, char to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string::npos;
         found = text.find(from, start)) {
        out.append(text, start, found - start);
        out += to;
        start = found + from.size();
    }
    out.append(text, start);
    text = std::move(out);
}

}  // namespace

void RenderInfoScanner::fail(const std::string& message) const {
    thrower_(message);
    // Even if the thrower were to return, this throw keeps fail from returning, as [[noreturn]]
    // requires.
    throw std::logic_error(message);  // the thrower always throws
}

std::size_t RenderInfoScanner::find_separator(std::string_view separators) const {
    const std::size_t found = text_.find_first_of(separators, position_);
    if (found == std::string_view::npos) {
        // A field with no separator after it runs past the end of its record, e.g. a ":BB" value
        // with no ',' before the text ends.
        fail("Missing \"" + std::string(separators) + "\".");
    }
    return found;
}

int RenderInfoScanner::integer_of(std::string_view field) const {
    // Checked first so that an empty field gets its own message rather than the invalid-integer
    // one.
    if (field.empty()) {
        fail("Missing value.");
    }
    // Plain decimal, as the core library writes it: an optional '-' and digits.
    int value = 0;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    // from_chars takes no '+', blanks or hex; a leftover character ("12x") or a value outside int
    // fails here.
    if (error != std::errc() || stop != end) {
        fail("'" + std::string(field) + "' is not a valid integer value.");
    }
    return value;
}

int RenderInfoScanner::integer_field() {
    const std::size_t end = find_separator(",");
    const int value = integer_of(text_.substr(position_, end - position_));
    position_ = end + 1;
    return value;
}

int RenderInfoScanner::last_integer_field() {
    const std::size_t end = find_separator(",:");
    const int value = integer_of(text_.substr(position_, end - position_));
    // A ',' after the value means more fields follow; a ':' means the record is over and stays for
    // tag().
    position_ = text_[end] == ',' ? end + 1 : end;
    return value;
}

int RenderInfoScanner::integer_field_before_tag() {
    const std::size_t end = find_separator(":");
    const int value = integer_of(text_.substr(position_, end - position_));
    position_ = end;
    return value;
}

std::string_view RenderInfoScanner::rest_of_record() {
    const std::size_t end = find_separator(":");
    const std::string_view field = text_.substr(position_, end - position_);
    position_ = end;
    return field;
}

std::string_view RenderInfoScanner::text_field() {
    const std::string_view field = rest_of_record();
    if (field.empty()) {
        fail("Missing string value.");
    }
    return field;
}

std::string_view RenderInfoScanner::tag() {
    // The min keeps substr from throwing when the position is already past the end; at the end the
    // tag comes back short or empty, and no reader treats that as a known tag.
    const std::string_view tag = text_.substr(std::min(position_, text_.size()), 3);
    position_ += tag.size();
    return tag;
}

std::string unescape_render_info_text(std::string_view text) {
    std::string out(text);
    // The order matters: "%25" goes last, so "%253A" becomes "%3A" and not ":".
    replace_all(out, "%3A", ':');
    replace_all(out, "%2C", ',');
    replace_all(out, "%25", '%');
    return out;
}

void read_render_info_frame(RenderInfoScanner& scanner, std::string_view text,
                            std::initializer_list<std::string_view> headers,
                            const char* header_message) {
    const std::string_view header = text.substr(0, kHeaderLength);
    bool known = false;
    // The header must equal one of the candidates exactly; a text shorter than 21 characters
    // matches none.
    for (std::string_view candidate : headers) {
        known = known || header == candidate;
    }
    if (!known) {
        // This check must come first: the substr at 21 below would throw std::out_of_range on a
        // text shorter than the header.
        scanner.fail(header_message);
    }
    if (text.substr(kHeaderLength, kBoxTag.size()) != kBoxTag) {
        scanner.fail("Rendering header must be followed by a bounding box \":BB\".");
    }
    if (!text.ends_with(kEndTag)) {
        scanner.fail("Rendering info must end with an End-of-Data tag \":ED\".");
    }
    // Position 24, just past ":BB", is the first box value.
    scanner.set_position(kHeaderLength + kBoxTag.size());
}

}  // namespace quorvane::rendering
