#include "clients/sheetserver/protocol_server.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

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

// Reads and drops a payload that is too large to hold, so that the next frame is found.
ReadResult skip(int fd, std::uint64_t size) {
    char buffer[65536];
    while (size > 0) {
        std::size_t got = 0;
        const ReadResult result =
            read_fully(fd, buffer,
                       static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof buffer)), got);
        if (result != ReadResult::Complete) {
            return result;
        }
        size -= got;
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

Reply ProtocolServer::handle(const Request& request) {
    if (request.kind == RequestKind::Create) {
        if (objects_.size() >= kMaxObjects) {
            return refused("Too many objects (at most " + std::to_string(kMaxObjects) + ").");
        }
        while (next_id_ == 0 || objects_.contains(next_id_)) {
            ++next_id_;
        }
        const std::uint32_t id = next_id_++;
        objects_.emplace(id, Object{VantrelFunctions(core_), {}});
        return {ReplyStatus::Done, static_cast<std::int32_t>(id)};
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
            const std::vector<Value>& outputs = object->functions.outputs();
            if (request.dispid < 0 || static_cast<std::size_t>(request.dispid) >= outputs.size()) {
                return refused("There is no output " + std::to_string(request.dispid) + ".");
            }
            return {ReplyStatus::Done, outputs[static_cast<std::size_t>(request.dispid)]};
        }
        default:
            break;
    }
    const MethodSpec* method = find_method(request.dispid);
    if (method != nullptr && methods_ == MethodSet::CellFunctions &&
        method->core_call == CoreCall::Server) {
        method = nullptr;
    }
    if (method == nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "Unknown DISPID 0x%X.",
                      static_cast<unsigned>(request.dispid));
        return refused(text);
    }
    try {
        return {ReplyStatus::Done, object->functions.invoke(*method, request.arguments)};
    } catch (const MethodFailure& failure) {
        object->latest_error = failure.what();
        return {ReplyStatus::MethodFailed, object->latest_error};
    }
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
        unsigned char header[kFrameHeaderBytes];
        std::size_t got = 0;
        const ReadResult header_read =
            read_fully(input_fd, reinterpret_cast<char*>(header), sizeof header, got);
        if (header_read != ReadResult::Complete) {
            return got == 0 || send_reply(output_fd, refused("Truncated message header."));
        }
        const std::uint32_t length = frame_length(header);
        if (length > kMaxMessageBytes) {
            const Reply reply =
                refused("Message of " + std::to_string(length) + " bytes exceeds the limit of " +
                        std::to_string(kMaxMessageBytes) + " bytes.");
            if (!send_reply(output_fd, reply)) {
                return false;
            }
            if (skip(input_fd, length) != ReadResult::Complete) {
                return true;
            }
            continue;
        }
        if (read_payload(input_fd, payload, length) != ReadResult::Complete) {
            return send_reply(
                output_fd, refused("Truncated message: " + std::to_string(payload.size()) + " of " +
                                   std::to_string(length) + " bytes arrived."));
        }
        if (!write_fully(output_fd, framed(handle_payload(payload)))) {
            return false;
        }
    }
}

}  // namespace quorvane::sheetserver
