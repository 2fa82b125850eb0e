/*
 * Runs the server side of the framed protocol over two file descriptors. serve reads frames into
 * an InputBuffer and passes each payload to handle_payload. That call decodes the request and
 * dispatches through handle to create, the output and error lookups, or invoke, then appends the
 * framed reply to a batch that is written out whenever no whole frame is buffered. Objects live in
 * objects_ keyed by id. Renderer objects queue callback events in events_ through the lambda given
 * at creation, and each pass of the loop moves them into the outgoing bytes. Between frames the
 * loop polls no longer than until the nearest renderer redraw is due, and fires due renderers
 * before it reads more.
 */
#include "clients/sheetserver/protocol_server.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <utility>

#include "clients/sheetserver/server_memory.h"

namespace quorvane::sheetserver {

namespace {

// A refusal carries its text as the reply's value.
Reply refused(const std::string& text) {
    return {ReplyStatus::Refused, text};
}

enum class ReadResult { Complete, EndOfInput, Failed };

// Replies kept back while requests keep arriving go out once they reach this size.
constexpr std::size_t kMostRepliesKept = std::size_t{1} << 20;

// The client's requests as they arrive. A client that sends many requests before reading
// their replies (a loading sheet's calls in one stream) is read in large pieces rather than with
// two reads a request; memory grows only as bytes arrive, whatever a header announces.
class InputBuffer {
  public:
    explicit InputBuffer(int fd) : fd_(fd) {}

    // Bytes before start_ have been taken already; only the rest counts.
    std::size_t available() const { return data_.size() - start_; }
    const char* front() const { return data_.data() + start_; }

    // Reads until at least size bytes wait, or input ends or fails.
    ReadResult fill(std::size_t size) {
        while (available() < size) {
            // Taken bytes are dropped from the front only when more must be read, so a view from
            // take() stays valid until the next fill that actually reads.
            if (start_ > 0) {
                data_.erase(0, start_);
                start_ = 0;
            }
            // A read may return less than 64 KiB, or bytes of later frames, which stay buffered
            // for the next turns.
            char piece[1 << 16];
            const ssize_t n = ::read(fd_, piece, sizeof piece);
            if (n > 0) {
                data_.append(piece, static_cast<std::size_t>(n));
            } else if (n == 0) {
                return ReadResult::EndOfInput;
            } else if (errno != EINTR) {
                return ReadResult::Failed;
            }
        }
        return ReadResult::Complete;
    }

    // The length the waiting frame header announces (kFrameHeaderBytes must be available).
    std::uint32_t announced_length() const {
        unsigned char header[kFrameHeaderBytes];
        // frame_length is given the header as unsigned bytes, so they are copied out of the char
        // buffer.
        std::copy_n(front(), kFrameHeaderBytes, header);
        return frame_length(header);
    }

    // Whether a whole frame, header and payload, has arrived.
    bool holds_frame() const {
        // The header check comes first so the subtraction cannot wrap.
        return available() >= kFrameHeaderBytes &&
               available() - kFrameHeaderBytes >= announced_length();
    }

    std::string_view take(std::size_t size) {
        // The view points into data_; appending or erasing in a later fill may move it.
        const std::string_view taken(front(), size);
        start_ += size;
        return taken;
    }

