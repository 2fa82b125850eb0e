#pragma once
// The automation object VantrelFunctions: runs a method of the method table on its arguments
// and reports a failure in the method's error form. One object per spreadsheet client; all
// objects of a process share the core library and its latest error text.

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "clients/sheetserver/core_calls.h"
#include "clients/sheetserver/method_table.h"
#include "clients/sheetserver/sheet_value.h"

namespace quorvane::sheetserver {

// A failed method call; what() is the error text the caller sees.
class MethodFailure : public std::runtime_error {
  public:
    explicit MethodFailure(const std::string& description) : std::runtime_error(description) {}
};

class VantrelFunctions {
  public:
    explicit VantrelFunctions(CoreCalls& core) : core_(core) {}

    // Arguments left off at the end, and those given as none, take their defaults. Throws
    // MethodFailure.
    Value invoke(const MethodSpec& method, std::span<const Value> arguments);

  private:
    Value call_core(const MethodSpec& method, const std::vector<std::string>& texts);

    CoreCalls& core_;
};

}  // namespace quorvane::sheetserver
