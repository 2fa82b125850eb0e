#pragma once
// Opening and reading the files that a user names. Only a regular file is read: a device or a
// pipe could give bytes without end (/dev/zero) or none ever (a FIFO that nobody writes, the
// program's own standard input), and no program may fill its memory or hang on one. A link
// counts as the file it leads to.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::client {

// A descriptor closed with this object.
class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return descriptor_; }

  private:
    int descriptor_;
};

// The descriptor of the file opened for reading, close-on-exec; the caller closes it. Never
// waits for the writer of a pipe. Throws std::runtime_error "Cannot open \"<name>\": it is not a
// regular file." for any other kind of file (a folder, a socket, a device, a FIFO), and
// std::system_error with the system's reason when the file cannot be opened. A file that a
// writer is writing in place, or left half written so (pathwalk/in_place_records.h), is
// refused too, naming the file and the copy of its old content.
int OpenRegularFile(const std::string& name);

// Appends the bytes to a file that a user named, made (read and write for all, less the
// umask) when there is none. Refuses what OpenRegularFile refuses, with its messages, and never
// waits for the reader of a pipe; a failed write throws std::system_error naming the file. The
// path is walked as the file writers walk it, and the file opened in the folder the walk checked;
// a link or file the writers refuse is refused (pathwalk/written_path.h): std::runtime_error
// "Cannot open \"<name>\": <why>."
void AppendToRegularFile(const std::string& name, std::string_view bytes);

// The bytes of a file opened as OpenRegularFile does. A file of more than `limit` bytes (refused
// by its size before it is read, or grown while it was read) throws std::runtime_error "The file
// \"<name>\" is larger than <limit> bytes."; a failed read throws std::system_error naming the
// file.
std::string ReadRegularFile(const std::string& name, std::uint64_t limit);

}  // namespace quorvane::client
