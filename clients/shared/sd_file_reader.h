#pragma once
// Reads an MDL SD file one record at a time: the record's molfile as text, and its data items
// (a label line "> <name>", value lines joined end to end, an empty line; further empty lines
// after an item, as RDKit writes after an empty value or one ending in line breaks, are passed
// over). The molfile is not interpreted beyond two sanity checks; callers hand it to the core
// library.
//
// Text is UTF-8. A line that is not valid UTF-8 is taken as Windows-1252, the text of SD files
// from Windows programs, and converted (every byte has a character there). Lines, molfiles and
// data parts are limited to 10,000,000 characters, so that a file that is not an SD file cannot
// fill the memory or keep one call reading.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvane::client {

class TextLineReader;

class SDFileReaderError : public std::runtime_error {
  public:
    explicit SDFileReaderError(const std::string& message) : std::runtime_error(message) {}
};

struct SDField {
    std::string name;
    std::string value;
};

// The name in a data item's label line: "> <name>" with anything after the closing ">" (a
// registry or field number) ignored. Throws SDFileReaderError for a line that is no label.
std::string ParseSDFieldLabel(std::string_view line);

class TSDFileReader {
  public:
    // The limit of a line, a molfile, a record's data items and the lines skipped after an
    // error, unless the reader is made with another.
    static constexpr std::size_t max_part_length = 10'000'000;

    // A smaller part limit is reached in a few lines (the fuzz target's input without end).
    explicit TSDFileReader(std::size_t part_limit = max_part_length);
    ~TSDFileReader();
    TSDFileReader(const TSDFileReader&) = delete;
    TSDFileReader& operator=(const TSDFileReader&) = delete;

    // Throws SDFileReaderError while another file is open (which stays open), and
    // std::system_error with the system's reason when the file cannot be opened (the reader
    // then stays closed).
    void OpenFile(const std::string& name);
    // Reads SD text held in memory (clipboard text, for example) under the given name.
    void OpenText(std::string text, const std::string& name);
    // Reads the lines of any source under the given name.
    void OpenLines(std::unique_ptr<TextLineReader> lines, const std::string& name);
    // Nothing when no file is open.
    void CloseFile();

    // Reads the next record and makes it current: true when one was read, false when the
    // input ended before a molfile's "M  END". A bad record throws SDFileReaderError, and the
    // next call reads the record after the next "$$$$". One call reads at most four parts (the
    // rest of an earlier bad record, a molfile, data items, the rest of a bad record), each of
    // at most the part limit in characters read, carriage returns included, and one line past
    // it (of at most twice the limit and three): when the bad record's "$$$$" is further on, the
    // next call reads on towards it and fails again. Items take time linear in their number.
    bool NextRecord();

    const std::string& Molfile() const { return molfile_; }
    // The items of the current record in file order; names are unique without regard to case.
    const std::vector<SDField>& Fields() const { return fields_; }
    // The value of the item with the name (ASCII letters compared without regard to case);
    // empty when there is none. Takes the same time however many items the record has.
    std::string GetField(std::string_view name) const;
    // The item names as comma text: a name with a blank, a control character, a comma or a
    // double quote is quoted, its double quotes doubled.
    std::string FieldList() const;
    // Bytes consumed by the records read: each line's length plus 2, whatever its line end
    // was; lines skipped after a bad data item do not count.
    std::uint64_t BytesRead() const { return bytes_read_; }
    // Empty while no file is open.
    const std::string& FileName() const { return file_name_; }

  private:
    void require_open() const;
    void require_closed() const;
    std::string read_line();
    bool read_molfile();
    void read_molfile_line(int line_number, std::uint64_t start, bool& end_found);
    bool over_limit(std::uint64_t start, std::uint64_t length) const;
    void read_data_items();
    void skip_to_record_end();
    void store_field(std::string name, std::string value);
    void drop_removed_fields();

    std::size_t part_limit_;
    std::unique_ptr<TextLineReader> lines_;
    std::string file_name_;
    std::uint64_t bytes_read_ = 0;
    std::uint64_t line_number_ = 0;  // lines taken from the input, for messages
    bool skipping_ = false;          // inside a bad record, short of its "$$$$"
    std::string molfile_;
    std::vector<SDField> fields_;
    // Where each item is in fields_, by its name with ASCII letters in capitals, so that a
    // record of many items is read in time linear in their number. An item removed by an
    // empty value is left in fields_ with an empty value until its record is read.
    std::unordered_map<std::string, std::size_t> field_index_;
    bool fields_removed_ = false;
};

}  // namespace quorvane::client
