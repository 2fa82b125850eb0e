/*
 * Loads a shared library by an absolute path with dlopen and calls its PDB-to-molfile entry point.
 * load fills one function-static Plugin on the first successful load and returns it unchanged
 * afterwards. A failed load leaves the Plugin empty, so the next call tries again.
 * RDKitPdbAsMolfile runs the conversion and, when it fails, throws the library's latest error
 * text.
 */
#include "clients/sheetserver/rdkit_plugin.h"

#include <dlfcn.h>

#include <stdexcept>

namespace quorvane::sheetserver {

namespace {

using LatestErrorFn = const char* (*)();
using PdbAsMolfileFn = int (*)(const char*, char**);

struct Plugin {
    void* handle = nullptr;
    LatestErrorFn latest_error = nullptr;
    PdbAsMolfileFn pdb_as_molfile = nullptr;
};

Plugin& plugin() {
    // Every call shares this one Plugin; once it is loaded, the home given later is ignored.
    static Plugin loaded;
    return loaded;
}

void* resolve(void* handle, const char* name) {
    void* address = dlsym(handle, name);
    if (address == nullptr) {
        throw std::runtime_error("Unable to resolve address of function \"" + std::string(name) +
                                 "\".");
    }
    return address;
}

Plugin& load(const std::string& home) {
    Plugin& p = plugin();
    if (p.handle != nullptr) {
        return p;
    }
    // Only an absolute path: a plain name would let the library search path pick the file.
    if (home.empty() || home.front() != '/') {
        throw std::runtime_error("Unable to load library \"" + std::string(kRDKitPluginName) +
                                 "\".");
    }
    // home must end with '/': "/a/" gives "/a/lib/" followed by the plug-in name.
    const std::string path = home + "lib/" + kRDKitPluginName;
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at a
    // later call; RTLD_LOCAL keeps the library's symbols out of later lookups.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw std::runtime_error("Unable to load library \"" + std::string(kRDKitPluginName) +
                                 "\".");
    }
    try {
        p.latest_error =
            reinterpret_cast<LatestErrorFn>(resolve(handle, "VSX_RDKit_latest_error_message"));
        p.pdb_as_molfile =
            reinterpret_cast<PdbAsMolfileFn>(resolve(handle, "VSX_RDKit_pdb_as_molfile"));
    } catch (...) {
        // Both pointers are cleared, so the Plugin stays unloaded and a later call retries.
        p = {};
        dlclose(handle);
        throw;
    }
    // The handle is set last, so a half-resolved library never counts as loaded.
    p.handle = handle;
    return p;
}

}  // namespace

std::string RDKitPdbAsMolfile(const std::string& home, const std::string& pdb_text) {
    Plugin& p = load(home);
    char* molfile = nullptr;
    // A nonzero result or a null molfile both count as failure.
    if (p.pdb_as_molfile(pdb_text.c_str(), &molfile) != 0 || molfile == nullptr) {
        const char* message = p.latest_error();
        throw std::runtime_error(message != nullptr ? message : "");
    }
    return molfile;
}

}  // namespace quorvane::sheetserver
