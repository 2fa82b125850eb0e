#pragma once
// Reading the files of a modification file set record by record: the SD file of modifications
// and the tab-separated files of alternative names and UniProt terminal names. The readers
// only split the text into records; the import checks and stores them.

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "core/database/fileset/data_records.h"

namespace quorvane {

// Longest line and largest SD record the import reads; longer ones are refused as records.
inline constexpr std::size_t kMaxFileSetLineLength = 1 << 20;
inline constexpr std::size_t kMaxSdRecordSize = 16 << 20;

// One input file of an import with its counters. Lines end at LF; one CR at the end of a
// line and then, if the line is not empty, one at its start are dropped, and a UTF-8 byte
// order mark before the first line is ignored.
class ImportInput {
  public:
    // Opens the file; false when it cannot be opened. A file that is not a regular file (a
    // device, a pipe, whose text may never end or never come) throws std::runtime_error
    // "Cannot open \"<name>\": it is not a regular file.".
    bool open(const std::string& file_name);
    // Reads from a stream of the caller's, which must outlive the reading.
    void open(std::istream& in);
    bool is_open() const { return in_ != nullptr; }
    // Closes the file and resets the counters and the header.
    void close();

    // The next line, counted in line_number; false at the end of the input. A line longer
    // than kMaxFileSetLineLength is read whole and then refused with std::runtime_error,
    // unless `refuse_long` is false (then it is cut short).
    bool read_line(std::string& line, bool refuse_long = true);
    // Whether the last read_line found the end of the input.
    bool at_end() const { return at_end_; }

    // The file's name as opened; empty for a stream.
    const std::string& name() const { return name_; }

    int record_number = 0;
    int line_number = 0;
    // The lines of the file before the current record's first line.
    int lines_before_record = 0;
    // The tab file's column names.
    std::vector<std::string> header;
    // Set by a reader that found the input finished or unusable: the driver closes it once it
    // has reported the record.
    bool close_after_record = false;

  private:
    std::unique_ptr<std::istream> file_;
    std::string name_;
    std::istream* in_ = nullptr;
    bool at_end_ = false;
};

// Reads the next SD record: clears the record, counts it, and fills the molfile (its lines,
// each ended by LF, up to and including "M  END") and the record's fields from the data
// items up to "$$$$". False when the file holds no further record. A record in error is
// skipped up to its "$$$$" (or the end of the file) before the error is raised, so that the
// next call reads the next record; nothing of a record is valid unless the call returns true.
bool read_sd_record(ImportInput& input, ModRecord& record, std::string& molfile);

// Reads the next record of a tab file: the header first when none is read yet, then the next
// line that is not blank, split at TAB into the record's fields by the header's names. False
// when the data ended. A header without one of the `mandatory` columns is refused (and the
// input marked to close); so is a line whose field count differs from the header's.
bool read_tab_record(ImportInput& input, DataRecord& record,
                     const std::vector<std::string>& mandatory);

}  // namespace quorvane
