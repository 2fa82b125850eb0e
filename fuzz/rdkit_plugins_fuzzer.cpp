// The RDKit plug-ins on outside text through their C interfaces: the input as PDB text, and
// split at its first NUL into a query and a target molfile. Each call must succeed with a
// molfile (or a match text) or fail with an error text, and never throw across the interface.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
const char* VSX_RDKit_latest_error_message();
int VSX_RDKit_pdb_as_molfile(const char* pdb, char** molfile);
const char* VantrelPlugin_latest_error_message();
int VantrelPlugin_sss_set_query(const char* molfile);
int VantrelPlugin_sss_map_target(const char* molfile, unsigned char flag, const char** match);
}

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void pdb(const std::string& text) {
    char* molfile = nullptr;
    if (VSX_RDKit_pdb_as_molfile(text.c_str(), &molfile) == 0) {
        check(molfile != nullptr && std::strstr(molfile, "M  END") != nullptr);
    } else {
        check(*VSX_RDKit_latest_error_message() != '\0');
    }
}

void substructure(const std::string& query, const std::string& target) {
    if (VantrelPlugin_sss_set_query(query.c_str()) != 0) {
        check(*VantrelPlugin_latest_error_message() != '\0');
        return;
    }
    const char* match = nullptr;
    if (VantrelPlugin_sss_map_target(target.c_str(), 1, &match) == 0) {
        check(match != nullptr);
    } else {
        check(*VantrelPlugin_latest_error_message() != '\0');
    }
}

}  // namespace

// RDKit 2022.09 leaks the half-read molecule when a molfile's atom or bond block fails to
// parse; that is the library's own memory, not the plug-ins'.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libRDKit\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string text = input.substr(0, input.find('\0'));
    pdb(text);
    const std::size_t split = input.find('\0');
    substructure(text, split == std::string::npos ? text : input.substr(split + 1));
    return 0;
}
