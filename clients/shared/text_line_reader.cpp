/*
 * Splits input into lines the way the header describes, drawing bytes from one of three sources:
 * an open file descriptor, one string held in memory, or a function that hands out chunks. fill()
 * keeps buffer_ holding the unread bytes from next_ onward and refills it from whichever source
 * the constructor received. at_end() looks at the next byte without taking it. read_line() scans
 * the buffer and calls fill() again whenever a line crosses the buffer's end. ended_ and consumed_
 * carry state between calls, and once ended_ is set it stays set.
 */
#include "clients/shared/text_line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "clients/shared/regular_file.h"

namespace quorvane::client {
namespace {

constexpr char ctrl_z = '\x1a';
constexpr std::size_t chunk_size = 65536;

[[noreturn]] void throw_system_error(int code, const std::string& what, const std::string& name) {
    throw std::system_error(code, std::generic_category(), what + " \"" + name + "\"");
}

}  // namespace

std::unique_ptr<TextLineReader> TextLineReader::open_file(const std::string& name) {
    return std::unique_ptr<TextLineReader>(new TextLineReader(OpenRegularFile(name), name, {}));
}

// The whole text becomes the only buffer; once it is used up, fill() ends the input because there
// is no descriptor and no chunk function.
std::unique_ptr<TextLineReader> TextLineReader::from_text(std::string text) {
    return std::unique_ptr<TextLineReader>(new TextLineReader(-1, {}, std::move(text)));
}

std::unique_ptr<TextLineReader> TextLineReader::from_chunks(
    std::function<std::string()> next_chunk) {
    // The buffer starts empty, so the first fill() asks next_chunk for data.
    return std::unique_ptr<TextLineReader>(new TextLineReader(-1, {}, {}, std::move(next_chunk)));
}

TextLineReader::TextLineReader(int descriptor, std::string name, std::string text,
                               std::function<std::string()> next_chunk)
    : descriptor_(descriptor),
      name_(std::move(name)),
      buffer_(std::move(text)),
      next_chunk_(std::move(next_chunk)) {}

// Only open_file passes a descriptor, and copying is deleted, so each descriptor is closed exactly
// once.
TextLineReader::~TextLineReader() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool TextLineReader::fill() {
    if (ended_) {
        return false;
    }
    if (next_ < buffer_.size()) {
        return true;
    }
    if (next_chunk_) {
        // Each chunk replaces the buffer. An empty chunk ends the input for good, because fill()
        // returns false from then on without calling next_chunk again.
        buffer_ = next_chunk_();
        next_ = 0;
        ended_ = buffer_.empty();
        return !ended_;
    }
    if (descriptor_ < 0) {
        ended_ = true;
        return false;
    }
    // A file is read at most chunk_size bytes at a time, and the read is retried when a signal
    // interrupts it.
    buffer_.resize(chunk_size);
    next_ = 0;
    ssize_t count;
    do {
        count = ::read(descriptor_, buffer_.data(), buffer_.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        // Without this, the chunk_size bytes just allocated at next_ 0 would look like unread
        // input to any call made after the exception is caught.
        buffer_.clear();
        throw_system_error(errno, "Cannot read", name_);
    }
    buffer_.resize(static_cast<std::size_t>(count));
    ended_ = count == 0;
    return !ended_;
}

bool TextLineReader::at_end() {
    // The Ctrl-Z is left in the buffer and not counted in consumed_; setting ended_ stops every
    // later fill().
    if (fill() && buffer_[next_] == ctrl_z) {
        ended_ = true;
    }
    return ended_;
}

std::uint64_t TextLineReader::read_line(std::string& line, std::size_t limit) {
    line.clear();
    std::uint64_t length = 0;
    std::uint64_t carriage_returns = 0;
    in_line_ = false;
    while (fill()) {
        const char* begin = buffer_.data() + next_;
        const std::size_t available = buffer_.size() - next_;
        // No further than the limits reach: within that the line ends or passes one of them.
        const std::size_t window = std::min<std::uint64_t>(
            available, (limit + 1 - length) + (limit + 1 - carriage_returns));
        const std::size_t stop =
            std::find_if(begin, begin + window, [](char c) { return c == '\n' || c == ctrl_z; }) -
            begin;
        // The pieces up to the line's end without their carriage returns, until the line or
        // its carriage returns pass the limit.
        std::size_t p = 0;
        // With limit 2 and "abcdef\n", the window is min(7, 3 + 3) = 6. Here taken is 3 and 2
        // characters are kept, giving "ab". The call returns 3, and next_ points at "def".
        while (p < stop && length <= limit && carriage_returns <= limit) {
            const std::size_t piece_end = std::find(begin + p, begin + stop, '\r') - begin;
            const std::size_t taken = std::min<std::uint64_t>(piece_end - p, limit + 1 - length);
            // The character one past the limit is counted and consumed but never kept, so line
            // never exceeds limit characters.
            line.append(begin + p, std::min(taken, limit - std::min(limit, line.size())));
            length += taken;
            p += taken;
            if (p < stop && begin[p] == '\r') {
                ++p;
                ++carriage_returns;
            }
        }
        if (length > limit || carriage_returns > limit) {
            next_ += p;
            consumed_ += p;
            in_line_ = true;
            // Any line feed is left unconsumed. The next call reads on from here, and when only
            // the line feed remains, it returns an empty line of length 0.
            return limit + 1;
        }
        next_ += stop;
        consumed_ += stop;
        if (stop < available) {
            if (begin[stop] == '\n') {
                ++next_;
                ++consumed_;
            } else {
                ended_ = true;  // a Ctrl-Z ends the line and the input
            }
            break;
        }
    }
    return length;
}

}  // namespace quorvane::client
