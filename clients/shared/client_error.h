#pragma once
// The one exception of the client programs: it carries the text that the user sees, whether
// it comes from the core library (its latest error text, unchanged) or from the client units.

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane::client {

class ClientError : public std::runtime_error {
  public:
    explicit ClientError(const std::string& message) : std::runtime_error(message) {}
};

// Whether a text of the core library is an error of the class `name`: its texts begin with the
// error's class, "class <namespaces>::<name>: ".
inline bool IsCoreErrorOf(std::string_view text, std::string_view name) {
    const std::string_view head = text.substr(0, text.find(": "));
    return head.ends_with(name) && head.substr(0, head.size() - name.size()).ends_with("::");
}

}  // namespace quorvane::client
