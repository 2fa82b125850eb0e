/*
 * Tests the StreamReader and StreamWriter frame through two small formats that open a stream with
 * begin_read or begin_write and then run a caller's lambda inside run_guarded. Each test feeds a
 * string stream and compares the thrown error's text, caught by message_of, with the exact message
 * the frame should build. That message holds the source or destination name, the line reached for
 * readers, the class of any foreign exception, and one closing full stop. A failed stream is
 * refused before the lambda runs, and reader state stays after a read until the next begin_read
 * resets it.
 */
#include "core/base/stream_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/errors.h"
#include "core/base/text_utils.h"
#include "testlib/expect_error.h"

namespace quorvane {

// Error classes of a format under test, named in the messages the frame builds.
QUORVANE_ERROR_CLASS(SampleReaderError);
QUORVANE_ERROR_CLASS(SampleWriterError);
// SampleError belongs to neither frame, so the writer test expects a message that names its class.
QUORVANE_ERROR_CLASS(SampleError);

namespace {

// A format built on the frame the way the molfile reader and writer are.
class TestReader : public StreamReader<SampleReaderError> {
  public:
    using Parse = std::function<void(TestReader&, std::istream&)>;

    // This text becomes the message when begin_read finds the stream failed, as
    // FailedStreamIsRefusedWithoutLineNumber expects.
    TestReader() : StreamReader("Input mol stream is not open") {}

    void read(std::istream& in, const Parse& parse) {
        // begin_read has to come before run_guarded: it refuses a failed stream and restarts the
        // line count that the guard uses to place failures.
        begin_read(in);
        run_guarded([&] { parse(*this, in); });
    }
};

class TestWriter : public StreamWriter<SampleWriterError> {
  public:
    using Write = std::function<void(TestWriter&, std::ostream&)>;

    TestWriter() : StreamWriter("Output mol stream is not open") {}

    void write(std::ostream& out, const Write& write) {
        // Same order as the reader: begin_write checks the stream before run_guarded calls the
        // lambda.
        begin_write(out);
        run_guarded([&] { write(*this, out); });
    }
};

using test::message_of;

class StreamReaderTest : public ::testing::Test {
  protected:
    // Returns the caught SampleReaderError's text, or "(no exception)" when parse throws nothing,
    // as the expectations read.
    std::string read_failure(const std::string& input, const TestReader::Parse& parse) {
        std::istringstream in(input);
        return message_of<SampleReaderError>([&] { reader_.read(in, parse); });
    }

    // One reader per test; CountsLinesAndStripsCarriageReturns relies on its state outliving a
    // read.
    TestReader reader_;
};

TEST_F(StreamReaderTest, FailedStreamIsRefusedWithoutLineNumber) {
    std::istringstream in("line\n");
    // With failbit already set, the frame must refuse before calling parse, and the message has no
    // line because none was read.
    in.setstate(std::ios::failbit);
    bool parsed = false;
    EXPECT_EQ(message_of<SampleReaderError>(
                  [&] { reader_.read(in, [&](TestReader&, std::istream&) { parsed = true; }); }),
              "Reading from 'std::istream': Input mol stream is not open.");
    EXPECT_FALSE(parsed);
}

TEST_F(StreamReaderTest, CountsLinesAndStripsCarriageReturns) {
    // Trace: "first\r\n" gives first; "\rsecond\n" loses its leading carriage return; "last" has
    // no line end but is still read, so three lines and a count of 3.
    std::istringstream in("first\r\n\rsecond\nlast");
    std::vector<std::string> lines;
    reader_.read(in, [&](TestReader& r, std::istream& s) {
        for (int i = 0; i < 3; ++i) {
            r.next_line(s);
            lines.push_back(r.current_line());
        }
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "last"}));
    EXPECT_EQ(reader_.line_count(), 3u);
    EXPECT_EQ(reader_.source_name(), "std::istream");

    // The state stays after the read so callers can still place a message of their own.
    EXPECT_EQ(message_of<SampleReaderError>([&] { reader_.throw_read_error("Empty molecule"); }),
              "Reading from 'std::istream', line 3: Empty molecule.");

