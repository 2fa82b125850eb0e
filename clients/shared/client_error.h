#pragma once
// The one exception of the client programs: it carries the text that the user sees, whether
// it comes from the core library (its latest error text, unchanged) or from the client units.

#include <stdexcept>
#include <string>

namespace quorvane::client {

class ClientError : public std::runtime_error {
  public:
    explicit ClientError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quorvane::client
