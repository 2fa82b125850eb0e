#include "clients/shared/sd_file_reader.h"

#include <algorithm>
#include <utility>

#include "clients/shared/text_line_reader.h"

namespace quorvane::client {
namespace {

constexpr std::string_view record_end = "$$$$";

bool is_blank_or_control(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank_or_control(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank_or_control(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) {
    std::size_t p = 0;
    while (p < text.size()) {
        const auto lead = static_cast<unsigned char>(text[p]);
        if (lead < 0x80) {
            ++p;
            continue;
        }
        std::size_t extra;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (text.size() - p <= extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[p + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        p += extra + 1;
    }
    return true;
}

// Windows-1252 has a character for every byte; the five it leaves undefined keep their own
// code points, as Windows itself converts them.
constexpr char16_t kWindows1252From80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void append_utf8(std::string& text, char16_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string windows_1252_as_utf8(std::string_view line) {
    std::string text;
    text.reserve(line.size() * 2);
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        append_utf8(text, byte >= 0x80 && byte < 0xA0 ? kWindows1252From80[byte - 0x80] : byte);
    }
    return text;
}

// The counts line of a molfile names its version at columns 35 to 39.
bool is_counts_line(std::string_view line) {
    return line.size() >= 39 && (line.substr(34, 5) == "V2000" || line.substr(34, 5) == "V3000");
}

bool needs_quotes(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        return is_blank_or_control(c) || c == '\x7f' || c == ',' || c == '"';
    });
}

std::string label_error(std::string_view line, const char* rule) {
    return "Invalid field name label \"" + std::string(line) + "\" - labels must " + rule + ".";
}

}  // namespace

std::string ParseSDFieldLabel(std::string_view line) {
    if (line.empty() || line.front() != '>') {
        throw SDFileReaderError(label_error(line, "start with \">\""));
    }
    const std::string_view text = trimmed(line.substr(1));
    if (text.empty() || text.front() != '<') {
        throw SDFileReaderError(label_error(line, "start with \"> <\""));
    }
    const std::size_t close = text.find('>');
    if (close == std::string_view::npos) {
        throw SDFileReaderError(label_error(line, "end with \">\""));
    }
    return std::string(text.substr(1, close - 1));
}

TSDFileReader::TSDFileReader() = default;

TSDFileReader::~TSDFileReader() = default;

void TSDFileReader::OpenFile(const std::string& name) {
    require_closed();
    OpenLines(TextLineReader::open_file(name), name);
}

void TSDFileReader::OpenText(std::string text, const std::string& name) {
    require_closed();
    OpenLines(TextLineReader::from_text(std::move(text)), name);
}

void TSDFileReader::require_closed() const {
    if (lines_) {
        throw SDFileReaderError("SD file reader has already opened \"" + file_name_ + "\".");
    }
}

void TSDFileReader::OpenLines(std::unique_ptr<TextLineReader> lines, const std::string& name) {
    require_closed();
    lines_ = std::move(lines);
    file_name_ = name;
    bytes_read_ = 0;
    line_number_ = 0;
    skipping_ = false;
}

void TSDFileReader::CloseFile() {
    lines_.reset();
    file_name_.clear();
    bytes_read_ = 0;
}

void TSDFileReader::require_open() const {
    if (!lines_) {
        throw SDFileReaderError("SD file reader has no open file.");
    }
}

// One line of a record, counted into the bytes read. Of a line over the limit only the part
// that shows it is read.
std::string TSDFileReader::read_line() {
    std::string line;
    const std::uint64_t length = lines_->read_line(line, max_part_length);
    ++line_number_;
    bytes_read_ += length + 2;
    if (length > max_part_length) {
        throw SDFileReaderError("Invalid SD record - line " + std::to_string(line_number_) +
                                " is longer than 10000000 characters.");
    }
    if (!is_valid_utf8(line)) {
        return windows_1252_as_utf8(line);
    }
    return line;
}

bool TSDFileReader::NextRecord() {
    require_open();
    fields_.clear();
    molfile_.clear();
    if (skipping_) {
        skip_to_record_end();
        if (skipping_) {
            throw SDFileReaderError(
                "Invalid SD record - no end-of-record marker \"$$$$\" within 10000000 "
                "characters after an error.");
        }
    }
    try {
        if (!read_molfile()) {
            return false;
        }
        read_data_items();
    } catch (...) {
        // One fault gives one error: the rest of the bad record is no record of its own.
        skip_to_record_end();
        throw;
    }
    return true;
}

bool TSDFileReader::read_molfile() {
    bool end_found = false;
    for (int line_number = 1; !end_found && !lines_->at_end(); ++line_number) {
        read_molfile_line(line_number, end_found);
    }
    return end_found;
}

void TSDFileReader::read_molfile_line(int line_number, bool& end_found) {
    const std::string line = read_line();
    molfile_ += line;
    molfile_ += "\r\n";
    if (line_number == 4 && !is_counts_line(line)) {
        throw SDFileReaderError("Invalid SD record - molfile is malformed.");
    }
    if (molfile_.size() > max_part_length) {
        throw SDFileReaderError(
            "Molfile is more than 10 MB - this looks like an invalid SD record.");
    }
    end_found = line == "M  END";
}

void TSDFileReader::read_data_items() {
    std::string name;
    std::string value;
    std::uint64_t part_length = 0;
    while (!lines_->at_end()) {
        const std::string line = read_line();
        part_length += line.size() + 2;
        if (part_length > max_part_length) {
            throw SDFileReaderError(
                "Data items are more than 10 MB - this looks like an invalid SD record.");
        }
        if (line == record_end) {
            // An item whose value was not yet closed by an empty line is dropped.
            return;
        }
        if (name.empty()) {
            name = ParseSDFieldLabel(line);
        } else if (!line.empty()) {
            value += line;  // the lines of a value are joined end to end
        } else {
            store_field(std::move(name), std::move(value));
            name.clear();
            value.clear();
        }
    }
    throw SDFileReaderError("Invalid SD record - End-of-record marker \"$$$$\" not found.");
}

// Moves to the record after the next "$$$$", reading at most the part limit; short of it the
// reader stays skipping. These lines are not counted as read.
void TSDFileReader::skip_to_record_end() {
    skipping_ = true;
    try {
        std::string line;
        std::uint64_t skipped = 0;
        while (skipped <= max_part_length && !lines_->at_end()) {
            const bool whole_line = !lines_->in_line();
            // Long lines go in large pieces; only a whole line can be the marker.
            const std::uint64_t length = lines_->read_line(line, 65536);
            skipped += length + 1;
            if (!lines_->in_line()) {
                ++line_number_;
            }
            if (whole_line && !lines_->in_line() && line == record_end) {
                skipping_ = false;
                return;
            }
        }
        skipping_ = !lines_->at_end();
    } catch (const std::exception&) {
        // A read failure while skipping leaves the record's own error to report.
    }
}

// A later item replaces an earlier one of the same name (without regard to case) in its place;
// an empty value removes it.
void TSDFileReader::store_field(std::string name, std::string value) {
    const auto found = std::find_if(fields_.begin(), fields_.end(), [&](const SDField& field) {
        return same_name(field.name, name);
    });
    if (value.empty()) {
        if (found != fields_.end()) {
            fields_.erase(found);
        }
    } else if (found != fields_.end()) {
        *found = {std::move(name), std::move(value)};
    } else {
        fields_.push_back({std::move(name), std::move(value)});
    }
}

std::string TSDFileReader::GetField(std::string_view name) const {
    for (const SDField& field : fields_) {
        if (same_name(field.name, name)) {
            return field.value;
        }
    }
    return {};
}

std::string TSDFileReader::FieldList() const {
    std::string list;
    for (const SDField& field : fields_) {
        if (&field != &fields_.front()) {
            list += ',';
        }
        if (!needs_quotes(field.name)) {
            list += field.name;
            continue;
        }
        list += '"';
        for (char c : field.name) {
            list += c;
            if (c == '"') {
                list += '"';
            }
        }
        list += '"';
    }
    return list;
}

}  // namespace quorvane::client
