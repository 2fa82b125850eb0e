#pragma once
// The request/response protocol between the spreadsheet add-in and the functions server, over
// the server's standard input and output. Every message is a frame: a 4-byte little-endian
// payload length, then the payload. The client sends one request and reads one reply.
// A frame of length 0 is sound framing around a bad request: it is refused and the session
// goes on. A header that announces more than kMaxMessageBytes, or a frame that input ends
// inside, is refused and ends the session, since where the next frame starts is unknown.
//
// Request payload: one byte for the request kind, then
//   'C' create an object                    (nothing)
//   'R' create a cell renderer object       (nothing)
//   'D' destroy an object                   u32 object
//   'I' invoke a method                     u32 object, i32 DISPID, u8 count, count values
//   'E' the object's latest error text      u32 object
//   'O' an output parameter of the object's latest successful call
//                                           u32 object, i32 index (from 0)
// Reply payload: one status byte (0 done, 1 the method failed, 2 the request was refused)
// and one value: the result (create: the object as an integer; destroy: none; error text: a
// text), or for statuses 1 and 2 the error text.
// Event payload: status byte 3 and a text "<object> redraw" or "<object> invalidate": a cell
// renderer's callback is due. Events come between replies, unasked: a client reads them as
// they come or before the reply it waits for.
// Value: one tag byte (ValueKind), then none: nothing; text: u32 byte count and UTF-8 bytes;
// integer: i32; double: IEEE 754 binary64; Boolean: one byte 0 or 1. Numbers are
// little-endian.
//
// This codec has no Qt and no core library in it: the fuzz target builds it on its own.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "clients/sheetserver/sheet_value.h"

namespace quorvane::sheetserver {

// Bounds of what a peer may send, so that a hostile message costs no unbounded memory.
inline constexpr std::uint32_t kMaxMessageBytes = 64u * 1024 * 1024;
inline constexpr std::uint32_t kMaxTextBytes = 10'000'000;
inline constexpr std::size_t kMaxArguments = 16;
inline constexpr std::size_t kFrameHeaderBytes = 4;

// A message that does not follow the protocol; the text says what is wrong with it.
class ProtocolError : public std::runtime_error {
  public:
    explicit ProtocolError(const std::string& message) : std::runtime_error(message) {}
};

enum class RequestKind : char {
    Create = 'C',
    CreateRenderer = 'R',
    Destroy = 'D',
    Invoke = 'I',
    ErrorText = 'E',
    Output = 'O'
};

struct Request {
    RequestKind kind = RequestKind::Create;
    std::uint32_t object = 0;
    std::int32_t dispid = 0;  // for Output: the output parameter's index
    std::vector<Value> arguments = {};

    bool operator==(const Request&) const = default;
};

enum class ReplyStatus : std::uint8_t { Done = 0, MethodFailed = 1, Refused = 2, Event = 3 };

struct Reply {
    ReplyStatus status = ReplyStatus::Done;
    Value value;

    bool operator==(const Reply&) const = default;
};

// Payloads without their frame header. The decoders throw ProtocolError.
std::string encode_request(const Request& request);
Request decode_request(std::string_view payload);
std::string encode_reply(const Reply& reply);
Reply decode_reply(std::string_view payload);

// The whole frame of a payload, and the payload length that a frame header announces.
std::string framed(std::string_view payload);
std::uint32_t frame_length(const unsigned char (&header)[kFrameHeaderBytes]);

}  // namespace quorvane::sheetserver