    // A new read resets the count to 0 even when parse reads nothing.
    std::istringstream again("x\n");
    reader_.read(again, [](TestReader&, std::istream&) {});
    EXPECT_EQ(reader_.line_count(), 0u);
}

TEST_F(StreamReaderTest, PrematureEndIsPlacedOnce) {
    auto read_lines = [](int count) {
        return [count](TestReader& r, std::istream& s) {
            for (int i = 0; i < count; ++i) {
                r.next_line(s);
            }
        };
    };
    EXPECT_EQ(read_failure("", read_lines(2)),
              "Reading from 'std::istream', line 1: Premature end of input.");
    // The read at the very end yields an empty line; only the one after it fails.
    EXPECT_EQ(read_failure("a\nb", read_lines(3)), "(no exception)");
    EXPECT_EQ(read_failure("a\nb", read_lines(4)),
              "Reading from 'std::istream', line 3: Premature end of input.");
    EXPECT_EQ(read_failure("a\nb\n", read_lines(4)),
              "Reading from 'std::istream', line 3: Premature end of input.");
}

struct GuardCase {
    const char* name;
    TestReader::Parse parse;
    std::string message;
};

TEST_F(StreamReaderTest, GuardPlacesEveryFailureOnce) {
    // std::out_of_range's what() text is the library's own, so it is captured at run time rather
    // than written out.
    const std::string out_of_range_text = [] {
        try {
            (void)std::string("ab").at(5);
        } catch (const std::out_of_range& e) {
            return std::string(e.what());
        }
        return std::string();
    }();
    // Own-class text gets the location and a full stop unless it ends in one; any other class gets
    // ", class <name>: " before its text; an error already placed keeps its first line.
    const std::vector<GuardCase> cases = {
        {"plain own-class message",
         [](TestReader& r, std::istream& s) {
             r.next_line(s);
             r.next_line(s);
             throw_unless<SampleReaderError>(false, "Atom count missing");
         },
         "Reading from 'std::istream', line 2: Atom count missing."},
        {"message ending in a period",
         [](TestReader& r, std::istream& s) {
             r.next_line(s);
             throw SampleReaderError("Bad atom line.");
         },
         "Reading from 'std::istream', line 1: Bad atom line."},
        {"conversion failure",
         [](TestReader& r, std::istream& s) {
             r.next_line(s);
             // " 1x" is not a whole number, so str2int throws BadConversion, a class foreign to
             // this reader.
             str2int(r.current_line());
         },
         "Reading from 'std::istream', line 1, class quorvane::BadConversion: "
         "str2int(\" 1x\")."},
        {"standard library failure",
         [](TestReader& r, std::istream& s) {
             r.next_line(s);
             (void)std::string("ab").at(5);
         },
         "Reading from 'std::istream', line 1, class std::out_of_range: " + out_of_range_text +
             "."},
        {"other component's error with a reader-like text",
         [](TestReader& r, std::istream& s) {
             r.next_line(s);
             // Another class's text is never taken as already placed, even when it matches the
             // reader's form exactly.
             throw SampleWriterError("Reading from 'std::istream', line 1: x.");
         },
         "Reading from 'std::istream', line 1, class quorvane::SampleWriterError: "
         "Reading from 'std::istream', line 1: x."},
        {"placed before any line",
         [](TestReader& r, std::istream&) { r.throw_read_error("No header"); },
         "Reading from 'std::istream': No header."},
        {"placed by throw_read_error",
         [](TestReader& r, std::istream& s) {
             r.next_line(s);
             r.next_line(s);
             r.throw_read_error("Invalid bond type 9");
         },
         "Reading from 'std::istream', line 2: Invalid bond type 9."},
        {"placed at an earlier line and rethrown later",
         [](TestReader& r, std::istream& s) {
             r.next_line(s);
             try {
                 r.throw_read_error("Bad count line");
             } catch (const SampleReaderError&) {
                 r.next_line(s);
                 throw;
             }
         },
         "Reading from 'std::istream', line 1: Bad count line."},
        {"own-class text that only resembles a placed one",
         [](TestReader& r, std::istream& s) {
             r.next_line(s);
             // Only the frame's own placement counts: "line x" merely looks placed, so the text is
             // wrapped like any other.
             throw SampleReaderError("Reading from 'std::istream', line x: odd");
         },
         "Reading from 'std::istream', line 1: Reading from 'std::istream', line x: odd."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_failure(" 1x\nsecond\n", c.parse), c.message) << c.name;
    }
}

TEST_F(StreamReaderTest, GuardReturnsTheParseResult) {
    std::istringstream in("7\n");
    // begin_read called directly shows run_guarded works outside read and passes back the lambda's
    // value.
    reader_.begin_read(in);
    const int value = reader_.run_guarded([&] {
        reader_.next_line(in);
        return str2int(reader_.current_line());
    });
    EXPECT_EQ(value, 7);
}

TEST(StreamWriterTest, MessagesNameTheDestinationWithoutLine) {
    TestWriter writer;
    auto failure = [&](std::ostream& out, const TestWriter::Write& write) {
        return message_of<SampleWriterError>([&] { writer.write(out, write); });
    };
    std::ostringstream out;

    std::ostringstream failed;
    // badbit alone also makes the stream count as failed.
    failed.setstate(std::ios::badbit);
    EXPECT_EQ(failure(failed, [](TestWriter&, std::ostream&) {}),
              "Writing to 'std::ostream': Output mol stream is not open.");

    // check_range throws SampleError, not the writer's class, so its message names the class; 17
    // outside 1..16 yields the text shown.
    const std::vector<std::pair<TestWriter::Write, std::string>> cases = {
        {[](TestWriter& w, std::ostream&) { w.throw_write_error("Too many atoms"); },
         "Writing to 'std::ostream': Too many atoms."},
        {[](TestWriter&, std::ostream&) { throw SampleWriterError("Bad charge."); },
         "Writing to 'std::ostream': Bad charge."},
        {[](TestWriter&, std::ostream&) { check_range<SampleError>(17, 1, 16, "R-group"); },
         "Writing to 'std::ostream', class quorvane::SampleError: "
         "R-group out of range (17). Must be 1..16."},
    };
    for (const auto& [write, message] : cases) {
        const std::string text = failure(out, write);
        EXPECT_EQ(text, message);
        // No writer message has a line part, since the writer counts no lines.
        EXPECT_EQ(text.find(", line "), std::string::npos);
    }

    // The failing writes above put nothing on out, so after this write it holds only "ok".
    EXPECT_EQ(failure(out,
                      [](TestWriter& w, std::ostream& s) {
                          s << "ok";
                          (void)w;
                      }),
              "(no exception)");
    EXPECT_EQ(out.str(), "ok");
}

}  // namespace
}  // namespace quorvane
