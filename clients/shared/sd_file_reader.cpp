#include "clients/shared/sd_file_reader.h"

#include <algorithm>
#include <utility>

#include "clients/shared/text_line_reader.h"
#include "clients/shared/utf8_text.h"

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

// Names are matched without regard to the case of ASCII letters.
std::string name_key(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), ascii_upper);
    return key;
}

// Lines skipped after an error are read in pieces of this length at most.
std::size_t skip_piece_length(std::size_t part_limit) {
    return std::min<std::size_t>(65536, part_limit + 1);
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

// A part limit in messages: whole millions of characters as megabytes.
std::string size_text(std::size_t limit) {
    return limit % 1'000'000 == 0 ? std::to_string(limit / 1'000'000) + " MB"
                                  : std::to_string(limit) + " characters";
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

TSDFileReader::TSDFileReader(std::size_t part_limit) : part_limit_(part_limit) {}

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
    const std::uint64_t length = lines_->read_line(line, part_limit_);
    ++line_number_;
    bytes_read_ += length + 2;
    if (length > part_limit_) {
        throw SDFileReaderError("Invalid SD record - line " + std::to_string(line_number_) +
                                " is longer than " + std::to_string(part_limit_) + " characters.");
    }
    return utf8_or_windows_1252(line);
}

bool TSDFileReader::NextRecord() {
    require_open();
    fields_.clear();
    field_index_.clear();
    fields_removed_ = false;
    molfile_.clear();
    if (skipping_) {
        skip_to_record_end();
        if (skipping_) {
            throw SDFileReaderError("Invalid SD record - no end-of-record marker \"$$$$\" within " +
                                    std::to_string(part_limit_) + " characters after an error.");
        }
    }
    try {
        if (!read_molfile()) {
            return false;
        }
        read_data_items();
    } catch (...) {
        drop_removed_fields();
        // One fault gives one error: the rest of the bad record is no record of its own.
        skip_to_record_end();
        throw;
    }
    drop_removed_fields();
    return true;
}

// Whether a part that began where the input had `start` characters consumed, and whose text
// has `length` characters, is over the limit. Carriage returns are no part of the text but are
// read: a line of them counts as what it consumed.
bool TSDFileReader::over_limit(std::uint64_t start, std::uint64_t length) const {
    return length > part_limit_ || lines_->consumed() - start > part_limit_;
}

bool TSDFileReader::read_molfile() {
    const std::uint64_t start = lines_->consumed();
    bool end_found = false;
    for (int line_number = 1; !end_found && !lines_->at_end(); ++line_number) {
        read_molfile_line(line_number, start, end_found);
    }
    return end_found;
}

void TSDFileReader::read_molfile_line(int line_number, std::uint64_t start, bool& end_found) {
    const std::string line = read_line();
    molfile_ += line;
    molfile_ += "\r\n";
    if (line_number == 4 && !is_counts_line(line)) {
        throw SDFileReaderError("Invalid SD record - molfile is malformed.");
    }
    if (over_limit(start, molfile_.size())) {
        throw SDFileReaderError("Molfile is more than " + size_text(part_limit_) +
                                " - this looks like an invalid SD record.");
    }
    end_found = line == "M  END";
}

void TSDFileReader::read_data_items() {
    std::string name;
    std::string value;
    const std::uint64_t start = lines_->consumed();
    std::uint64_t part_length = 0;
    // RDKit writes each line of a value and then the empty line that ends every item, so an
    // empty value or one ending in line breaks leaves further empty lines before the next
    // label: they still belong to the item that ended.
    bool item_ended = false;
    while (!lines_->at_end()) {
        const std::string line = read_line();
        part_length += line.size() + 2;
        if (over_limit(start, part_length)) {
            throw SDFileReaderError("Data items are more than " + size_text(part_limit_) +
                                    " - this looks like an invalid SD record.");
        }
        if (line == record_end) {
            // An item whose value was not yet closed by an empty line is dropped.
            return;
        }
        if (name.empty()) {
            if (!(item_ended && line.empty())) {
                item_ended = false;
                name = ParseSDFieldLabel(line);
            }
        } else if (!line.empty()) {
            value += line;  // the lines of a value are joined end to end
        } else {
            item_ended = true;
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
        const std::uint64_t start = lines_->consumed();
        while (!over_limit(start, 0) && !lines_->at_end()) {
            const bool whole_line = !lines_->in_line();
            // Long lines go in large pieces; only a whole line can be the marker.
            lines_->read_line(line, skip_piece_length(part_limit_));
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
    std::string key = name_key(name);
    const auto found = field_index_.find(key);
    if (value.empty()) {
        if (found != field_index_.end()) {
            fields_[found->second].value.clear();
            field_index_.erase(found);
            fields_removed_ = true;
        }
    } else if (found != field_index_.end()) {
        fields_[found->second] = {std::move(name), std::move(value)};
    } else {
        field_index_.emplace(std::move(key), fields_.size());
        fields_.push_back({std::move(name), std::move(value)});
    }
}

// Stored values are never empty: an empty one is an item removed.
void TSDFileReader::drop_removed_fields() {
    if (!std::exchange(fields_removed_, false)) {
        return;
    }
    std::erase_if(fields_, [](const SDField& field) { return field.value.empty(); });
    field_index_.clear();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        field_index_.emplace(name_key(fields_[i].name), i);
    }
}

std::string TSDFileReader::GetField(std::string_view name) const {
    const auto found = field_index_.find(name_key(name));
    return found != field_index_.end() ? fields_[found->second].value : std::string();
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
