#pragma once
// What the targets of the functions server's session share: the bytes the server wrote, its
// replies taken apart frame by frame, and the frames a raw byte stream makes for the server.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clients/sheetserver/sheet_protocol.h"

namespace quorvane::sheetserver::fuzz {

// Everything written to the descriptor (a memfd), from its start.
inline std::string written_text(int fd) {
    std::string text;
    char buffer[65536];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// The length the frame header at the start of the stream announces (the stream holds one).
inline std::uint32_t announced_length(std::string_view stream) {
    const unsigned char header[kFrameHeaderBytes] = {
        static_cast<unsigned char>(stream[0]), static_cast<unsigned char>(stream[1]),
        static_cast<unsigned char>(stream[2]), static_cast<unsigned char>(stream[3])};
    return frame_length(header);
}

// The server's replies, in order; a cut or undecodable reply is a finding.
inline std::vector<Reply> replies_of(std::string_view stream) {
    std::vector<Reply> replies;
    while (!stream.empty()) {
        if (stream.size() < kFrameHeaderBytes) {
            __builtin_trap();
        }
        const std::uint32_t length = announced_length(stream);
        stream.remove_prefix(kFrameHeaderBytes);
        if (length > stream.size()) {
            __builtin_trap();
        }
        replies.push_back(decode_reply(stream.substr(0, length)));  // a throw is a finding
        stream.remove_prefix(length);
    }
    return replies;
}

// The frames the server reads from raw bytes: whole ones, then at most one that ends the
// session (announcing more than the limit, or cut short by the end of input).
inline std::size_t frames_of(std::string_view raw) {
    std::size_t frames = 0;
    while (!raw.empty()) {
        ++frames;
        if (raw.size() < kFrameHeaderBytes) {
            break;
        }
        const std::uint32_t length = announced_length(raw);
        raw.remove_prefix(kFrameHeaderBytes);
        if (length > kMaxMessageBytes || length > raw.size()) {
            break;
        }
        raw.remove_prefix(length);
    }
    return frames;
}

}  // namespace quorvane::sheetserver::fuzz
