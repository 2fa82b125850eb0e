#pragma once
// Writes SD files record by record: a molfile, its data items and "$$$$", every line ending in
// CR LF, so that TSDFileReader gives back exactly what was written. What it could not give
// back is refused with SDFileWriterError before any of it is written:
// - a record begins with its molfile: lines without "\r" inside them (a line may end in CR LF),
//   of UTF-8 text, at least four with a counts line fourth ("V2000" or "V3000" at columns 35
//   to 39), "M  END" as the last line and no other, and no line "$$$$";
// - an item name is UTF-8 text without a NUL, a line break, a Ctrl-Z or a ">", not empty, and
//   not the name of an earlier item of the record (ASCII letters compared without regard to
//   case);
// - a value is one line of the same text, and not "$$$$". An empty value is written as an item
//   without a value, which the reader takes as no item (GetField gives back the empty text);
// - no line, molfile or record's items are longer than the reader takes.
// A record that Close finds unfinished is ended with "$$$$".
//
// The records go to a ReplacingFile, which Close puts in place of the file: a symbolic link
// is written through, a name that holds no regular file is refused, and a writer destroyed
// without Close, or one whose writing failed once (a full disk), leaves the file as it was.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::client {

class ReplacingFile;

class SDFileWriterError : public std::runtime_error {
  public:
    explicit SDFileWriterError(const std::string& message) : std::runtime_error(message) {}
};

class SDFileWriter {
  public:
    // Creates the temporary file; SDFileWriterError with the reason when it cannot.
    explicit SDFileWriter(std::string file_name);
    ~SDFileWriter();
    SDFileWriter(const SDFileWriter&) = delete;
    SDFileWriter& operator=(const SDFileWriter&) = delete;

    const std::string& FileName() const { return file_name_; }

    // Starts a record, ending an unfinished one first. Trailing line breaks are dropped; each
    // line is written with CR LF.
    void WriteMolfile(std::string_view molfile);
    // ">  <name>", the value (when not empty) and an empty line.
    void WriteField(std::string_view name, std::string_view value);
    // The number in the shortest form that reads back the same, with a full stop whatever the
    // locale.
    void WriteField(std::string_view name, double value);
    void EndRecord();
    // Ends an unfinished record, writes everything out (to the disk) and puts the file in
    // place. It fails when any write failed before (with the first failure's reason); the file
    // is then as it was. Nothing when already closed.
    void Close();

  private:
    void require_record(std::string_view what) const;
    void write(std::string_view text);

    std::string file_name_;
    std::unique_ptr<ReplacingFile> file_;  // none once closed
    bool in_record_ = false;
    std::uint64_t items_length_ = 0;  // as the reader counts the record's data part
    std::vector<std::string> names_;  // of the record's items
};

}  // namespace quorvane::client
