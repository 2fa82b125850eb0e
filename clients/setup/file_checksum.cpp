/*
 * Reads files through one POSIX loop that refuses symlinks and hands each block to a function from
 * the caller, which either folds the bytes into the rotating 64-bit sum or feeds them to Qt's
 * SHA-256; text already in memory is hashed in one call instead.
 */
#include "clients/setup/file_checksum.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "clients/shared/client_error.h"

namespace quorvane::setup {

namespace {

// Feeds the file's bytes to the consumer block by block; links are refused.
void read_file(const std::string& path, const std::function<void(const char*, std::size_t)>& use) {
    // O_NOFOLLOW makes open fail when the last part of the path is a symbolic link, so a link is
    // reported as unreadable rather than hashed through.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        throw client::ClientError("Cannot read the file \"" + path + "\": " + std::strerror(errno) +
                                  ".");
    }
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count == 0) {
            break;
        }
        if (count < 0) {
            // A read interrupted by a signal is retried; any other failure keeps its errno before
            // close can overwrite it.
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            close(fd);
            throw client::ClientError("Cannot read the file \"" + path +
                                      "\": " + std::strerror(error) + ".");
        }
        use(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
}

}  // namespace

std::string GetFileChecksum(const std::string& path) {
    std::uint64_t sum = 0;
    read_file(path, [&](const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t byte = static_cast<unsigned char>(bytes[i]);
            // Rotate left by one bit, then fold in the byte copied into each of the low four
            // bytes: for "abc" the sum goes 0x61616161, then 0xA0A0A0A0, then 0x122222223.
            sum = (sum << 1) | (sum >> 63);
            sum ^= byte * 0x01010101u;
        }
    });
    char text[17];
    // Sixteen upper-case digits, zero-padded, plus the terminating NUL fill the 17-byte buffer
    // exactly.
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(sum));
    return text;
}

std::string GetFileSha256(const std::string& path) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    read_file(path, [&](const char* bytes, std::size_t count) {
        hash.addData(QByteArrayView(bytes, static_cast<qsizetype>(count)));
    });
    return hash.result().toHex().toStdString();
}

std::string GetTextSha256(const std::string& text) {
    return QCryptographicHash::hash(
               QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

}  // namespace quorvane::setup
