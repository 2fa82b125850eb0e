// The install manifest is read back at uninstall from a folder that others may have written:
// whatever it holds, no item may name a path outside the install root.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "clients/setup/install_manifest_format.h"

namespace {

using namespace quorvane::setup;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string damage;
    const std::vector<ManifestItem> items = ParseManifest(in, damage);
    std::string written;
    for (const ManifestItem& item : items) {
        check(!item.path.empty() && item.path.front() != '/');
        for (const std::string& part : InstallPathParts(item.path)) {
            check(!part.empty() && part != "." && part != "..");
        }
        written += FormatManifestLine(item);
    }
    // What was read writes lines that read back to the same items.
    std::istringstream again(written);
    std::string no_damage;
    check(ParseManifest(again, no_damage) == items && no_damage.empty());
    return 0;
}
