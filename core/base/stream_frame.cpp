/*
 * Builds the location prefixes and final messages for StreamReader and StreamWriter. read_location
 * and write_location make the stream and line parts, and placed_message joins them to a message.
 * For an exception leaving run_guarded, guarded_message decides whether its text is kept, gains
 * the location, or gains the location and its class name.
 */
#include "core/base/stream_frame.h"

#include "core/base/errors.h"

namespace quorvane::stream_frame_detail {
namespace {

const std::string kReadingFrom = "Reading from '";
const std::string kWritingTo = "Writing to '";
const std::string kLine = ", line ";
const std::string kSeparator = ": ";

// Whether the text, after an optional ", line <digits>", starts with ": ".
bool starts_with_line_part_and_separator(std::string_view text) {
    if (text.starts_with(kLine)) {
        text.remove_prefix(kLine.size());
        const auto digits = text.find_first_not_of("0123456789");
        // npos means the text ends in digits, with no separator after them.
        if (digits == 0 || digits == std::string_view::npos) {
            return false;
        }
        text.remove_prefix(digits);
    }
    return text.starts_with(kSeparator);
}

bool is_placed(std::string_view message, const Location& location) {
    // The line number is not compared, so a message placed at an earlier line by set_line_count
    // stays as it is.
    return message.starts_with(location.stream) &&
           starts_with_line_part_and_separator(message.substr(location.stream.size()));
}

}  // namespace

Location read_location(const std::string& source_name, std::uint32_t line_count) {
    // With 0 lines read, no line part is added, e.g. "Reading from 'x': message."
    return {kReadingFrom + source_name + "'", line_count == 0 ? "" : kLine + to_string(line_count)};
}

Location write_location(const std::string& destination_name) {
    return {kWritingTo + destination_name + "'", ""};
}

std::string placed_message(const Location& location, std::string_view message) {
    return location.stream + location.line + kSeparator + with_full_stop(message);
}

std::string guarded_message(const Location& location, const std::exception& error, bool own_class) {
    if (!own_class) {
        // A foreign exception is joined with ", " and described with its class name, not ": ".
        return location.stream + location.line + ", " + with_full_stop(describe_exception(error));
    }
    if (is_placed(error.what(), location)) {
        return error.what();
    }
    return placed_message(location, error.what());
}

}  // namespace quorvane::stream_frame_detail
