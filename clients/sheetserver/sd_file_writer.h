#pragma once
// Writes an SD file record by record for the server's SD methods. The records go to
// "<name>.part", which replaces the file only when the writer is closed (or destroyed), so an
// old file of that name is never cut short by a write that does not finish.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "clients/sheetserver/sheet_value.h"

namespace quorvane::sheetserver {

class SDFileWriterError : public std::runtime_error {
  public:
    explicit SDFileWriterError(const std::string& message) : std::runtime_error(message) {}
};

class SDFileWriter {
  public:
    static constexpr std::size_t max_part_length = 10'000'000;

    // Creates "<name>.part" exclusively (an existing one, maybe another writer's, is an error).
    // Throws std::system_error naming the file.
    explicit SDFileWriter(std::string name);
    // Flushes, closes and renames; a failure here is lost, so callers close first.
    ~SDFileWriter();
    SDFileWriter(const SDFileWriter&) = delete;
    SDFileWriter& operator=(const SDFileWriter&) = delete;

    const std::string& FileName() const { return name_; }

    // The molfile with every line ended by CR LF, then flushed.
    void WriteMol(std::string_view molfile);
    // ">  <name>", the value on one line, an empty line. Numbers are written with '.' as the
    // decimal separator whatever the locale. Names and values with a line break, and values
    // that are empty or "$$$$", are refused: they would end the item or the record early.
    void WriteField(std::string_view name, const Value& value);
    void EndRecord();
    // Flushes and renames the ".part" file over the file. Throws std::system_error.
    void Close();

  private:
    void write(std::string_view text);
    [[noreturn]] void fail(const std::string& what) const;

    std::string name_;
    std::string part_name_;
    std::FILE* file_ = nullptr;
};

// The text form of a field value: numbers as the shortest text that reads back the same.
std::string SDFieldValueText(const Value& value);

}  // namespace quorvane::sheetserver