  private:
    int fd_;
    std::string data_;
    std::size_t start_ = 0;
};

bool write_fully(int fd, const std::string& bytes) {
    std::size_t done = 0;
    // Partial writes continue from where they stopped, and EINTR retries.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool send_reply(int fd, const Reply& reply) {
    return write_fully(fd, framed(encode_reply(reply)));
}

}  // namespace

ProtocolServer::Object* ProtocolServer::find_object(std::uint32_t id) {
    const auto found = objects_.find(id);
    // A pointer into a std::map stays valid until that entry is erased.
    return found != objects_.end() ? &found->second : nullptr;
}

Reply ProtocolServer::create(RequestKind kind) {
    if (objects_.size() >= kMaxObjects) {
        return refused("Too many objects (at most " + std::to_string(kMaxObjects) + ").");
    }
    if (kind == RequestKind::CreateRenderer && !renderers_) {
        return refused("This server draws no cell pictures.");
    }
    // Id 0 and ids still in use are skipped, so once next_id_ wraps past UINT32_MAX living objects
    // keep their ids; with at most kMaxObjects alive, the loop always ends.
    while (next_id_ == 0 || objects_.contains(next_id_)) {
        ++next_id_;
    }
    const std::uint32_t id = next_id_++;
    Object object;
    if (kind == RequestKind::CreateRenderer) {
        // Events are queued rather than written, so the renderer may raise them inside invoke or
        // fire_due; object 3's redraw, for example, comes out as "3 redraw".
        object.renderer = renderers_([this, id](const std::string& callback) {
            events_.push_back({ReplyStatus::Event, std::to_string(id) + " " + callback});
        });
    } else {
        // Every functions object shares the one CoreCalls given to the server.
        object.functions = std::make_unique<VantrelFunctions>(core_);
    }
    objects_.emplace(id, std::move(object));
    return {ReplyStatus::Done, static_cast<std::int32_t>(id)};
}

Reply ProtocolServer::handle(const Request& request) {
    // Only creation needs no existing object; every other kind names one in request.object.
    if (request.kind == RequestKind::Create || request.kind == RequestKind::CreateRenderer) {
        return create(request.kind);
    }
    Object* object = find_object(request.object);
    if (object == nullptr) {
        return refused("There is no object " + std::to_string(request.object) + ".");
    }
    switch (request.kind) {
        case RequestKind::Destroy:
            objects_.erase(request.object);
            return {};
        case RequestKind::ErrorText:
            // latest_error is set only when a call fails, so a later successful call leaves the
            // old text in place, and it stays empty until the first failure.
            return {ReplyStatus::Done, object->latest_error};
        case RequestKind::Output: {
            // For Output requests the dispid field serves as an index into the object's outputs.
            const std::vector<Value>& outputs =
                object->renderer ? object->renderer->outputs() : object->functions->outputs();
            // The negative check comes before the cast, so -1 cannot turn into a huge index.
            if (request.dispid < 0 || static_cast<std::size_t>(request.dispid) >= outputs.size()) {
                return refused("There is no output " + std::to_string(request.dispid) + ".");
            }
            return {ReplyStatus::Done, outputs[static_cast<std::size_t>(request.dispid)]};
        }
        default:
            return invoke(*object, request);
    }
}

Reply ProtocolServer::invoke(Object& object, const Request& request) {
    const MethodSpec* method = nullptr;
    bool known = false;
    // A renderer decides its own DISPIDs; a functions object uses the shared method table.
    if (object.renderer) {
        known = object.renderer->knows(request.dispid);
    } else {
        method = find_method(request.dispid);
        // Under MethodSet::CellFunctions the Server rows are hidden and answered like unknown
        // DISPIDs.
        if (method != nullptr && methods_ == MethodSet::CellFunctions &&
            method->core_call == CoreCall::Server) {
            method = nullptr;
        }
        known = method != nullptr;
    }
    if (!known) {
        char text[64];
        // DISPID 0x194, for example, gives "Unknown DISPID 0x194."; a negative DISPID shows as its
        // unsigned bit pattern.
        std::snprintf(text, sizeof text, "Unknown DISPID 0x%X.",
                      static_cast<unsigned>(request.dispid));
        return refused(text);
    }
    try {
        if (object.renderer) {
            return {ReplyStatus::Done, object.renderer->invoke(request.dispid, request.arguments)};
        }
        return {ReplyStatus::Done, object.functions->invoke(*method, request.arguments)};
    } catch (const MethodFailure& failure) {
        object.latest_error = failure.what();
        return {ReplyStatus::MethodFailed, object.latest_error};
    }
}

void ProtocolServer::fire_due_renderers() {
    // One now serves the whole pass, so a due time that passes during the loop waits for the next
    // pass.
    const auto now = std::chrono::steady_clock::now();
    for (auto& [id, object] : objects_) {
        if (object.renderer) {
            const auto due = object.renderer->due();
            if (due && *due <= now) {
                object.renderer->fire_due();
            }
        }
    }
}

std::vector<Reply> ProtocolServer::take_events() {
    return std::exchange(events_, {});
}

int ProtocolServer::wait_milliseconds() const {
    std::optional<std::chrono::steady_clock::time_point> next;
    for (const auto& [id, object] : objects_) {
        if (object.renderer) {
            const auto due = object.renderer->due();
            if (due && (!next || *due < *next)) {
                next = due;
            }
        }
    }
    if (!next) {
        // With -1, serve has no deadline and goes straight to a blocking read without polling.
        return -1;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*next - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

std::string ProtocolServer::handle_payload(std::string_view payload) {
    Reply reply;
    try {
        // An undecodable payload becomes a refusal, and the server goes on with the next frame.
        reply = handle(decode_request(payload));
    } catch (const ProtocolError& error) {
        reply = refused(error.what());
    }
    return encode_reply(reply);
}

bool ProtocolServer::serve(int input_fd, int output_fd) {
    InputBuffer input(input_fd);
    // Replies wait while further requests have arrived, and go out in one write before the
    // server would wait for input: a stream of requests costs a few writes, a single request's
    // reply leaves at once.
    std::string replies;
    // exchange empties replies even when the write fails.
    const auto send_replies = [&] { return write_fully(output_fd, std::exchange(replies, {})); };
    const auto end_with = [&](const std::string& text) {
        // Pending replies go first, so the closing refusal follows them in request order.
        return send_replies() && send_reply(output_fd, refused(text));
    };
    for (;;) {
        // Events raised since the last pass go out in the order they were raised, after the
        // replies already batched.
        for (const Reply& event : take_events()) {
            replies += framed(encode_reply(event));
        }
        // Replies are held back only while another whole frame is already buffered.
        const bool frame_waiting = input.holds_frame();
        if (!frame_waiting && !send_replies()) {
            return false;
        }
        // A due redraw goes before waiting input, so that a busy client cannot hold it off.
        if (const int wait = wait_milliseconds(); wait == 0) {
            fire_due_renderers();
            continue;
        } else if (wait > 0 && !frame_waiting) {
            // Poll only when no frame waits; a buffered frame is handled at once.
            pollfd ready_input{input_fd, POLLIN, 0};
            const int ready = ::poll(&ready_input, 1, wait);
            if (ready == 0) {
                fire_due_renderers();
                continue;
            }
            // On EINTR the loop restarts; other poll errors fall through to the read, which
            // reports them.
            if (ready < 0 && errno == EINTR) {
                continue;
            }
        }
        const ReadResult header_read = input.fill(kFrameHeaderBytes);
        if (header_read != ReadResult::Complete) {
            // End of input exactly at a frame boundary is a normal end. Leftover header bytes mean
            // the stream was cut.
            return input.available() == 0 ? send_replies() : end_with("Truncated message header.");
        }
        const std::uint32_t length = input.announced_length();
        if (length > kMaxMessageBytes) {
            // The body is not read: the peer may never send it, and guessing where the next
            // frame starts would read the following requests as this one's body.
            return end_with("Message of " + std::to_string(length) +
                            " bytes exceeds the limit of " + std::to_string(kMaxMessageBytes) +
                            " bytes; the session ends.");
        }
        // The sum is taken in std::size_t, so a length near the 32-bit maximum cannot wrap.
        if (input.fill(kFrameHeaderBytes + std::size_t{length}) != ReadResult::Complete) {
            return end_with(
                "Truncated message: " + std::to_string(input.available() - kFrameHeaderBytes) +
                " of " + std::to_string(length) + " bytes arrived.");
        }
        input.take(kFrameHeaderBytes);
        // The payload view is used by handle_payload before the next fill can move the buffer.
        const std::string_view payload = input.take(length);
        {
            // The release object lives only while this one payload is handled.
            const SpareMemoryRelease release;
            replies += framed(handle_payload(payload));
        }
        // Past kMostRepliesKept bytes the batch is written even while frames keep waiting.
        if (replies.size() >= kMostRepliesKept && !send_replies()) {
            return false;
        }
    }
}

}  // namespace quorvane::sheetserver
