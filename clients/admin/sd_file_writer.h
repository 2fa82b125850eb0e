#pragma once
// Writes SD files record by record: a molfile, its data items and "$$$$", every line ending in
// CR LF. The records go to an exclusive temporary file beside the target, which Close renames
// onto the target, so a reader never sees half a file and a failed export leaves an existing
// file as it was. A writer destroyed without Close drops its temporary file.
//
// A field name or value that holds a line break, is a data line of its own kind (empty lines
// end a data item) or holds "$$$$" would change the record structure for every reader; such
// fields are refused with ClientError before anything is written.

#include <cstdio>
#include <string>
#include <string_view>

namespace quorvane::admin {

class TSDFileWriter {
  public:
    // Creates the temporary file; ClientError when it cannot be created.
    explicit TSDFileWriter(const std::string& file_name);
    ~TSDFileWriter();
    TSDFileWriter(const TSDFileWriter&) = delete;
    TSDFileWriter& operator=(const TSDFileWriter&) = delete;

    // The text without the CR and LF characters at its end, then a line break; line breaks
    // inside the text are written as they are.
    void WriteMolfile(std::string_view molfile);
    // ">  <name>", then the value and an empty line unless the value is empty, in which case
    // one empty line follows the header.
    void WriteField(std::string_view name, std::string_view value);
    // The number in the shortest form that reads back the same, with a full stop whatever the
    // locale.
    void WriteField(std::string_view name, double value);
    void EndRecord();
    // Writes everything out and puts the file in place; ClientError on any failure.
    void Close();

    const std::string& FileName() const { return file_name_; }

  private:
    void write_line(std::string_view text);
    void fail(const std::string& what);

    std::string file_name_;
    std::string temp_name_;
    std::FILE* file_ = nullptr;
};

}  // namespace quorvane::admin
