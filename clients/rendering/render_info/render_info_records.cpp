/*
 * Raises the shared header range failure and the failure for a record tag a reader does not know,
 * both through the scanner so that each carries the reader's own error class.
 */
#include "clients/rendering/render_info/render_info_records.h"

namespace quorvane::rendering {

void check_header_value(const RenderInfoScanner& scanner, long long value, long long lower,
                        long long upper, std::string_view subject) {
    // Both bounds are inclusive; the message names the subject, the value and the range, e.g.
    // "Number of rows out of range (4). Must be 0..3.".
    if (value < lower || value > upper) {
        scanner.fail(std::string(subject) + " out of range (" + std::to_string(value) +
                     "). Must be " + std::to_string(lower) + ".." + std::to_string(upper) + ".");
    }
}

void fail_unsupported_tag(const RenderInfoScanner& scanner, std::string_view tag) {
    // The tag is quoted as read, which may be shorter than three characters at the end of the
    // text.
    scanner.fail("Unsupported render info tag \"" + std::string(tag) + "\".");
}

}  // namespace quorvane::rendering
