#pragma once
// Reads a file or a text in memory line by line, as SD files are read: a line ends at a line
// feed, carriage returns are never part of a line, and a Ctrl-Z (character 26) ends the input.
// Lines longer than a limit are consumed but not kept, so that a file that is not text cannot
// fill the memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quorvane {

class TextLineReader {
  public:
    // Throws std::system_error with the system's reason when the file cannot be opened or is
    // a folder.
    static std::unique_ptr<TextLineReader> open_file(const std::string& name);
    static std::unique_ptr<TextLineReader> from_text(std::string text);

    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // No character is left, or the next one is a Ctrl-Z.
    bool at_end();

    // Reads the next line into `line`, without its line end and carriage returns, keeping at
    // most `limit` bytes of it. Returns the line's whole length: when that exceeds the limit,
    // the rest of the line was skipped. A read failure throws std::system_error.
    std::uint64_t read_line(std::string& line, std::size_t limit);

  private:
    TextLineReader(int descriptor, std::string name, std::string text);

    // False when nothing is left to read.
    bool fill();

    int descriptor_;  // -1 for a text in memory
    std::string name_;
    std::string buffer_;
    std::size_t next_ = 0;
    bool ended_ = false;  // the input ended or a Ctrl-Z came
};

}  // namespace quorvane
