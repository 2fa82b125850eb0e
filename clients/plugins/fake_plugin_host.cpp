// A stand-in for the outside plug-in host, for the administration program's tests. A start
// text holding "FAIL" fails; the pKa plug-in answers with the input's first line.
#include <cstring>
#include <string>

namespace {
std::string latest_error;
std::string result;
bool running = false;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* VntlPlgin_last_error_message() {
    return latest_error.c_str();
}

__attribute__((visibility("default"))) int VntlPlgin_init_runtime(const char* start) {
    if (std::strstr(start, "FAIL") != nullptr) {
        latest_error = "Fake runtime failure.";
        return 1;
    }
    running = true;
    return 0;
}

__attribute__((visibility("default"))) int VntlPlgin_configure_plugin(const char* name,
                                                                      const char* parameter) {
    if (!running || std::strcmp(name, "ChemAxon_pKa_Calculator") != 0 ||
        std::strcmp(parameter, "3") != 0) {
        latest_error = "Fake cannot configure that.";
        return 1;
    }
    return 0;
}

__attribute__((visibility("default"))) int VntlPlgin_run_plugin(const char*, const char* input,
                                                                char** text, int* length) {
    const std::string molfile = input;
    result = "pKa of " + molfile.substr(0, molfile.find('\n'));
    *text = result.data();
    *length = static_cast<int>(result.size());
    return 0;
}

__attribute__((visibility("default"))) int VntlPlgin_shutdown_runtime() {
    running = false;
    return 0;
}
}
