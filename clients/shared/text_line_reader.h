#pragma once
// Reads a file or a text in memory line by line, as SD files are read: a line ends at a line
// feed, carriage returns are never part of a line, and a Ctrl-Z (character 26) ends the input.
// A line longer than a limit is read only up to just past it, so that no input (a file that is
// not text, a line without end) can fill the memory or keep one call reading.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvane::client {

class TextLineReader {
  public:
    // Opens a regular file only, as OpenRegularFile does (regular_file.h), with its failures.
    static std::unique_ptr<TextLineReader> open_file(const std::string& name);
    static std::unique_ptr<TextLineReader> from_text(std::string text);
    // Reads the chunks that `next_chunk` gives until it gives an empty one.
    static std::unique_ptr<TextLineReader> from_chunks(std::function<std::string()> next_chunk);

    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // No character is left, or the next one is a Ctrl-Z.
    bool at_end();

    // Reads the next line into `line`, without its line end and carriage returns. Returns its
    // length. A line longer than `limit`, or with more carriage returns than that, is read only
    // in part, of which at most `limit` characters are kept: the result is then `limit` + 1,
    // and the next call reads on in the same line (in_line() is true). A read failure throws
    // std::system_error.
    std::uint64_t read_line(std::string& line, std::size_t limit);
    // The previous read_line stopped inside a line.
    bool in_line() const { return in_line_; }
    // Characters taken from the input so far: lines with their carriage returns and line
    // feeds.
    std::uint64_t consumed() const { return consumed_; }

  private:
    TextLineReader(int descriptor, std::string name, std::string text,
                   std::function<std::string()> next_chunk = {});

    // False when nothing is left to read.
    bool fill();

    int descriptor_;  // -1 for a text in memory
    std::string name_;
    std::string buffer_;
    std::size_t next_ = 0;
    std::function<std::string()> next_chunk_;
    bool ended_ = false;  // the input ended or a Ctrl-Z came
    bool in_line_ = false;
    std::uint64_t consumed_ = 0;
};

}  // namespace quorvane::client
