#pragma once
// The failure of a file writer, with whether the same content could be saved under another
// name: the file or its folder refuses it (read-only, another owner, a folder without the right
// to write in it), as opposed to the disk or the content failing.

#include <cerrno>
#include <stdexcept>
#include <string>

namespace quorvane::client {

class ReplacingFileError : public std::runtime_error {
  public:
    explicit ReplacingFileError(const std::string& message, bool another_name_would_do = false)
        : std::runtime_error(message), another_name_would_do_(another_name_would_do) {}

    bool AnotherNameWouldDo() const { return another_name_would_do_; }

  private:
    bool another_name_would_do_;
};

// Whether the system's reason for not making a file in a folder is the folder's protection.
inline bool IsRefusalOfTheFolder(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace quorvane::client
