#pragma once
// The shared frame of the line-oriented text readers and writers: it names the stream, counts
// the lines read and turns every failure inside a read or write into the format's own error
// class, with a message that says where it happened.
//
// A format class holds or derives from StreamReader<ItsError> (or StreamWriter<ItsError>),
// calls begin_read() at its entry and runs its parse inside run_guarded():
//
//     void MdlReader::read(std::istream& in, Molecule& molecule) {
//         begin_read(in);
//         run_guarded([&] { parse(in, molecule); });
//     }

#include <cstdint>
#include <exception>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "core/base/text_utils.h"

namespace quorvane {
namespace stream_frame_detail {

// Where a message happened: the stream part ("Reading from '<source>'" or
// "Writing to '<destination>'") and the line part (", line <n>", or "" when no line was read).
struct Location {
    std::string stream;
    std::string line;
};

Location read_location(const std::string& source_name, std::uint32_t line_count);
Location write_location(const std::string& destination_name);

// The location, ": " and the message, with a period added unless the message ends with one.
std::string placed_message(const Location& location, std::string_view message);

// The text of an exception leaving a guard. An own-class message that this stream already
// placed (at whatever line) is kept as it is; another own-class message gains the location;
// a foreign one gains the location and its class name.
std::string guarded_message(const Location& location, const std::exception& error, bool own_class);

// What the reader and the writer share: placing messages at the frame's location and the
// guard that turns every failure into the format's error class. `Frame` gives location().
template <class Error, class Frame>
class Guard {
  public:
    // Runs the action and hands every standard exception that leaves it to rethrow_placed.
    template <class Action>
    decltype(auto) run_guarded(Action&& action) const {
        try {
            return std::forward<Action>(action)();
        } catch (const std::exception& error) {
            rethrow_placed(error);
        }
    }

  protected:
    [[noreturn]] void throw_placed(std::string_view message) const {
        throw Error(placed_message(frame().location(), message));
    }

    [[noreturn]] void rethrow_placed(const std::exception& error) const {
        throw Error(guarded_message(frame().location(), error, typeid(error) == typeid(Error)));
    }

  private:
    const Frame& frame() const { return static_cast<const Frame&>(*this); }
};

}  // namespace stream_frame_detail

template <class Error>
class StreamReader : public stream_frame_detail::Guard<Error, StreamReader<Error>> {
  public:
    explicit StreamReader(std::string stream_check_message)
        : stream_check_message_(std::move(stream_check_message)) {}

    const std::string& source_name() const { return source_name_; }
    // The line read last, without its line end.
    const std::string& current_line() const { return current_line_; }
    // Lines read since the start of the current read; 0 before the first.
    std::uint32_t line_count() const { return line_count_; }
    // Places the next messages at an earlier line, for checks that run after the lines
    // they concern were read.
    void set_line_count(std::uint32_t count) { line_count_ = count; }

    // Starts a read: names the source, resets the line count and refuses a stream that is
    // already failed. A text taken from a file after `lines_before` lines of it counts its
    // lines on from there, so that messages give the file's line numbers.
    void begin_read(std::istream& in, std::string source_name = "std::istream",
                    std::uint32_t lines_before = 0) {
        source_name_ = std::move(source_name);
        line_count_ = lines_before;
        if (in.fail()) {
            throw_read_error(stream_check_message_);
        }
    }

    // Reads the next line. A read at the very end yields an empty line and fails the stream,
    // so only the call after it throws "Premature end of input".
    void next_line(std::istream& in) {
        if (in.fail()) {
            throw_read_error("Premature end of input");
        }
        getline_strip_cr(in, current_line_);
        ++line_count_;
    }

    [[noreturn]] void throw_read_error(std::string_view message) const {
        this->throw_placed(message);
    }

    [[noreturn]] void rethrow_read_error(const std::exception& error) const {
        this->rethrow_placed(error);
    }

    stream_frame_detail::Location location() const {
        return stream_frame_detail::read_location(source_name_, line_count_);
    }

  private:
    std::string stream_check_message_;
    std::string source_name_;
    std::string current_line_;
    std::uint32_t line_count_ = 0;
};

template <class Error>
class StreamWriter : public stream_frame_detail::Guard<Error, StreamWriter<Error>> {
  public:
    explicit StreamWriter(std::string stream_check_message)
        : stream_check_message_(std::move(stream_check_message)) {}

    const std::string& destination_name() const { return destination_name_; }

    // Starts a write: names the destination and refuses a stream that is already failed.
    void begin_write(std::ostream& out, std::string destination_name = "std::ostream") {
        destination_name_ = std::move(destination_name);
        if (out.fail()) {
            throw_write_error(stream_check_message_);
        }
    }

    [[noreturn]] void throw_write_error(std::string_view message) const {
        this->throw_placed(message);
    }

    [[noreturn]] void rethrow_write_error(const std::exception& error) const {
        this->rethrow_placed(error);
    }

    stream_frame_detail::Location location() const {
        return stream_frame_detail::write_location(destination_name_);
    }

  private:
    std::string stream_check_message_;
    std::string destination_name_;
};

}  // namespace quorvane
