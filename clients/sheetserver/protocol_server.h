#pragma once
// The server side of the protocol (sheet_protocol.h): keeps the objects that clients create,
// answers each request with one reply, and keeps running after a bad request in a sound frame.
// One thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clients/sheetserver/core_calls.h"
#include "clients/sheetserver/renderer_object.h"
#include "clients/sheetserver/sheet_protocol.h"
#include "clients/sheetserver/vantrel_functions.h"

namespace quorvane::sheetserver {

inline constexpr std::size_t kMaxObjects = 4096;

// Which methods a server answers: a server fed by a fuzzer must not write files where its
// input says.
enum class MethodSet : std::uint8_t { All, CellFunctions };

class ProtocolServer {
  public:
    // Without a renderer factory the server offers no cell renderer objects.
    explicit ProtocolServer(CoreCalls& core, MethodSet methods = MethodSet::All,
                            RendererFactory renderers = {})
        : core_(core), methods_(methods), renderers_(std::move(renderers)) {}

    Reply handle(const Request& request);
    // Runs the callbacks of the renderers whose wait has ended; the events they raised are
    // taken with take_events().
    void fire_due_renderers();
    std::vector<Reply> take_events();
    // The reply to one message's payload, a refusal when it is not a valid request.
    std::string handle_payload(std::string_view payload);

    // Reads frames from input and writes replies to output until input ends. A frame cut
    // short by the end of input, or one whose header announces more than kMaxMessageBytes,
    // is answered with a refusal and ends the loop: after it no frame boundary can be trusted.
    // Between frames, it waits no longer than until the next renderer's redraw is due, and writes
    // the events of the callbacks. Returns false when a reply cannot be written (the client
    // has gone).
    bool serve(int input_fd, int output_fd);

  private:
    struct Object {
        std::unique_ptr<VantrelFunctions> functions;  // one of the two
        std::unique_ptr<RendererObject> renderer;
        std::string latest_error;  // of the object's latest failed call
    };

    Object* find_object(std::uint32_t id);
    Reply create(RequestKind kind);
    Reply invoke(Object& object, const Request& request);
    // Milliseconds until the next redraw is due (0 when one is), -1 when none waits.
    int wait_milliseconds() const;

    CoreCalls& core_;
    MethodSet methods_;
    RendererFactory renderers_;
    std::vector<Reply> events_;
    std::map<std::uint32_t, Object> objects_;
    std::uint32_t next_id_ = 1;
};

}  // namespace quorvane::sheetserver
