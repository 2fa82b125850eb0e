#pragma once
// Reads the fields of a render-info text: records start with ':' and a three-character tag,
// their fields are separated by ','. The scanner only moves forward.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvane::rendering {

// Above this a count in a header (residues, rows, letters per line) is refused, so that a
// forged header cannot make a drawing loop billions of times.
inline constexpr long long kMaxRenderInfoCount = 1'000'000;

class RenderInfoScanner {
  public:
    // `Error` is the class of the reader's own failures.
    template <class Error>
    static RenderInfoScanner of(std::string_view text) {
        return RenderInfoScanner(text, [](const std::string& message) { throw Error(message); });
    }

    // The text from `position` up to the next separator: ',' (the scanner moves past it).
    int integer_field();
    // Ended by ',' or ':': the scanner moves past a ',' and stays on a ':'.
    int last_integer_field();
    // Ended by ':': the scanner stays on the ':'.
    int integer_field_before_tag();
    // Up to the next ':', not empty; the scanner stays on the ':'.
    std::string_view text_field();
    // Up to the next ':', possibly empty; the scanner stays on the ':'.
    std::string_view rest_of_record();
    // The three characters at the position (fewer at the end of the text); moves past them.
    std::string_view tag();

    // A whole field as a plain decimal integer.
    int integer_of(std::string_view field) const;

    bool at_record_end() const { return position_ < text_.size() && text_[position_] == ':'; }
    std::size_t position() const { return position_; }
    void set_position(std::size_t position) { position_ = position; }

    // Raises the reader's error class.
    [[noreturn]] void fail(const std::string& message) const;

  private:
    using Thrower = void (*)(const std::string&);
    RenderInfoScanner(std::string_view text, Thrower thrower) : text_(text), thrower_(thrower) {}

    // The index of the first of the separators from the position on.
    std::size_t find_separator(std::string_view separators) const;

    std::string_view text_;
    std::size_t position_ = 0;
    Thrower thrower_;
};

// The characters ':', ',' and '%' of a bracket or label text come escaped as %3A, %2C and %25.
std::string unescape_render_info_text(std::string_view text);

// Checks the fixed frame of a render-info text: the header, ":BB" after it and ":ED" at the
// end. Raises the scanner's error with the messages of the reader.
// Leaves the scanner on the first value of the ":BB" record.
void read_render_info_frame(RenderInfoScanner& scanner, std::string_view text,
                            std::initializer_list<std::string_view> headers,
                            const char* header_message);

}  // namespace quorvane::rendering
