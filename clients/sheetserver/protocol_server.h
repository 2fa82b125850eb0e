#pragma once
// The server side of the protocol (sheet_protocol.h): keeps the objects that clients create,
// answers each request with one reply, and keeps running after any bad message. One thread.

#include <cstdint>
#include <map>
#include <string>

#include "clients/sheetserver/core_calls.h"
#include "clients/sheetserver/sheet_protocol.h"
#include "clients/sheetserver/vantrel_functions.h"

namespace quorvane::sheetserver {

inline constexpr std::size_t kMaxObjects = 4096;

// Which methods a server answers: a server fed by a fuzzer must not write files where its
// input says.
enum class MethodSet : std::uint8_t { All, CellFunctions };

class ProtocolServer {
  public:
    explicit ProtocolServer(CoreCalls& core, MethodSet methods = MethodSet::All)
        : core_(core), methods_(methods) {}

    Reply handle(const Request& request);
    // The reply to one message's payload, a refusal when it is not a valid request.
    std::string handle_payload(std::string_view payload);

    // Reads frames from input and writes replies to output until input ends. A frame cut
    // short by the end of input is answered with a refusal before the loop ends. Returns
    // false when a reply cannot be written (the client has gone).
    bool serve(int input_fd, int output_fd);

  private:
    struct Object {
        VantrelFunctions functions;
        std::string latest_error;  // of the object's latest failed call
    };

    Object* find_object(std::uint32_t id);

    CoreCalls& core_;
    MethodSet methods_;
    std::map<std::uint32_t, Object> objects_;
    std::uint32_t next_id_ = 1;
};

}  // namespace quorvane::sheetserver
