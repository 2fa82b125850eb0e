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
#include "fuzz/session_streams.h"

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
    if (fuzz::replies_of(fuzz::written_text(out)).size() != fuzz::frames_of(input)) {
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
