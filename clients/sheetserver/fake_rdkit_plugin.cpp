// A stand-in for the RDKit plug-in, for the server's tests: any PDB text holding "HETATM"
// fails, anything else becomes one fixed molfile.
#include <cstring>

namespace {
const char* latest_error = "";
}

extern "C" {

__attribute__((visibility("default"))) const char* VSX_RDKit_latest_error_message() {
    return latest_error;
}

__attribute__((visibility("default"))) int VSX_RDKit_pdb_as_molfile(const char* pdb,
                                                                    char** molfile) {
    static char result[] = "fake\n  plugin\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n";
    if (std::strstr(pdb, "HETATM") != nullptr) {
        latest_error = "Cannot read HETATM records.";
        return 1;
    }
    *molfile = result;
    return 0;
}
}
