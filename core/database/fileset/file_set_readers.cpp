/*
 * Splits the files of a modification file set into records. ImportInput reads lines one byte at a
 * time from a file or a caller's stream; it caps line length, counts lines and strips a byte order
 * mark and CRs. read_sd_record runs a fresh SdRecordReader for each record: first the molfile up
 * to "M  END", then the data items up to "$$$$". On any error the reader skips to the record end,
 * so the next call starts clean. read_tab_record reads the header once into ImportInput::header,
 * then maps each data line's fields onto the record by those column names.
 */
#include "core/database/fileset/file_set_readers.h"

#include <stdexcept>
#include <utility>

#include "core/base/os_utils.h"
#include "core/base/text_utils.h"

namespace quorvane {
namespace {

// Both markers are compared against whole lines after read_line has stripped the CRs.
const char* const kRecordEnd = "$$$$";
const char* const kMolfileEnd = "M  END";
const char* const kNoMolfile = "Invalid modification SD record - all records must have a molfile.";
const char* const kBadFieldLine =
    "Invalid SD field line - expected a line starting with '>' followed by the field name "
    "enclosed in '<' and '>'.";
const char* const kUnexpectedEnd = "Unexpected end of modification data file.";
// The UTF-8 byte order mark; it is removed only from the first line.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// The version tag of the counts line sits at offsets 34 to 38. Example: the test's "  1  0 ...
// 0999 V2000" is 39 long with "V2000" at 34, while a line ending "V20" is 37 long and fails.
bool valid_counts_line(const std::string& line) {
    if (line.size() < 39) {
        return false;
    }
    const std::string version = line.substr(34, 5);
    return version == "V2000" || version == "V3000";
}

// The name between the first '<' and the first '>' of the header line's rest.
std::string field_name(const std::string& header) {
    // The name is looked for after the leading '>'. Example: ">  <id>" gives "id", while ">  >id<"
    // fails because its '>' comes before its '<'.
    if (header.empty() || header[0] != '>') {
        throw std::runtime_error(kBadFieldLine);
    }
    const std::string rest = header.substr(1);
    const auto open = rest.find('<');
    const auto close = rest.find('>');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        throw std::runtime_error(kBadFieldLine);
    }
    return rest.substr(open + 1, close - open - 1);
}

// Always gives at least one field. Example: "pThr\t02\tThr(PO3H2)\t" gives four fields, the last
// one empty; an empty line gives one empty field.
std::vector<std::string> split_at_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// Spaces and tabs only; an empty line counts as blank.
bool is_blank(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

// The next line that is not blank; false at the end.
bool read_non_blank_line(ImportInput& input, std::string& line) {
    while (input.read_line(line)) {
        if (!is_blank(line)) {
            return true;
        }
    }
    return false;
}

class SdRecordReader {
  public:
    // One reader serves one record: it refers to the caller's input, record and molfile, and its
    // size counter covers only this record.
    SdRecordReader(ImportInput& input, ModRecord& record, std::string& molfile)
        : input_(input), record_(record), molfile_(molfile) {}

    // False: the file is finished (or holds only stray text, which is reported).
    bool read() {
        molfile_.clear();
        // Stored before any line is read so the caller can place the record's start.
        input_.lines_before_record = input_.line_number;
        try {
            if (!read_molfile()) {
                return false;
            }
            read_data_items();
            return true;
        } catch (...) {
            skip_rest_of_record();
            throw;
        }
    }

  private:
    // Each line counts its length plus one for its LF toward the record size. The cap of 16 << 20
    // bytes bounds a record that never reaches "M  END" or "$$$$".
    bool next_line() {
        if (!input_.read_line(line_)) {
            return false;
        }
        size_ += line_.size() + 1;
        if (size_ > kMaxSdRecordSize) {
            throw std::runtime_error("SD record larger than " + to_string(kMaxSdRecordSize) +
                                     " bytes.");
        }
        return true;
    }

    // The molfile ends at "M  END"; a "$$$$" before it ends the record, so that a record
    // without its "M  END" cannot take the next record's lines for its own.
    bool read_molfile() {
        int count = 0;
        bool text_after_first_line = false;
        while (next_line()) {
            ++count;
            // Text on the first line alone does not count, so a single stray line followed by
            // empty lines ends the file quietly.
            if (count > 1 && !line_.empty()) {
                text_after_first_line = true;
            }
            if (line_ == kRecordEnd) {
                throw std::runtime_error(kNoMolfile);
            }
            if (count == 4 && !valid_counts_line(line_)) {
                throw std::runtime_error(kNoMolfile);
            }
            molfile_ += line_;
            molfile_ += '\n';
            if (line_ == kMolfileEnd) {
                if (count < 4) {
                    throw std::runtime_error(kNoMolfile);
                }
                return true;
            }
        }
        // The file ended inside what would be a molfile: empty lines, or one stray line
        // followed by empty lines, are the end of the file; anything more is reported.
        input_.close_after_record = true;
        if (text_after_first_line) {
            throw std::runtime_error("Trailing characters at end of file ignored.");
        }
        return false;
    }

    void read_data_items() {
        // RDKit writes each line of a value and then the empty line that ends every item, so
        // an empty value or one ending in line breaks leaves further empty lines before the
        // next header line: they still belong to the item that ended.
        bool item_ended = false;
        for (;;) {
            if (!next_line()) {
                throw std::runtime_error(kUnexpectedEnd);
            }
            // "$$$$" where a header line is expected ends the record after its last item.
            if (line_ == kRecordEnd) {
                return;
            }
            // Empty lines are skipped only after an item. An empty line where the first header is
            // expected goes to field_name and is refused as a bad field line.
            if (item_ended && line_.empty()) {
                continue;
            }
            // The value goes through set_field, so an item whose name is not a field is read and
            // dropped.
            const std::string name = field_name(line_);
            std::string value;
            if (!read_value(name, value)) {
                return;
            }
            item_ended = true;
        }
    }

    // The value lines up to an empty line; false when "$$$$" ended the value and the record.
    bool read_value(const std::string& name, std::string& value) {
        bool first = true;
        for (;;) {
            if (!next_line()) {
                throw std::runtime_error(kUnexpectedEnd);
            }
            if (line_ == kRecordEnd) {
                record_.set_field(name, value);
                return false;
            }
            if (line_.empty()) {
                record_.set_field(name, value);
                return true;
            }
            if (!first) {
                value += ' ';
            }
            value += line_;
            first = false;
        }
    }

    void skip_rest_of_record() {
        // If the error came on the "$$$$" line itself, the record has already ended.
        if (line_ == kRecordEnd) {
            return;
        }
        // refuse_long is false so that an overlong line in the skipped rest cannot throw again.
        while (input_.read_line(line_, false)) {
            if (line_ == kRecordEnd) {
                return;
            }
        }
    }

    ImportInput& input_;
    ModRecord& record_;
    std::string& molfile_;
    std::string line_;
    std::size_t size_ = 0;
};

}  // namespace

bool ImportInput::open(const std::string& file_name) {
    // Closing first resets the counters and header from any earlier input; on failure the input is
    // left closed.
    close();
    file_ = open_regular_file(file_name);
    if (file_ == nullptr) {
        return false;
    }
    name_ = file_name;
    in_ = file_.get();
    return true;
}

void ImportInput::open(std::istream& in) {
    close();
    // name_ stays empty for a stream.
    in_ = &in;
}

void ImportInput::close() {
    file_.reset();
    name_.clear();
    in_ = nullptr;
    at_end_ = false;
    record_number = 0;
    line_number = 0;
    lines_before_record = 0;
    header.clear();
    close_after_record = false;
}

bool ImportInput::read_line(std::string& line, bool refuse_long) {
    line.clear();
    // Once the end has been found, every further call returns false without touching the stream.
    if (in_ == nullptr || at_end_) {
        at_end_ = true;
        return false;
    }
    std::streambuf* buffer = in_->rdbuf();
    bool any = false;
    bool too_long = false;
    for (;;) {
        // Bytes are taken one at a time from the stream buffer. Bytes past the cap are consumed
        // but dropped, so the next call starts at the next line.
        const auto c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            at_end_ = true;
            break;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        if (line.size() < kMaxFileSetLineLength) {
            line += static_cast<char>(c);
        } else {
            too_long = true;
        }
    }
    // False only when the end came before any byte. A final line without LF still counts, and a
    // lone LF gives an empty line.
    if (!any) {
        return false;
    }
    ++line_number;
    if (line_number == 1 && line.rfind(kByteOrderMark, 0) == 0) {
        line.erase(0, kByteOrderMark.size());
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // Example: "\rpSer\r" becomes "pSer"; a lone "\r" becomes empty and stays so.
    if (!line.empty() && line.front() == '\r') {
        line.erase(0, 1);
    }
    // The throw comes after the line is consumed and counted, so line_number points at the long
    // line and the next read starts after it.
    if (too_long && refuse_long) {
        throw std::runtime_error("Line longer than " + to_string(kMaxFileSetLineLength) +
                                 " characters.");
    }
    return true;
}

bool read_sd_record(ImportInput& input, ModRecord& record, std::string& molfile) {
    record.clear();
    // Counted on every call, including calls that return false or throw.
    ++input.record_number;
    return SdRecordReader(input, record, molfile).read();
}

bool read_tab_record(ImportInput& input, DataRecord& record,
                     const std::vector<std::string>& mandatory) {
    std::string line;
    // The header is read on the first call only. A stored header is never empty, since
    // split_at_tabs gives at least one field.
    if (input.header.empty()) {
        if (!read_non_blank_line(input, line)) {
            return false;
        }
        std::vector<std::string> header = split_at_tabs(line);
        for (const std::string& column : mandatory) {
            bool found = false;
            for (const std::string& name : header) {
                // Both names go through to_upper before comparing, so "ALT_NAME" meets "alt_name".
                found = found || to_upper(name) == to_upper(column);
            }
            if (!found) {
                // A refused header is not stored, so another call would take the next line as the
                // header; the close mark lets the driver stop instead.
                input.close_after_record = true;
                throw std::runtime_error("The header line lacks the column '" + column + "'.");
            }
        }
        input.header = std::move(header);
    }
    if (!read_non_blank_line(input, line)) {
        return false;
    }
    // Only data lines are counted, not the header.
    ++input.record_number;
    const std::vector<std::string> fields = split_at_tabs(line);
    // Example: a four-column header and the line "pTyr\t03" give "(2 <> 4)". The record is not
    // cleared before the throw, so it still holds the previous record's values.
    if (fields.size() != input.header.size()) {
        throw std::runtime_error("Data field count is not consistent with header field count (" +
                                 to_string(fields.size()) + " <> " +
                                 to_string(input.header.size()) + ").");
    }
    record.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Columns that are no field of the record, such as "unknown", are ignored. If a name
        // appears twice in the header, the later column wins.
        record.set_field(input.header[i], fields[i]);
    }
    return true;
}

}  // namespace quorvane
