// A stand-in for the substructure plug-in, for the administration program's tests. A target
// matches when it holds the query's first line; a query beginning "REFUSE" is refused, and
// under a query beginning "THROW" every match fails. It counts the match calls.
#include <cstring>
#include <string>

namespace {
std::string query;
std::string latest_error;
int match_calls = 0;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* VantrelPlugin_latest_error_message() {
    return latest_error.c_str();
}

__attribute__((visibility("default"))) int VantrelPlugin_sss_map(const char*, const char*,
                                                                 unsigned char, const char**) {
    latest_error = "Not used.";
    return 1;
}

__attribute__((visibility("default"))) int VantrelPlugin_sss_set_query(const char* molfile) {
    if (molfile != nullptr && std::strncmp(molfile, "REFUSE", 6) == 0) {
        latest_error = "Fake refuses the query.";
        return 1;
    }
    query = molfile != nullptr ? molfile : "";
    return 0;
}

__attribute__((visibility("default"))) int VantrelPlugin_sss_map_target(const char* molfile,
                                                                        unsigned char,
                                                                        const char** match) {
    ++match_calls;
    if (query.rfind("THROW", 0) == 0) {
        latest_error = "Fake match failure.";
        return 1;
    }
    const std::string first_line = query.substr(0, query.find('\n'));
    *match = std::strstr(molfile, first_line.c_str()) != nullptr ? "1" : "";
    return 0;
}

__attribute__((visibility("default"))) int fake_sss_match_calls() {
    return match_calls;
}
}
