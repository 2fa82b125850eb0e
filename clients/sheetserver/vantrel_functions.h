#pragma once
// The automation object VantrelFunctions: runs a method of the method table on its arguments
// and reports a failure in the method's error form. One object per spreadsheet client; all
// objects of a process share the core library and its latest error text.

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "clients/shared/sd_file_reader.h"
#include "clients/sheetserver/core_calls.h"
#include "clients/sheetserver/ini_file.h"
#include "clients/sheetserver/method_table.h"
#include "clients/sheetserver/sheet_value.h"

namespace quorvane::client {
class SDFileWriter;
}  // namespace quorvane::client

namespace quorvane::sheetserver {

// A failed method call; what() is the error text the caller sees.
class MethodFailure : public std::runtime_error {
  public:
    explicit MethodFailure(const std::string& description) : std::runtime_error(description) {}
};

class ServerArguments;
struct ServerMethodHandlers;

class VantrelFunctions {
  public:
    explicit VantrelFunctions(CoreCalls& core);
    // An SD output file left open is dropped: only SDCloseFile puts a file in place, so the
    // file of an export that did not finish stays as it was.
    ~VantrelFunctions();
    VantrelFunctions(VantrelFunctions&&) noexcept;

    // Arguments left off at the end, and those given as none, take their defaults. Throws
    // MethodFailure.
    Value invoke(const MethodSpec& method, std::span<const Value> arguments);

    // The output parameters of the latest successful call, in the method's order.
    const std::vector<Value>& outputs() const { return outputs_; }

  private:
    friend struct ServerMethodHandlers;

    Value call_core(const MethodSpec& method, const std::vector<std::string>& texts);
    std::vector<Value> call_server(const MethodSpec& method, std::span<const Value> arguments,
                                   const std::vector<std::string>& texts);
    // The text of the preview file that SaveRenderInfo writes: the pictures, or the message
    // of why there are none.
    std::string preview_file_text(const ServerArguments& in);
    IniFile& open_config();
    client::SDFileWriter& output_sd_file();
    client::TSDFileReader& input_sd_file();

    CoreCalls& core_;
    std::vector<Value> outputs_;
    std::optional<IniFile> config_;  // as read, with this object's changes
    IniFile config_changes_;         // this object's changes, merged into the file on save
    std::unique_ptr<client::SDFileWriter> sd_output_;
    bool sd_output_condensed_ = false;
    std::unique_ptr<client::TSDFileReader> sd_reader_;
};

// The names of the methods that have a handler of the server's own work.
std::vector<std::string_view> server_method_names();

}  // namespace quorvane::sheetserver
