#pragma once
// The latest error text of a plug-in: the callers read it through the plug-in's error export
// after a failed call, so it lives until the next failure. One thread, as the hosts call.

#include <exception>
#include <string>

namespace quorvane::plugins {

class LatestError {
  public:
    const char* text() const { return text_.c_str(); }

    // Runs the call and turns anything it throws into the status 1 and the latest error text,
    // so no exception crosses the C interface.
    template <class Call>
    int guard(Call&& call) noexcept {
        try {
            call();
            return 0;
        } catch (const std::exception& error) {
            keep(error.what());
        } catch (...) {
            keep("Unknown failure.");
        }
        return 1;
    }

  private:
    void keep(const char* text) noexcept {
        try {
            text_ = text;
        } catch (...) {
            text_.clear();
        }
    }

    std::string text_;
};

}  // namespace quorvane::plugins
