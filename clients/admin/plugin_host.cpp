/*
 * Binds the five exports of the plug-in host library by position and wraps them. Every public call
 * first loads the library, which does nothing once it is loaded, and passes C strings. A nonzero
 * status becomes a ClientError carrying the host's latest error text. A successful InitRuntime
 * sets the flag that makes the destructor call the shutdown export, so shutdown follows only a
 * started runtime.
 */
#include "clients/admin/plugin_host.h"

#include <filesystem>

#include "clients/shared/client_error.h"

namespace quorvane::admin {
namespace {

using LatestErrorFn = const char* (*)();
using InitRuntimeFn = int (*)(const char*);
using ConfigureFn = int (*)(const char*, const char*);
using RunFn = int (*)(const char*, const char*, char**, int*);
using ShutdownFn = int (*)();

// Indices into the name list handed to Load; their order must match that list exactly.
enum Export { kLatestError, kInitRuntime, kConfigure, kRun, kShutdown };

}  // namespace

bool PluginHostInstalled(const std::string& folder) {
    // A filesystem error yields false instead of throwing.
    std::error_code ignored;
    return !folder.empty() &&
           std::filesystem::is_regular_file(folder + kPluginHostFileName, ignored);
}

TPluginHost::~TPluginHost() {
    // A failed or never-tried start leaves initialised_ false, so no shutdown is sent.
    if (library_.IsLoaded() && initialised_) {
        reinterpret_cast<ShutdownFn>(library_.Address(kShutdown))();
    }
}

void TPluginHost::load() {
    if (folder_.empty()) {
        throw client::ClientError("Unable to locate library \"" + std::string(kPluginHostFileName) +
                                  "\". Environment variable VANTREL_DESKTOP_5_HOME not set.");
    }
    library_.Load(
        folder_, kPluginHostFileName, folder_ + kPluginHostFileName,
        {"VntlPlgin_last_error_message", "VntlPlgin_init_runtime", "VntlPlgin_configure_plugin",
         "VntlPlgin_run_plugin", "VntlPlgin_shutdown_runtime"});
}

// Any nonzero status is a failure; a null message becomes an empty text.
void TPluginHost::check(int status) {
    if (status != 0) {
        const char* text = reinterpret_cast<LatestErrorFn>(library_.Address(kLatestError))();
        throw client::ClientError(text != nullptr ? text : "");
    }
}

void TPluginHost::InitRuntime(const std::string& class_path) {
    load();
    // A folder of "/h/lib/plugins/" and a class path of "a.jar" give "/h/lib/plugins/;a.jar".
    const std::string start = folder_ + ";" + class_path;
    check(reinterpret_cast<InitRuntimeFn>(library_.Address(kInitRuntime))(start.c_str()));
    // Set only after check passes, so a throwing start leaves it unset.
    initialised_ = true;
}

void TPluginHost::Configure(const std::string& name, const std::string& parameter) {
    load();
    check(reinterpret_cast<ConfigureFn>(library_.Address(kConfigure))(name.c_str(),
                                                                      parameter.c_str()));
}

std::string TPluginHost::Run(const std::string& name, const std::string& input) {
    load();
    char* result = nullptr;
    int length = 0;
    check(reinterpret_cast<RunFn>(library_.Address(kRun))(name.c_str(), input.c_str(), &result,
                                                          &length));
    // The text is copied into the returned string; a null result gives an empty string.
    return result != nullptr ? result : "";
}

}  // namespace quorvane::admin
