#include "clients/sheetserver/protocol_server.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "clients/sheetserver/server_memory.h"

namespace quorvane::sheetserver {

namespace {

Reply refused(const std::string& text) {
    return {ReplyStatus::Refused, text};
}

enum class ReadResult { Complete, EndOfInput, Failed };

// Reads exactly size bytes unless input ends first; got counts what arrived.
ReadResult read_fully(int fd, char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return ReadResult::EndOfInput;
        } else if (errno != EINTR) {
            return ReadResult::Failed;
        }
    }
    return ReadResult::Complete;
}

// Reads a payload of the announced length, growing the buffer only as bytes arrive: a header
// that announces much and sends little costs no more memory than what was sent.
ReadResult read_payload(int fd, std::string& payload, std::uint32_t length) {
    constexpr std::size_t kStep = 1 << 20;
    payload.clear();
    while (payload.size() < length) {
        const std::size_t start = payload.size();
        payload.resize(start + std::min<std::size_t>(kStep, length - start));
        std::size_t got = 0;
        const ReadResult result =
            read_fully(fd, payload.data() + start, payload.size() - start, got);
        if (result != ReadResult::Complete) {
            payload.resize(start + got);
            return result;
        }
    }
    return ReadResult::Complete;
}

bool write_fully(int fd, const std::string& bytes) {
    std::size_t done = 0;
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
    return found != objects_.end() ? &found->second : nullptr;
}

Reply ProtocolServer::create(RequestKind kind) {
    if (objects_.size() >= kMaxObjects) {
        return refused("Too many objects (at most " + std::to_string(kMaxObjects) + ").");
    }
    if (kind == RequestKind::CreateRenderer && !renderers_) {
        return refused("This server draws no cell pictures.");
    }
    while (next_id_ == 0 || objects_.contains(next_id_)) {
        ++next_id_;
    }
    const std::uint32_t id = next_id_++;
    Object object;
    if (kind == RequestKind::CreateRenderer) {
        object.renderer = renderers_([this, id](const std::string& callback) {
            events_.push_back({ReplyStatus::Event, std::to_string(id) + " " + callback});
        });
    } else {
        object.functions = std::make_unique<VantrelFunctions>(core_);
    }
    objects_.emplace(id, std::move(object));
    return {ReplyStatus::Done, static_cast<std::int32_t>(id)};
}

Reply ProtocolServer::handle(const Request& request) {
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
            return {ReplyStatus::Done, object->latest_error};
        case RequestKind::Output: {
            const std::vector<Value>& outputs =
                object->renderer ? object->renderer->outputs() : object->functions->outputs();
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
    if (object.renderer) {
        known = object.renderer->knows(request.dispid);
    } else {
        method = find_method(request.dispid);
        if (method != nullptr && methods_ == MethodSet::CellFunctions &&
            method->core_call == CoreCall::Server) {
            method = nullptr;
        }
        known = method != nullptr;
    }
    if (!known) {
        char text[64];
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
        return -1;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*next - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

bool ProtocolServer::write_events(int output_fd) {
    for (const Reply& event : take_events()) {
        if (!send_reply(output_fd, event)) {
            return false;
        }
    }
    return true;
}

std::string ProtocolServer::handle_payload(std::string_view payload) {
    Reply reply;
    try {
        reply = handle(decode_request(payload));
    } catch (const ProtocolError& error) {
        reply = refused(error.what());
    }
    return encode_reply(reply);
}

bool ProtocolServer::serve(int input_fd, int output_fd) {
    std::string payload;
    for (;;) {
        if (!write_events(output_fd)) {
            return false;
        }
        // A due redraw goes before waiting input, so that a busy client cannot hold it off.
        if (const int wait = wait_milliseconds(); wait >= 0) {
            pollfd input{input_fd, POLLIN, 0};
            const int ready = wait == 0 ? 0 : ::poll(&input, 1, wait);
            if (ready == 0) {
                fire_due_renderers();
                continue;
            }
            if (ready < 0 && errno == EINTR) {
                continue;
            }
        }
        unsigned char header[kFrameHeaderBytes];
        std::size_t got = 0;
        const ReadResult header_read =
            read_fully(input_fd, reinterpret_cast<char*>(header), sizeof header, got);
        if (header_read != ReadResult::Complete) {
            return got == 0 || send_reply(output_fd, refused("Truncated message header."));
        }
        const std::uint32_t length = frame_length(header);
        if (length > kMaxMessageBytes) {
            // The body is not read: the peer may never send it, and guessing where the next
            // frame starts would read the following requests as this one's body.
            return send_reply(
                output_fd,
                refused("Message of " + std::to_string(length) + " bytes exceeds the limit of " +
                        std::to_string(kMaxMessageBytes) + " bytes; the session ends."));
        }
        if (read_payload(input_fd, payload, length) != ReadResult::Complete) {
            return send_reply(
                output_fd, refused("Truncated message: " + std::to_string(payload.size()) + " of " +
                                   std::to_string(length) + " bytes arrived."));
        }
        std::string reply;
        {
            const SpareMemoryRelease release;
            reply = framed(handle_payload(payload));
        }
        if (!write_fully(output_fd, reply)) {
            return false;
        }
    }
}

}  // namespace quorvane::sheetserver
