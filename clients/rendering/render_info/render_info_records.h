#pragma once
// What the two render-info readers share beyond the scanner: reading the records of one kind
// with each failure named after the record, and the range checks of header values.

#include <exception>
#include <limits>
#include <string>
#include <string_view>

#include "clients/rendering/render_info/render_info_scanner.h"

namespace quorvane::rendering {

// Reads records while the current tag is `record_tag`: `read_one` reads the fields and draws
// one record, then the next tag is read. Any failure of a record is raised again as `Error`
// with `context` (such as "Error rendering bond: ") before its message.
template <class Error, class ReadOne>
void read_record(RenderInfoScanner& scanner, std::string_view& tag, const char* context,
                 ReadOne&& read_one) {
    try {
        read_one();
        tag = scanner.tag();
    } catch (const std::exception& error) {
        throw Error(context + std::string(error.what()));
    }
}

template <class Error, class ReadOne>
void read_records_of(RenderInfoScanner& scanner, std::string_view& tag, std::string_view record_tag,
                     const char* context, ReadOne&& read_one) {
    while (tag == record_tag) {
        read_record<Error>(scanner, tag, context, read_one);
    }
}

// A header value that the drawing divides by, or counts with, must lie in its range: a text
// that says otherwise is refused rather than drawn with a division by zero or a loop over
// billions of rows.
void check_header_value(const RenderInfoScanner& scanner, long long value, long long lower,
                        long long upper, std::string_view subject);

[[noreturn]] void fail_unsupported_tag(const RenderInfoScanner& scanner, std::string_view tag);

inline constexpr long long kMaxInt = std::numeric_limits<int>::max();

}  // namespace quorvane::rendering
