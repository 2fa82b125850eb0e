/*
 * Opens a shared library by absolute path with dlopen and resolves the export names into an
 * address vector. The handle and the addresses are stored only after every name resolves, and the
 * destructor closes the handle.
 */
#include "clients/admin/plugin_library.h"

#include <dlfcn.h>

#include "clients/shared/client_error.h"
#include "clients/shared/core_library.h"

namespace quorvane::admin {

std::string PluginFolder() {
    const std::string home = client::CoreLibrary::GetCoreHomeDir();
    // An empty home gives an empty folder, which the host then reports as not installed.
    return home.empty() ? std::string() : home + "lib/plugins/";
}

TPluginLibrary::~TPluginLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

void TPluginLibrary::Load(const std::string& folder, const std::string& file_name,
                          const std::string& shown_name, const std::vector<const char*>& names) {
    // Once loaded, later calls return at once and keep the first binding.
    if (handle_ != nullptr) {
        return;
    }
    const std::string path = folder + file_name;
    // A relative or empty folder is refused without calling dlopen.
    void* handle = folder.empty() || folder.front() != '/'
                       ? nullptr
                       : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw client::ClientError("Unable to load library \"" + shown_name + "\".");
    }
    std::vector<void*> addresses;
    for (const char* name : names) {
        void* address = dlsym(handle, name);
        if (address == nullptr) {
            dlclose(handle);
            throw client::ClientError("Unable to resolve address of function \"" +
                                      std::string(name) + "\".");
        }
        addresses.push_back(address);
    }
    // Committed only here, so any failure above leaves the object unloaded.
    handle_ = handle;
    addresses_ = std::move(addresses);
}

}  // namespace quorvane::admin
