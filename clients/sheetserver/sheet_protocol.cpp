/*
 * Encodes and decodes the binary messages of the sheet server: requests, replies, and the length
 * prefix that frames each one. Every multi-byte integer is little-endian, and a value is a
 * one-byte kind tag followed by a body that depends on the kind. Encoding appends to a string
 * through put_u32, put_u64 and put_value. Decoding walks the payload with PayloadReader, which
 * throws ProtocolError on truncation, unknown tags, oversized text or argument counts, or leftover
 * bytes. Which fields a request carries depends on its kind byte.
 */
#include "clients/sheetserver/sheet_protocol.h"

#include <bit>

#include "clients/shared/utf8_text.h"

namespace quorvane::sheetserver {

namespace {

// Writes the low byte first, so 0x01020304 becomes the bytes 04 03 02 01.
void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void put_u64(std::string& out, std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Text is a u32 byte count and then the raw bytes. Integer is its bit pattern as a u32, Double is
// its bit pattern as a u64, and Boolean is one byte, 0 or 1. None has no body after the tag.
void put_value(std::string& out, const Value& value) {
    out.push_back(static_cast<char>(kind_of(value)));
    switch (kind_of(value)) {
        case ValueKind::None:
            break;
        case ValueKind::Text: {
            const std::string& text = std::get<std::string>(value);
            put_u32(out, static_cast<std::uint32_t>(text.size()));
            out += text;
            break;
        }
        case ValueKind::Integer:
            // The cast to unsigned keeps the bit pattern, so -1 is sent as FF FF FF FF, and the
            // reverse cast in PayloadReader::value turns it back into -1.
            put_u32(out, static_cast<std::uint32_t>(std::get<std::int32_t>(value)));
            break;
        case ValueKind::Double:
            put_u64(out, std::bit_cast<std::uint64_t>(std::get<double>(value)));
            break;
        case ValueKind::Boolean:
            out.push_back(std::get<bool>(value) ? 1 : 0);
            break;
    }
}

// Reads a payload front to back; every read checks what is left first.
class PayloadReader {
  public:
    explicit PayloadReader(std::string_view payload) : rest_(payload) {}

    std::uint8_t byte(const char* what) {
        need(1, what);
        const auto value = static_cast<unsigned char>(rest_.front());
        rest_.remove_prefix(1);
        return value;
    }

    std::uint32_t u32(const char* what) {
        need(4, what);
        std::uint32_t value = 0;
        // Starts at the highest byte and shifts left, so rest_[0] ends up as the low byte,
        // matching put_u32: the bytes 04 03 02 01 yield 0x01020304.
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(rest_[i]);
        }
        rest_.remove_prefix(4);
        return value;
    }

    std::uint64_t u64(const char* what) {
        // The low word comes first on the wire, which mirrors put_u64's byte order, so the first
        // call must be the low half.
        const std::uint64_t low = u32(what);
        const std::uint64_t high = u32(what);
        return low | (high << 32);
    }

    Value value() {
        const std::uint8_t tag = byte("value tag");
        // A tag that matches no case falls out of the switch to the throw below.
        switch (static_cast<ValueKind>(tag)) {
            case ValueKind::None:
                return {};
            case ValueKind::Text:
                return text();
            case ValueKind::Integer:
                return static_cast<std::int32_t>(u32("integer value"));
            case ValueKind::Double:
                return std::bit_cast<double>(u64("double value"));
            case ValueKind::Boolean: {
                const std::uint8_t flag = byte("Boolean value");
                // Only 0 and 1 are accepted, so each Boolean has exactly one encoding.
                if (flag > 1) {
                    throw ProtocolError("Invalid Boolean value " + std::to_string(flag) + ".");
                }
                return flag == 1;
            }
        }
        throw ProtocolError("Unknown value tag " + std::to_string(tag) + ".");
    }

    void expect_end() const {
        if (!rest_.empty()) {
            throw ProtocolError(std::to_string(rest_.size()) +
                                " unexpected bytes after the end of the message.");
        }
    }

  private:
    std::string text() {
        const std::uint32_t length = u32("text length");
        // The length is checked against the limit before need, so a huge declared length is
        // reported as over the limit, not as a truncated message.
        if (length > kMaxTextBytes) {
            throw ProtocolError("Text of " + std::to_string(length) +
                                " bytes exceeds the limit of " + std::to_string(kMaxTextBytes) +
                                " bytes.");
        }
        need(length, "text");
        std::string text(rest_.substr(0, length));
        rest_.remove_prefix(length);
        // The bytes are consumed before validation, but a failure throws, so the reader is not
        // used again.
        if (!client::is_clean_utf8(text)) {
            throw ProtocolError("Text is not valid UTF-8 or holds a NUL character.");
        }
        return text;
    }

    void need(std::size_t bytes, const char* what) const {
        if (rest_.size() < bytes) {
            throw ProtocolError(std::string("Truncated message: the ") + what + " needs " +
                                std::to_string(bytes) + " bytes, " + std::to_string(rest_.size()) +
                                " are left.");
        }
    }

    std::string_view rest_;
};

// Create and CreateRenderer requests carry no object id; every other kind has a u32 object id
// right after the kind byte.
bool names_object(RequestKind kind) {
    return kind != RequestKind::Create && kind != RequestKind::CreateRenderer;
}

}  // namespace

std::string encode_request(const Request& request) {
    std::string out(1, static_cast<char>(request.kind));
    if (names_object(request.kind)) {
        put_u32(out, request.object);
    }
    if (request.kind == RequestKind::Invoke) {
        put_u32(out, static_cast<std::uint32_t>(request.dispid));
        // The count is a single byte, and decode_request rejects any count above kMaxArguments.
        out.push_back(static_cast<char>(request.arguments.size()));
        for (const Value& argument : request.arguments) {
            put_value(out, argument);
        }
    }
    if (request.kind == RequestKind::Output) {
        // An Output request puts its output index in the dispid field.
        put_u32(out, static_cast<std::uint32_t>(request.dispid));
    }
    return out;
}

Request decode_request(std::string_view payload) {
    PayloadReader reader(payload);
    Request request;
    const char kind = static_cast<char>(reader.byte("request kind"));
    // Any byte other than these six characters is rejected before it is cast to RequestKind.
    switch (kind) {
        case 'C':
        case 'R':
        case 'D':
        case 'I':
        case 'E':
        case 'O':
            request.kind = static_cast<RequestKind>(kind);
            break;
        default:
            throw ProtocolError("Unknown request kind " +
                                std::to_string(static_cast<unsigned char>(kind)) + ".");
    }
    if (names_object(request.kind)) {
        request.object = reader.u32("object");
    }
    if (request.kind == RequestKind::Invoke) {
        request.dispid = static_cast<std::int32_t>(reader.u32("DISPID"));
        // A single byte gives a count from 0 to 255, which is then held to kMaxArguments before
        // any argument is read.
        const std::size_t count = reader.byte("argument count");
        if (count > kMaxArguments) {
            throw ProtocolError("Too many arguments: " + std::to_string(count) + " (at most " +
                                std::to_string(kMaxArguments) + ").");
        }
        for (std::size_t i = 0; i < count; ++i) {
            request.arguments.push_back(reader.value());
        }
    }
    if (request.kind == RequestKind::Output) {
        request.dispid = static_cast<std::int32_t>(reader.u32("output index"));
    }
    // Rejecting trailing bytes means each payload holds exactly one request.
    reader.expect_end();
    return request;
}

std::string encode_reply(const Reply& reply) {
    std::string out(1, static_cast<char>(reply.status));
    put_value(out, reply.value);
    return out;
}

Reply decode_reply(std::string_view payload) {
    PayloadReader reader(payload);
    Reply reply;
    const std::uint8_t status = reader.byte("reply status");
    // Any byte up to Event's value is accepted as a status, and a larger one throws.
    if (status > static_cast<std::uint8_t>(ReplyStatus::Event)) {
        throw ProtocolError("Unknown reply status " + std::to_string(status) + ".");
    }
    reply.status = static_cast<ReplyStatus>(status);
    reply.value = reader.value();
    reader.expect_end();
    return reply;
}

// Prefixes the payload with its length as four little-endian bytes; a 5-byte payload becomes 05 00
// 00 00 followed by the five bytes.
std::string framed(std::string_view payload) {
    std::string out;
    out.reserve(kFrameHeaderBytes + payload.size());
    put_u32(out, static_cast<std::uint32_t>(payload.size()));
    out += payload;
    return out;
}

// Reverses the prefix written by framed: the header bytes 05 00 00 00 yield 5.
std::uint32_t frame_length(const unsigned char (&header)[kFrameHeaderBytes]) {
    return static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
           static_cast<std::uint32_t>(header[2]) << 16 |
           static_cast<std::uint32_t>(header[3]) << 24;
}

}  // namespace quorvane::sheetserver
