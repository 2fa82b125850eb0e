// The functions server's protocol as a hostile client speaks it. The input is used three
// ways: as one request payload and as one reply payload (what decodes must encode back to the
// same bytes), and as the whole byte stream on the server's input (every frame, however
// broken, gets exactly one well-formed reply, and the server never fails).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clients/sheetserver/protocol_server.h"
#include "clients/sheetserver/sheet_protocol.h"
#include "clients/sheetserver/stand_in_core_calls.h"

namespace {

using namespace quorvane::sheetserver;

void check_round_trips(std::string_view payload) {
    try {
        if (encode_request(decode_request(payload)) != payload) {
            __builtin_trap();
        }
    } catch (const ProtocolError&) {
    }
    try {
        if (encode_reply(decode_reply(payload)) != payload) {
            __builtin_trap();
        }
    } catch (const ProtocolError&) {
    }
}

std::string file_text(int fd) {
    std::string text;
    char buffer[65536];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Counts the frames of the input as the server must see them: whole ones, then an oversized
// or a cut-off one, which ends the session.
std::size_t expected_replies(std::string_view input) {
    std::size_t replies = 0;
    while (!input.empty()) {
        ++replies;
        if (input.size() < kFrameHeaderBytes) {
            break;
        }
        const unsigned char header[kFrameHeaderBytes] = {
            static_cast<unsigned char>(input[0]), static_cast<unsigned char>(input[1]),
            static_cast<unsigned char>(input[2]), static_cast<unsigned char>(input[3])};
        const std::uint64_t length = frame_length(header);
        input.remove_prefix(kFrameHeaderBytes);
        if (length > kMaxMessageBytes || length > input.size()) {
            break;
        }
        input.remove_prefix(length);
    }
    return replies;
}

void check_server(std::string_view input) {
    const int in = memfd_create("requests", 0);
    const int out = memfd_create("replies", 0);
    if (in < 0 || out < 0 ||
        write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        __builtin_trap();
    }
    lseek(in, 0, SEEK_SET);
    StandInCoreCalls core;
    ProtocolServer server(core, MethodSet::CellFunctions);
    if (!server.serve(in, out)) {
        __builtin_trap();
    }
    std::string_view replies;
    const std::string written = file_text(out);
    replies = written;
    std::size_t count = 0;
    while (!replies.empty()) {
        if (replies.size() < kFrameHeaderBytes) {
            __builtin_trap();
        }
        const unsigned char header[kFrameHeaderBytes] = {
            static_cast<unsigned char>(replies[0]), static_cast<unsigned char>(replies[1]),
            static_cast<unsigned char>(replies[2]), static_cast<unsigned char>(replies[3])};
        const std::uint32_t length = frame_length(header);
        replies.remove_prefix(kFrameHeaderBytes);
        if (length > replies.size()) {
            __builtin_trap();
        }
        decode_reply(replies.substr(0, length));  // a ProtocolError here is a finding
        replies.remove_prefix(length);
        ++count;
    }
    if (count != expected_replies(input)) {
        __builtin_trap();
    }
    close(in);
    close(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_round_trips(input);
    check_server(input);
    return 0;
}
