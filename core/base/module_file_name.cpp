#include "core/base/module_file_name.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quorvane {
namespace {

const char* const kNoModuleName = "Unable to determine the file name of the core library.";

// The running program's own file name; the dynamic loader gives the main
// program no usable name of its own (an empty one, or argv[0]).
std::string executable_file_name() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            throw std::runtime_error(kNoModuleName);
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string find_module_file_name() {
    // Any address inside this library identifies the object it was loaded from.
    static const int anchor = 0;
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(&anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        throw std::runtime_error(kNoModuleName);
    }
    if (map->l_name == nullptr || map->l_name[0] == '\0') {
        return executable_file_name();
    }
    // A library loaded by a relative name keeps that name; resolve it while the working
    // folder is still the one it was loaded from.
    std::unique_ptr<char, decltype(&std::free)> absolute(realpath(map->l_name, nullptr),
                                                         &std::free);
    return absolute ? std::string(absolute.get()) : std::string(map->l_name);
}

// Taken when the library is loaded, before a caller can change the working folder.
[[gnu::constructor]] void take_module_file_name_at_load() {
    try {
        module_file_name();
    } catch (const std::exception&) {
        // Tried again on first use.
    }
}

}  // namespace

const std::string& module_file_name() {
    static std::optional<std::string> name;
    if (!name) {
        name = find_module_file_name();
    }
    return *name;
}

std::string folder_of(const std::string& file_name) {
    const auto slash = file_name.rfind('/');
    return slash == std::string::npos ? std::string() : file_name.substr(0, slash + 1);
}

}  // namespace quorvane
