#include "clients/shared/text_line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::client {
namespace {

struct Line {
    std::string text;
    std::uint64_t length;
    bool operator==(const Line&) const = default;
};

std::vector<Line> all_lines(TextLineReader& reader, std::size_t limit) {
    std::vector<Line> lines;
    std::string line;
    while (!reader.at_end()) {
        const std::uint64_t length = reader.read_line(line, limit);
        lines.push_back({line, length});
    }
    return lines;
}

std::vector<Line> lines_of_text(std::string text, std::size_t limit = 100) {
    const auto reader = TextLineReader::from_text(std::move(text));
    return all_lines(*reader, limit);
}

TEST(TextLineReaderTest, SplitsAtLineFeedsAndDropsCarriageReturns) {
    const std::vector<std::pair<std::string, std::vector<Line>>> cases = {
        {"", {}},
        {"a\n", {{"a", 1}}},
        {"a", {{"a", 1}}},  // a last line without line end
        {"a\r\nb\rc\n\n", {{"a", 1}, {"bc", 2}, {"", 0}}},
        {"\n\n", {{"", 0}, {"", 0}}},
        {"a\nb\x1a"
         "c\nd\n",
         {{"a", 1}, {"b", 1}}},  // Ctrl-Z ends the input, also in a line
        {"a\n\x1a\n", {{"a", 1}}},
    };
    for (const auto& [text, lines] : cases) {
        EXPECT_EQ(lines_of_text(text), lines) << text;
    }
    // a line over the limit is read to one past it, of which the limit is kept, and the next
    // call reads on in the line; so no line keeps one call reading
    EXPECT_EQ(lines_of_text("abcdef\nxy\n", 2),
              (std::vector<Line>{{"ab", 3}, {"de", 3}, {"", 0}, {"xy", 2}}));
    EXPECT_EQ(lines_of_text("ab\r\rcd\n", 2), (std::vector<Line>{{"ab", 3}, {"d", 1}}));
    EXPECT_EQ(lines_of_text("a\r\r\r\rb\n", 2), (std::vector<Line>{{"a", 3}, {"b", 1}}));
    // what is consumed: every character up to a Ctrl-Z, carriage returns and line feeds too
    for (const auto& [text, consumed] :
         std::vector<std::pair<std::string, std::uint64_t>>{{"a\r\nb\rc\n\n", 8},
                                                            {"ab\r\r\r\rcdef\n", 11},
                                                            {"a\nb\x1a"
                                                             "c\n",
                                                             3}}) {
        const auto reader = TextLineReader::from_text(text);
        all_lines(*reader, 2);
        EXPECT_EQ(reader->consumed(), consumed) << text;
    }
    const auto reader = TextLineReader::from_text("abcd\ne\n");
    std::string line;
    for (const bool in_line : {true, false, false}) {
        reader->read_line(line, 2);
        EXPECT_EQ(reader->in_line(), in_line) << line;
    }
}

// A file is read in chunks: lines and CR LF pairs that cross a chunk's end stay whole.
TEST(TextLineReaderTest, ReadsLinesAcrossChunksOfAFile) {
    char name[] = "/tmp/text_line_reader_XXXXXX";
    const int descriptor = mkstemp(name);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    const std::string long_line(200000, 'x');
    std::string text;
    for (int k = 0; k < 3; ++k) {
        text += std::string(65535 - (k == 0 ? 0 : 1), 'a') + "\r\n" + long_line + "\n";
    }
    std::ofstream(name, std::ios::binary) << text;
    const auto reader = TextLineReader::open_file(name);
    const std::vector<Line> lines = all_lines(*reader, 300000);
    unlink(name);
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].text,
                  k % 2 == 0 ? std::string(65535 - (k == 0 ? 0 : 1), 'a') : long_line)
            << k;
    }
}

}  // namespace
}  // namespace quorvane::client
