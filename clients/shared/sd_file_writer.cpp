/*
 * Checks each molfile and data item against the forms and limits the reader accepts, then writes
 * it as CR LF lines through a ReplacingFile. Every check runs before the part is written, so a
 * refused part adds nothing to the file. The calls share state: in_record_ marks a molfile written
 * but not yet ended, items_length_ and names_ track the open record's data items, and file_ is
 * released by Close. Calls go WriteMolfile, any WriteField, then EndRecord or the next
 * WriteMolfile, and Close ends an open record and commits. Each ReplacingFileError is rethrown as
 * SDFileWriterError with the same message.
 */
#include "clients/shared/sd_file_writer.h"

#include <algorithm>
#include <charconv>

#include "clients/shared/replacing_file.h"
#include "clients/shared/sd_file_reader.h"
#include "clients/shared/utf8_text.h"

namespace quorvane::client {
namespace {

// One constant bounds a line, a molfile and a record's items alike.
constexpr std::size_t max_length = TSDFileReader::max_part_length;
constexpr std::string_view record_end = "$$$$";
constexpr std::string_view molfile_end = "M  END";

// Upper-cases ASCII letters only and ignores the locale; bytes of multi-byte UTF-8 characters lie
// outside 'a' to 'z' and pass unchanged.
char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Needs equal lengths and equal bytes after ASCII upper-casing, so "mw" matches "MW" but "é" (C3
// A9) does not match "É" (C3 89).
bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

// Text of one line as the reader gives it back: UTF-8 (other text it would read as
// Windows-1252), no NUL, no line break and no Ctrl-Z, which ends the reader's input.
void require_line_text(std::string_view text, const std::string& what) {
    // Length is tested first, so a value one character over the limit is reported as too long
    // rather than for its content.
    if (text.size() > max_length) {
        throw SDFileWriterError(what + " is longer than " + std::to_string(max_length) +
                                " characters.");
    }
    if (!client::is_clean_utf8(text)) {
        throw SDFileWriterError(what + " is not UTF-8 text (or holds a NUL character).");
    }
    // The literal is a set of three characters, and any one of them refuses the text.
    if (text.find_first_of("\r\n\x1a") != std::string_view::npos) {
        throw SDFileWriterError(what + " holds a line break or a Ctrl-Z.");
    }
}

// Trailing CR and LF are trimmed first, then the text is split on LF and one CR before each LF is
// dropped; "a\r\nb\n\n" gives {"a", "b"}. A CR elsewhere stays in its line for require_line_text
// to refuse. Because of the "<=", text without a break still gives one line, and empty text gives
// one empty line.
std::vector<std::string_view> molfile_lines(std::string_view molfile) {
    while (!molfile.empty() && (molfile.back() == '\r' || molfile.back() == '\n')) {
        molfile.remove_suffix(1);
    }
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= molfile.size();) {
        std::size_t end = molfile.find('\n', start);
        if (end == std::string_view::npos) {
            end = molfile.size();
        }
        std::string_view line = molfile.substr(start, end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The version tag sits at offset 34, five characters long (columns 35 to 39), so a line needs at
// least 39 characters.
bool is_counts_line(std::string_view line) {
    return line.size() >= 39 && (line.substr(34, 5) == "V2000" || line.substr(34, 5) == "V3000");
}

void require_molfile(const std::vector<std::string_view>& lines) {
    const std::string what = "The molfile of an SD record";
    // The size test guards lines[3] and also ensures lines.back() below has a line to read.
    if (lines.size() < 4 || !is_counts_line(lines[3])) {
        throw SDFileWriterError(what +
                                " has no counts line (\"V2000\" or \"V3000\") as its "
                                "fourth line.");
    }
    std::uint64_t length = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        require_line_text(lines[k], what + ", line " + std::to_string(k + 1) + ",");
        if (lines[k] == record_end) {
            throw SDFileWriterError(what + " holds a line \"$$$$\".");
        }
        // An "M  END" anywhere but last is refused here; the back() test below catches a molfile
        // with none at all.
        if (lines[k] == molfile_end && k + 1 != lines.size()) {
            throw SDFileWriterError(what + " goes on after its line \"M  END\".");
        }
        // Counted as written, each line plus two for CR LF: "M  END" adds 8.
        length += lines[k].size() + 2;
    }
    if (lines.back() != molfile_end) {
        throw SDFileWriterError(what + " does not end with the line \"M  END\".");
    }
    if (length > max_length) {
        throw SDFileWriterError(what + " is longer than " + std::to_string(max_length) +
                                " characters.");
    }
}

std::string field_what(std::string_view name) {
    return "The SD field name \"" + std::string(name) + "\"";
}

}  // namespace

SDFileWriter::SDFileWriter(std::string file_name) : file_name_(std::move(file_name)) {
    try {
        file_ = std::make_unique<ReplacingFile>(file_name_);
    } catch (const ReplacingFileError& error) {
        throw SDFileWriterError(error.what());
    }
}

SDFileWriter::~SDFileWriter() = default;

// file_ is null only after Close has moved it out, so every write after Close is refused with the
// file's name.
void SDFileWriter::write(std::string_view text) {
    if (!file_) {
        throw SDFileWriterError("The SD file \"" + file_name_ + "\" is already closed.");
    }
    try {
        file_->Write(text);
    } catch (const ReplacingFileError& error) {
        throw SDFileWriterError(error.what());
    }
}

void SDFileWriter::require_record(std::string_view what) const {
    // Once closed, the check is skipped so the following write reports "already closed" instead of
    // a missing molfile.
    if (file_ && !in_record_) {
        throw SDFileWriterError("An SD record begins with its molfile: " + std::string(what) +
                                " needs a molfile before it.");
    }
}

void SDFileWriter::WriteMolfile(std::string_view molfile) {
    // All checks run before EndRecord, so a refused molfile leaves the open record open and its
    // items still accepted.
    const std::vector<std::string_view> lines = molfile_lines(molfile);
    require_molfile(lines);
    if (in_record_) {
        EndRecord();
    }
    std::string text;
    for (std::string_view line : lines) {
        text.append(line);
        text.append("\r\n");
    }
    write(text);
    in_record_ = true;
    // A new record starts its own item count and name set, so an item name used in an earlier
    // record is accepted again.
    items_length_ = 0;
    names_.clear();
}

void SDFileWriter::WriteField(std::string_view name, std::string_view value) {
    require_record("a data item");
    if (!client::is_clean_utf8(name)) {
        // Not shown: the text is no text to show.
        throw SDFileWriterError("An SD field name is not UTF-8 text (or holds a NUL character).");
    }
    // An empty name gets through this check and is refused just below.
    require_line_text(name, field_what(name));
    if (name.empty()) {
        throw SDFileWriterError("An SD field name must not be empty.");
    }
    if (name.find('>') != std::string_view::npos) {
        throw SDFileWriterError(field_what(name) + " holds a \">\", which ends a name.");
    }
    // Each new name is compared with every earlier one of the record.
    if (std::any_of(names_.begin(), names_.end(),
                    [&](const std::string& earlier) { return same_name(earlier, name); })) {
        throw SDFileWriterError(field_what(name) +
                                " is already in the record (names are compared without "
                                "regard to case).");
    }
    const std::string value_what = "The value of the SD field \"" + std::string(name) + "\"";
    require_line_text(value, value_what);
    // Only a whole value equal to "$$$$" is refused; "$$$$" as a name is accepted, since it sits
    // inside ">  <...>".
    if (value == record_end) {
        throw SDFileWriterError(value_what + " is \"$$$$\", which ends a record.");
    }
    // For "MW" with "46.069": ">  <MW>\r\n" is 9 characters, "46.069\r\n" 8 and the closing "\r\n"
    // 2, giving 19, and the check below adds 6 for "$$$$\r\n".
    std::string text = ">  <" + std::string(name) + ">\r\n";
    if (!value.empty()) {
        text.append(value);
        text.append("\r\n");
    }
    text.append("\r\n");
    // As the reader counts: each line's length and two for its end, and the record's "$$$$".
    const std::uint64_t length = text.size();
    if (items_length_ + length + record_end.size() + 2 > max_length) {
        throw SDFileWriterError("The data items of the SD record are longer than " +
                                std::to_string(max_length) + " characters.");
    }
    write(text);
    items_length_ += length;
    // The name is kept only after the write succeeds, so a refused item's name stays free.
    names_.emplace_back(name);
}

void SDFileWriter::WriteField(std::string_view name, double value) {
    char buffer[64];
    // Shortest form that reads back the same value, never affected by the locale: -1e-7 gives
    // "-1e-07".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    WriteField(name, std::string_view(buffer, result.ptr - buffer));
}

void SDFileWriter::EndRecord() {
    require_record("the end of a record");
    write("$$$$\r\n");
    in_record_ = false;
}

void SDFileWriter::Close() {
    if (!file_) {
        return;
    }
    if (in_record_) {
        EndRecord();
    }
    // file_ is moved out before Commit, so even a failed Commit leaves the writer closed and a
    // second Close returns at once.
    const std::unique_ptr<ReplacingFile> file = std::move(file_);
    try {
        file->Commit();
    } catch (const ReplacingFileError& error) {
        throw SDFileWriterError(error.what());
    }
}

}  // namespace quorvane::client
